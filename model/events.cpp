#include "model/events.h"

#include <cstring>
#include <initializer_list>
#include <new>

#include "model/byte_buffer.h"
#include "model/event_clone.h"

namespace {

// Native-file words are little-endian whatever the machine.
bool WriteWord(std::FILE* file, int32_t value) {
  const uint32_t v = static_cast<uint32_t>(value);
  const unsigned char bytes[4] = {static_cast<unsigned char>(v), static_cast<unsigned char>(v >> 8),
                                  static_cast<unsigned char>(v >> 16), static_cast<unsigned char>(v >> 24)};
  return std::fwrite(bytes, 1, 4, file) == 4;
}

bool WriteWords(std::FILE* file, std::initializer_list<int32_t> words) {
  if (file == nullptr) return false;
  // One write per record: songs hold millions of them.
  unsigned char bytes[4 * 8];
  size_t count = 0;
  for (int32_t w : words) {
    if (count + 4 > sizeof bytes) {
      if (std::fwrite(bytes, 1, count, file) != count) return false;
      count = 0;
    }
    const uint32_t v = static_cast<uint32_t>(w);
    bytes[count++] = static_cast<unsigned char>(v);
    bytes[count++] = static_cast<unsigned char>(v >> 8);
    bytes[count++] = static_cast<unsigned char>(v >> 16);
    bytes[count++] = static_cast<unsigned char>(v >> 24);
  }
  return std::fwrite(bytes, 1, count, file) == count;
}

// Appends status (or nothing under running status) and the data bytes of a channel event.
int EncodeChannel(ByteBuffer& buffer, int classStatus, int channel, uint16_t* runningStatus, int data1, int data2,
                  int dataCount) {
  const uint16_t status = static_cast<uint16_t>(classStatus | (channel & 0x0F));
  int count = 0;
  if (runningStatus == nullptr || *runningStatus != status) {
    buffer.Append(status);
    ++count;
    if (runningStatus != nullptr) *runningStatus = status;
  }
  buffer.Append(data1);
  ++count;
  if (dataCount > 1) {
    buffer.Append(data2);
    ++count;
  }
  return count;
}

// Appends a variable-length quantity; returns the bytes appended.
int AppendVariableLength(ByteBuffer& buffer, uint32_t value) {
  uint8_t bytes[5];
  int n = 0;
  bytes[n++] = static_cast<uint8_t>(value & 0x7F);
  while ((value >>= 7) != 0) bytes[n++] = static_cast<uint8_t>(0x80 | (value & 0x7F));
  // Groups of seven bits were collected lowest first and go out highest first: 200 yields 0x48,
  // then 0x81, and is appended as 0x81 0x48. The byte without the high bit ends the quantity.
  for (int i = n - 1; i >= 0; --i) buffer.Append(bytes[i]);
  return n;
}

}  // namespace

// ---- Channel events -----------------------------------------------------------

bool CObjectEventNote::WriteToFile(std::FILE* file) const {
  return WriteWords(file, {kStatusNote, tick, note, velocity, endTick, selected});
}

int CObjectEventNote::EncodeSmf(ByteBuffer& buffer, int arg, int channel, uint16_t* runningStatus) const {
  if (arg != 0 && releaseVelocity != 0)
    return EncodeChannel(buffer, kStatusNoteOff, channel, runningStatus, note, releaseVelocity, 2);
  return EncodeChannel(buffer, kStatusNote, channel, runningStatus, note, arg != 0 ? 0 : velocity, 2);
}

bool CObjectEventKeyAfterTouch::WriteToFile(std::FILE* file) const {
  return WriteWords(file, {kStatusKeyPressure, tick, note, pressure, mark});
}

int CObjectEventKeyAfterTouch::EncodeSmf(ByteBuffer& buffer, int, int channel, uint16_t* runningStatus) const {
  return EncodeChannel(buffer, kStatusKeyPressure, channel, runningStatus, note, pressure, 2);
}

bool CObjectEventControlChange::WriteToFile(std::FILE* file) const {
  return WriteWords(file, {kStatusControlChange, tick, controller, value, mark});
}

int CObjectEventControlChange::EncodeSmf(ByteBuffer& buffer, int arg, int channel, uint16_t* runningStatus) const {
  int encoded = value;
  if (controller == 7) {
    // The mixer's volume fader scales the song's own volume events.
    const int64_t scaled = static_cast<int64_t>(value) * arg / 100;
    encoded = scaled > 127 ? 127 : static_cast<int>(scaled);
  } else if (controller == 10 && arg >= 256) {
    // The mixer's balance replaces the song's pan.
    encoded = arg - 256;
  }
  return EncodeChannel(buffer, kStatusControlChange, channel, runningStatus, controller, encoded, 2);
}

bool CObjectEventProgramChange::WriteToFile(std::FILE* file) const {
  return WriteWords(file, {kStatusProgramChange, tick, program, mark});
}

