/*
 * Draws a lane per track with its buttons, level meter, number and name, and turns clicks into
 * changes of the song. TimerTick polls the song, keeps levels, button states and labels in the
 * shared TrackColumn, and asks for repaints where they differ. paintEvent takes levels and names
 * from that store but reads mute, solo and selection straight from the song. Lanes stop at
 * kTracks, however many tracks the song has.
 */
#include "views/arrangement/track_column.h"

#include <QContextMenuEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QShortcut>
#include <algorithm>
#include <cstring>
#include <string>

#include "dialogs/instrument_dialog.h"
#include "engine/midi_engine.h"
#include "model/song.h"
#include "model/track_names.h"
#include "resources/level_meter_picture.h"
#include "resources/mute_button_picture.h"
#include "resources/solo_button_picture.h"
#include "ui/commands.h"
#include "ui/shell_handles.h"
#include "ui/text_encoding.h"
#include "views/arrangement/track_output_menu.h"
#include "ui/view_pace.h"
#include "views/arrangement/track_rename.h"

namespace {

const QColor kBackground(0, 80, 130);
const QColor kSelectedLane(64, 64, 64);
const QColor kLaneFrame(192, 192, 192);
const QColor kText(250, 220, 200);

// A meter falls one level after this many silent ticks (9 ticks of 16 ms, about 144 ms).
constexpr int kDecayTicks = 8;

// Copies part of a program picture: the one the frame loaded when there is one, else our own drawing.
void DrawPicture(const ShellHandles& handles, QPainter& p, QPoint at, int resourceId, const QImage& own, const QRect& source) {
  const QPixmap& loaded = handles.Bitmap(resourceId);
  if (!loaded.isNull()) {
    p.drawPixmap(at, loaded, source);
  } else {
    p.drawImage(at, own, source);
  }
}

}  // namespace

TrackColumn::~TrackColumn() { delete window.data(); }

int TrackColumn::Create(QWidget* parent) {
  decayCounters.fill(0);
  levels.fill(0);
  // The old box goes first because its destructor also removes its F2 shortcut. Two live F2
  // shortcuts on one parent would be ambiguous to Qt, and neither would emit activated.
  delete window.data();
  window = new TrackColumnBox(parent, *this);
  return window ? 1 : 0;
}

TrackColumn& TheTrackColumnState() {
  static TrackColumn state;
  return state;
}

TrackColumnBox::TrackColumnBox(QWidget* parent, TrackColumn& column)
    : QFrame(parent), column(column) {
  setObjectName("ColumnTrackWndClass");
  setProperty("childId", kChildId);
  setFrameStyle(QFrame::Box | QFrame::Plain);
  setLineWidth(1);
  QPalette colours = palette();
  colours.setColor(QPalette::Window, kBackground);
  colours.setColor(QPalette::WindowText, Qt::black);
  setPalette(colours);
  setAutoFillBackground(true);
  setCursor(Qt::ArrowCursor);
  setGeometry(0, 0, 0, 0);
  // FillNames writes just the rows of tracks the song has, so the others must start as empty
  // strings.
  for (auto& name : column.names) name.fill(0);
  FillNames();
  // F2 renames the selected track while the arrangement window has the focus.
  renameKey = new QShortcut(QKeySequence(Qt::Key_F2), parent ? parent : this);
  renameKey->setContext(Qt::WidgetWithChildrenShortcut);
  connect(renameKey, &QShortcut::activated, this, [this] {
    const int track = this->column.Song().GetSelectedTrack();
    if (track >= 0) RenameTrack(track);
  });
  // The timer is not started here. ViewPace gets it together with the tick and a test that holds
  // while any stored level is above zero, that is, while a meter still has to fall.
  timer.setInterval(kTimerPeriodMs);
  connect(&timer, &QTimer::timeout, this, &TrackColumnBox::TimerTick);
  ViewPace::Instance().Add(&timer, [this] { TimerTick(); }, [this] {
    return std::any_of(this->column.levels.begin(), this->column.levels.end(), [](int32_t level) { return level > 0; });
  });
  show();
}

TrackColumnBox::~TrackColumnBox() {
  timer.stop();
  // The shortcut is a child of the parent widget when there is one, so Qt would not delete it
  // along with this box.
  delete renameKey.data();
}

void TrackColumnBox::FillNames() {
  CSong& song = column.Song();
  const int position = static_cast<int>(column.Engine().positionTick.load());
  const int count = std::min<int>(song.GetTrackCount(), TrackColumn::kTracks);
  for (int track = 0; track < count; ++track) {
    // Cut to kNameLength - 1 bytes so that the terminating zero, copied by the size() + 1 below,
    // still fits the row.
    const std::string label = TrackLabel(song, track, position).substr(0, TrackColumn::kNameLength - 1);
    std::memcpy(column.names[track].data(), label.c_str(), label.size() + 1);
  }
}

