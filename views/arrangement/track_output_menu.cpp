/*
 * Builds a track's list of MIDI outputs from the engine and turns it into a checkable menu.
 * TrackOutputChoices gathers the entries, and MakeTrackOutputMenu makes one action of each, which
 * hands the entry's port name back to the engine.
 */
#include "views/arrangement/track_output_menu.h"

#include <QAction>
#include <QMenu>

#include "engine/midi_engine.h"

std::vector<TrackOutputChoice> TrackOutputChoices(CMidiEngine& engine, int track) {
  // A song loaded since playback last started may name other ports.
  engine.TakeTrackOutputsFromSong();
  const std::string chosen = engine.TrackOutput(track);
  const bool missing = engine.TrackOutputMissing(track) != 0;
  std::vector<TrackOutputChoice> choices;
  choices.push_back({QString::fromUtf8(kDefaultOutputText), std::string(), chosen.empty(), false});
  bool listed = false;
  for (const MidiDeviceInfo& device : engine.GetOutputDevices()) {
    const bool current = device.name == chosen;
    listed = listed || current;
    QString text = QString::fromStdString(device.name);
    if (current && missing) text += QStringLiteral(" (absente)");
    choices.push_back({text, device.name, current, current && missing});
  }
  // A port the engine does not list still gets an entry, last and checked, so the menu shows what
  // the track names.
  if (!chosen.empty() && !listed)
    choices.push_back({QString::fromStdString(chosen) + QStringLiteral(" (absente)"), chosen, true, true});
  return choices;
}

QMenu* MakeTrackOutputMenu(QWidget* parent, CMidiEngine& engine, int track) {
  auto* menu = new QMenu(parent);
  menu->setObjectName(QStringLiteral("TrackOutputMenu"));
  menu->addSection(QStringLiteral("Sortie MIDI de la piste %1").arg(track + 1));
  for (const TrackOutputChoice& choice : TrackOutputChoices(engine, track)) {
    QAction* action = menu->addAction(choice.text);
    action->setCheckable(true);
    action->setChecked(choice.current);
    // The name is copied into the handler because the list of choices is gone after the loop; the
    // engine is held by reference and must outlive the menu.
    QObject::connect(action, &QAction::triggered, menu, [&engine, track, name = choice.name] {
      engine.SetTrackOutput(track, name);
    });
  }
  return menu;
}
