#pragma once
// "Transformer": one transform of the selected notes at a time — transpose, velocity (set,
// add, scale, ramp, compress), length (set, scale, legato), humanise with a seed, reverse —
// with its values. « Aperçu » applies it so the editors show it; OK keeps it as one step of
// the history, Annuler (or the close box) takes a preview back.
#include <QDialog>
#include <functional>

#include "model/transform.h"

class CSequence;
class CSong;
class QComboBox;
class QLabel;
class QPushButton;
class QSpinBox;

class TransformDialog final : public QDialog {
  Q_OBJECT
public:
  // Works on the selected notes of `sequence`, or on the selected sequences when it is null.
  TransformDialog(QWidget* owner, CSong& song, CSequence* sequence, std::function<void()> refresh);

  // The values as the transform takes them (a transposition's octaves counted in semitones).
  TransformOptions Options() const;
  void SetKind(TransformKind kind);
  QComboBox* KindList() const { return kinds; }
  QSpinBox* FirstValue() const { return first; }
  QSpinBox* SecondValue() const { return second; }
  QSpinBox* Seed() const { return seed; }
  QLabel* FirstLabel() const { return firstLabel; }
  QLabel* SecondLabel() const { return secondLabel; }
  QPushButton* PreviewButton() const { return preview; }

  int Preview();
  void accept() override;
  void reject() override;

private:
  void ShowValuesOf(TransformKind kind);
  int Apply();
  void TakeBackPreview();

  CSong& song;
  CSequence* sequence;
  std::function<void()> refresh;
  QComboBox* kinds = nullptr;
  QLabel* firstLabel = nullptr;
  QLabel* secondLabel = nullptr;
  QLabel* seedLabel = nullptr;
  QSpinBox* first = nullptr;
  QSpinBox* second = nullptr;
  QSpinBox* seed = nullptr;
  QPushButton* preview = nullptr;
  int previewed = 0;
};

// Runs the dialog modally through the platform services. 1 when OK changed notes.
int RunTransformDialog(QWidget* owner, CSong& song, CSequence* sequence, std::function<void()> refresh);
