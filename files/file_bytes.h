#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

// Whole-file input and all-or-nothing output, shared by the native file and the Standard MIDI
// File code.

// The largest file the readers take in; no song comes anywhere near it.
constexpr size_t kMaxReadableFileBytes = size_t(1) << 30;

// Reads the whole regular file at path into out. Answers 0 when it cannot be opened, is not a
// regular file (a pipe or device would block or never end), is larger than
// kMaxReadableFileBytes, or cannot be read completely.
int ReadFileBytes(const char* path, std::vector<uint8_t>& out);

// Writes a file next to its target and puts it in place only when every write succeeded, so
// a failed write (full disk, lost medium) leaves the previous file as it was.
class ReplacingFileWriter {
public:
  ReplacingFileWriter() = default;
  ReplacingFileWriter(const ReplacingFileWriter&) = delete;
  ReplacingFileWriter& operator=(const ReplacingFileWriter&) = delete;
  ~ReplacingFileWriter();  // abandons the temporary file unless Commit succeeded

  // Creates the temporary file in the target's folder. Answers 0 when that is impossible.
  int Open(const char* targetPath);
  std::FILE* File() const { return file_; }
  // Flushes, closes and renames the temporary file over the target. Answers 1 only when every
  // write since Open succeeded and the file is in place; otherwise removes the temporary file.
  int Commit();

private:
  void Abandon();
  std::FILE* file_ = nullptr;
  std::string target_;
  std::string temporary_;
};
