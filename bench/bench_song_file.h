#pragma once
// Writes the benchmarks' Standard MIDI File straight from bytes (not through the exporter):
// format 1, 480 ticks per quarter, a conductor chunk with tempo changes and signatures, then
// 16 chunks of one channel each holding notes, controllers and pitch bends.
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

struct BenchSongFile {
  long notes = 0;     // note-on / note-off pairs
  long events = 0;    // every MIDI event written, end-of-track metas left out
  long bytes = 0;
};

namespace bench_detail {

inline void PutVlq(std::vector<uint8_t>& out, uint32_t v) {
  uint8_t tmp[4];
  int n = 0;
  do {
    tmp[n++] = static_cast<uint8_t>(v & 0x7F);
    v >>= 7;
  } while (v && n < 4);
  while (n > 1) out.push_back(static_cast<uint8_t>(tmp[--n] | 0x80));
  out.push_back(tmp[0]);
}

inline void PutChunk(std::FILE* f, const char* tag, const std::vector<uint8_t>& body) {
  const uint32_t n = static_cast<uint32_t>(body.size());
  const uint8_t len[4] = {uint8_t(n >> 24), uint8_t(n >> 16), uint8_t(n >> 8), uint8_t(n)};
  std::fwrite(tag, 1, 4, f);
  std::fwrite(len, 1, 4, f);
  std::fwrite(body.data(), 1, body.size(), f);
}

}  // namespace bench_detail

// notesTotal is spread evenly over the 16 tracks. Answers the counts; bytes 0 on failure.
inline BenchSongFile WriteBenchSongFile(const std::string& path, long notesTotal = 1000000,
                                        int tempoChanges = 1000) {
  using namespace bench_detail;
  BenchSongFile result;
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return result;
  const uint8_t header[14] = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 1, 0, 17, 480 >> 8, 480 & 0xFF};
  std::fwrite(header, 1, sizeof header, f);

  uint32_t seed = 12345;
  auto next = [&seed](uint32_t range) {
    seed = seed * 1664525u + 1013904223u;
    return (seed >> 8) % range;
  };

  const long perTrack = notesTotal / 16;
  // Each note takes 240 ticks on average, so the song lasts about perTrack * 240 ticks.
  const uint32_t songTicks = static_cast<uint32_t>(perTrack * 240);
  std::vector<uint8_t> body;
  body.reserve(static_cast<size_t>(perTrack) * 12);

  // Conductor: a signature and the tempo changes.
  const uint8_t sig[] = {0x00, 0xFF, 0x58, 0x04, 4, 2, 24, 8};
  body.insert(body.end(), sig, sig + sizeof sig);
  result.events += 1;
  uint32_t last = 0;
  for (int i = 0; i < tempoChanges; ++i) {
    const uint32_t tick = songTicks / static_cast<uint32_t>(tempoChanges) * static_cast<uint32_t>(i);
    const uint32_t usPerQuarter = 60000000u / (60 + next(120));
    PutVlq(body, tick - last);
    last = tick;
    const uint8_t tempo[] = {0xFF, 0x51, 0x03, uint8_t(usPerQuarter >> 16), uint8_t(usPerQuarter >> 8),
                             uint8_t(usPerQuarter)};
    body.insert(body.end(), tempo, tempo + sizeof tempo);
    ++result.events;
  }
  const uint8_t end[] = {0x00, 0xFF, 0x2F, 0x00};
  body.insert(body.end(), end, end + sizeof end);
  PutChunk(f, "MTrk", body);
  result.bytes += 8 + static_cast<long>(body.size());

  for (int channel = 0; channel < 16; ++channel) {
    body.clear();
    const uint8_t name[] = {0x00, 0xFF, 0x03, 0x05, 'P', 'i', 's', 't', uint8_t('A' + channel)};
    body.insert(body.end(), name, name + sizeof name);
    const uint8_t program[] = {0x00, uint8_t(0xC0 | channel), uint8_t(channel * 7)};
    body.insert(body.end(), program, program + sizeof program);
    result.events += 2;
    uint8_t running = 0;
    auto status = [&](uint8_t s) {
      if (s != running) body.push_back(s);
      running = s;
    };
    for (long n = 0; n < perTrack; ++n) {
      if (n % 8 == 0) {  // a controller every eighth note
        PutVlq(body, 0);
        status(uint8_t(0xB0 | channel));
        body.push_back(static_cast<uint8_t>(n % 16 == 0 ? 7 : 1));
        body.push_back(static_cast<uint8_t>(next(128)));
        ++result.events;
      }
      if (n % 64 == 32) {  // and a pitch bend every 64th
        PutVlq(body, 0);
        status(uint8_t(0xE0 | channel));
        body.push_back(static_cast<uint8_t>(next(128)));
        body.push_back(static_cast<uint8_t>(next(128)));
        ++result.events;
      }
      const uint8_t key = static_cast<uint8_t>(36 + next(60));
      const uint32_t gap = next(60);
      const uint32_t length = 60 + next(180);
      PutVlq(body, gap);
      status(uint8_t(0x90 | channel));
      body.push_back(key);
      body.push_back(static_cast<uint8_t>(1 + next(127)));
      PutVlq(body, length);
      status(uint8_t(0x90 | channel));  // note-off as a note-on of velocity 0
      body.push_back(key);
      body.push_back(0);
      result.events += 2;
      ++result.notes;
    }
    body.insert(body.end(), end, end + sizeof end);
    PutChunk(f, "MTrk", body);
    result.bytes += 8 + static_cast<long>(body.size());
  }
  result.bytes += sizeof header;
  if (std::fclose(f) != 0) result.bytes = 0;
  return result;
}
