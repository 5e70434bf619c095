#pragma once
#include <array>
#include <cstddef>
#include <cstdint>

// A PCM sample format, field for field as the WAVE "fmt " chunk stores it.
struct WaveFormat {
  uint16_t formatTag = 1;  // 1: PCM
  uint16_t channels = 2;
  uint32_t sampleRate = 44100;
  uint32_t averageBytesPerSecond = 176400;  // blockAlign * sampleRate
  uint16_t blockAlign = 4;                  // channels * bitsPerSample / 8
  uint16_t bitsPerSample = 16;
};

// A PCM format with the derived fields filled in.
WaveFormat MakePcmFormat(uint32_t sampleRate, uint16_t bitsPerSample, uint16_t channels);

inline constexpr size_t kWaveHeaderSize = 44;

// The 44-byte RIFF/WAVE header for dataBytes bytes of samples in that format, little-endian.
std::array<uint8_t, kWaveHeaderSize> EncodeWaveHeader(const WaveFormat& format, uint32_t dataBytes);
