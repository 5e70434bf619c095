#pragma once
// Telling the user, once each, that a chosen MIDI port is missing or that the built-in
// synthesizer cannot sound, and what to do about it. The engine only publishes its state; the
// frame's polling timer calls ReportSoundState, which also has missing ports reconnected.
#include "engine/platform/sound_problem.h"

class CMidiEngine;
class QString;
class QWidget;

struct SoundReportState {
  unsigned missingSeen = 0;
  SoundProblem problemShown = SoundProblem::None;
  int polls = 0;
  int age = 0;  // polls so far, up to kStartUpPolls
};

// Polls between attempts to reconnect (the frame's timer runs every 40 ms: about one second).
constexpr int kPollsPerReconnect = 25;
// What is found in the first polls (about five seconds, the synthesizer's loading included) is
// told in a message box; later news in a notice that leaves the keyboard where it is.
constexpr int kStartUpPolls = 125;

// The French words for what keeps the synthesizer from sounding and how to fix it; empty for
// None and Pending.
QString SoundProblemText(SoundProblem problem);
// The French words for the chosen ports the engine does not find now.
QString MissingPortsText(const CMidiEngine& engine);

// One poll: every kPollsPerReconnect-th call reconnects what came back; a port newly missing
// and a new problem of the synthesizer are shown once (a problem again only after it was
// solved in between), in a message box at start-up, in a notice later. Returns 1 when
// something was shown.
int ReportSoundState(QWidget* owner, CMidiEngine& engine, SoundReportState& state);
