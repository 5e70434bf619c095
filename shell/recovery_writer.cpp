#include "shell/recovery_writer.h"

#include <QGuiApplication>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <chrono>
#include <csignal>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <pthread.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include "engine/log.h"
#include "files/qrl_file.h"
#include "model/song.h"

namespace {

RecoveryWriter* programWriter = nullptr;

bool WriteAllTo(int fd, const uint8_t* data, size_t size) {
  while (size > 0) {
    const ssize_t n = ::write(fd, data, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

}  // namespace

RecoveryWriter* ProgramRecoveryWriter() { return programWriter; }
void SetProgramRecoveryWriter(RecoveryWriter* writer) { programWriter = writer; }
void DiscardSongRecovery() {
  if (programWriter) programWriter->Discard();
}

bool RecoveryWriter::Fingerprint::operator==(const Fingerprint& other) const {
  return changes == other.changes && std::memcmp(&params, &other.params, sizeof params) == 0 &&
         std::memcmp(&metronome, &other.metronome, sizeof metronome) == 0 &&
         std::memcmp(tracks, other.tracks, sizeof tracks) == 0;
}

RecoveryWriter::RecoveryWriter(CSong& song, std::string folder, ProcessIdentity owner)
    : song_(song), folder_(std::move(folder)), owner_(std::move(owner)) {
  timer_.setInterval(kPollMilliseconds);
  connect(&timer_, &QTimer::timeout, this, &RecoveryWriter::Poll);
  worker_ = std::thread([this] { Run(); });
}

RecoveryWriter::~RecoveryWriter() {
  Finish();
  if (programWriter == this) programWriter = nullptr;
}

void RecoveryWriter::Start() {
  if (!finished_) timer_.start();
}

std::string RecoveryWriter::FilePath() const { return folder_ + "/" + RecoveryFileName(owner_, serial_); }

int RecoveryWriter::WritesDone() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return writesDone_;
}

int RecoveryWriter::WritesFailed() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return writesFailed_;
}

RecoveryWriter::Fingerprint RecoveryWriter::Take() const {
  Fingerprint now;
  now.changes = song_.ChangeCount();
  now.params = song_.params;
  now.metronome = song_.GetMetronome();
  std::memcpy(now.tracks, song_.tracks, sizeof now.tracks);
  return now;
}

bool RecoveryWriter::GestureUnderWay() const {
  return song_.history.Recording() != 0 || QGuiApplication::mouseButtons() != Qt::NoButton;
}

void RecoveryWriter::Poll() {
  if (finished_) return;
  if (!song_.GetProjectOpen() || !song_.GetModified()) {
    // Saved, closed, new or just opened: nothing to recover, and the next edit starts afresh.
    RemoveOwnFile();
    written_ = Take();
    hasWritten_ = true;
    return;
  }
  const Fingerprint now = Take();
  bool retry = false;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // The worker is still at the previous one: the state it will find when done is the newest.
    if (busy_ || !jobs_.empty()) return;
    // A write that keeps failing (a full disk) is tried again less and less often.
    retry = retry_ && std::chrono::steady_clock::now() >= retryAt_;
  }
  if (hasWritten_ && now == written_ && !retry) return;
  if (GestureUnderWay()) return;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    retry_ = false;
    for (std::string& path : retryRemovals_) adopted_.push_back(std::move(path));
    retryRemovals_.clear();
  }
  Snapshot(now);
}

void RecoveryWriter::Snapshot(const Fingerprint& now) {
  Job job;
  job.name = RecoveryFileName(owner_, serial_);
  job.header.owner = owner_;
  job.header.filePath = song_.GetFilePath();
  job.header.importPath = song_.GetImportPath();
  job.header.writtenAtMs = std::chrono::duration_cast<std::chrono::milliseconds>(
                               std::chrono::system_clock::now().time_since_epoch()).count();
  job.removeAfter = std::move(adopted_);
  adopted_.clear();
  const auto started = std::chrono::steady_clock::now();
  bool taken = false;
  if (lastSnapshotBytes_ > inProcessLimit_) {
    taken = StartChildSnapshot(job);
    if (taken) ++snapshotsInChild_;
  }
  if (!taken) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      job.bytes.swap(spare_);
    }
    if (!SaveSongBytes(song_, job.bytes)) {
      qlog::Write(qlog::Level::Error, "récupération", "le morceau n'a pas pu être copié pour le fichier de récupération");
      adopted_ = std::move(job.removeAfter);
      return;
    }
    lastSnapshotBytes_.store(job.bytes.size());
  }
  if (qlog::Verbose()) {
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();
    qlog::Printf(qlog::Level::Debug, "récupération", "morceau pris en %.2f ms (%s)", ms,
                 taken ? "processus fils" : "en mémoire");
  }
  written_ = now;
  hasWritten_ = true;
  fileWritten_ = true;
  ++snapshots_;
  Queue(std::move(job));
}

