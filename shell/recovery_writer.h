#pragma once
// Keeps the open song's recovery file up to date: a little after every completed edit the song
// is taken as its native file's bytes and written by a worker thread (see files/recovery_file.h),
// so a crash loses at most the last moments of work.
//
// A timer of the interface thread looks at the song every kPollMilliseconds. Nothing is taken
// while a gesture is under way (an undo step is open or a mouse button is held): the song is
// taken once the gesture ends. A song that is not modified keeps no recovery file: saving,
// closing, a new song or opening another removes it, and the next song gets a file of another
// name.
//
// Taking the bytes of a very large song costs more than a frame, so for a song whose last
// snapshot was larger than a threshold the bytes are made by a child process that fork() gives
// a frozen copy of the song: the interface thread only pays for the fork, and the worker thread
// reads the bytes from the child and writes them.
#include <QObject>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "files/recovery_file.h"
#include "model/song_parameters.h"
#include "model/sequence.h"

class CSong;

class RecoveryWriter : public QObject {
  Q_OBJECT
public:
  static constexpr int kPollMilliseconds = 250;
  // Snapshots of up to this many bytes are taken on the interface thread (about a millisecond).
  static constexpr size_t kDefaultInProcessBytes = size_t{2} << 20;

  // Writes into `folder` (made as needed) for the song; `owner` names the files.
  RecoveryWriter(CSong& song, std::string folder, ProcessIdentity owner = CurrentProcessIdentity());
  ~RecoveryWriter() override;  // Finish
  RecoveryWriter(const RecoveryWriter&) = delete;
  RecoveryWriter& operator=(const RecoveryWriter&) = delete;

  // Starts the timer.
  void Start();
  // What the timer does: takes the song when it changed since the last snapshot and no gesture
  // is under way, or removes the file of a song that is no longer modified.
  void Poll();
  // Waits until the worker has written or removed everything it was given.
  void WaitIdle();
  // The song's changes were given up (the save question answered "Non"): its file goes now,
  // and nothing is written before the song changes again.
  void Discard();
  // The song was recovered from `path`: that file goes once this program's own file holds the
  // song (so a crash in between still finds one of the two).
  void Adopt(const std::string& path);
  // The end of the run: the last change is written, or the file removed when the song is not
  // modified (or was given up); the worker stops. Nothing is written afterwards.
  void Finish();

  // The file this song is written to (it may not exist yet).
  std::string FilePath() const;
  const std::string& Folder() const { return folder_; }
  // Snapshots larger than `bytes` (of the previous snapshot) are made in a child process. The
  // first snapshot of a song is made there too unless `bytes` is the largest value.
  void SetInProcessLimit(size_t bytes) { inProcessLimit_ = bytes; }
  // Counts, for tests and the log.
  int WritesDone() const;
  int WritesFailed() const;
  int Snapshots() const { return snapshots_; }
  int SnapshotsInChild() const { return snapshotsInChild_; }

private:
  // What the song looked like when last taken: its change count and the records the file
  // holds that no edit marks (view, locators, metronome, mute).
  struct Fingerprint {
    uint64_t changes = 0;
    SongParameters params{};
    MetronomeSettings metronome{};
    TrackInfo tracks[kTrackCount]{};
    bool operator==(const Fingerprint& other) const;
  };
  struct Job {
    enum class Kind { Write, Remove } kind = Kind::Write;
    std::string name;             // Write: the file's name; Remove: the path
    RecoveryHeader header;
    std::vector<uint8_t> bytes;   // taken in process
    int childPipe = -1;           // or read from a child
    int childPid = 0;
    std::vector<std::string> removeAfter;  // paths removed once the write succeeded
  };

  Fingerprint Take() const;
  bool GestureUnderWay() const;
  void Snapshot(const Fingerprint& now);
  bool StartChildSnapshot(Job& job);
  void RemoveOwnFile();
  void Queue(Job job);
  void Run();
  void Execute(Job& job);
  bool ReadChild(Job& job);

  CSong& song_;
  std::string folder_;
  ProcessIdentity owner_;
  QTimer timer_;
  unsigned serial_ = 1;
  bool fileWritten_ = false;  // a write of the current name was queued since its last removal
  bool finished_ = false;
  Fingerprint written_{};
  bool hasWritten_ = false;
  size_t inProcessLimit_ = kDefaultInProcessBytes;
  std::atomic<size_t> lastSnapshotBytes_{SIZE_MAX};  // unknown: the first snapshot of a song
  std::vector<std::string> adopted_;
  int snapshots_ = 0;
  int snapshotsInChild_ = 0;

  mutable std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable idle_;
  std::deque<Job> jobs_;
  bool busy_ = false;
  bool stop_ = false;
  int writesDone_ = 0;
  int writesFailed_ = 0;
  int failuresInARow_ = 0;
  bool retry_ = false;           // the last write failed: a later look writes again
  std::chrono::steady_clock::time_point retryAt_{};  // not before this (at once after one failure)
  std::vector<std::string> retryRemovals_;  // what that write was to remove afterwards
  std::vector<uint8_t> spare_;  // a buffer given back by the worker, to reuse its capacity
  std::thread worker_;
};

// The writer of the running program, or null (tests, before the start).
RecoveryWriter* ProgramRecoveryWriter();
void SetProgramRecoveryWriter(RecoveryWriter* writer);
// Discard on the program's writer, when there is one.
void DiscardSongRecovery();
