/*
 * Loads a whole file into memory and decodes the fixed offsets of a 44-byte PCM header, taking the
 * rest as samples. It checks the length but not the tags or sizes, so a test must compare those
 * itself.
 */
#pragma once
// Reads back a WAVE file written by the conversion, field by field, for the tests' checks.
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

struct ReadWave {
  bool ok = false;  // the file exists and holds at least the 44-byte header
  std::string riff, wave, fmt, data;
  uint32_t riffSize = 0, fmtSize = 0, dataSize = 0;
  uint16_t formatTag = 0, channels = 0, blockAlign = 0, bitsPerSample = 0;
  uint32_t sampleRate = 0, averageBytesPerSecond = 0;
  std::vector<uint8_t> samples;  // everything after the header
};

inline ReadWave ReadWaveFile(const std::string& path) {
  ReadWave wave;
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) return wave;
  std::vector<uint8_t> bytes;
  uint8_t chunk[4096];
  size_t n;
  while ((n = std::fread(chunk, 1, sizeof chunk, file)) > 0) bytes.insert(bytes.end(), chunk, chunk + n);
  std::fclose(file);
  // A shorter file returns with `ok` false and the other fields at their defaults; exactly 44
  // bytes is accepted and gives no samples.
  if (bytes.size() < 44) return wave;
  // Multi-byte fields are little-endian and put together byte by byte, whatever the host's order:
  // 0x44, 0xAC gives 0xAC44, which is 44100.
  auto u16 = [&](size_t at) { return static_cast<uint16_t>(bytes[at] | bytes[at + 1] << 8); };
  auto u32 = [&](size_t at) { return static_cast<uint32_t>(u16(at)) | static_cast<uint32_t>(u16(at + 2)) << 16; };
  auto text = [&](size_t at) { return std::string(bytes.begin() + at, bytes.begin() + at + 4); };
  wave.riff = text(0);
  wave.riffSize = u32(4);
  wave.wave = text(8);
  wave.fmt = text(12);
  wave.fmtSize = u32(16);
  wave.formatTag = u16(20);
  wave.channels = u16(22);
  wave.sampleRate = u32(24);
  wave.averageBytesPerSecond = u32(28);
  wave.blockAlign = u16(32);
  wave.bitsPerSample = u16(34);
  wave.data = text(36);
  wave.dataSize = u32(40);
  wave.samples.assign(bytes.begin() + 44, bytes.end());
  wave.ok = true;
  return wave;
}

// Existence here means that the file can be opened for reading.
inline bool FileExists(const std::string& path) {
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file) std::fclose(file);
  return file != nullptr;
}
