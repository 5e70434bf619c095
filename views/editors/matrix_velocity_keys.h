#pragma once
// Velocity from the keyboard in a matrix editor's grid: + and − raise and lower the selected
// notes' velocity by one, with Ctrl by ten, each press one undo step ("Transformer").
#include <QObject>

class MatrixBox;

class MatrixVelocityKeys final : public QObject {
  Q_OBJECT
public:
  // Made as a child of box, whose keys it watches.
  explicit MatrixVelocityKeys(MatrixBox* box);

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  MatrixBox* box;
};
