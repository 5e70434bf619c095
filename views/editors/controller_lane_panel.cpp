/*
 * Keeps the rows of controller lanes, each a lane widget with its list and remove button, in step
 * with the song's stored choice of lanes. Adding or removing a lane changes the rows, writes the
 * choices back to the song, lays the panel out and then emits LanesChanged. Choosing another
 * content for a row moves nothing, so it only sets the lane and its list and stores. The rows are
 * the working state: the song's list is read once, in the constructor, and afterwards rewritten
 * from them.
 */
#include "views/editors/controller_lane_panel.h"

#include <QComboBox>
#include <QPainter>
#include <QToolButton>
#include <algorithm>

#include "model/name_tables.h"
#include "model/song.h"
#include "ui/text_encoding.h"
#include "views/editors/controller_lane.h"

namespace {

// The lists' entries: the four kinds, then the 128 controllers.
int ChoiceCode(const LaneChoice& lane) {
  // Codes 0 to 3 stand for the kinds with enum values 1 to 4, and controllers follow from 4:
  // controller 7 has code 11. The list is filled in code order, so a code is also its item's
  // index.
  return lane.kind == LaneKind::Controller ? 4 + lane.controller : static_cast<int>(lane.kind) - 1;
}
// The inverse of ChoiceCode: 11 gives controller 7, 0 gives the kind of value 1 with controller 0.
LaneChoice ChoiceOfCode(int code) {
  if (code >= 4) return {LaneKind::Controller, code - 4};
  return {static_cast<LaneKind>(code + 1), 0};
}

}  // namespace

QString LaneChoiceText(const LaneChoice& lane) {
  switch (lane.kind) {
    case LaneKind::PitchBend: return QStringLiteral("Pitch bend");
    case LaneKind::ChannelPressure: return QStringLiteral("Pression canal");
    case LaneKind::KeyPressure: return QStringLiteral("Pression touche");
    case LaneKind::Program: return QStringLiteral("Programme");
    case LaneKind::Controller: break;
  }
  return QStringLiteral("%1 - %2").arg(lane.controller).arg(FromWindows1252(ControllerName(lane.controller)));
}

ControllerLanePanel::ControllerLanePanel(MatrixView& viewState, CSong& songModel, MatrixBox* gridBox,
                                         int velocityRowHeight, QWidget* parent)
    : QWidget(parent), view(viewState), song(songModel), grid(gridBox), velocityRow(velocityRowHeight) {
  setObjectName(QStringLiteral("ControllerLanePanel"));
  addButton = new QToolButton(this);
  addButton->setObjectName(QStringLiteral("AddControllerLane"));
  addButton->setText(QStringLiteral("+"));
  addButton->setToolTip(QStringLiteral("Ajouter une piste de contrôleur"));
  connect(addButton, &QToolButton::clicked, this, [this] {
    // A new lane shows the modulation wheel, a lane's most common use.
    AddLane({LaneKind::Controller, 1});
  });
  // Entries that are invalid or beyond the maximum get no row. The song's list is not touched
  // here; the next StoreChoice rewrites it from the rows alone.
  for (const LaneChoice& lane : song.controllerLanes) {
    if (IsValidLane(lane) && LaneCount() < kMaximumLanes) MakeRow(lane);
  }
  Layout();
}

ControllerLane* ControllerLanePanel::Lane(int index) const {
  return index >= 0 && index < LaneCount() ? lanes[index].lane : nullptr;
}
QComboBox* ControllerLanePanel::Chooser(int index) const {
  return index >= 0 && index < LaneCount() ? lanes[index].chooser : nullptr;
}
QToolButton* ControllerLanePanel::RemoveButton(int index) const {
  return index >= 0 && index < LaneCount() ? lanes[index].remove : nullptr;
}

