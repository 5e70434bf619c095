/*
 * Turns the engine's port and synthesizer state into French text for the user. The polling timer
 * drives ReportSoundState, which compares what the engine publishes now with what the caller's
 * SoundReportState remembers, so the same state object has to come back at every poll. The two
 * text functions just build strings, and an empty string means there is nothing to show.
 */
#include "shell/sound_report.h"

#include <QString>

#include "engine/midi_engine.h"
#include "shell/platform_services.h"

QString SoundProblemText(SoundProblem problem) {
  switch (problem) {
    case SoundProblem::NoSoundFont:
      return QString::fromUtf8(
          "Le synthétiseur intégré ne peut pas jouer : aucune banque de sons General MIDI trouvée.\n"
          "Installez le paquet timgm6mb-soundfont (ou fluid-soundfont-gm), ou indiquez un fichier .sf2 "
          "par la clé SoundFont de la section [Sound] de ~/.config/quorla/quorla.ini ou par la variable "
          "QUORLA_SOUNDFONT, puis relancez Quorla.");
    case SoundProblem::NoAudioServer:
      return QString::fromUtf8(
          "Le synthétiseur intégré ne peut pas jouer : aucun serveur audio.\n"
          "Démarrez PulseAudio, PipeWire ou JACK : Quorla s'y reconnecte de lui-même. Vous pouvez aussi "
          "choisir une sortie MIDI externe dans Options > Périphériques MIDI.");
    case SoundProblem::None:
    case SoundProblem::Pending: break;
  }
  return {};
}

QString MissingPortsText(const CMidiEngine& engine) {
  QString text;
  const std::string output = engine.MissingOutputName();
  const std::string input = engine.MissingInputName();
  if (!output.empty())
    text += QString::fromUtf8("La sortie MIDI « %1 » est absente : le synthétiseur intégré la remplace.\n")
                .arg(QString::fromStdString(output));
  if (!input.empty())
    text += QString::fromUtf8("L'entrée MIDI « %1 » est absente : aucune entrée n'est ouverte.\n")
                .arg(QString::fromStdString(input));
  if (!text.isEmpty())
    text += QString::fromUtf8("Quorla la rouvrira dès qu'elle reviendra.");
  return text;
}

int ReportSoundState(QWidget* owner, CMidiEngine& engine, SoundReportState& state) {
  // Guards against the timer firing again while a box is up.
  static bool showing = false;
  if (showing) return 0;
  // Stops at kStartUpPolls, so the count cannot overflow in a long run.
  if (state.age < kStartUpPolls) ++state.age;
  if (++state.polls >= kPollsPerReconnect) {
    state.polls = 0;
    engine.ReconnectPorts();
  }
  QString text;
  const unsigned missing = engine.portsMissing.load();
  if (missing != state.missingSeen) {
    // Stored even when the text comes out empty: a change that leaves no port missing is noted in
    // silence.
    state.missingSeen = missing;
    text = MissingPortsText(engine);
  }
  // Without an output the synthesizer counts as having no problem, which also clears problemShown
  // below.
  const SoundProblem problem = engine.HasOutput() ? engine.OutputSoundProblem() : SoundProblem::None;
  if (problem == SoundProblem::None) {
    // Sound is back: a notice saying it cannot sound is no longer true.
    if (state.problemShown != SoundProblem::None && state.age >= kStartUpPolls) Platform().CloseNotices();
    state.problemShown = SoundProblem::None;
  } else if (problem != SoundProblem::Pending && problem != state.problemShown) {
    // Pending enters neither branch, so problemShown outlives it: NoAudioServer, Pending,
    // NoAudioServer is told once.
    state.problemShown = problem;
    if (!text.isEmpty()) text += QStringLiteral("\n\n");
    text += SoundProblemText(problem);
  }
  if (text.isEmpty()) return 0;
  // The age was raised above, so calls 1 to 124 use the message box and call 125 is the first to
  // use a notice.
  if (state.age >= kStartUpPolls) {
    Platform().ShowNotice(owner, text, QString::fromLatin1(kProgramCaption));
    return 1;
  }
  showing = true;
  ShowProgramMessage(owner, text, MessageButtons::Ok, MessageIcon::Warning);
  showing = false;
  return 1;
}
