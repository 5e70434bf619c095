#pragma once
// The track column from the keyboard. Tab brings the focus to the column (a click does not, so
// the mouse's work is as before); there Up and Down choose the previous / next track, as a click
// on its lane does (the track's sequences selected), M and S switch its mute and solo buttons,
// Entrée opens the instrument dialog as a double click does, the context menu key (or
// Shift+F10) opens the lane's menu (MIDI output, "Renommer la piste..."), and F2 renames it as
// before. A dotted frame marks the chosen lane while the column has the focus, and a screen
// reader is told which track it is and when its mute changes.
#include <QObject>

class TrackColumnBox;
class QWidget;

class TrackColumnKeys final : public QObject {
  Q_OBJECT
public:
  // Made as a child of the column window, whose keys and focus it watches.
  explicit TrackColumnKeys(TrackColumnBox* column);

  // The chosen track (the song's selected one, else the first), 0-based.
  int Track() const;

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  void Choose(int track);
  void ShowFrame();

  TrackColumnBox* column;
  QWidget* frame = nullptr;
  bool reposting = false;  // the context menu event sent again at the lane
};