bool RecoveryWriter::StartChildSnapshot(Job& job) {
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) return false;
  // A larger pipe lets the child write a big song in fewer turns (refused above the system's limit).
  ::fcntl(fds[1], F_SETPIPE_SZ, 1 << 20);
  // The child must never run the program's signal handlers (a termination request would reach
  // the interface through them): it starts with every signal blocked.
  sigset_t all, previous;
  sigfillset(&all);
  pthread_sigmask(SIG_SETMASK, &all, &previous);
  const pid_t parent = ::getpid();
  const pid_t child = ::fork();
  if (child == 0) {
    // The child only reads its frozen copy of the song and writes the bytes to the pipe; it
    // dies with the program rather than outlive it.
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (::getppid() != parent) ::_exit(1);
    ::close(fds[0]);
    std::vector<uint8_t> bytes;
    // The size first: the reader knows a complete song from one cut short.
    bool ok = SaveSongBytes(song_, bytes) != 0;
    const uint64_t size = bytes.size();
    ok = ok && WriteAllTo(fds[1], reinterpret_cast<const uint8_t*>(&size), sizeof size) &&
         WriteAllTo(fds[1], bytes.data(), bytes.size());
    ::_exit(ok ? 0 : 1);
  }
  pthread_sigmask(SIG_SETMASK, &previous, nullptr);
  ::close(fds[1]);
  if (child < 0) {
    ::close(fds[0]);
    return false;
  }
  job.childPipe = fds[0];
  job.childPid = child;
  return true;
}

void RecoveryWriter::RemoveOwnFile() {
  if (!fileWritten_ && adopted_.empty()) return;
  if (fileWritten_) {
    Job job;
    job.kind = Job::Kind::Remove;
    job.name = FilePath();
    Queue(std::move(job));
    fileWritten_ = false;
    ++serial_;  // the next song's file has a name of its own
  }
  for (std::string& path : adopted_) {
    Job job;
    job.kind = Job::Kind::Remove;
    job.name = std::move(path);
    Queue(std::move(job));
  }
  adopted_.clear();
  lastSnapshotBytes_.store(SIZE_MAX);
}

void RecoveryWriter::Discard() {
  if (finished_) return;
  RemoveOwnFile();
  written_ = Take();
  hasWritten_ = true;
}

void RecoveryWriter::Adopt(const std::string& path) { adopted_.push_back(path); }

void RecoveryWriter::Finish() {
  if (finished_) return;
  timer_.stop();
  // Whatever changed since the last snapshot is written before the program goes.
  WaitIdle();
  if (song_.GetProjectOpen() && song_.GetModified()) {
    const Fingerprint now = Take();
    if (!hasWritten_ || !(now == written_)) {
      inProcessLimit_ = SIZE_MAX;  // no child at the very end
      Snapshot(now);
    }
  } else {
    RemoveOwnFile();
  }
  finished_ = true;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stop_ = true;
  }
  wake_.notify_all();
  if (worker_.joinable()) worker_.join();
}

void RecoveryWriter::WaitIdle() {
  std::unique_lock<std::mutex> lock(mutex_);
  idle_.wait(lock, [this] { return !busy_ && jobs_.empty(); });
}

void RecoveryWriter::Queue(Job job) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    jobs_.push_back(std::move(job));
  }
  wake_.notify_all();
}

void RecoveryWriter::Run() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    wake_.wait(lock, [this] { return stop_ || !jobs_.empty(); });
    if (jobs_.empty()) return;  // stopping, with nothing left
    Job job = std::move(jobs_.front());
    jobs_.pop_front();
    busy_ = true;
    lock.unlock();
    Execute(job);
    lock.lock();
    busy_ = false;
    if (job.kind == Job::Kind::Write && spare_.capacity() < job.bytes.capacity()) {
      job.bytes.clear();
      spare_.swap(job.bytes);
    }
    idle_.notify_all();
  }
}

