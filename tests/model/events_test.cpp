/*
 * Pins down the exact bytes that song events produce in two formats: the MIDI encoding appended to
 * a ByteBuffer by EncodeSmf, and the native record written to a FILE by WriteToFile. Expected
 * output is spelled out as byte lists, so a change in field order, width or byte order fails here.
 * Encoding calls can share a running-status word, which makes their order matter: what one event
 * writes depends on the event before it. The remaining tests cover setters, copy-out methods and
 * the growth of the buffer.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "model/byte_buffer.h"
#include "model/events.h"

namespace {

std::vector<uint8_t> Bytes(const ByteBuffer& b) { return std::vector<uint8_t>(b.data, b.data + b.length); }

// Bytes that WriteToFile produced, read back from a temporary file.
template <class Event>
std::vector<uint8_t> Record(const Event& e) {
  std::FILE* f = std::tmpfile();
  EXPECT_NE(f, nullptr);
  EXPECT_EQ(e.WriteToFile(f), 1);
  // The stream starts empty, so the position after writing is the record's size. An event that
  // writes nothing gives an empty vector, and the zero-length read below still matches.
  std::vector<uint8_t> out(static_cast<size_t>(std::ftell(f)));
  // Besides returning to the start, this is the repositioning that C requires between writing and
  // reading the same stream.
  std::rewind(f);
  EXPECT_EQ(std::fread(out.data(), 1, out.size(), f), out.size());
  std::fclose(f);
  return out;
}

std::vector<uint8_t> Words(std::initializer_list<int32_t> words) {
  std::vector<uint8_t> out;
  for (int32_t w : words) {
    // Shifting the unsigned value keeps negative words well defined: 960 becomes C0 03 00 00, and
    // -1 becomes four FF bytes.
    const auto v = static_cast<uint32_t>(w);
    out.insert(out.end(), {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)});
  }
  return out;
}

TEST(TempoEvent, SetBpmClampsAndWritesMicrosecondsMostSignificantFirst) {
  struct Case { int given, stored; uint8_t b0, b1, b2; };
  // The bytes are 60,000,000 divided by the stored tempo. 20 is raised to 30, giving 2,000,000 or
  // 0x1E8480; 300 is lowered to 250, giving 240,000 or 0x03A980.
  const Case cases[] = {
      {20, 30, 0x1E, 0x84, 0x80}, {300, 250, 0x03, 0xA9, 0x80}, {120, 120, 0x07, 0xA1, 0x20}, {60, 60, 0x0F, 0x42, 0x40}};
  for (const Case& c : cases) {
    CObjectMetaEventTempo t;
    t.SetBpm(c.given);
    EXPECT_EQ(t.bpm, c.stored) << c.given;
    ASSERT_EQ(t.length, 3);
    EXPECT_EQ(t.data[0], c.b0) << c.given;
    EXPECT_EQ(t.data[1], c.b1) << c.given;
    EXPECT_EQ(t.data[2], c.b2) << c.given;
  }
  // A new tempo event must already hold encoded bytes for 120, without any call to SetBpm.
  CObjectMetaEventTempo fresh;
  EXPECT_EQ(fresh.bpm, 120);
  EXPECT_EQ(fresh.data[0], 0x07);
  EXPECT_EQ(fresh.GetStatus(), 0xFF);
  EXPECT_EQ(fresh.GetMetaType(), 0x51);
}

TEST(ControlChangeEncoding, VolumeIsScaledAndPanOverridden) {
  struct Case { int controller, value, arg, encoded; };
  // For controller 7 the argument acts as a percentage, capped at 127: 80 at 100 stays 80, while
  // 127 at 127 would be 161 and becomes 127. For controller 10 the argument replaces the value
  // only when 256 is added to it, so 256 + 90 gives 90 but 255 leaves 20. Controller 1 ignores it.
  const Case cases[] = {
      {7, 100, 127, 127}, {7, 127, 127, 127}, {7, 100, 0, 0}, {7, 100, 50, 50}, {7, 80, 100, 80},
      {10, 20, 256 + 90, 90}, {10, 20, 0, 20}, {10, 20, 255, 20}, {1, 33, 500, 33},
  };
  for (const Case& c : cases) {
    CObjectEventControlChange cc;
    cc.controller = c.controller;
    cc.value = c.value;
    ByteBuffer b;
    EXPECT_EQ(cc.EncodeSmf(b, c.arg, 3, nullptr), 3);
    EXPECT_EQ(Bytes(b), (std::vector<uint8_t>{0xB3, uint8_t(c.controller), uint8_t(c.encoded)}))
        << "controller " << c.controller << " value " << c.value << " arg " << c.arg;
  }
}

TEST(ChannelEncoding, RunningStatusIsSharedAndResetByMetaEvents) {
  CObjectEventNote a, c;
  a.note = 60;
  a.velocity = 90;
  c.note = 62;
  CObjectMetaEventTempo tempo;
  ByteBuffer b;
  uint16_t running = 0;
  EXPECT_EQ(a.EncodeSmf(b, 0, 0x15, &running), 3);  // only the low 4 bits of the channel count
  EXPECT_EQ(running, 0x95);
  EXPECT_EQ(a.EncodeSmf(b, 1, 5, &running), 2);  // note-off as velocity 0 keeps the status
  // Three header bytes plus three tempo bytes. The meta event clears the running status, so the
  // next note has to write 0x95 again although its channel is unchanged.
  EXPECT_EQ(tempo.EncodeSmf(b, 0, 5, &running), 6);
  EXPECT_EQ(running, 0);
  EXPECT_EQ(c.EncodeSmf(b, 0, 5, &running), 3);
  EXPECT_EQ(Bytes(b), (std::vector<uint8_t>{0x95, 60, 90, 60, 0, 0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20, 0x95, 62, 80}));

  // A different class, or no running-status word, always writes the status.
  CObjectEventProgramChange pc;
  pc.program = 7;
  CObjectEventPitchBend bend;
  ByteBuffer b2;
  // The word still holds 0x95 from the notes, so the first program change writes its own status
  // and the second can omit it.
  EXPECT_EQ(pc.EncodeSmf(b2, 0, 5, &running), 2);
  EXPECT_EQ(pc.EncodeSmf(b2, 0, 5, &running), 1);
  EXPECT_EQ(bend.EncodeSmf(b2, 0, 5, nullptr), 3);
  EXPECT_EQ(Bytes(b2), (std::vector<uint8_t>{0xC5, 7, 7, 0xE5, 0, 64}));
}

TEST(ChannelEvents, ConstructorDefaultsAndNativeRecords) {
  CObjectEventNote n;
  EXPECT_EQ(n.velocity, 80);
  n.tick = 960;
  n.note = 64;
  n.endTick = 1200;
  n.selected = 1;
  // Status and tick come first, then the note's own fields, each as a four-byte word.
  EXPECT_EQ(Record(n), Words({0x90, 960, 64, 80, 1200, 1}));

  CObjectEventControlChange cc;
  EXPECT_EQ(cc.controller, 7);
  EXPECT_EQ(cc.value, 100);
  EXPECT_EQ(cc.indexEntry, nullptr);
  cc.tick = -1;  // words are two's complement little-endian
  cc.mark = 5;
  EXPECT_EQ(Record(cc), Words({0xB0, -1, 7, 100, 5}));

  CObjectEventKeyAfterTouch kp;
  kp.note = 3;
  kp.pressure = 4;
  EXPECT_EQ(Record(kp), Words({0xA0, 0, 3, 4, 0}));
  CObjectEventProgramChange pc;
  pc.program = 9;
  EXPECT_EQ(Record(pc), Words({0xC0, 0, 9, 0}));
  CObjectEventChannelPressure cp;
  cp.pressure = 11;
  EXPECT_EQ(Record(cp), Words({0xD0, 0, 11, 0}));
  CObjectEventPitchBend pb;
  EXPECT_EQ(Record(pb), Words({0xE0, 0, 0, 64, 0}));

  EXPECT_EQ(n.WriteToFile(nullptr), 0);
}

TEST(MetaEvents, NativeRecordsCarryNoStatusWord) {
  CObjectMetaEventTempo t;
  t.tick = 480;
  t.SetBpm(90);
  EXPECT_EQ(Record(t), Words({480, 90}));

  CObjectMetaEventTimeSignature s;
  s.tick = 1920;
  s.SetSignature(3, 2, 24, 8);
  std::vector<uint8_t> expected = Words({1920});
  expected.insert(expected.end(), {3, 2, 24, 8});
  EXPECT_EQ(Record(s), expected);

  CObjectMetaEventText text(6);
  // Without text the write still reports success but leaves the file empty.
  EXPECT_TRUE(Record(text).empty());
  text.tick = 7;
  text.SetText("ab", 2);
  // The type given to the constructor precedes the tick, and the characters follow without a
  // length or terminator.
  expected = Words({6, 7});
  expected.insert(expected.end(), {'a', 'b'});
  EXPECT_EQ(Record(text), expected);
}

TEST(TimeSignatureEvent, DefaultsAndCopyOut) {
  CObjectMetaEventTimeSignature s;
  uint8_t out[4] = {0, 0, 0, 0};
  s.GetSignature(out);
  // The second number is a power of two, so 4, 2 means 4/4 and the 6, 3 set below means 6/8.
  EXPECT_EQ(std::vector<uint8_t>(out, out + 4), (std::vector<uint8_t>{4, 2, 24, 8}));
  EXPECT_EQ(s.GetMetaType(), 0x58);
  s.SetSignature(6, 3, 36, 8);
  ByteBuffer b;
  uint16_t running = 0x90;
  EXPECT_EQ(s.EncodeSmf(b, 0, 0, &running), 7);
  EXPECT_EQ(running, 0);
  EXPECT_EQ(Bytes(b), (std::vector<uint8_t>{0xFF, 0x58, 4, 6, 3, 36, 8}));
  s.GetSignature(nullptr);  // must not crash
}

TEST(TextEvent, TextIsCappedAndEncodedWithVariableLength) {
  const std::string long300(300, 'x');
  CObjectMetaEventText text(1);
  text.SetText(long300.data(), 300);
  EXPECT_EQ(text.length, 255);
  // 255 characters plus the terminator that GetText adds.
  char out[256];
  text.GetText(out);
  EXPECT_EQ(std::string(out), std::string(255, 'x'));

  ByteBuffer b;
  EXPECT_EQ(text.EncodeSmf(b, 0, 0, nullptr), 2 + 2 + 255);  // 255 needs two length bytes
  EXPECT_EQ(b.data[0], 0xFF);
  EXPECT_EQ(b.data[1], 0x01);
  // Seven bits per byte, high bit set on all but the last: 1 × 128 + 127 = 255.
  EXPECT_EQ(b.data[2], 0x81);
  EXPECT_EQ(b.data[3], 0x7F);

  text.SetText(nullptr, 5);  // ignored
  EXPECT_EQ(text.length, 255);
  text.SetText("abc", 3);
  text.GetText(out);
  EXPECT_STREQ(out, "abc");
  text.GetText(nullptr);
}

TEST(TextEvent, WithoutDataEncodesNothing) {
  CObjectMetaEventText text(5);
  ByteBuffer b;
  uint16_t running = 0x90;
  EXPECT_EQ(text.EncodeSmf(b, 0, 0, &running), 0);
  EXPECT_EQ(b.length, 0);
  // Since no bytes were written, the status in force stays valid and must not be cleared.
  EXPECT_EQ(running, 0x90);
  // Filled beforehand to show that GetText writes a terminator even when there is no text.
  char out[256] = "junk";
  text.GetText(out);
  EXPECT_STREQ(out, "");
  EXPECT_EQ(text.GetMetaType(), 5);
}

TEST(ByteBufferTest, GrowsByHundredKeepingContents) {
  ByteBuffer b;
  EXPECT_EQ(b.data, nullptr);
  for (int i = 0; i < 100; ++i) ASSERT_EQ(b.Append(i), 1);
  EXPECT_EQ(b.capacity, 100);
  // The 101st byte no longer fits, so this call has to enlarge the buffer and carry over the first
  // hundred.
  EXPECT_EQ(b.Append(0x1FF), 1);  // only the low 8 bits are kept
  EXPECT_EQ(b.capacity, 200);
  EXPECT_EQ(b.length, 101);
  for (int i = 0; i < 100; ++i) ASSERT_EQ(b.data[i], i);
  EXPECT_EQ(b.data[100], 0xFF);
}

}  // namespace