// The extra pixel makes neighbouring lanes share a border row: with height 20 and scroll 0, track
// 0 covers y 0..20 and track 1 y 20..40. A click on y = 20 goes to track 0, since the mouse
// handlers search upwards from the first track.
QRect TrackColumnBox::LaneRect(int track) const {
  const CSong& song = column.Song();
  const int height = song.GetTrackHeight();
  const int top = song.GetScrollY() + height * track;
  return QRect(0, top, contentsRect().width(), height + 1);
}

// Centres the buttons in the lane. Painting and hit testing both use this value, so a button is
// pressed where it is drawn.
int TrackColumnBox::ButtonTop(int track) const {
  const int height = column.Song().GetTrackHeight();
  return LaneRect(track).top() + (height - kMuteButtonSize) / 2;
}

// Takes a rectangle in client coordinates, shifts it to widget coordinates and clips it, so the
// frame is left out of the repaint.
void TrackColumnBox::UpdateClient(const QRect& clientRect) {
  update(clientRect.translated(ClientOrigin()) & contentsRect());
}

void TrackColumnBox::TimerTick() {
  CSong& song = column.Song();
  const int count = std::min<int>(song.GetTrackCount(), TrackColumn::kTracks);
  const int height = song.GetTrackHeight();
  const int scrollY = song.GetScrollY();

  bool metersChanged = false;
  // Runs over all kTracks slots, not just the song's tracks: after a track is removed, a level
  // left in its slot would otherwise never fall and would keep the test given to ViewPace true.
  for (int track = 0; track < TrackColumn::kTracks; ++track) {
    const int32_t level = song.GetActivityLevel(track);
    if (level > 0) {
      // Any sound restarts the count of silent ticks, and its level is taken at once, even when it
      // is lower than the one shown.
      column.decayCounters[track] = 0;
      if (level != column.levels[track]) {
        column.levels[track] = level;
        metersChanged = true;
      }
    } else if (column.levels[track] > 0) {
      // Only a level that drops changes the picture.
      if (++column.decayCounters[track] > kDecayTicks) {
        // The ninth silent tick in a row drops one level and the count starts again, so a meter at
        // level 3 is empty after 27 silent ticks.
        --column.levels[track];
        column.decayCounters[track] = 0;
        metersChanged = true;
      }
    }
  }
  // Mute and solo may be switched in the mixer too: the buttons follow.
  for (int track = 0; track < count; ++track) {
    // Packs both states into one number to compare: 1 for mute, 2 for solo, 3 for both.
    const int32_t shown = (song.GetTrackMute(track) ? 1 : 0) | (song.GetTrackSolo(track) ? 2 : 0);
    if (shown == column.shownButtons[track]) continue;
    column.shownButtons[track] = shown;
    UpdateClient(LaneRect(track));
  }
  if (metersChanged) UpdateClient(QRect(kMuteX, scrollY, 82 - kMuteX, count * height));

  bool namesChanged = false;
  const int position = static_cast<int>(column.Engine().positionTick.load());
  for (int track = 0; track < count; ++track) {
    // The label is asked for again at each tick because it depends on the play position. It is cut
    // exactly as the stored copy was; otherwise a long label would differ every time and repaint
    // the names at each tick.
    const std::string label = TrackLabel(song, track, position).substr(0, TrackColumn::kNameLength - 1);
    if (std::strncmp(label.c_str(), column.names[track].data(), TrackColumn::kNameLength) != 0) {
      std::memcpy(column.names[track].data(), label.c_str(), label.size() + 1);
      namesChanged = true;
    }
  }
  if (namesChanged) {
    UpdateClient(QRect(kNameX, scrollY, contentsRect().width() - kNameX, count * height));
  }
}

void TrackColumnBox::paintEvent(QPaintEvent* event) {
  QFrame::paintEvent(event);
  const CSong& song = column.Song();

  QPainter p(this);
  p.setClipRect(contentsRect());
  p.translate(ClientOrigin());
  p.setBackgroundMode(Qt::TransparentMode);
  p.setPen(kText);
  const int count = std::min<int>(song.GetTrackCount(), TrackColumn::kTracks);
  for (int track = 0; track < count; ++track) {
    const QRect lane = LaneRect(track);
    // The fill comes before the frame, which would otherwise be covered on the selected lane.
    if (track == song.GetSelectedTrack()) p.fillRect(lane, kSelectedLane);
    p.setPen(kLaneFrame);
    p.drawRect(lane.adjusted(0, 0, -1, -1));

    const int y0 = ButtonTop(track);
    const int stateY = song.GetTrackMute(track) ? kMuteButtonMutedY : kMuteButtonPlayingY;
    DrawPicture(column.Handles(), p, QPoint(kMuteX, y0), 106, MuteButtonPicture(),
                QRect(0, stateY, kMuteButtonSize, kMuteButtonSize));
    // Solo is drawn from the built-in picture in every case, while mute and meter prefer the
    // bitmap the frame loaded.
    p.drawImage(QPoint(kSoloX, y0), SoloButtonPicture(),
                QRect(0, song.GetTrackSolo(track) ? kSoloButtonSoloedY : kSoloButtonOffY, kSoloButtonSize,
                      kSoloButtonSize));
    // The level picks a row of the meter picture, so it is held within the rows that exist.
    const int level = std::clamp<int>(column.levels[track], 0, kLevelMeterLevels - 1);
    DrawPicture(column.Handles(), p, QPoint(kMeterX, y0 + 4), 111, LevelMeterPicture(),
                QRect(kLevelMeterBarColumnX, level * kLevelMeterHeight, kLevelMeterWidth, kLevelMeterHeight));

    p.setPen(kText);
    p.drawText(QRect(0, lane.top(), kNumberRight, lane.height()),
               Qt::AlignRight | Qt::AlignVCenter | Qt::TextSingleLine, QString::number(track + 1));
    p.drawText(QRect(kNameX, lane.top(), lane.width() - kNameX, lane.height()),
               Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
               FromWindows1252(column.names[track].data(), -1));
  }
}

