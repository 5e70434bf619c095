// What a controller lane costs on the 1,000,000-note benchmark song (imported: 16 sequences of
// 62,500 notes with their controllers and pitch bends):
//   QT_QPA_PLATFORM=offscreen build/bench/controller_lane_measure [--benchmark_filter=...]
// The first sequence's lane of controller 74 holds 10,000 events 8 ticks apart (ticks 0 to
// 79,992). BM_DrawLineOverTenThousandEvents draws a line over all of them as the lane's Shift
// gesture does (its history step, the copy of the sequence for undo, the line on the lane's
// step); the undo after each run is not timed. BM_RepaintLane paints the lane (1,600 x 58)
// with all 10,000 in view, and BM_RepaintImportedLane the first sequence's controller 1 lane as
// imported, at the same zoom.
#include <QApplication>
#include <QImage>
#include <QPainter>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <memory>
#include <string>
#include <unistd.h>

#include "bench/bench_song_file.h"
#include "engine/midi_engine.h"
#include "engine/platform/manual_timer_service.h"
#include "engine/platform/recording_ports.h"
#include "files/smf_import.h"
#include "model/controller_lane_edits.h"
#include "model/edit_history.h"
#include "model/song.h"
#include "shell/app_objects.h"
#include "views/editors/controller_lane.h"
#include "views/editors/matrix_box.h"
#include "views/editors/matrix_view.h"

namespace {

constexpr LaneChoice kBrightness{LaneKind::Controller, 74};
constexpr int kEvents = 10000;
constexpr int kSpacing = 8;

struct Fixture {
  CSong song;
  std::unique_ptr<CMidiEngine> engine;
  MatrixView view;
  std::unique_ptr<QWidget> parent;
  MatrixBox* grid = nullptr;
  ControllerLane* lane = nullptr;

  Fixture() {
    song.Reset();
    const std::string path = "/tmp/quorla-lane-bench-" + std::to_string(getpid()) + ".mid";
    WriteBenchSongFile(path);
    if (!ImportMidiFile(song, path.c_str())) std::fprintf(stderr, "import failed\n");
    std::remove(path.c_str());
    song.history.Clear();
    view.sequence = song.lists.sequenceHead;
    for (int i = 0; i < kEvents; ++i)
      DrawLaneLine(song, view.sequence, kBrightness, -1, {i * kSpacing, i % 128}, {i * kSpacing, i % 128}, 1);
    engine = std::make_unique<CMidiEngine>(&TheSettings(), std::make_unique<RecordingMidiPorts>(),
                                           std::make_unique<ManualTimerService>());
    engine->Init(&song);
    // At 10 pixels a quarter the 80,000 ticks take 1,667 pixels: the lane's width shows them.
    view.pixelsPerQuarter = 10;
    view.offsetX = -10;
    parent = std::make_unique<QWidget>();
    grid = new MatrixBox(view, WindowContext{song, *engine, TheSettings(), TheShellHandles()}, parent.get());
    grid->setGeometry(0, 0, 1700, 300);
    lane = new ControllerLane(view, song, grid, kBrightness, parent.get());
    lane->setGeometry(0, 300, 1700, 58);
  }
  ~Fixture() {
    parent.reset();
    engine->Shutdown();
    song.Clear();
  }
};

Fixture& TheFixture() {
  static Fixture fixture;
  return fixture;
}

void BM_DrawLineOverTenThousandEvents(benchmark::State& state) {
  Fixture& f = TheFixture();
  CSong& song = f.song;
  const int step = ControllerLane::DrawStep(song);
  size_t lanePoints = 0;
  for (auto _ : state) {
    song.history.BeginStep(song, "Contrôleur");
    song.history.TouchSequence(f.view.sequence);
    DrawLaneLine(song, f.view.sequence, kBrightness, -1, {0, 0}, {(kEvents - 1) * kSpacing, 127}, step);
    song.history.EndStep(song);
    state.PauseTiming();
    lanePoints = LanePoints(f.view.sequence, kBrightness, -1).size();
    song.history.Undo(song);
    state.ResumeTiming();
  }
  state.counters["replaced"] = kEvents;
  state.counters["drawn"] = static_cast<double>(lanePoints);
}

void Repaint(benchmark::State& state, LaneChoice choice) {
  Fixture& f = TheFixture();
  f.lane->SetChoice(choice);
  QImage image(f.lane->size(), QImage::Format_RGB32);
  for (auto _ : state) {
    f.lane->render(&image);
    benchmark::DoNotOptimize(image.bits());
  }
  state.counters["events_in_lane"] = static_cast<double>(LanePoints(f.view.sequence, choice, -1).size());
}

void BM_RepaintLane(benchmark::State& state) { Repaint(state, kBrightness); }
void BM_RepaintImportedLane(benchmark::State& state) { Repaint(state, {LaneKind::Controller, 1}); }

}  // namespace

BENCHMARK(BM_DrawLineOverTenThousandEvents)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RepaintLane)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RepaintImportedLane)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
