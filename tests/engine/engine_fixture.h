#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "engine/midi_engine.h"
#include "engine/midi_message.h"
#include "engine/platform/manual_timer_service.h"
#include "engine/platform/recording_ports.h"
#include "model/settings.h"
#include "model/song.h"

// An engine on a manual clock with recording ports, bound to a freshly reset song.
class EngineTest : public ::testing::Test {
protected:
  void SetUp() override {
    SetDefaultSettings(settings);
    settings.outputDevice = 0;
    settings.inputDevice = 0;
    song = std::make_unique<CSong>(&settings);
    song->Reset();
    auto timerService = std::make_unique<ManualTimerService>();
    clock = timerService.get();
    auto portFactory = std::make_unique<RecordingMidiPorts>(clock);
    ports = portFactory.get();
    engine = std::make_unique<CMidiEngine>(&settings, std::move(portFactory), std::move(timerService));
    engine->Init(song.get());
    engine->StartInput();
  }
  void TearDown() override {
    engine->Stop();
    engine->Shutdown();
  }

  // A sequence on `track` holding one note.
  CObjectEventNote* AddNote(int track, int tick, int endTick, int key, int velocity = 100) {
    CSequence* s = SequenceOn(track);
    CObjectEventNote* n = song->AddNote(s);
    n->tick = tick;
    n->endTick = endTick;
    n->note = key;
    n->velocity = velocity;
    return n;
  }
  CObjectEventControlChange* AddController(int track, int tick, int controller, int value) {
    CObjectEventControlChange* c = song->AddControlChange(SequenceOn(track));
    c->tick = tick;
    c->controller = controller;
    c->value = value;
    song->IndexControllerEvent(c, track);
    return c;
  }
  CObjectEventProgramChange* AddProgram(int track, int tick, int program) {
    CObjectEventProgramChange* p = song->AddProgramChange(SequenceOn(track));
    p->tick = tick;
    p->program = program;
    song->IndexControllerEvent(p, track);
    return p;
  }
  // The first sequence of the track, made on first use.
  CSequence* SequenceOn(int track) {
    for (CSequence* s = song->GetLists()->sequenceHead; s; s = s->next)
      if (s->track == track) return s;
    SequenceHeader h;
    h.track = track;
    h.startTick = 0;
    h.endTick = 1920 * 8;
    return song->AddSequence(h);
  }

  // Moves the manual clock in 1 ms steps' worth of timer runs.
  void Run(uint32_t ms) { clock->Advance(Milliseconds(ms)); }

  std::vector<SentMessage> Sent() const { return ports->Sent(); }
  // Messages the engine sent that match the status byte and, when given, the first data byte.
  std::vector<SentMessage> SentWith(uint32_t status, int data1 = -1) const { return Matching(status, data1, false); }
  // The same among the messages the output's resets sent.
  std::vector<SentMessage> ResetSentWith(uint32_t status, int data1 = -1) const { return Matching(status, data1, true); }
  std::vector<SentMessage> Matching(uint32_t status, int data1, bool byReset) const {
    std::vector<SentMessage> out;
    for (const SentMessage& m : ports->Sent())
      if (!m.reset && m.byReset == byReset && MessageStatus(m.message) == status && (data1 < 0 || MessageData1(m.message) == static_cast<uint32_t>(data1)))
        out.push_back(m);
    return out;
  }
  int ResetCount() const {
    auto sent = ports->Sent();
    return static_cast<int>(std::count_if(sent.begin(), sent.end(), [](const SentMessage& m) { return m.reset; }));
  }

  Settings settings{};
  std::unique_ptr<CSong> song;
  ManualTimerService* clock = nullptr;
  RecordingMidiPorts* ports = nullptr;
  std::unique_ptr<CMidiEngine> engine;
};
