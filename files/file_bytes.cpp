#include "files/file_bytes.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

int ReadFileBytes(const char* path, std::vector<uint8_t>& out) {
  out.clear();
  if (!path || !*path) return 0;
  // O_NONBLOCK keeps a FIFO from blocking the open; it is refused just below.
  const int fd = ::open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return 0;
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size < 0 ||
      static_cast<unsigned long long>(st.st_size) > kMaxReadableFileBytes) {
    ::close(fd);
    return 0;
  }
  const size_t size = static_cast<size_t>(st.st_size);
  try {
    out.resize(size);
  } catch (...) {
    ::close(fd);
    return 0;
  }
  size_t done = 0;
  while (done < size) {
    const ssize_t n = ::read(fd, out.data() + done, size - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<size_t>(n);
  }
  ::close(fd);
  if (done != size) {  // the file shrank under us or could not be read
    out.clear();
    return 0;
  }
  return 1;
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

}  // namespace

ReplacingFileWriter::~ReplacingFileWriter() { Abandon(); }

int ReplacingFileWriter::Open(const char* targetPath) {
  Abandon();
  if (!targetPath || !*targetPath) return 0;
  target_ = targetPath;
  const size_t slash = target_.rfind('/');
  const std::string folder = slash == std::string::npos ? std::string() : target_.substr(0, slash + 1);
  const std::string name = slash == std::string::npos ? target_ : target_.substr(slash + 1);
  if (name.empty()) return 0;
  std::string pattern = folder + "." + name + ".XXXXXX";
  const int fd = ::mkostemp(pattern.data(), O_CLOEXEC);
  if (fd < 0) return 0;
  temporary_ = pattern;
  // Keep the mode of the file being replaced, or what a plain create would give.
  struct stat st {};
  const mode_t mode = ::stat(targetPath, &st) == 0 ? (st.st_mode & 07777) : DefaultCreateMode();
  ::fchmod(fd, mode);
  file_ = ::fdopen(fd, "wb");
  if (!file_) {
    ::close(fd);
    Abandon();
    return 0;
  }
  return 1;
}

int ReplacingFileWriter::Commit() {
  if (!file_) return 0;
  int ok = std::fflush(file_) == 0 && !std::ferror(file_);
  if (ok) ok = ::fsync(::fileno(file_)) == 0;
  const int closed = std::fclose(file_) == 0;
  file_ = nullptr;
  if (!ok || !closed || ::rename(temporary_.c_str(), target_.c_str()) != 0) {
    Abandon();
    return 0;
  }
  temporary_.clear();
  return 1;
}

void ReplacingFileWriter::Abandon() {
  if (file_) {
    std::fclose(file_);
    file_ = nullptr;
  }
  if (!temporary_.empty()) {
    ::unlink(temporary_.c_str());
    temporary_.clear();
  }
}
