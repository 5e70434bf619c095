// What keeping the recovery file costs the interface thread, in a Qt event loop over a small song
// and over the 1,000,000-note benchmark song (bench_song_file.h):
//   build/bench/recovery_measure [NOTES] [--edits N]      (QT_QPA_PLATFORM=offscreen or under Xvfb)
// For each song and each way of taking it (bytes made on the interface thread, or by a forked
// child), N edits are made 600 ms apart, as a user clicks, while a 1 ms timer stands for the
// frames; the recovery writer's own timer takes and writes the song. Printed per case:
//   the writer's look at the song on the interface thread (Poll: snapshot or fork), median and
//   worst, in ms;
//   the longest the event loop went without serving the 1 ms timer (a frame's worth of delay
//   that a gesture would feel), whatever caused it;
//   the time from an edit to its recovery file being on disk, median and worst;
//   the writes done.
#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "bench/bench_song_file.h"
#include "files/recovery_file.h"
#include "files/smf_import.h"
#include "model/song.h"
#include "shell/app_objects.h"
#include "shell/recovery_writer.h"

namespace {

double Median(std::vector<double> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}
double Worst(const std::vector<double>& values) {
  return values.empty() ? 0 : *std::max_element(values.begin(), values.end());
}

// The writer's looks are timed here: this timer stands in for its own.
void Measure(const char* label, size_t inProcessLimit, int edits) {
  QTemporaryDir dir;
  CSong& song = TheSong();
  RecoveryWriter writer(song, dir.path().toStdString());
  writer.SetInProcessLimit(inProcessLimit);
  // Once, untimed: the first snapshot of a song learns its size.
  song.SetModified(1);
  writer.Poll();
  writer.WaitIdle();

  std::vector<double> polls, delays, latencies;
  QElapsedTimer clock;
  clock.start();
  qint64 lastTick = clock.nsecsElapsed();
  double worstGap = 0;
  QTimer frames;
  frames.setTimerType(Qt::PreciseTimer);
  QObject::connect(&frames, &QTimer::timeout, [&] {
    const qint64 now = clock.nsecsElapsed();
    worstGap = std::max(worstGap, double(now - lastTick) / 1e6);
    lastTick = now;
  });
  QTimer poll;
  poll.setInterval(RecoveryWriter::kPollMilliseconds);
  QObject::connect(&poll, &QTimer::timeout, [&] {
    QElapsedTimer t;
    t.start();
    const int before = writer.Snapshots();
    writer.Poll();
    // Only the looks that took the song count; the others compare a few words.
    if (writer.Snapshots() > before) polls.push_back(double(t.nsecsElapsed()) / 1e6);
  });
  frames.start(1);
  poll.start();
  int written = writer.WritesDone();
  for (int i = 0; i < edits; ++i) {
    {
      EditStepScope step(song, "Tempo");
      song.SetTempo(0, 60 + i % 100);
    }
    QElapsedTimer sinceEdit;
    sinceEdit.start();
    QEventLoop loop;
    QTimer check;
    QObject::connect(&check, &QTimer::timeout, [&] {
      if (writer.WritesDone() > written) {
        latencies.push_back(double(sinceEdit.nsecsElapsed()) / 1e6);
        written = writer.WritesDone();
        loop.quit();
      } else if (sinceEdit.elapsed() > 5000) {
        loop.quit();
      }
    });
    check.start(2);
    loop.exec();
    QEventLoop rest;
    QTimer::singleShot(600 - std::min<qint64>(sinceEdit.elapsed(), 590), &rest, &QEventLoop::quit);
    rest.exec();
  }
  frames.stop();
  poll.stop();
  const std::vector<double>& working = polls;
  std::printf("%-34s Poll median %6.2f ms worst %6.2f ms (%zu looks that took the song) | loop gap worst %6.2f ms"
              " | edit to disk median %6.1f ms worst %6.1f ms | writes %d, in child %d\n",
              label, Median(working), Worst(working), working.size(), worstGap, Median(latencies), Worst(latencies),
              writer.WritesDone(), writer.SnapshotsInChild());
  writer.Finish();
}

void SmallSong(CSong& song) {
  song.Reset();
  for (int s = 0; s < 4; ++s) {
    SequenceHeader header{};
    header.track = s;
    header.endTick = 384 * 16;
    CSequence* sequence = song.AddSequence(header);
    for (int n = 0; n < 64; ++n) {
      CObjectEventNote* note = song.AddNote(sequence);
      note->tick = n * 96;
      note->endTick = n * 96 + 90;
      note->note = static_cast<uint8_t>(48 + n % 24);
      note->velocity = 100;
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  long notes = 1000000;
  int edits = 12;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--edits") == 0 && i + 1 < argc) {
      edits = std::atoi(argv[++i]);
    } else {
      notes = std::atol(argv[i]);
    }
  }
  TheSettings();
  TheShellHandles();
  TheSong();
  QApplication application(argc, argv);
  CSong& song = TheSong();
  song.SetProjectOpen(1);

  SmallSong(song);
  song.SetProjectOpen(1);
  Measure("small song, bytes in process", SIZE_MAX, edits);
  Measure("small song, forked child", 0, edits);

  const std::string path = "/tmp/quorla-bench-recovery.mid";
  const BenchSongFile file = WriteBenchSongFile(path, notes);
  song.Reset();
  if (!file.bytes || !ImportMidiFile(song, path.c_str())) {
    std::fprintf(stderr, "cannot import %s\n", path.c_str());
    return 1;
  }
  song.SetProjectOpen(1);
  char label[64];
  std::snprintf(label, sizeof label, "%ld notes, bytes in process", file.notes);
  Measure(label, SIZE_MAX, edits);
  std::snprintf(label, sizeof label, "%ld notes, forked child", file.notes);
  Measure(label, 0, edits);
  std::snprintf(label, sizeof label, "%ld notes, as the program does", file.notes);
  Measure(label, RecoveryWriter::kDefaultInProcessBytes, edits);
  song.Reset();
  return 0;
}