// Only builds and appends the row: the callers check the limit and the choice beforehand, and
// store and lay out afterwards.
void ControllerLanePanel::MakeRow(LaneChoice lane) {
  Row row;
  row.lane = new ControllerLane(view, song, grid, lane, this);
  connect(row.lane, &ControllerLane::Edited, this, &ControllerLanePanel::SequenceEdited);
  row.chooser = new QComboBox(this);
  row.chooser->setObjectName(QStringLiteral("ControllerLaneChoice"));
  for (int code = 0; code < 4 + 128; ++code) row.chooser->addItem(LaneChoiceText(ChoiceOfCode(code)), code);
  row.chooser->setCurrentIndex(ChoiceCode(lane));
  row.chooser->setMaxVisibleItems(20);
  // The handlers remember the lane widget, not its index, because removing an earlier row shifts
  // the indexes.
  ControllerLane* shown = row.lane;
  // The activated signal comes from the user's choice only, so the setCurrentIndex in ChooseLane
  // does not call back here.
  connect(row.chooser, &QComboBox::activated, this, [this, shown](int index) {
    for (int i = 0; i < LaneCount(); ++i)
      if (lanes[i].lane == shown) ChooseLane(i, ChoiceOfCode(index));
  });
  row.remove = new QToolButton(this);
  row.remove->setObjectName(QStringLiteral("RemoveControllerLane"));
  row.remove->setText(QStringLiteral("x"));
  row.remove->setToolTip(QStringLiteral("Retirer la piste"));
  connect(row.remove, &QToolButton::clicked, this, [this, shown] {
    for (int i = 0; i < LaneCount(); ++i)
      if (lanes[i].lane == shown) {
        RemoveLane(i);
        // RemoveLane has just shortened the vector this loop walks, so the search ends here.
        return;
      }
  });
  // Qt leaves a child hidden when it is created in a parent that is already visible, so each
  // widget is shown explicitly.
  for (QWidget* widget : {static_cast<QWidget*>(row.lane), static_cast<QWidget*>(row.chooser), static_cast<QWidget*>(row.remove)})
    widget->show();
  lanes.push_back(row);
}

void ControllerLanePanel::AddLane(LaneChoice lane) {
  if (!IsValidLane(lane) || LaneCount() >= kMaximumLanes) return;
  MakeRow(lane);
  StoreChoice();
  Layout();
  // Emitted last, so that a receiver asking for LanesHeight gets the new height.
  emit LanesChanged();
}

void ControllerLanePanel::RemoveLane(int index) {
  if (index < 0 || index >= LaneCount()) return;
  // The pointers are copied out first, since erasing destroys the vector's own element.
  Row row = lanes[index];
  lanes.erase(lanes.begin() + index);
  // Deleted later: the remove button's own click is still being delivered.
  for (QWidget* widget : {static_cast<QWidget*>(row.lane), static_cast<QWidget*>(row.chooser), static_cast<QWidget*>(row.remove)}) {
    widget->hide();
    widget->deleteLater();
  }
  StoreChoice();
  Layout();
  emit LanesChanged();
}

void ControllerLanePanel::ChooseLane(int index, LaneChoice lane) {
  if (index < 0 || index >= LaneCount() || !IsValidLane(lane)) return;
  // The lane takes the choice before StoreChoice runs, because StoreChoice asks the lanes for
  // their choices.
  lanes[index].lane->SetChoice(lane);
  lanes[index].chooser->setCurrentIndex(ChoiceCode(lane));
  StoreChoice();
}

void ControllerLanePanel::StoreChoice() {
  song.controllerLanes.clear();
  for (const Row& row : lanes) song.controllerLanes.push_back(row.lane->Choice());
}

void ControllerLanePanel::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  Layout();
}

void ControllerLanePanel::Layout() {
  // Centred in the velocity lane's row: a row 62 pixels high puts the button at 20. A row lower
  // than the button puts it at 0.
  addButton->setGeometry(2, std::max(0, (velocityRow - 22) / 2), kChooserWidth - 4, 22);
  addButton->setEnabled(LaneCount() < kMaximumLanes);
  // A panel 500 wide gives 433: the lane covers x 66 to 498, and columns 65 and 499 are left for
  // its frame.
  const int laneWidth = std::max(0, width() - kChooserWidth - 2);
  for (int i = 0; i < LaneCount(); ++i) {
    const int top = velocityRow + i * kLaneHeight;
    // Bordered as the velocity lane is: the widget lies one pixel inside its frame.
    lanes[i].lane->setGeometry(kChooserWidth + 1, top + 1, laneWidth, kLaneHeight - 2);
    lanes[i].chooser->setGeometry(1, top + 4, kChooserWidth - 2, 24);
    lanes[i].remove->setGeometry(1, top + 32, 22, 22);
  }
  // The frames are drawn by the panel around the lanes, so they need repainting when the lanes
  // move.
  update();
}

void ControllerLanePanel::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setPen(Qt::black);
  painter.setBrush(Qt::NoBrush);
  for (int i = 0; i < LaneCount(); ++i) {
    // With a one-pixel pen drawRect draws its right and bottom edges at x + width and y + height.
    // Widening only to the left and top therefore puts the frame just outside the lane on all four
    // sides.
    const QRect frame = lanes[i].lane->geometry().adjusted(-1, -1, 0, 0);
    // A lane of width 0 has a frame of width 1 after the widening, and is skipped.
    if (frame.width() > 1 && frame.height() > 1) painter.drawRect(frame);
  }
}