bool RecoveryWriter::ReadChild(Job& job) {
  // The previous snapshot's size is a good guess of this one's.
  {
    std::lock_guard<std::mutex> lock(mutex_);
    job.bytes.swap(spare_);
  }
  uint64_t announced = 0;
  size_t got = 0;
  while (got < sizeof announced) {
    const ssize_t n = ::read(job.childPipe, reinterpret_cast<uint8_t*>(&announced) + got, sizeof announced - got);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    got += static_cast<size_t>(n);
  }
  // Read into the vector's whole capacity, grown by doubling; its size is set once at the end.
  size_t used = 0;
  job.bytes.resize(std::max<size_t>(job.bytes.capacity(), size_t{1} << 20));
  bool ok = true;
  for (;;) {
    if (used == job.bytes.size()) job.bytes.resize(job.bytes.size() * 2);
    const ssize_t n = ::read(job.childPipe, job.bytes.data() + used, job.bytes.size() - used);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) ok = false;
    if (n <= 0) break;
    used += static_cast<size_t>(n);
  }
  job.bytes.resize(used);
  ::close(job.childPipe);
  int status = 0;
  pid_t waited = 0;
  while ((waited = ::waitpid(job.childPid, &status, 0)) < 0 && errno == EINTR) {
  }
  // Whatever the exit status says (or cannot say, when children are reaped elsewhere), the song
  // counts only when it came whole.
  const bool exited = waited < 0 || (WIFEXITED(status) && WEXITSTATUS(status) == 0);
  return ok && exited && got == sizeof announced && announced == used;
}

void RecoveryWriter::Execute(Job& job) {
  if (job.kind == Job::Kind::Remove) {
    if (!RemoveRecoveryFile(job.name))
      qlog::Printf(qlog::Level::Warning, "récupération", "« %s » n'a pas pu être supprimé : %s", job.name.c_str(),
                   std::strerror(errno));
    return;
  }
  const auto started = std::chrono::steady_clock::now();
  bool ok = true;
  char failure[512] = "";
  if (job.childPipe >= 0) {
    ok = ReadChild(job);
    if (ok) lastSnapshotBytes_.store(job.bytes.size());
    else std::snprintf(failure, sizeof failure, "la copie du morceau pour le fichier de récupération a échoué");
  }
  if (ok && !MakeRecoveryFolder(folder_)) {
    ok = false;
    std::snprintf(failure, sizeof failure, "le dossier « %s » n'a pas pu être créé", folder_.c_str());
  }
  FileFailure why = FileFailure::None;
  if (ok && !WriteRecoveryFile(folder_, job.name, job.header, job.bytes.data(), job.bytes.size(), &why)) {
    ok = false;
    std::snprintf(failure, sizeof failure, "écriture de « %s/%s » : %s", folder_.c_str(), job.name.c_str(),
                  FileFailureText(why));
  }
  if (ok) {
    for (const std::string& path : job.removeAfter) RemoveRecoveryFile(path);
    if (qlog::Verbose()) {
      const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();
      qlog::Printf(qlog::Level::Debug, "récupération", "« %s » écrit en %.1f ms (%zu octets)", job.name.c_str(), ms,
                   job.bytes.size());
    }
  }
  int inARow = 0;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (ok) {
      ++writesDone_;
      failuresInARow_ = 0;
    } else {
      // The previous file stays as it was, and the next look tries again.
      ++writesFailed_;
      inARow = ++failuresInARow_;
      retry_ = true;
      const int shift = std::min(inARow - 2, 4);
      retryAt_ = std::chrono::steady_clock::now() +
                 (inARow <= 1 ? std::chrono::milliseconds(0) : std::chrono::milliseconds(500 << shift));
      for (std::string& path : job.removeAfter) retryRemovals_.push_back(std::move(path));
    }
  }
  // A full disk fails every look: the log hears of it once, then every hundredth time.
  if (inARow == 1 || (inARow > 0 && inARow % 100 == 0)) qlog::Write(qlog::Level::Error, "récupération", failure);
}
