#include "files/file_bytes.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string_view>

namespace {
// Reads up to `size` bytes at out + done; answers the bytes now there, or -1 with errno set.
ssize_t ReadInto(int fd, uint8_t* out, size_t size) {
  size_t done = 0;
  while (done < size) {
    const ssize_t n = ::read(fd, out + done, size - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return -1;
    if (n == 0) break;
    done += static_cast<size_t>(n);
  }
  return static_cast<ssize_t>(done);
}
}  // namespace

bool ReadFileBytes(const char* path, std::vector<uint8_t>& out, FileFailure* why, size_t limit) {
  return ReadFileBytesOfKind(path, out, 0, nullptr, why, limit);
}

bool ReadFileBytesOfKind(const char* path, std::vector<uint8_t>& out, size_t headBytes, FileHeadCheck check,
                         FileFailure* why, size_t limit) {
  out.clear();
  if (!path || (*path == 0)) return Refuse(why, FileFailure::FileMissing);
  // O_NONBLOCK keeps a FIFO from blocking the open; it is refused just below.
  const int fd = ::open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return Refuse(why, ReadFailureFromErrno(errno));
  struct stat st {};
  FileFailure failure = FileFailure::None;
  if (::fstat(fd, &st) != 0) {
    failure = ReadFailureFromErrno(errno);
  } else if (!S_ISREG(st.st_mode)) {
    failure = FileFailure::NotRegularFile;
  } else if (st.st_size < 0) {
    failure = FileFailure::FileTooLarge;
  }
  if (failure == FileFailure::None && check) {
    std::vector<uint8_t> head(headBytes);
    const ssize_t got = ReadInto(fd, head.data(), head.size());
    if (got < 0) failure = ReadFailureFromErrno(errno);
    else failure = check(head.data(), static_cast<size_t>(got));
    if (failure == FileFailure::None && ::lseek(fd, 0, SEEK_SET) != 0) failure = ReadFailureFromErrno(errno);
  }
  if (failure == FileFailure::None && static_cast<unsigned long long>(st.st_size) > limit)
    failure = FileFailure::FileTooLarge;
  if (failure != FileFailure::None) {
    ::close(fd);
    return Refuse(why, failure);
  }
  const size_t size = static_cast<size_t>(st.st_size);
  try {
    out.resize(size);
  } catch (...) {
    ::close(fd);
    return Refuse(why, FileFailure::OutOfMemory);
  }
  const ssize_t got = ReadInto(fd, out.data(), size);
  const int error = got < 0 ? errno : 0;
  const size_t done = got < 0 ? 0 : static_cast<size_t>(got);
  ::close(fd);
  if (done != size) {  // the file shrank under us or could not be read
    out.clear();
    return Refuse(why, error != 0 ? ReadFailureFromErrno(error) : FileFailure::ReadError);
  }
  return true;
}

namespace {

// The permissions a plain create would give: 0666 less the process's umask, read without
// changing it (umask() itself would race with other threads creating files).
mode_t DefaultCreateMode() {
  mode_t mask = 022;
  if (std::FILE* status = std::fopen("/proc/self/status", "r")) {
    char line[128];
    while (std::fgets(line, sizeof line, status)) {
      if (std::strncmp(line, "Umask:", 6) == 0) {
        mask = static_cast<mode_t>(std::strtoul(line + 6, nullptr, 8));
        break;
      }
    }
    std::fclose(status);
  }
  return 0666 & ~mask;
}

// The file a path finally names, following symbolic links (a dangling link names the file it
// would point to). A loop of links gives up and answers the last path.
std::string FollowLinks(std::string path) {
  for (int depth = 0; depth < 40; ++depth) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) break;
    std::string link(static_cast<size_t>(st.st_size > 0 ? st.st_size : 255) + 1, '\0');
    const ssize_t n = ::readlink(path.c_str(), link.data(), link.size());
    if (n <= 0 || static_cast<size_t>(n) >= link.size()) break;
    link.resize(static_cast<size_t>(n));
    if (link.front() != '/') {
      const size_t slash = path.rfind('/');
      if (slash != std::string::npos) link.insert(0, path, 0, slash + 1);
    }
    path = link;
  }
  return path;
}

// Whether `suffix` looks like mkostemp's six random letters and digits rather than a word a
// user chose (".song.qrl.backup" stays): it holds a digit or a capital letter.
bool LooksRandom(std::string_view suffix) {
  if (suffix.size() != 6) return false;
  bool mixed = false;
  for (char c : suffix) {
    if (std::isalnum(static_cast<unsigned char>(c)) == 0) return false;
    mixed = mixed || (std::isdigit(static_cast<unsigned char>(c)) != 0) ||
            (std::isupper(static_cast<unsigned char>(c)) != 0);
  }
  return mixed;
}

