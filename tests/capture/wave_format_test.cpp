/*
 * Compares encoded headers with bytes worked out by hand, first as one complete 44-byte image and
 * then field by field for several rate, width and channel choices. No file is involved:
 * MakePcmFormat derives the format and EncodeWaveHeader lays it out.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "capture/wave_format.h"

TEST(WaveHeader, SixteenBitStereoBytesForAKnownLength) {
  // The length has different low bytes, so a wrong byte order cannot pass: 0x12345 + 36 = 0x12369,
  // stored as 69 23 01 00.
  const auto header = EncodeWaveHeader(MakePcmFormat(44100, 16, 2), 0x00012345);
  const uint8_t expected[44] = {
      'R', 'I', 'F', 'F', 0x69, 0x23, 0x01, 0x00,  // 0x12345 + 36
      'W', 'A', 'V', 'E', 'f', 'm', 't', ' ',
      16, 0, 0, 0,                                 // fmt chunk size
      1, 0,                                        // PCM
      2, 0,                                        // channels
      0x44, 0xAC, 0x00, 0x00,                      // 44100
      0x10, 0xB1, 0x02, 0x00,                      // 176400 bytes per second
      4, 0,                                        // block align
      16, 0,                                       // bits per sample
      'd', 'a', 't', 'a', 0x45, 0x23, 0x01, 0x00,
  };
  EXPECT_EQ(std::memcmp(header.data(), expected, sizeof expected), 0);
}

TEST(WaveHeader, DerivedFieldsForEveryChoiceOfTheDialog) {
  struct Case { uint32_t rate; uint16_t bits, channels, blockAlign; uint32_t perSecond; };
  // A block is channels times bytes per sample, and the byte rate is that times the sample rate:
  // 22050 Hz, 8-bit stereo gives 2 and 44100.
  const Case cases[] = {
      {44100, 16, 2, 4, 176400}, {22050, 16, 1, 2, 44100}, {11025, 8, 1, 1, 11025},
      {22050, 8, 2, 2, 44100},   {11025, 16, 2, 4, 44100},
  };
  for (const Case& c : cases) {
    const WaveFormat format = MakePcmFormat(c.rate, c.bits, c.channels);
    EXPECT_EQ(format.formatTag, 1);
    EXPECT_EQ(format.blockAlign, c.blockAlign) << c.rate << " " << c.bits << " " << c.channels;
    EXPECT_EQ(format.averageBytesPerSecond, c.perSecond) << c.rate << " " << c.bits << " " << c.channels;
    const auto h = EncodeWaveHeader(format, 0);
    EXPECT_EQ(h[32] | h[33] << 8, c.blockAlign);
    EXPECT_EQ(static_cast<uint32_t>(h[28] | h[29] << 8 | h[30] << 16 | h[31] << 24), c.perSecond);
    EXPECT_EQ(h[4], 36) << "an empty file's RIFF size is the rest of the header";
    // The OR of the four bytes is zero only if each of them is.
    EXPECT_EQ(h[40] | h[41] | h[42] | h[43], 0);
  }
}
