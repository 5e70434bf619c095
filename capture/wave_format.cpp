/*
 * Fills in the derived fields of a PCM format and lays a format out as header bytes. The integers
 * are stored one byte at a time, low byte first, so the result does not depend on the machine's
 * byte order.
 */
#include "capture/wave_format.h"

#include <algorithm>

WaveFormat MakePcmFormat(uint32_t sampleRate, uint16_t bitsPerSample, uint16_t channels) {
  WaveFormat format;
  format.formatTag = 1;
  format.channels = channels;
  format.sampleRate = sampleRate;
  format.bitsPerSample = bitsPerSample;
  // 16-bit stereo gives 2 * 16 / 8 = 4 bytes, and at 44100 Hz 176400 bytes per second.
  format.blockAlign = static_cast<uint16_t>(channels * bitsPerSample / 8);
  format.averageBytesPerSecond = format.blockAlign * sampleRate;
  return format;
}

namespace {

void Put16(uint8_t* at, uint32_t value) {
  at[0] = static_cast<uint8_t>(value);
  at[1] = static_cast<uint8_t>(value >> 8);
}

void Put32(uint8_t* at, uint32_t value) {
  Put16(at, value);
  Put16(at + 2, value >> 16);
}

// A chunk's four-character name, without the literal's terminating zero.
void PutTag(uint8_t* at, const char (&tag)[5]) { std::copy_n(tag, 4, at); }

}  // namespace

std::array<uint8_t, kWaveHeaderSize> EncodeWaveHeader(const WaveFormat& format, uint32_t dataBytes) {
  std::array<uint8_t, kWaveHeaderSize> header{};
  uint8_t* h = header.data();
  PutTag(h, "RIFF");
  // 36 is the 44-byte header less its first 8 bytes, which the RIFF size does not count.
  Put32(h + 4, dataBytes + 36);
  PutTag(h + 8, "WAVE");
  PutTag(h + 12, "fmt ");
  Put32(h + 16, 16);
  Put16(h + 20, format.formatTag);
  Put16(h + 22, format.channels);
  Put32(h + 24, format.sampleRate);
  Put32(h + 28, format.averageBytesPerSecond);
  Put16(h + 32, format.blockAlign);
  Put16(h + 34, format.bitsPerSample);
  PutTag(h + 36, "data");
  Put32(h + 40, dataBytes);
  return header;
}
