#pragma once
#include <cstdint>
#include <cstdio>
#include <string>

#include "capture/wave_format.h"

// Writes one WAVE file while its samples arrive. The samples go to "<path>.part" beside the
// target, so an unfinished recording never takes the target's name; Finish writes the two size
// fields and renames the file into place.
class WaveFileWriter {
public:
  WaveFileWriter() = default;
  ~WaveFileWriter();  // an unfinished file is deleted
  WaveFileWriter(const WaveFileWriter&) = delete;
  WaveFileWriter& operator=(const WaveFileWriter&) = delete;

  // Creates the temporary file and writes the header with 0 in both size fields. 1 on success.
  bool Create(const std::string& path, const WaveFormat& format);
  // Appends samples. Bytes that would take the data past what a WAVE file can count are dropped.
  // 0 once any write has failed.
  bool Append(const uint8_t* data, uint32_t bytes);
  // Writes the sizes, closes and renames to the target (replacing it). 1 when the complete file
  // is in place; 0 when a write, the close or the rename failed (nothing is left behind then).
  bool Finish();
  // Closes and deletes the unfinished file.
  void Discard();

  bool IsOpen() const { return file != nullptr; }
  uint32_t DataBytes() const { return total; }
  static std::string TemporaryPath(const std::string& path) { return path + ".part"; }

private:
  std::FILE* file = nullptr;
  std::string path;
  WaveFormat format;
  uint32_t total = 0;
  bool failed = false;
};