// Removes what an interrupted save of `name` left in `folder`: ".name." followed by six
// random letters and digits, a plain file of ours untouched for a minute (so a save running
// in another instance at this moment keeps its temporary).
void RemoveStaleTemporaries(const std::string& folder, const std::string& name) {
  DIR* dir = ::opendir(folder.empty() ? "." : folder.c_str());
  if (!dir) return;
  const std::string prefix = "." + name + ".";
  const time_t now = ::time(nullptr);
  while (const dirent* entry = ::readdir(dir)) {
    const std::string_view entryName = entry->d_name;
    if (entryName.size() != prefix.size() + 6 || entryName.substr(0, prefix.size()) != prefix) continue;
    if (!LooksRandom(entryName.substr(prefix.size()))) continue;
    const std::string path = folder + std::string(entryName);
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid()) continue;
    if (now - st.st_mtime < 60) continue;
    ::unlink(path.c_str());
  }
  ::closedir(dir);
}

}  // namespace

ReplacingFileWriter::~ReplacingFileWriter() { Abandon(); }

ssize_t ReplacingFileWriter::WriteToDescriptor(void* cookie, const char* data, size_t size) {
  auto* self = static_cast<ReplacingFileWriter*>(cookie);
  size_t done = 0;
  while (done < size) {
    const ssize_t n = ::write(self->fd_, data + done, size - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      if (self->writeError_ == 0) self->writeError_ = n < 0 ? errno : EIO;
      return 0;  // the stream's error flag is set; Commit refuses
    }
    done += static_cast<size_t>(n);
  }
  self->written_ += size;
  return static_cast<ssize_t>(size);
}

FileFailure ReplacingFileWriter::Failure() const {
  if (failure_ == FileFailure::None && (writeError_ != 0)) return WriteFailureFromErrno(writeError_);
  return failure_;
}

bool ReplacingFileWriter::Fail(FileFailure failure) {
  failure_ = failure;
  Abandon();
  return false;
}

bool ReplacingFileWriter::Open(const char* targetPath) {
  Abandon();
  failure_ = FileFailure::None;
  writeError_ = 0;
  written_ = 0;
  inPlace_ = false;
  if (!targetPath || (*targetPath == 0)) return Fail(FileFailure::FileMissing);
  target_ = FollowLinks(targetPath);
  const size_t slash = target_.rfind('/');
  const std::string folder = slash == std::string::npos ? std::string() : target_.substr(0, slash + 1);
  const std::string name = slash == std::string::npos ? target_ : target_.substr(slash + 1);
  if (name.empty()) return Fail(FileFailure::NotRegularFile);
  struct stat st {};
  const bool exists = ::stat(target_.c_str(), &st) == 0;
  if (exists && !S_ISREG(st.st_mode)) return Fail(FileFailure::NotRegularFile);
  RemoveStaleTemporaries(folder, name);
  std::string pattern = folder + "." + name + ".XXXXXX";
  fd_ = ::mkostemp(pattern.data(), O_CLOEXEC);
  if (fd_ >= 0) {
    temporary_ = pattern;
    // Keep the mode of the file being replaced, or what a plain create would give.
    ::fchmod(fd_, exists ? (st.st_mode & 07777) : DefaultCreateMode());
  } else {
    const int error = errno;
    if (error == ENOENT || error == ENOTDIR) return Fail(FileFailure::FolderMissing);
    if ((error == EACCES || error == EPERM) && exists) {
      // No temporary beside it, but the file itself may be writable: rewrite it in place
      // (truncated at Commit to what was written, so its blocks are reused as it is written).
      fd_ = ::open(target_.c_str(), O_WRONLY | O_CLOEXEC);
      if (fd_ < 0) return Fail(WriteFailureFromErrno(errno));
      inPlace_ = true;
    } else if (error == EACCES || error == EPERM) {
      return Fail(FileFailure::ReadOnlyFolder);
    } else {
      return Fail(WriteFailureFromErrno(error));
    }
  }
  const cookie_io_functions_t functions{nullptr, &ReplacingFileWriter::WriteToDescriptor, nullptr, nullptr};
  file_ = ::fopencookie(this, "wb", functions);
  if (!file_) return Fail(FileFailure::OutOfMemory);
  return true;
}

bool ReplacingFileWriter::Commit() {
  if (!file_) return Fail(failure_ == FileFailure::None ? FileFailure::WriteError : failure_);
  const bool flushed = std::fflush(file_) == 0 && (std::ferror(file_) == 0) && (writeError_ == 0);
  std::fclose(file_);
  file_ = nullptr;
  if (!flushed) return Fail(WriteFailureFromErrno(writeError_ != 0 ? writeError_ : EIO));
  if (inPlace_ && ::ftruncate(fd_, static_cast<off_t>(written_)) != 0) return Fail(WriteFailureFromErrno(errno));
  if (::fsync(fd_) != 0) return Fail(WriteFailureFromErrno(errno));
  const int descriptor = fd_;
  fd_ = -1;
  if (::close(descriptor) != 0) return Fail(WriteFailureFromErrno(errno));
  if (!inPlace_ && ::rename(temporary_.c_str(), target_.c_str()) != 0) return Fail(WriteFailureFromErrno(errno));
  temporary_.clear();
  return true;
}

void ReplacingFileWriter::Abandon() {
  if (file_) {
    std::fclose(file_);
    file_ = nullptr;
  }
  if (fd_ >= 0) {
    ::close(fd_);
    fd_ = -1;
  }
  if (!temporary_.empty()) {
    ::unlink(temporary_.c_str());
    temporary_.clear();
  }
}
