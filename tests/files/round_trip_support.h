#pragma once
// A file's round trip through the song (import, song file saved and loaded, export), compared
// with the independent reader's dump (smf_dump.py): what the export lost, and what it added
// beyond the few things every song holds.
#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "files/qrl_file.h"
#include "files/smf_export.h"
#include "files/smf_import.h"
#include "files_test_support.h"

namespace files_test {

inline std::vector<std::string> DumpWithMido(const std::string& path, std::string* failure) {
  const std::string command = "/usr/bin/python3 " + std::string(QUORLA_SMF_DUMP_SCRIPT) + " '" + path + "' 2>&1";
  std::vector<std::string> lines;
  std::FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return lines;
  std::string output;
  char buffer[4096];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, n);
  if (pclose(pipe) != 0) {
    *failure = "mido could not read " + path + ": " + output;
    lines.clear();
    return lines;
  }
  std::istringstream in(output);
  std::string line;
  while (std::getline(in, line)) lines.push_back(line);
  return lines;
}

// What every song holds and an export writes whatever the file held: the 4/4 signature, 120 BPM,
// and names of tracks.
inline bool IsSongDefault(const std::string& line) {
  std::istringstream words(line);
  std::string time, kind, type;
  words >> time >> kind >> type;
  if (time != "0" || kind != "meta") return false;
  return type == "3" || line == "0 meta 88 04021808" || line == "0 meta 81 07a120";
}

struct RoundTripReport {
  bool ran = false;
  std::string failure;
  std::vector<std::string> lost;   // in the original, not in the export
  std::vector<std::string> added;  // in the export, not in the original, beyond the defaults
  std::vector<std::string> after;  // the export's whole dump
};

// Lines of `a` not in `b`, as multisets.
inline std::vector<std::string> Missing(const std::vector<std::string>& a, const std::vector<std::string>& b) {
  std::map<std::string, int> count;
  for (const auto& l : b) ++count[l];
  std::vector<std::string> missing;
  for (const auto& l : a) {
    if (count[l] > 0) {
      --count[l];
    } else {
      missing.push_back(l);
    }
  }
  return missing;
}

inline RoundTripReport RoundTrip(const std::string& in, const std::string& songPath, const std::string& out,
                                 int format = kExportFormat1) {
  RoundTripReport report;
  auto song = NewSong();
  if (!ImportMidiFile(*song, in.c_str())) return report.failure = "import failed", report;
  if (!Save(*song, songPath.c_str())) return report.failure = "save failed", report;
  auto loaded = NewSong();
  if (!Load(*loaded, songPath.c_str())) return report.failure = "load failed", report;
  if (!ExportMidiFile(*loaded, out.c_str(), format)) return report.failure = "export failed", report;
  const auto before = DumpWithMido(in, &report.failure);
  const auto after = DumpWithMido(out, &report.failure);
  if (!report.failure.empty()) return report;
  report.ran = true;
  report.after = after;
  report.lost = Missing(before, after);
  for (const auto& l : Missing(after, before)) {
    if (!IsSongDefault(l)) report.added.push_back(l);
  }
  return report;
}

}  // namespace files_test
