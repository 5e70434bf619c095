#pragma once
// "Quantiser": the grid (1/1 to 1/64, straight, triplet or dotted), what moves, the strength,
// the swing and the window. « Aperçu » applies the choice to the song so the editors show it;
// OK keeps it as one step of the history, Annuler (or the close box) takes a preview back.
#include <QDialog>
#include <functional>

#include "model/quantise.h"

class CSequence;
class CSong;
class QComboBox;
class QPushButton;
class QSpinBox;

class QuantiseDialog final : public QDialog {
  Q_OBJECT
public:
  // Works on the selected notes of `sequence`, or on the selected sequences when it is null;
  // `refresh` repaints the views after a preview.
  QuantiseDialog(QWidget* owner, CSong& song, CSequence* sequence, std::function<void()> refresh);
  ~QuantiseDialog() override;

  QuantiseOptions Options() const;
  void SetOptions(const QuantiseOptions& options);
  QComboBox* GridList() const { return grid; }
  QComboBox* MovesList() const { return moves; }
  QSpinBox* Strength() const { return strength; }
  QSpinBox* Swing() const { return swing; }
  QSpinBox* Window() const { return window; }
  QPushButton* PreviewButton() const { return preview; }
  // 1 when a preview is in the song now.
  int Previewing() const { return previewed; }

  // Applies the options (a preview is replaced); 1 when notes moved.
  int Preview();
  void accept() override;
  void reject() override;

  // The grid list's entries: for each of 1/1 … 1/64 the straight, triplet and dotted values.
  static int GridIndex(const NoteGrid& grid) { return grid.exponent * 3 + static_cast<int>(grid.feel); }
  static NoteGrid GridAt(int index) { return NoteGrid{index / 3, static_cast<GridFeel>(index % 3)}; }

private:
  int Apply();
  void TakeBackPreview();

  CSong& song;
  CSequence* sequence;
  std::function<void()> refresh;
  QComboBox* grid = nullptr;
  QComboBox* moves = nullptr;
  QSpinBox* strength = nullptr;
  QSpinBox* swing = nullptr;
  QSpinBox* window = nullptr;
  QPushButton* preview = nullptr;
  int previewed = 0;
};

// The text of a grid value in the lists: " 1/8", " 1/8 triolet", " 1/8 pointée".
QString GridText(const NoteGrid& grid);

// Runs the dialog modally through the platform services, starting from the last options (the
// grid from `grid`). 1 when OK moved notes.
int RunQuantiseDialog(QWidget* owner, CSong& song, CSequence* sequence, const NoteGrid& grid,
                      std::function<void()> refresh);
