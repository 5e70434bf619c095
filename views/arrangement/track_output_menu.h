#pragma once
// The choice of a track's MIDI output, offered by the track column's context menu and the
// mixer's list under each strip: the devices dialog's output (the default), then every output
// the engine lists; a port the track names that is not there now is shown as missing.
#include <QString>
#include <string>
#include <vector>

class CMidiEngine;
class QMenu;
class QWidget;

inline constexpr char kDefaultOutputText[] = "Sortie des périphériques MIDI";

// One entry of the choice: its text and the port name it stands for ("" for the default).
struct TrackOutputChoice {
  QString text;
  std::string name;
  bool current = false;
  bool missing = false;  // the track names it and it is not open
};

// The entries for `track`, in menu order.
std::vector<TrackOutputChoice> TrackOutputChoices(CMidiEngine& engine, int track);
// The menu for `track`: choosing an entry gives the track that output.
QMenu* MakeTrackOutputMenu(QWidget* parent, CMidiEngine& engine, int track);
