/*
 * Draws the song's markers as flags on a horizontal strip and lets the mouse and keyboard add,
 * choose, rename, drag, delete and jump between them. The marker list is read afresh from the song
 * on each paint, hit test and edit; what stays here between events is the chosen marker's pointer
 * and whether a drag is running. That pointer can outlive its marker, so handlers pass it through
 * Exists before using it. Edits run inside a history step: a scope object for single actions, or a
 * step opened on press and closed on release for a drag.
 */
#include "views/arrangement/marker_ruler.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QShortcut>
#include <QVBoxLayout>
#include <algorithm>

#include "engine/midi_engine.h"
#include "model/edit_history.h"
#include "model/marker_list.h"
#include "model/song.h"
#include "ui/platform_services.h"
#include "ui/text_encoding.h"
#include "views/arrangement/arrangement_geometry.h"
#include "views/arrangement/position_bar.h"

namespace {

const QColor kBackground(224, 224, 224);
const QColor kFlag(0, 110, 0);
const QColor kChosenFlag(200, 0, 0);
constexpr char kStepName[] = "Marqueur";

}  // namespace

MarkerRulerBox::MarkerRulerBox(QWidget* parent, QWidget* keysOwner, CSong& songModel, CMidiEngine& midi)
    : QFrame(parent), song(songModel), engine(midi) {
  setObjectName(QStringLiteral("MarkerRulerClass"));
  // Framed as the position bar is, so both put a tick at the same x.
  setFrameStyle(QFrame::Box | QFrame::Plain);
  setLineWidth(1);
  // Delete arrives through keyPressEvent, so the strip must be able to take the keyboard focus.
  setFocusPolicy(Qt::ClickFocus);
  QPalette colours = palette();
  colours.setColor(QPalette::Window, kBackground);
  colours.setColor(QPalette::WindowText, Qt::black);
  setPalette(colours);
  setAutoFillBackground(true);
  // With no keysOwner the shortcuts belong to the strip itself and work just while it or a child
  // has the focus.
  MakeShortcuts(keysOwner ? keysOwner : this);
}

void MarkerRulerBox::MakeShortcuts(QWidget* owner) {
  auto add = [&](QKeySequence keys, auto action) {
    auto* shortcut = new QShortcut(keys, owner);
    // The keys work while the focus is on owner or anything inside it, not just on the strip.
    shortcut->setContext(Qt::WidgetWithChildrenShortcut);
    connect(shortcut, &QShortcut::activated, this, action);
  };
  add(QKeySequence(Qt::Key_M), [this] { AddMarkerAtPointer(); });
  add(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Left), [this] { JumpToPrevious(); });
  add(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Right), [this] { JumpToNext(); });
}

int MarkerRulerBox::TickToX(int tick) const {
  return ClampedX(song.GetScrollX(), song.GetZoom(), tick, song.GetTicksPerQuarter());
}

// Points left of the song's start give tick 0, so callers never get a negative tick.
int MarkerRulerBox::XToTick(int x) const { return std::max(0, ArrangementGeometry(song).XToTick(x)); }

// Takes the frame's width off the mouse position, matching the translation in paintEvent: with a
// one-pixel frame, widget x 51 becomes 50.
QPoint MarkerRulerBox::Client(const QMouseEvent* event) const {
  return event->position().toPoint() - contentsRect().topLeft();
}

// Compares addresses without reading through marker, so it may be given a pointer whose event is
// already gone.
int MarkerRulerBox::Exists(const CObjectMetaEventText* marker) const {
  if (marker == nullptr) return 0;
  for (const MarkerEntry& m : ListMarkers(song))
    if (m.event == marker) return 1;
  return 0;
}

