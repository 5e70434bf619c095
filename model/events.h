#pragma once
#include <cstdint>
#include <cstdio>

#include "model/midi_status.h"

class ByteBuffer;
struct ControllerIndexEntry;

// Meta types of the meta events.
enum : int {
  kMetaText = 0x01,
  kMetaCopyright = 0x02,
  kMetaTrackName = 0x03,
  kMetaLyric = 0x05,
  kMetaMarker = 0x06,
  kMetaCuePoint = 0x07,
  kMetaTempo = 0x51,
  kMetaTimeSignature = 0x58,
};

// Longest text a text event keeps, in bytes (no terminator).
constexpr int kMaxTextLength = 255;

// Base of every MIDI event the song holds. `GetStatus` is the one type tag.
class CObjectEvent {
public:
  virtual ~CObjectEvent() = default;
  // Status byte without channel: 0x90, 0xA0, 0xB0, 0xC0, 0xD0, 0xE0 or 0xFF.
  virtual int GetStatus() const = 0;
  // Writes the event's native-file record (little-endian words). 1 when every write
  // succeeded, 0 otherwise (also for a null file).
  virtual bool WriteToFile(std::FILE* file) const = 0;
  // Appends the event's Standard MIDI File bytes and returns their number.
  // `arg`: note-off flag for notes, volume scale / pan override for control changes.
  // `channel`: only its low 4 bits are used. `runningStatus` may be null.
  virtual int EncodeSmf(ByteBuffer& buffer, int arg, int channel, uint16_t* runningStatus) const = 0;

  // The links come first and the tick last, so that a subclass's first fields fill the four
  // bytes after the tick instead of padding (a note then takes 40 bytes).
  CObjectEvent* next = nullptr;  // links of the owning list
  CObjectEvent* prev = nullptr;
  int32_t tick = 0;  // absolute tick from the start of the song

protected:
  CObjectEvent() = default;
  CObjectEvent(const CObjectEvent&) = default;
  CObjectEvent& operator=(const CObjectEvent&) = default;
};

// Note with its end: sounds from `tick` to `endTick`.
class CObjectEventNote final : public CObjectEvent {
public:
  int GetStatus() const override { return kStatusNote; }
  bool WriteToFile(std::FILE* file) const override;
  // Non-zero `arg` encodes the note-off: a note-off with the release velocity, or a note-on with
  // velocity 0 when the release velocity is 0.
  int EncodeSmf(ByteBuffer& buffer, int arg, int channel, uint16_t* runningStatus) const override;

  // Pitch and velocity are MIDI data bytes (0–127) and the flags 0 or 1: one byte each keeps
  // a note at 40 bytes, the bulk of a large song's memory.
  int32_t endTick = 0;
  uint8_t note = 0;
  uint8_t velocity = 80;
  uint8_t open = 0;             // 1 while waiting for its note-off (recording, import)
  uint8_t selected = 0;         // selected in the matrix editor
  uint8_t releaseVelocity = 0;  // its note-off's velocity (0–127); 0 when it had none
};
static_assert(sizeof(CObjectEventNote) <= 40, "a note stays within 40 bytes");

// Polyphonic key pressure.
class CObjectEventKeyAfterTouch final : public CObjectEvent {
public:
  int GetStatus() const override { return kStatusKeyPressure; }
  bool WriteToFile(std::FILE* file) const override;
  int EncodeSmf(ByteBuffer& buffer, int arg, int channel, uint16_t* runningStatus) const override;

  int32_t note = 0;
  int32_t pressure = 0;
  int32_t mark = 0;  // always 0 when created; carried through the native file
};

// Control change. Volume (7) is scaled by `arg` / 100; pan (10) is replaced by
// `arg` − 256 when `arg` ≥ 256.
class CObjectEventControlChange final : public CObjectEvent {
public:
  int GetStatus() const override { return kStatusControlChange; }
  bool WriteToFile(std::FILE* file) const override;
  int EncodeSmf(ByteBuffer& buffer, int arg, int channel, uint16_t* runningStatus) const override;

  int32_t controller = 7;
  int32_t value = 100;
  int32_t mark = 0;
  ControllerIndexEntry* indexEntry = nullptr;  // non-owning; null when not indexed
};

// Program change.
class CObjectEventProgramChange final : public CObjectEvent {
public:
  int GetStatus() const override { return kStatusProgramChange; }
  bool WriteToFile(std::FILE* file) const override;
  int EncodeSmf(ByteBuffer& buffer, int arg, int channel, uint16_t* runningStatus) const override;

  int32_t program = 0;
  int32_t mark = 0;
  ControllerIndexEntry* indexEntry = nullptr;  // non-owning; null when not indexed
};

// Channel pressure.
class CObjectEventChannelPressure final : public CObjectEvent {
public:
  int GetStatus() const override { return kStatusChannelPressure; }
  bool WriteToFile(std::FILE* file) const override;
  int EncodeSmf(ByteBuffer& buffer, int arg, int channel, uint16_t* runningStatus) const override;

  int32_t pressure = 0;
  int32_t mark = 0;
};

// Pitch bend; lsb 0 / msb 64 is the centre.
class CObjectEventPitchBend final : public CObjectEvent {
public:
  int GetStatus() const override { return kStatusPitchBend; }
  bool WriteToFile(std::FILE* file) const override;
  int EncodeSmf(ByteBuffer& buffer, int arg, int channel, uint16_t* runningStatus) const override;

  int32_t lsb = 0;
  int32_t msb = 64;
  int32_t mark = 0;
};