int CObjectEventProgramChange::EncodeSmf(ByteBuffer& buffer, int, int channel, uint16_t* runningStatus) const {
  return EncodeChannel(buffer, kStatusProgramChange, channel, runningStatus, program, 0, 1);
}

bool CObjectEventChannelPressure::WriteToFile(std::FILE* file) const {
  return WriteWords(file, {kStatusChannelPressure, tick, pressure, mark});
}

int CObjectEventChannelPressure::EncodeSmf(ByteBuffer& buffer, int, int channel, uint16_t* runningStatus) const {
  return EncodeChannel(buffer, kStatusChannelPressure, channel, runningStatus, pressure, 0, 1);
}

bool CObjectEventPitchBend::WriteToFile(std::FILE* file) const {
  return WriteWords(file, {kStatusPitchBend, tick, lsb, msb, mark});
}

int CObjectEventPitchBend::EncodeSmf(ByteBuffer& buffer, int, int channel, uint16_t* runningStatus) const {
  return EncodeChannel(buffer, kStatusPitchBend, channel, runningStatus, lsb, msb, 2);
}

// ---- System exclusive ---------------------------------------------------------

CObjectEventSysEx::~CObjectEventSysEx() { delete[] data; }

bool CObjectEventSysEx::WriteToFile(std::FILE*) const { return false; }

int CObjectEventSysEx::EncodeSmf(ByteBuffer& buffer, int, int, uint16_t* runningStatus) const {
  buffer.Append(kind);
  int count = 1 + AppendVariableLength(buffer, static_cast<uint32_t>(length));
  for (int32_t i = 0; i < length; ++i) buffer.Append(data[i]);
  if (runningStatus != nullptr) *runningStatus = 0;
  return count + length;
}

bool CObjectEventSysEx::SetBytes(const uint8_t* bytes, int count) {
  delete[] data;
  data = nullptr;
  length = 0;
  if (count <= 0 || bytes == nullptr) return count <= 0;
  data = new (std::nothrow) uint8_t[count];
  if (data == nullptr) return false;
  std::memcpy(data, bytes, static_cast<size_t>(count));
  length = count;
  return true;
}

// ---- Meta events --------------------------------------------------------------

int CObjectMetaEvent::EncodeSmf(ByteBuffer& buffer, int, int, uint16_t* runningStatus) const {
  if (data == nullptr || length < 0) return 0;
  int count = 0;
  buffer.Append(0xFF);
  buffer.Append(GetMetaType());
  count += 2;
  count += AppendVariableLength(buffer, static_cast<uint32_t>(length));
  for (int32_t i = 0; i < length; ++i) buffer.Append(data[i]);
  count += length;
  if (runningStatus != nullptr) *runningStatus = 0;
  return count;
}

CObjectMetaEventTempo::CObjectMetaEventTempo() {
  // If this fails, the event still holds its bpm, but EncodeSmf appends nothing for it.
  data = new (std::nothrow) uint8_t[3];
  length = 3;
  SetBpm(120);
}

CObjectMetaEventTempo::~CObjectMetaEventTempo() { delete[] data; }

void CObjectMetaEventTempo::SetBpm(int value) {
  if (value < 30) value = 30;
  if (value > 250) value = 250;
  bpm = value;
  exactUs = 0;
  if (data == nullptr) return;
  const int32_t microseconds = 60000000 / bpm;
  data[0] = static_cast<uint8_t>(microseconds >> 16);
  data[1] = static_cast<uint8_t>(microseconds >> 8);
  data[2] = static_cast<uint8_t>(microseconds);
}

void CObjectMetaEventTempo::SetMicrosecondsPerQuarter(int32_t microseconds) {
  // 60000000 / 250 and 60000000 / 30: the range whole tempi are kept in.
  if (microseconds <= 240000 || microseconds >= 2000000) {
    SetBpm(microseconds <= 240000 ? 250 : 30);
    return;
  }
  const int32_t whole = 60000000 / microseconds;
  if (60000000 / whole == microseconds) {
    SetBpm(whole);
    return;
  }
  bpm = static_cast<int32_t>((60000000 + microseconds / 2) / microseconds);
  exactUs = microseconds;
  if (data == nullptr) return;
  data[0] = static_cast<uint8_t>(microseconds >> 16);
  data[1] = static_cast<uint8_t>(microseconds >> 8);
  data[2] = static_cast<uint8_t>(microseconds);
}

bool CObjectMetaEventTempo::WriteToFile(std::FILE* file) const { return WriteWords(file, {tick, bpm}); }

CObjectMetaEventTimeSignature::CObjectMetaEventTimeSignature() {
  length = 4;
  // This is 4/4 time: the denominator is stored as a power of two, so 2 stands for 4. The call
  // also allocates the array.
  SetSignature(4, 2, 24, 8);
}

CObjectMetaEventTimeSignature::~CObjectMetaEventTimeSignature() { delete[] data; }