CObjectMetaEventText* MarkerRulerBox::MarkerAt(int x) const {
  const QFontMetrics metrics(font());
  CObjectMetaEventText* best = nullptr;
  // One more than kReach, so a marker exactly kReach pixels away still counts. The strict
  // comparison below keeps the first listed of two equally near markers.
  int bestDistance = kReach + 1;
  for (const MarkerEntry& m : ListMarkers(song)) {
    const int at = TickToX(m.tick);
    const int distance = std::abs(x - at);
    if (distance < bestDistance) {
      best = m.event;
      bestDistance = distance;
    } else if (!best && x > at && x <= at + 6 + metrics.horizontalAdvance(FromWindows1252(m.name))) {
      // bestDistance is left alone here, so a later marker whose line is within reach still wins
      // over this name. The 6 pixels in the test match the text offset in paintEvent.
      best = m.event;  // on its name
    }
  }
  return best;
}

void MarkerRulerBox::paintEvent(QPaintEvent* event) {
  QFrame::paintEvent(event);
  QPainter p(this);
  p.setClipRect(contentsRect());
  p.translate(contentsRect().topLeft());
  const int bottom = contentsRect().height() - 1;
  const QFontMetrics metrics(font());
  for (const MarkerEntry& m : ListMarkers(song)) {
    const int x = TickToX(m.tick);
    // A name extends to the right of its line, so a marker up to 200 pixels off the left edge is
    // still drawn.
    if (x < -200 || x > width()) continue;
    const QColor colour = m.event == chosen ? kChosenFlag : kFlag;
    p.fillRect(QRect(x, 0, 1, bottom + 1), colour);
    // A small flag at the top of the line, the name beside it.
    p.fillRect(QRect(x + 1, 0, 4, 4), colour);
    p.setPen(colour);
    p.drawText(x + 6, std::min(bottom, metrics.ascent()), FromWindows1252(m.name));
  }
}

int MarkerRulerBox::AddMarkerAt(int tick) {
  if (tick < 0) return 0;
  // Named after its place among the markers, so a new one is told apart at once.
  const QString name = QStringLiteral("Marqueur %1").arg(ListMarkers(song).size() + 1);
  CObjectMetaEventText* made = nullptr;
  {
    EditStepScope step(song, kStepName);
    made = AddMarker(song, tick, ToWindows1252(name).toStdString());
  }
  // On failure the earlier choice stays as it was.
  if (!made) return 0;
  chosen = made;
  update();
  return 1;
}

// Unlike the jumps, this also works during playback and marks the position at the moment of the
// key press.
int MarkerRulerBox::AddMarkerAtPointer() { return AddMarkerAt(static_cast<int>(engine.positionTick.load())); }

int MarkerRulerBox::RenameChosen() {
  if (!Exists(chosen)) return 0;
  std::string current;
  for (const MarkerEntry& m : ListMarkers(song))
    if (m.event == chosen) current = m.name;
  QDialog dialog(this);
  dialog.setObjectName(QStringLiteral("MarkerNameDialog"));
  dialog.setWindowTitle(QStringLiteral("Nom du marqueur"));
  auto* layout = new QVBoxLayout(&dialog);
  auto* field = new QLineEdit(FromWindows1252(current), &dialog);
  field->setObjectName(QStringLiteral("MarkerName"));
  field->selectAll();
  layout->addWidget(field);
  auto* buttons = new QDialogButtonBox(&dialog);
  buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
  buttons->addButton(QStringLiteral("Annuler"), QDialogButtonBox::RejectRole);
  layout->addWidget(buttons);
  connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
  // The step is opened further down, after acceptance, so cancelling leaves the history untouched.
  if (Platform().RunModal(dialog) != QDialog::Accepted) return 0;
  // The dialog may have run while something else changed the markers.
  if (!Exists(chosen)) return 0;
  int done = 0;
  {
    EditStepScope step(song, kStepName);
    done = RenameMarker(song, chosen, ToWindows1252(field->text()).toStdString());
  }
  update();
  return done;
}

int MarkerRulerBox::DeleteChosen() {
  if (!Exists(chosen)) return 0;
  int done = 0;
  {
    EditStepScope step(song, kStepName);
    done = RemoveMarker(song, chosen);
  }
  // Cleared whatever RemoveMarker returned, so no pointer to a removed event is kept.
  chosen = nullptr;
  update();
  return done;
}