void TrackColumnBox::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) {
    QFrame::mousePressEvent(event);
    return;
  }
  CSong& song = column.Song();
  const QPoint point = event->position().toPoint() - ClientOrigin();
  const int count = std::min<int>(song.GetTrackCount(), TrackColumn::kTracks);
  for (int track = 0; track < count; ++track) {
    const int y0 = ButtonTop(track);
    const QRect muteButton(kMuteX, y0, kMuteButtonSize, kMuteButtonSize);
    // The buttons lie inside the lane, so they are tested before it, and the return keeps a button
    // press from also selecting the track's sequences.
    if (muteButton.contains(point)) {
      EditStepScope step(song, "Muet");
      song.ToggleTrackMute(track);
      UpdateClient(LaneRect(track));
      return;
    }
    const QRect soloButton(kSoloX, y0, kSoloButtonSize, kSoloButtonSize);
    if (soloButton.contains(point)) {
      // A listening aid, not an edit: no undo step, the song stays unmodified.
      song.ToggleTrackSolo(track);
      UpdateClient(LaneRect(track));
      return;
    }
    if (LaneRect(track).contains(point)) {
      song.SetSelectedTrack(track);
      // The whole column is repainted because the lane selected before has to lose its fill too.
      update();
      song.SelectTrackSequences(track);
      // Sequences are not drawn in this column, so the parent is told that their selection
      // changed.
      SendRefresh(parentWidget());
      return;
    }
    song.SetSelectedTrack(-1);
    update();
  }
}

// The delayed call is bound to this box, so Qt drops it if the box is destroyed before the delay
// ends.
void TrackColumnBox::mouseDoubleClickEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  const QPoint point = event->position().toPoint() - ClientOrigin();
  const int count = std::min<int>(column.Song().GetTrackCount(), TrackColumn::kTracks);
  for (int track = 0; track < count; ++track) {
    if (LaneRect(track).contains(point)) {
      // The pause lets the button release of the double click end before the dialog appears.
      QTimer::singleShot(kDoubleClickDelayMs, this, [this, track] { OpenInstrumentDialog(track); });
      return;
    }
  }
}

void TrackColumnBox::contextMenuEvent(QContextMenuEvent* event) {
  const QPoint point = event->pos() - ClientOrigin();
  const int count = std::min<int>(column.Song().GetTrackCount(), TrackColumn::kTracks);
  for (int track = 0; track < count; ++track) {
    if (!LaneRect(track).contains(point)) continue;
    QMenu* menu = MakeTrackOutputMenu(this, column.Engine(), track);
    menu->addSeparator();
    AddRenameTrackItem(*menu, *this, track);
    // popup() returns at once, so the menu lives on the heap past this handler and deletes itself
    // when it closes.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(event->globalPos());
    return;
  }
}

// Returns 0 for a track without a lane, for a dialog that was not confirmed and when the song's
// name was not changed.
int TrackColumnBox::RenameTrack(int track) {
  CSong& song = column.Song();
  if (track < 0 || track >= std::min<int>(song.GetTrackCount(), TrackColumn::kTracks)) return 0;
  char program[32] = {};
  song.GetInstrumentName(track, static_cast<int>(column.Engine().positionTick.load()), program);
  std::string typed;
  if (!AskTrackName(this, song.GetTrackName(track), FromWindows1252(program, -1), &typed)) return 0;
  // The :: is needed because this method hides the free function of the same name.
  const int renamed = ::RenameTrack(song, track, typed);
  if (renamed) {
    // Painting uses the stored names, so they are refreshed before the lane is repainted.
    FillNames();
    UpdateClient(LaneRect(track));
  }
  return renamed;
}

void TrackColumnBox::OpenInstrumentDialog(int track) {
  CSong& song = column.Song();
  // The dialog gets the program at tick 0, wherever the play position is, unlike RenameTrack,
  // which asks for the instrument name at the play position.
  const int program = song.GetProgramAt(track, 0);
  RunInstrumentDialog(this, column.instrumentDialog, song, column.Engine(), track, program);
  // This repaint still shows the stored name; a changed label appears once TimerTick has compared
  // it.
  UpdateClient(LaneRect(track));
}
