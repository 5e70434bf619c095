#pragma once
// The matrix grid's note cursor, on the arrangement cursor's pattern but with Alt, since the
// plain arrows already move the selected notes: Alt+Left and Alt+Right go to the previous and
// next note in time, Alt+Up and Alt+Down to the nearest note in time above or below in pitch
// (first a chord's next note); the note reached is selected alone, or added to the selection
// with Shift. Shift+Left and Shift+Right shorten and lengthen the selected notes by the grid.
// While the keyboard works the grid a dotted frame marks the cursor's note, and a screen
// reader is told which note it is.
#include <QObject>

class CObjectEventNote;
class MatrixBox;
class QWidget;

class MatrixNoteCursor final : public QObject {
  Q_OBJECT
public:
  // Made as a child of box, whose keys and focus it watches.
  explicit MatrixNoteCursor(MatrixBox* box);

  // The note under the cursor, or null; a note gone from the sequence is never answered.
  CObjectEventNote* Note() const;
  // Moves by an arrow (Qt::Key_Left ...); 1 when the key was one of the cursor's.
  int Move(int key, bool extend);
  // Shift+Left/Right: the selected notes' length by `steps` grid steps, one undo step.
  int Lengthen(int steps);

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  void Land(CObjectEventNote* note, bool extend);
  void BringIntoView(const CObjectEventNote& note);
  void ShowFrame();

  MatrixBox* box;
  const CObjectEventNote* note = nullptr;
  bool keyboardInUse = false;  // the mark shows only once the keys moved the cursor
  QWidget* frame = nullptr;
};

// The cursor of a grid, or null.
MatrixNoteCursor* NoteCursorOf(const MatrixBox* box);
