#pragma once
// The matrix editor's controller lanes (objectName "ControllerLanePanel"): under the velocity
// lane, one row per lane of the song's choice (CSong::controllerLanes), each with a list left
// of it that chooses what it shows and a button that takes it away; the button "+" beside the
// velocity lane adds one. The panel lies under the velocity lane, whose row it shares for that
// button; the editor gives it the rectangle from the velocity lane's top down.
#include <QWidget>
#include <vector>

#include "model/lane_choice.h"

class CSong;
class ControllerLane;
class MatrixBox;
class QComboBox;
class QToolButton;
struct MatrixView;

// The text of a lane's choice in the lists: "Pitch bend", "Pression canal", "Pression touche",
// "Programme", or a controller's number and name ("7 - Volume").
QString LaneChoiceText(const LaneChoice& lane);

class ControllerLanePanel final : public QWidget {
  Q_OBJECT
public:
  static constexpr int kMaximumLanes = 4;
  static constexpr int kLaneHeight = 60;   // with its border
  static constexpr int kChooserWidth = 65; // the keyboard column's width

  ControllerLanePanel(MatrixView& view, CSong& song, MatrixBox* grid, int velocityRowHeight, QWidget* parent);

  // Height of the lanes' rows below the velocity lane.
  int LanesHeight() const { return static_cast<int>(lanes.size()) * kLaneHeight; }
  int LaneCount() const { return static_cast<int>(lanes.size()); }
  ControllerLane* Lane(int index) const;
  QComboBox* Chooser(int index) const;
  QToolButton* RemoveButton(int index) const;
  QToolButton* AddButton() const { return addButton; }

  // The choice's edits (the buttons and lists call them; tests may too).
  void AddLane(LaneChoice lane);
  void RemoveLane(int index);
  void ChooseLane(int index, LaneChoice lane);

signals:
  // The number of lanes changed: the editor lays its children out again.
  void LanesChanged();
  // A lane changed the sequence: the grid and the velocity lane repaint.
  void SequenceEdited();

protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

private:
  struct Row {
    ControllerLane* lane = nullptr;
    QComboBox* chooser = nullptr;
    QToolButton* remove = nullptr;
  };
  void MakeRow(LaneChoice lane);
  void Layout();
  void StoreChoice();

  MatrixView& view;
  CSong& song;
  MatrixBox* grid;
  int velocityRow;
  QToolButton* addButton = nullptr;
  std::vector<Row> lanes;
};
