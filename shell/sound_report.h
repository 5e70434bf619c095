#pragma once
// Telling the user, once each, that a chosen MIDI port is missing or that the built-in
// synthesizer cannot sound, and what to do about it. The engine only publishes its state; the
// frame's polling timer calls ReportSoundState, which also has missing ports reconnected.
#include <QString>

#include "engine/platform/sound_problem.h"

class CMidiEngine;
class QWidget;

struct SoundReportState {
  unsigned missingSeen = 0;
  SoundProblem problemShown = SoundProblem::None;
  QString problemNotice;  // the words of the notice shown for problemShown
  int polls = 0;
  int age = 0;  // polls so far, up to kStartUpPolls
};

// Polls between attempts to reconnect (the frame's timer runs every 40 ms: about one second).
constexpr int kPollsPerReconnect = 25;
// Missing ports found in the first polls (about five seconds) are told in a message box; later
// news in a notice that leaves the keyboard where it is.
constexpr int kStartUpPolls = 125;

// Whether the " Options " menu can be used now (it is greyed while no song is open).
enum class OptionsMenu { Usable, Greyed };

// The French words for what keeps the synthesizer from sounding and how to fix it, with advice
// the user can follow with the menu as it is; empty for None and Pending.
QString SoundProblemText(SoundProblem problem, OptionsMenu options = OptionsMenu::Usable);
// The French words for the chosen ports the engine does not find now.
QString MissingPortsText(const CMidiEngine& engine);

// One poll: every kPollsPerReconnect-th call reconnects what came back; a port newly missing is
// shown once, in a message box at start-up, in a notice later. A problem of the synthesizer
// (never while it is still loading or its stream starting) is shown in a notice, which goes
// away once the synthesizer sounds (or another output plays), and is shown again only after it
// was solved in between, or with new advice when the menu changed. Returns 1 when something
// was shown.
int ReportSoundState(QWidget* owner, CMidiEngine& engine, SoundReportState& state);