// Refused while playing. A negative tick from the search means there is nowhere to go, and the
// position stays put.
int MarkerRulerBox::JumpToPrevious() {
  if (engine.playing.load()) return 0;
  const int tick = PreviousMarkerTick(song, static_cast<int>(engine.positionTick.load()));
  if (tick < 0) return 0;
  engine.positionTick = static_cast<uint32_t>(tick);
  return 1;
}

int MarkerRulerBox::JumpToNext() {
  if (engine.playing.load()) return 0;
  const int tick = NextMarkerTick(song, static_cast<int>(engine.positionTick.load()));
  if (tick < 0) return 0;
  engine.positionTick = static_cast<uint32_t>(tick);
  return 1;
}

int MarkerRulerBox::SetLocatorsFrom(CObjectMetaEventText* first, CObjectMetaEventText* second) {
  // Both pointers must be checked before their ticks are read below.
  if (!Exists(first) || !Exists(second) || first == second) return 0;
  const int start = std::min(first->tick, second->tick), end = std::max(first->tick, second->tick);
  {
    EditStepScope step(song, "Locateurs");
    // The locator calls take differences, not positions: with the start at 480 and markers at 1920
    // and 960, start is 960 and the change passed is +480.
    song.ChangeLocatorStart(start - song.GetLocatorStart());
    song.ChangeLocatorEnd(end - song.GetLocatorEnd());
  }
  // The position bar shows the locators.
  if (parentWidget()) parentWidget()->update();
  return 1;
}

void MarkerRulerBox::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) {
    QFrame::mousePressEvent(event);
    return;
  }
  setFocus(Qt::MouseFocusReason);
  CObjectMetaEventText* hit = MarkerAt(Client(event).x());
  // Shift-click on a second marker sets the locators between the two; it keeps the first one
  // chosen and starts no drag.
  if ((event->modifiers() & Qt::ShiftModifier) && hit && Exists(chosen) && hit != chosen) {
    SetLocatorsFrom(chosen, hit);
    return;
  }
  // A click on empty space clears the choice.
  chosen = hit;
  dragging = hit != nullptr;
  if (dragging) {
    // The whole drag is one step.
    song.history.EndOpenSteps(song);
    // Stays open across the mouse moves until the release or a double-click calls EndOpenSteps.
    song.history.BeginStep(song, kStepName);
  }
  update();
}

void MarkerRulerBox::mouseMoveEvent(QMouseEvent* event) {
  if (!dragging || !(event->buttons() & Qt::LeftButton) || !Exists(chosen)) return;
  // By quarter notes, as the arrangement moves sequences.
  const int q = std::max(1, song.GetTicksPerQuarter());
  // Rounds down to a quarter note: with 480 ticks per quarter, tick 1000 gives 1000 / 480 = 2,
  // then 960.
  const int tick = XToTick(Client(event).x()) / q * q;
  if (MoveMarker(song, chosen, tick)) update();
}

void MarkerRulerBox::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton || !dragging) return;
  dragging = false;
  song.history.EndOpenSteps(song);
}

void MarkerRulerBox::mouseDoubleClickEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  // Closes a drag step that is still open before renaming or adding opens its own. With dragging
  // false, the release that follows the double-click does nothing.
  if (dragging) {
    dragging = false;
    song.history.EndOpenSteps(song);
  }
  const int x = Client(event).x();
  if (CObjectMetaEventText* hit = MarkerAt(x)) {
    chosen = hit;
    RenameChosen();
    return;
  }
  // The new marker takes the exact tick under the mouse, without the quarter-note rounding of a
  // drag.
  AddMarkerAt(XToTick(x));
}

void MarkerRulerBox::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Delete && Exists(chosen)) {
    DeleteChosen();
    return;
  }
  // Other keys, and Delete with nothing chosen, go on to the base class.
  QFrame::keyPressEvent(event);
}
