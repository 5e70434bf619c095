// The real Standard MIDI Files the tests have (the fixtures here and, when installed, the free
// General MIDI music set the benchmarks use) survive import, the song file and export: the
// independent reader finds every event of the original in the export at its microsecond. What
// the export may differ by, besides what every song holds (see RoundTrip):
// - note-offs that end no sounding note (a second note-off of a key), which the song, holding
//   notes with their ends, has no place for;
// - a second note-off for each of several notes of one key struck on one tick (each note gets
//   its own end) and the note-off a new strike gives the note it ends;
// - a second tempo at the time of another: the tempo list holds one point per tick, the later.
// A note-off lost where one of the same key and time was added is a release velocity changed:
// never allowed.
// format0_channels.mid is left out: it holds a tempo of 0 µs per quarter on purpose, which the
// song takes as 120 BPM, as it always did, so what follows it comes later.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <set>
#include <sstream>

#include "round_trip_support.h"

using namespace files_test;

namespace {

std::vector<std::string> RealFiles() {
  std::vector<std::string> paths;
  for (const char* folder : {QUORLA_FILES_TEST_DATA, "/usr/share/games/openttd/baseset/openmsx"}) {
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
      const std::string path = entry.path();
      // note_pairing.mid is damaged on purpose (running status with none in force): the reader refuses it.
      const std::string name = entry.path().filename();
      if (entry.path().extension() == ".mid" && name != "note_pairing.mid" && name != "format0_channels.mid")
        paths.push_back(path);
    }
  }
  std::sort(paths.begin(), paths.end());
  return paths;
}

bool IsNoteOff(const std::string& line) { return line.find(" channel note_off ") != std::string::npos; }

// "TIME channel note_off CHANNEL KEY" of a note-off line, without its release velocity.
std::string NoteOffPlace(const std::string& line) { return line.substr(0, line.rfind(' ')); }

// A tempo line whose time has a tempo in `dump` too.
bool IsTempoOfATempoTime(const std::string& line, const std::vector<std::string>& dump) {
  const size_t meta = line.find(" meta 81 ");
  if (meta == std::string::npos) return false;
  const std::string time = line.substr(0, meta);
  for (const std::string& l : dump)
    if (l.rfind(time + " meta 81 ", 0) == 0) return true;
  return false;
}

}  // namespace

TEST(RealFiles, EveryEventSurvivesImportSongFileAndExport) {
  if (!MidoAvailable()) GTEST_SKIP() << "python3-mido is not installed";
  const auto files = RealFiles();
  ASSERT_GE(files.size(), 2u);
  ScratchFolder folder;
  int lostNoteOffs = 0, addedNoteOffs = 0;
  for (const std::string& path : files) {
    SCOPED_TRACE(path);
    const RoundTripReport report = RoundTrip(path, folder / "song.qrl", folder / "out.mid");
    ASSERT_TRUE(report.ran) << report.failure;
    std::multiset<std::string> addedNoteOffPlaces;
    for (const std::string& line : report.added)
      if (IsNoteOff(line)) addedNoteOffPlaces.insert(NoteOffPlace(line));
    for (const std::string& line : report.lost) {
      if (IsNoteOff(line) && addedNoteOffPlaces.count(NoteOffPlace(line))) {
        ADD_FAILURE() << "release velocity changed: " << line;
      } else if (IsNoteOff(line)) {
        ++lostNoteOffs;
      } else if (!IsTempoOfATempoTime(line, report.after)) {
        ADD_FAILURE() << "lost: " << line;
      }
    }
    for (const std::string& line : report.added) {
      if (IsNoteOff(line)) {
        ++addedNoteOffs;
      } else {
        ADD_FAILURE() << "added: " << line;
      }
    }
  }
  RecordProperty("lostNoteOffs", lostNoteOffs);
  RecordProperty("addedNoteOffs", addedNoteOffs);
}