void CObjectMetaEventTimeSignature::SetSignature(uint8_t numerator, uint8_t denominatorPower, uint8_t clocksPerClick,
                                                 uint8_t thirtySecondsPerQuarter) {
  if (data == nullptr) {
    data = new (std::nothrow) uint8_t[4];
    if (data == nullptr) return;
  }
  data[0] = numerator;
  data[1] = denominatorPower;
  data[2] = clocksPerClick;
  data[3] = thirtySecondsPerQuarter;
}

void CObjectMetaEventTimeSignature::GetSignature(uint8_t* out) const {
  if (out == nullptr || data == nullptr) return;
  std::memcpy(out, data, 4);
}

bool CObjectMetaEventTimeSignature::WriteToFile(std::FILE* file) const {
  if (file == nullptr) return false;
  const uint8_t fallback[4] = {4, 2, 24, 8};
  const bool ok = WriteWord(file, tick);
  return std::fwrite(data != nullptr ? data : fallback, 1, 4, file) == 4 && ok;
}

CObjectMetaEventText::CObjectMetaEventText(int textKind) : kind(static_cast<uint8_t>(textKind)) {}

CObjectMetaEventText::~CObjectMetaEventText() { delete[] data; }

void CObjectMetaEventText::SetText(const char* text, int count) {
  if (text == nullptr) return;
  // A null text has returned by now and keeps the old text, while a count of zero clears it. The
  // old array is freed before the copy, so text must not point into it.
  delete[] data;
  data = nullptr;
  length = 0;
  if (count < 0) count = 0;
  if (count > kMaxTextLength) count = kMaxTextLength;
  if (count == 0) return;
  data = new (std::nothrow) uint8_t[count];
  if (data == nullptr) return;
  std::memcpy(data, text, static_cast<size_t>(count));
  // Set only after the copy, so a failed allocation leaves an empty text with null data and length
  // 0.
  length = count;
}

void CObjectMetaEventText::SetBytes(const uint8_t* bytes, int count) {
  if (bytes == nullptr && count > 0) return;
  delete[] data;
  data = nullptr;
  length = 0;
  if (count < 0) count = 0;
  // Even an empty event from a file has data, so that it is written again (a text without data
  // writes nothing).
  data = new (std::nothrow) uint8_t[count > 0 ? count : 1];
  if (data == nullptr) return;
  if (count > 0) std::memcpy(data, bytes, static_cast<size_t>(count));
  length = count;
}

void CObjectMetaEventText::GetText(char* out) const {
  if (out == nullptr) return;
  int n = 0;
  if (data != nullptr && length > 0) {
    n = length > kMaxTextLength ? kMaxTextLength : length;
    std::memcpy(out, data, static_cast<size_t>(n));
  }
  out[n] = '\0';
}

bool CObjectMetaEventText::WriteToFile(std::FILE* file) const {
  if (file == nullptr) return false;
  if (data == nullptr) return true;
  const bool ok = WriteWords(file, {kind, tick});
  return std::fwrite(data, 1, static_cast<size_t>(length), file) == static_cast<size_t>(length) && ok;
}

// ---- Copies ----------------------------------------------------------------------

CObjectEvent* CloneChannelEvent(const CObjectEvent* source) {
  if (source == nullptr) return nullptr;
  CObjectEvent* copy = nullptr;
  switch (source->GetStatus()) {
    case kStatusNote: copy = new (std::nothrow) CObjectEventNote(*static_cast<const CObjectEventNote*>(source)); break;
    case kStatusKeyPressure:
      copy = new (std::nothrow) CObjectEventKeyAfterTouch(*static_cast<const CObjectEventKeyAfterTouch*>(source));
      break;
    case kStatusControlChange: {
      auto* change =
          new (std::nothrow) CObjectEventControlChange(*static_cast<const CObjectEventControlChange*>(source));
      if (change != nullptr) change->indexEntry = nullptr;
      copy = change;
      break;
    }
    case kStatusProgramChange: {
      auto* change =
          new (std::nothrow) CObjectEventProgramChange(*static_cast<const CObjectEventProgramChange*>(source));
      if (change != nullptr) change->indexEntry = nullptr;
      copy = change;
      break;
    }
    case kStatusChannelPressure:
      copy = new (std::nothrow) CObjectEventChannelPressure(*static_cast<const CObjectEventChannelPressure*>(source));
      break;
    case kStatusPitchBend:
      copy = new (std::nothrow) CObjectEventPitchBend(*static_cast<const CObjectEventPitchBend*>(source));
      break;
    default: return nullptr;
  }
  if (copy != nullptr) {
    copy->next = nullptr;
    copy->prev = nullptr;
  }
  return copy;
}

ControllerIndexEntry* IndexEntryOf(CObjectEvent* event) {
  if (event == nullptr) return nullptr;
  switch (event->GetStatus()) {
    case kStatusControlChange: return static_cast<CObjectEventControlChange*>(event)->indexEntry;
    case kStatusProgramChange: return static_cast<CObjectEventProgramChange*>(event)->indexEntry;
    default: return nullptr;
  }
}
