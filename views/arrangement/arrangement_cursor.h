#pragma once
// The arrangement's keyboard cursor: one track, and on it one sequence or none. Left and Right
// go to the previous and next sequence on the track, Up and Down to the nearest sequence in
// time on the track above or below; the sequence reached is selected alone, or added to the
// selection with Shift. Inser makes a new sequence there at the position pointer, Entrée
// opens the one under the cursor in the matrix editor (Suppr, as before, deletes the
// selection). While the keyboard works the editor box a dotted frame marks the cursor, and a
// screen reader is told which sequence it is on.
#include <QObject>

class ArrEditorBox;
class CSequence;

class ArrangementCursor final : public QObject {
  Q_OBJECT
public:
  // Made as a child of box, whose keys and focus it watches.
  explicit ArrangementCursor(ArrEditorBox* box);

  int Track() const { return track; }
  // The sequence under the cursor, or null; a sequence deleted since is never answered.
  CSequence* Sequence() const;

  // Moves by a key (Qt::Key_Left ...); 1 when the key was one of the cursor's.
  int Move(int key, bool extend);

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  void Land(CSequence* sequence, int newTrack, bool extend);
  // Insert: a new sequence on the cursor's track at the position pointer, as a right-click makes.
  void CreateAtPointer();
  void ShowFrame();

  ArrEditorBox* box;
  int track = 0;
  const CSequence* sequence = nullptr;
  // The mark shows once the keyboard moved the cursor (or Tab brought the focus), and goes at a
  // mouse press, so the mouse's picture stays as it was.
  bool keyboardInUse = false;
  class QWidget* frame = nullptr;  // the focus mark, drawn above the box's painting
};

// The cursor of a box, or null.
ArrangementCursor* CursorOf(const ArrEditorBox* box);
