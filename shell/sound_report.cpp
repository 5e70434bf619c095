/*
 * Turns the state published by the engine into French texts and decides, poll by poll, whether one
 * has to be shown. A synthesizer problem is compared by kind and text with the notice last shown,
 * and the missing ports by their last seen value, so an unchanged state stays silent. Both
 * memories live in the caller's SoundReportState, so successive polls must be given the same
 * object.
 */
#include "shell/sound_report.h"

#include <QString>

#include "engine/midi_engine.h"
#include "model/song.h"
#include "shell/app_objects.h"
#include "ui/platform_services.h"

QString SoundProblemText(SoundProblem problem, OptionsMenu options) {
  switch (problem) {
    case SoundProblem::NoSoundFont:
      return QString::fromUtf8(
          "Le synthétiseur intégré ne peut pas jouer : aucune banque de sons General MIDI trouvée.\n"
          "Installez le paquet timgm6mb-soundfont (ou fluid-soundfont-gm), ou indiquez un fichier .sf2 "
          "par la clé SoundFont de la section [Sound] de ~/.config/quorla/quorla.ini ou par la variable "
          "QUORLA_SOUNDFONT, puis relancez Quorla.");
    case SoundProblem::NoAudioServer:
      if (options == OptionsMenu::Greyed)
        return QString::fromUtf8(
            "Le synthétiseur intégré ne peut pas jouer : aucun serveur audio.\n"
            "Démarrez PulseAudio, PipeWire ou JACK : Quorla s'y reconnecte de lui-même. Vous pouvez aussi "
            "créer ou ouvrir un morceau (Fichier > Nouveau ou Ouvrir), puis choisir une sortie MIDI externe "
            "dans Options > Périphériques MIDI.");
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

namespace {
// The old notice is found by its text, so it is closed before problemNotice is overwritten. An
// empty text only closes and forgets.
void ShowProblemNotice(QWidget* owner, SoundReportState& state, SoundProblem problem, const QString& text) {
  if (!state.problemNotice.isEmpty()) Platform().CloseNotices(state.problemNotice);
  state.problemShown = problem;
  state.problemNotice = text;
  if (!text.isEmpty()) Platform().ShowNotice(owner, text, QString::fromLatin1(kProgramCaption));
}
}  // namespace

int ReportSoundState(QWidget* owner, CMidiEngine& engine, SoundReportState& state) {
  // Guards against the timer firing again while a box is up.
  static bool showing = false;
  // A poll arriving while the box is up leaves before any counting: neither the age nor the
  // reconnect count advances meanwhile.
  if (showing) return 0;
  if (state.age < kStartUpPolls) ++state.age;
  // The 25th poll brings the count to kPollsPerReconnect, resets it to 0 and reconnects; the next
  // attempt comes 25 polls later.
  if (++state.polls >= kPollsPerReconnect) {
    state.polls = 0;
    engine.ReconnectPorts();
  }
  int shown = 0;
  // The synthesizer's state changes by itself (a server that starts or goes away): its notice
  // never blocks the program, and is taken back as soon as it is no longer true.
  const SoundProblem problem = engine.HasOutput() ? engine.OutputSoundProblem() : SoundProblem::None;
  if (problem == SoundProblem::None) {
    // Pending enters neither branch, so a notice already up stays until the state settles.
    if (state.problemShown != SoundProblem::None) ShowProblemNotice(owner, state, SoundProblem::None, QString());
  } else if (problem != SoundProblem::Pending) {
    const OptionsMenu options = TheSong().GetProjectOpen() ? OptionsMenu::Usable : OptionsMenu::Greyed;
    const QString text = SoundProblemText(problem, options);
    // The text is compared too: with NoAudioServer, opening a song turns Greyed into Usable and
    // the notice is replaced by one with the shorter advice. NoSoundFont reads the same in both
    // cases and is not repeated.
    if (problem != state.problemShown || text != state.problemNotice) {
      ShowProblemNotice(owner, state, problem, text);
      shown = 1;
    }
  }
  const unsigned missing = engine.portsMissing.load();
  if (missing == state.missingSeen) return shown;
  // Stored before the text is tested, so a change that leaves nothing to name is remembered
  // silently and a later loss counts as new.
  state.missingSeen = missing;
  const QString text = MissingPortsText(engine);
  if (text.isEmpty()) return shown;
  // The age was already raised above, so polls 1 to 124 use the box and the 125th is the first to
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