// A system-exclusive message kept from a file, played on the output of `track` (its chunk's).
// `kind` 0xF0: the message F0 followed by `data` (which ends with its F7); 0xF7: `data` sent as
// it is (an escape: a continued message or any bytes). The song keeps them in a list of their
// own, not in sequences; the native file's addition holds them.
class CObjectEventSysEx final : public CObjectEvent {
public:
  CObjectEventSysEx() = default;
  ~CObjectEventSysEx() override;
  CObjectEventSysEx(const CObjectEventSysEx&) = delete;
  CObjectEventSysEx& operator=(const CObjectEventSysEx&) = delete;

  int GetStatus() const override { return kStatusSysEx; }
  // Not in the fixed layout of the native file: answers 0.
  bool WriteToFile(std::FILE* file) const override;
  // Appends the kind, the length (variable-length quantity) and the data; running status 0.
  int EncodeSmf(ByteBuffer& buffer, int arg, int channel, uint16_t* runningStatus) const override;
  // Replaces the data by `count` bytes. 0 when it could not be allocated.
  bool SetBytes(const uint8_t* bytes, int count);

  uint8_t kind = 0xF0;
  uint8_t track = 0;
  int32_t length = 0;
  uint8_t* data = nullptr;  // owned
};

// Base of tempo, time-signature and text events. The subclasses own `data`.
class CObjectMetaEvent : public CObjectEvent {
public:
  CObjectMetaEvent(const CObjectMetaEvent&) = delete;
  CObjectMetaEvent& operator=(const CObjectMetaEvent&) = delete;

  int GetStatus() const override { return kStatusMeta; }
  // 0x51 tempo, 0x58 time signature, the kind for text events.
  virtual int GetMetaType() const = 0;
  // Appends 0xFF, the meta type, the length (variable-length quantity) and the data,
  // and sets the running status to 0. Appends nothing and answers 0 without data (an empty
  // event kept from a file has data of length 0 and is written).
  int EncodeSmf(ByteBuffer& buffer, int arg, int channel, uint16_t* runningStatus) const override;

  int32_t length = 0;       // number of data bytes
  uint8_t* data = nullptr;  // owned by the subclass, or null

protected:
  CObjectMetaEvent() = default;
};

// Tempo point in whole beats per minute (30–250), or, when read from a file whose tempo no
// whole BPM writes, that exact tempo in microseconds per quarter note, shown as the nearest
// whole BPM.
class CObjectMetaEventTempo final : public CObjectMetaEvent {
public:
  CObjectMetaEventTempo();
  ~CObjectMetaEventTempo() override;
  int GetMetaType() const override { return kMetaTempo; }
  // Record: tick, bpm (the exact tempo goes into the song file's addition).
  bool WriteToFile(std::FILE* file) const override;
  // Clamps to 30–250, stores it and rewrites the 3 data bytes (µs per quarter, MSB first);
  // the tempo is a whole BPM from then on.
  void SetBpm(int value);
  // A tempo as a file gives it. The one a whole BPM writes (60000000 / BPM, truncated) is that
  // BPM; one outside 30–250 BPM is clamped to a whole BPM there; any other is kept exactly.
  void SetMicrosecondsPerQuarter(int32_t microseconds);
  // The exact tempo in microseconds per quarter note; 0 for a whole BPM.
  int32_t ExactMicroseconds() const { return exactUs; }

  int32_t bpm = 120;
  int32_t selected = 0;  // selected in the tempo editor

private:
  int32_t exactUs = 0;
};

// Time signature starting at bar `bar`; data: numerator, denominator power,
// MIDI clocks per click, 32nd notes per quarter.
class CObjectMetaEventTimeSignature final : public CObjectMetaEvent {
public:
  CObjectMetaEventTimeSignature();
  ~CObjectMetaEventTimeSignature() override;
  int GetMetaType() const override { return kMetaTimeSignature; }
  // Record: tick, then the 4 data bytes.
  bool WriteToFile(std::FILE* file) const override;
  // Stores the 4 bytes, allocating the array first when it is missing.
  void SetSignature(uint8_t numerator, uint8_t denominatorPower, uint8_t clocksPerClick,
                    uint8_t thirtySecondsPerQuarter);
  // Copies the 4 bytes into `out`; does nothing when `out` or the data is null.
  void GetSignature(uint8_t* out) const;

  int32_t bar = 0;  // zero-based bar index; authoritative over `tick`
};

// Text of one meta kind (1 text, 2 copyright, 3 track name, 5 lyric, 6 marker, 7 cue), or any
// other meta event kept from a file (key signature, SMPTE offset, sequencer-specific…) with
// its type as the kind.
class CObjectMetaEventText final : public CObjectMetaEvent {
public:
  explicit CObjectMetaEventText(int textKind);
  ~CObjectMetaEventText() override;
  int GetMetaType() const override { return kind; }
  // Record: kind, tick, the text bytes; nothing at all without data.
  bool WriteToFile(std::FILE* file) const override;
  // Replaces the text by the first min(count, 255) bytes; ignored for a null pointer.
  void SetText(const char* text, int count);
  // Replaces the data by all `count` bytes (a meta event kept from a file may be longer than a
  // text, or empty and still written); ignored for a null pointer with a positive count.
  void SetBytes(const uint8_t* bytes, int count);
  // Copies the text and a terminating zero into `out` (at least 256 bytes).
  void GetText(char* out) const;

  uint8_t kind = 0;
};
