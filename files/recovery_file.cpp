/*
 * Keeps recovery copies of songs in a folder, each a header followed by the bytes of a song file.
 * Writing goes through a temporary that is renamed into place; reading checks type, size, header
 * and hash before it hands anything over. A file belongs to the process whose pid, start time and
 * boot id it records, since a pid alone can be reused. The scan uses this to tell copies of
 * running programs from those left behind, looking at the file's name first and then at its
 * header.
 */
#include "files/recovery_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "files/byte_reader.h"
#include "files/file_bytes.h"
#include "files/qrl_file.h"

namespace {

// The 64-bit FNV-1a offset basis and prime. Files already written would fail their hash check if
// either changed.
constexpr uint64_t kFnvOffset = 14695981039346656037ull;
constexpr uint64_t kFnvPrime = 1099511628211ull;
// Paths and the boot id are short; anything longer is damage.
constexpr uint32_t kMaxHeaderText = 4096;
// Magic, version, pid, start time, three lengths, write time, song size and hash.
constexpr size_t kFixedHeaderBytes = 8 + 4 + 4 + 8 + 3 * 4 + 8 + 8 + 8;
// The leading dot keeps unfinished files out of the scan, which passes over such names.
constexpr char kTemporaryPrefix[] = ".tmp-";

// Low byte first whatever the machine's own order: 0x01020304 becomes 04 03 02 01.
void PutLe32(std::vector<uint8_t>& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
void PutLe64(std::vector<uint8_t>& out, uint64_t v) {
  for (int i = 0; i < 8; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
void PutText(std::vector<uint8_t>& out, const std::string& text) {
  PutLe32(out, static_cast<uint32_t>(text.size()));
  out.insert(out.end(), text.begin(), text.end());
}

// The low word comes first, as PutLe64 writes it. Going through uint32_t keeps a low word with its
// top bit set from spreading ones into the high half.
bool ReadLe64(ByteReader& in, uint64_t* out) {
  int32_t low = 0, high = 0;
  if (in.Remaining() < 8 || !in.ReadLe32(&low) || !in.ReadLe32(&high)) return false;
  *out = uint64_t(uint32_t(low)) | uint64_t(uint32_t(high)) << 32;
  return true;
}
bool ReadText(ByteReader& in, std::string* out) {
  int32_t length = 0;
  if (!in.ReadLe32(&length) || length < 0 || uint32_t(length) > kMaxHeaderText || in.Remaining() < size_t(length))
    return false;
  out->assign(reinterpret_cast<const char*>(in.Here()), size_t(length));
  return in.Skip(size_t(length));
}

// Reads at most 1024 bytes in one go without asking for the size, which files under /proc report
// as 0. A file that cannot be opened gives an empty text.
std::string ReadSmallFile(const char* path) {
  std::string text;
  if (std::FILE* file = std::fopen(path, "re")) {
    char buffer[1024];
    const size_t n = std::fread(buffer, 1, sizeof buffer, file);
    text.assign(buffer, n);
    std::fclose(file);
  }
  return text;
}

// The line end is cut so that ids compare equal; an empty result means the boot is unknown.
std::string CurrentBootId() {
  std::string id = ReadSmallFile("/proc/sys/kernel/random/boot_id");
  while (!id.empty() && (id.back() == '\n' || id.back() == ' ')) id.pop_back();
  return id;
}

// The state letter and start time of /proc/<pid>/stat; 0 when there is no such process.
bool ReadProcessStat(int32_t pid, char* state, uint64_t* startTime) {
  char path[64];
  std::snprintf(path, sizeof path, "/proc/%d/stat", static_cast<int>(pid));
  const std::string stat = ReadSmallFile(path);
  // The command name is in parentheses and may hold anything: the fields follow the last ')'.
  const size_t close = stat.rfind(')');
  // A process that does not exist gives an empty text, which ends here.
  if (close == std::string::npos) return false;
  const char* p = stat.c_str() + close + 1;
  while (*p == ' ') ++p;
  *state = *p;
  // Field 3 is the state; the start time is field 22.
  for (int field = 3; field < 22; ++field) {
    // Each pass moves to the start of the next field, 19 passes from field 3 to field 22.
    p = std::strchr(p, ' ');
    if (!p) return false;
    ++p;
  }
  *startTime = std::strtoull(p, nullptr, 10);
  return true;
}

// "<pid>-<start>-<serial>.recovery" back into its parts.
bool ParseRecoveryName(const std::string& name, ProcessIdentity* owner) {
  const size_t suffix = std::strlen(kRecoverySuffix);
  if (name.size() <= suffix || name.compare(name.size() - suffix, suffix, kRecoverySuffix) != 0) return false;
  long long pid = 0;
  unsigned long long start = 0;
  unsigned serial = 0;
  int used = 0;
  // %n is not counted in the result, hence 3. It gives the characters used, and the next test
  // wants them to reach the suffix, so "12-34-5x" before the suffix is refused.
  if (std::sscanf(name.c_str(), "%lld-%llu-%u%n", &pid, &start, &serial, &used) != 3) return false;
  if (size_t(used) != name.size() - suffix || pid <= 0 || pid > INT32_MAX) return false;
  owner->pid = static_cast<int32_t>(pid);
  owner->startTime = start;
  return true;
}

// A name that is nothing but the suffix does not count.
bool HasSuffix(const std::string& name, const char* suffix) {
  const size_t n = std::strlen(suffix);
  return name.size() > n && name.compare(name.size() - n, n, suffix) == 0;
}

// Answers 0 or an errno value. A write may take just part of the data, so it goes on from there; a
// write of zero bytes becomes EIO, or the loop might not end.
int WriteAll(int fd, const uint8_t* data, size_t size) {
  while (size > 0) {
    const ssize_t n = ::write(fd, data, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return n < 0 ? errno : EIO;
    data += n;
    size -= static_cast<size_t>(n);
  }
  return 0;
}

bool FailWrite(FileFailure* why, int error) { return Refuse(why, WriteFailureFromErrno(error)); }

// Removes what a write interrupted by a crash left: our temporaries, untouched for a minute (a
// running program's write in progress keeps its own).
void RemoveStaleTemporaries(const std::string& folder) {
  DIR* dir = ::opendir(folder.c_str());
  if (!dir) return;
  const time_t now = ::time(nullptr);
  while (const dirent* entry = ::readdir(dir)) {
    if (std::strncmp(entry->d_name, kTemporaryPrefix, std::strlen(kTemporaryPrefix)) != 0) continue;
    const std::string path = folder + "/" + entry->d_name;
    struct stat st {};
    // lstat looks at a link itself, so links are passed over, as are files of other users.
    if (::lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid()) continue;
    if (now - st.st_mtime < 60) continue;
    ::unlink(path.c_str());
  }
  ::closedir(dir);
}

}  // namespace

// FNV-1a steps taken over eight bytes at a time, then over single bytes for the rest: 20 bytes
// make two words and four bytes. From eight bytes up the result differs from plain bytewise
// FNV-1a.
uint64_t RecoveryHash(const uint8_t* data, size_t size) {
  uint64_t hash = kFnvOffset;
  size_t i = 0;
  for (; i + 8 <= size; i += 8) {
    uint64_t word = 0;
    // Going from byte 7 down puts the first byte lowest, so the hash is the same on machines of
    // either byte order.
    for (int b = 7; b >= 0; --b) word = word << 8 | data[i + b];
    hash = (hash ^ word) * kFnvPrime;
  }
  for (; i < size; ++i) hash = (hash ^ data[i]) * kFnvPrime;
  return hash;
}

ProcessIdentity CurrentProcessIdentity() {
  ProcessIdentity identity;
  identity.pid = static_cast<int32_t>(::getpid());
  char state = 0;
  ReadProcessStat(identity.pid, &state, &identity.startTime);
  identity.bootId = CurrentBootId();
  return identity;
}

// Pids and start times begin anew at each boot, so a different boot id settles it at once. When
// either id is empty, pid and start time decide alone.
bool IsProcessRunning(const ProcessIdentity& identity) {
  if (identity.pid <= 0) return false;
  if (!identity.bootId.empty()) {
    const std::string boot = CurrentBootId();
    if (!boot.empty() && boot != identity.bootId) return false;
  }
  char state = 0;
  uint64_t start = 0;
  if (!ReadProcessStat(identity.pid, &state, &start)) return false;
  // A zombie has ended; it only waits for its parent to notice.
  if (state == 'Z' || state == 'X' || state == 'x') return false;
  // A later process that was given the same pid has another start time.
  return start == identity.startTime;
}

std::string DefaultRecoveryFolder() {
  const char* state = std::getenv("XDG_STATE_HOME");
  std::string folder;
  // A relative XDG_STATE_HOME is ignored. With HOME as /home/me the result is
  // /home/me/.local/state/quorla/recovery.
  if (state && state[0] == '/') {
    folder = state;
  } else {
    const char* home = std::getenv("HOME");
    folder = std::string(home && (*home != 0) ? home : "/tmp") + "/.local/state";
  }
  return folder + "/quorla/recovery";
}

bool MakeRecoveryFolder(const std::string& folder) {
  if (folder.empty()) return false;
  // Creates the parents in turn: "/a/b" makes "/a", then "/a/b". The search starts at 1 to step
  // over the leading slash, and the last part is taken when no slash is left.
  for (size_t slash = folder.find('/', 1);; slash = folder.find('/', slash + 1)) {
    const std::string part = folder.substr(0, slash);
    if (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return false;
    if (slash == std::string::npos) break;
  }
  struct stat st {};
  // mkdir also answers EEXIST for an ordinary file, so the type is checked here.
  return ::stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Pid 12, start time 345 and serial 0 give "12-345-0" and the suffix. ParseRecoveryName reads this
// form back, so the two must change together.
std::string RecoveryFileName(const ProcessIdentity& owner, unsigned serial) {
  char name[96];
  std::snprintf(name, sizeof name, "%d-%llu-%u%s", static_cast<int>(owner.pid),
                static_cast<unsigned long long>(owner.startTime), serial, kRecoverySuffix);
  return name;
}

bool WriteRecoveryFile(const std::string& folder, const std::string& name, const RecoveryHeader& header,
                       const uint8_t* song, size_t songSize, FileFailure* why) {
  // A slash in the name could take the rename to another folder.
  if (folder.empty() || name.empty() || name.find('/') != std::string::npos)
    return Refuse(why, FileFailure::FileMissing);
  std::vector<uint8_t> head;
  head.reserve(kFixedHeaderBytes + header.owner.bootId.size() + header.filePath.size() + header.importPath.size());
  // The order of the fields from here on is the one ReadRecoveryFile expects; a change to it needs
  // a new format version.
  head.insert(head.end(), kRecoveryMagic, kRecoveryMagic + 8);
  PutLe32(head, kRecoveryFormatVersion);
  PutLe32(head, static_cast<uint32_t>(header.owner.pid));
  PutLe64(head, header.owner.startTime);
  PutText(head, header.owner.bootId);
  PutText(head, header.filePath);
  PutText(head, header.importPath);
  PutLe64(head, static_cast<uint64_t>(header.writtenAtMs));
  PutLe64(head, songSize);
  // The hash covers the song bytes and not the header.
  PutLe64(head, RecoveryHash(song, songSize));

  // A name nobody can guess, so nobody can plant a link or a file there first; O_EXCL and
  // O_NOFOLLOW refuse anything already in its place.
  uint8_t random[12];
  if (::getrandom(random, sizeof random, 0) != static_cast<ssize_t>(sizeof random)) return FailWrite(why, EIO);
  std::string temporary = folder + "/" + kTemporaryPrefix;
  // Twelve bytes become 24 hex digits.
  for (uint8_t byte : random) {
    char hex[3];
    std::snprintf(hex, sizeof hex, "%02x", byte);
    temporary += hex;
  }
  const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) {
    // Kept at once, because later calls may change errno.
    const int error = errno;
    if (error == ENOENT || error == ENOTDIR) return Refuse(why, FileFailure::FolderMissing);
    return FailWrite(why, error);
  }
  int error = WriteAll(fd, head.data(), head.size());
  if (error == 0) error = WriteAll(fd, song, songSize);
  // The data must reach the disk before the rename, or a crash could leave the final name on an
  // incomplete file. Each step runs if none failed before it, except close, which has to happen
  // either way; the first error is the one reported.
  if ((error == 0) && ::fsync(fd) != 0) error = errno;
  if (::close(fd) != 0 && (error == 0)) error = errno;
  // Both names are in one folder, so the rename replaces an earlier copy in a single step.
  if ((error == 0) && ::rename(temporary.c_str(), (folder + "/" + name).c_str()) != 0) error = errno;
  if (error != 0) {
    ::unlink(temporary.c_str());
    return FailWrite(why, error);
  }
  // The rename is durable only once the folder is.
  const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  // The copy is already in place, so a folder that cannot be opened or synced does not make the
  // write fail.
  if (dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
  return true;
}

bool ReadRecoveryFile(const std::string& path, RecoveryHeader& header, std::vector<uint8_t>& song,
                      std::string* problem) {
  // After a refusal `song` is empty and `header` is as the caller passed it, since it is assigned
  // at the very end.
  song.clear();
  auto refuse = [problem](const char* why) {
    if (problem) *problem = why;
    return false;
  };
  struct stat link {};
  if (::lstat(path.c_str(), &link) != 0) return refuse("illisible");
  if (S_ISLNK(link.st_mode)) return refuse("lien symbolique");
  if (!S_ISREG(link.st_mode)) return refuse("pas un fichier ordinaire");
  // O_NOFOLLOW and O_NONBLOCK: what was put in its place since the check is neither followed
  // nor waited on.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return refuse(errno == ELOOP ? "lien symbolique" : "illisible");
  struct stat st {};
  // Checked again on the open descriptor, because the path may have come to name something else
  // since lstat.
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return refuse("pas un fichier ordinaire");
  }
  std::vector<uint8_t> bytes;
  const size_t size = static_cast<size_t>(st.st_size);
  // The limit is tested before memory is asked for, and a failed allocation becomes a refusal, not
  // an exception.
  bool read = size <= kMaxReadableFileBytes;
  if (read) {
    try {
      bytes.resize(size);
    } catch (...) {
      read = false;
    }
  }
  size_t done = 0;
  while (read && done < size) {
    const ssize_t n = ::read(fd, bytes.data() + done, size - done);
    if (n < 0 && errno == EINTR) continue;
    // A file that shrank meanwhile ends the loop early, and the comparison of `done` with `size`
    // refuses it.
    if (n <= 0) break;
    done += static_cast<size_t>(n);
  }
  ::close(fd);
  if (!read || done != size) return refuse("illisible");

  ByteReader in(bytes.data(), bytes.size());
  char magic[8];
  if (!in.ReadBytes(magic, 8) || std::memcmp(magic, kRecoveryMagic, 8) != 0)
    return refuse("pas un fichier de récupération");
  int32_t version = 0, pid = 0;
  if (!in.ReadLe32(&version)) return refuse("tronqué");
  if (uint32_t(version) != kRecoveryFormatVersion) return refuse("d'une autre version");
  uint64_t written = 0, songSize = 0, hash = 0;
  RecoveryHeader read_header;
  if (!in.ReadLe32(&pid) || !ReadLe64(in, &read_header.owner.startTime) || !ReadText(in, &read_header.owner.bootId) ||
      !ReadText(in, &read_header.filePath) || !ReadText(in, &read_header.importPath) || !ReadLe64(in, &written) ||
      !ReadLe64(in, &songSize) || !ReadLe64(in, &hash))
    return refuse("tronqué");
  read_header.owner.pid = pid;
  read_header.writtenAtMs = static_cast<int64_t>(written);
  // The song must fill the rest of the file exactly: extra bytes are refused as well as missing
  // ones.
  if (songSize < in.Remaining()) return refuse("trop long");
  if (songSize > in.Remaining()) return refuse("tronqué");
  if (RecoveryHash(in.Here(), in.Remaining()) != hash) return refuse("abîmé");
  // The content must be a song file this program reads, or the question would lead nowhere.
  ByteReader content(in.Here(), in.Remaining());
  int32_t songVersion = 0;
  if (!content.ReadBytes(magic, 8) || std::memcmp(magic, kSongFileMagic, 8) != 0 || !content.ReadLe32(&songVersion))
    return refuse("pas un morceau");
  if (songVersion != kSongFileVersion) return refuse("morceau d'une autre version");
  song.assign(in.Here(), in.Here() + in.Remaining());
  header = std::move(read_header);
  return true;
}

std::vector<RecoveryEntry> ScanRecoveryFolder(const std::string& folder) {
  std::vector<RecoveryEntry> entries;
  RemoveStaleTemporaries(folder);
  DIR* dir = ::opendir(folder.c_str());
  if (!dir) return entries;
  std::vector<std::string> names;
  while (const dirent* entry = ::readdir(dir)) {
    const std::string name = entry->d_name;
    if (name[0] != '.' && HasSuffix(name, kRecoverySuffix)) names.push_back(name);
  }
  ::closedir(dir);
  // readdir gives no fixed order. Sorting by name first, with the stable sort at the end, leaves
  // files of equal time in name order.
  std::sort(names.begin(), names.end());
  const std::string boot = CurrentBootId();
  for (const std::string& name : names) {
    RecoveryEntry entry;
    entry.name = name;
    entry.path = folder + '/';
    entry.path += name;
    ProcessIdentity owner;
    if (ParseRecoveryName(name, &owner)) {
      // The name holds no boot id, so the current one is filled in, and pid and start time decide.
      owner.bootId = boot;
      if (IsProcessRunning(owner)) {
        entry.state = RecoveryState::Running;
        // A running program's file is not opened, so its entry has the owner from the name and no
        // paths or write time.
        entry.header.owner = owner;
        entries.push_back(std::move(entry));
        continue;
      }
    }
    std::vector<uint8_t> song;
    if (ReadRecoveryFile(entry.path, entry.header, song, &entry.problem)) {
      entry.songBytes = song.size();
      // A file whose header names a program still running (its name was changed) is that
      // program's too.
      entry.state = IsProcessRunning(entry.header.owner) ? RecoveryState::Running : RecoveryState::Usable;
    } else {
      entry.state = RecoveryState::Bad;
    }
    entries.push_back(std::move(entry));
  }
  // Newest first; entries whose header was not read sort by the header's initial time.
  std::stable_sort(entries.begin(), entries.end(), [](const RecoveryEntry& a, const RecoveryEntry& b) {
    return a.header.writtenAtMs > b.header.writtenAtMs;
  });
  return entries;
}

bool MoveRecoveryFileAside(const std::string& path, std::string* newPath) {
  const std::string target = path + kRecoveryAsideSuffix;
  // rename replaces a file already at the target, and `newPath` is set on success alone.
  if (::rename(path.c_str(), target.c_str()) != 0) return false;
  if (newPath) *newPath = target;
  return true;
}

// A file that is already gone counts as removed.
bool RemoveRecoveryFile(const std::string& path) { return ::unlink(path.c_str()) == 0 || errno == ENOENT; }

std::string RecoverySongName(const RecoveryHeader& header) {
  // The import path stands in for a song that has no file of its own. "/a/b.qrl" gives "b.qrl",
  // and two empty paths give an empty name.
  const std::string& path = !header.filePath.empty() ? header.filePath : header.importPath;
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}
