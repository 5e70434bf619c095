#pragma once
#include <sys/types.h>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "files/file_failure.h"

// Whole-file input and all-or-nothing output, shared by the native file and the Standard MIDI
// File code.

// The largest file the song readers take in. A Standard MIDI File of a million notes is 8 MB
// and takes about 60 MB once read (a native file of them 24 MB): this is some 30 million notes,
// gigabytes in memory, beyond any song played or edited here.
constexpr size_t kMaxReadableFileBytes = size_t(256) << 20;

// Reads the whole regular file at path into out. Answers false when it cannot be opened, is not a
// regular file (a pipe or device would block or never end), is larger than `limit`, or cannot
// be read completely; `why`, when given, then says which.
bool ReadFileBytes(const char* path, std::vector<uint8_t>& out, FileFailure* why = nullptr,
                   size_t limit = kMaxReadableFileBytes);

// What a reader says of a file's first bytes (all of them when the file is shorter): None to
// read it on, else why it is refused.
using FileHeadCheck = FileFailure (*)(const uint8_t* head, size_t size);

// ReadFileBytes for a file of one kind: its first headBytes are read and judged by `check`
// before anything else, so a file of another kind is refused after those few bytes however
// large it is (and a file of the right kind only then for being too large).
bool ReadFileBytesOfKind(const char* path, std::vector<uint8_t>& out, size_t headBytes, FileHeadCheck check,
                         FileFailure* why = nullptr, size_t limit = kMaxReadableFileBytes);

// Writes a file next to its target and puts it in place only when every write succeeded, so
// a failed write (full disk, lost medium) leaves the previous file as it was. A target that is
// a symbolic link is written through it: the link stays and its target gets the content.
// Where no file can be made beside the target (a writable file in a read-only folder), the
// target itself is rewritten in place instead, flushed and synced. Stale temporaries of the
// same target that an interrupted save left behind (".name.XXXXXX", untouched for a minute)
// are removed on Open.
class ReplacingFileWriter {
public:
  ReplacingFileWriter() = default;
  ReplacingFileWriter(const ReplacingFileWriter&) = delete;
  ReplacingFileWriter& operator=(const ReplacingFileWriter&) = delete;
  ~ReplacingFileWriter();  // abandons the temporary file unless Commit succeeded

  // Creates the temporary file in the target's folder. Answers false when that is impossible.
  bool Open(const char* targetPath);
  std::FILE* File() const { return file_; }
  // Flushes, syncs, closes and renames the temporary file over the target. Answers true only when
  // every write since Open succeeded and the file is in place; otherwise removes the temporary.
  bool Commit();
  // Why Open or Commit answered 0, or why a write to File() failed (None before any failure).
  FileFailure Failure() const;
  // True when Open fell back to rewriting the target in place.
  bool WritesInPlace() const { return inPlace_; }

private:
  static ssize_t WriteToDescriptor(void* cookie, const char* data, size_t size);
  bool Fail(FileFailure failure);
  void Abandon();
  std::FILE* file_ = nullptr;
  int fd_ = -1;
  int writeError_ = 0;  // the first error a write met
  size_t written_ = 0;  // bytes the stream handed down
  bool inPlace_ = false;
  FileFailure failure_ = FileFailure::None;
  std::string target_;
  std::string temporary_;
};
