#pragma once
// The track column of the arrangement window: one lane per track with its number, mute button,
// activity meter, solo button and the instrument in effect at the play position.
//
// The arrangement window owns one TrackColumn (with its ArrangementView) and calls Create with
// itself as parent; the column window (child 230) is then column.window, laid out by the
// arrangement at (40, 25, 240, H - 25). After vertical scrolling or a lane height change the
// arrangement repaints it with column.window->update(). A click that selects a track sends the
// refresh request (SendRefresh, ui/commands.h) to the parent window.
//
// A lane shows the track's own name when it has one, else the instrument in effect; the
// context menu's "Renommer la piste..." and F2 on the selected track rename it (track_rename.h).
#include <QFrame>
#include <QPointer>
#include <QTimer>
#include <array>
#include <cstdint>

#include "dialogs/instrument_selection.h"
#include "ui/window_context.h"

class CSong;
class CMidiEngine;
class TrackColumnBox;
class QShortcut;

struct TrackColumn {
  static constexpr int kTracks = 16;
  static constexpr int kNameLength = 256;  // a track's own name (255 bytes) and its zero

  // The process-wide state only: a column made so is linked to nothing and is never shown.
  TrackColumn() = default;
  // The column of context's song and engine, drawn with its handles' pictures.
  explicit TrackColumn(const WindowContext& context)
      : song(&context.song), engine(&context.engine), handles(&context.handles) {}
  ~TrackColumn();
  TrackColumn(const TrackColumn&) = delete;
  TrackColumn& operator=(const TrackColumn&) = delete;

  // Zeroes the meters and creates the column window as a child of parent. 1 when it exists.
  int Create(QWidget* parent);

  QPointer<TrackColumnBox> window;
  std::array<int32_t, kTracks> decayCounters{};
  std::array<int32_t, kTracks> levels{};  // 0 dark .. 4 full
  std::array<int32_t, kTracks> shownButtons{};  // mute and solo as last painted (bit 0, bit 1)
  InstrumentSelection instrumentDialog;
  std::array<std::array<char, kNameLength>, kTracks> names{};  // Windows-1252, zero-terminated

  CSong* song = nullptr;
  CMidiEngine* engine = nullptr;
  const ShellHandles* handles = nullptr;
  CSong& Song() const { return *song; }
  CMidiEngine& Engine() const { return *engine; }
  const ShellHandles& Handles() const { return *handles; }
};

// The process-wide column state that exists from start to exit (it owns no window).
TrackColumn& TheTrackColumnState();

class TrackColumnBox : public QFrame {
  Q_OBJECT
public:
  static constexpr int kChildId = 230;
  static constexpr int kTimerPeriodMs = 16;
  static constexpr int kDoubleClickDelayMs = 200;
  static constexpr int kMuteX = 30;
  static constexpr int kMeterX = 58;
  static constexpr int kSoloX = 83;  // between the meter and the name
  static constexpr int kNameX = 100;
  static constexpr int kNumberRight = 20;

  TrackColumnBox(QWidget* parent, TrackColumn& column);
  ~TrackColumnBox() override;

  // One run of the 16 ms timer: meters, then names. Public so tests can step it.
  void TimerTick();

  // Geometry of lane i in client coordinates (inside the border): top..top + H + 1.
  QRect LaneRect(int track) const;
  // Top of the mute button and the meter's row reference in lane i: lane top + (H - 15) / 2.
  int ButtonTop(int track) const;
  // The client-area origin inside the widget (the border's width).
  QPoint ClientOrigin() const { return contentsRect().topLeft(); }

  TrackColumn& Column() const { return column; }

  // Asks for the track's name and renames it (one undo step). 1 when the name changed.
  int RenameTrack(int track);

protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  // The track's MIDI output (track_output_menu.h) and its renaming (track_rename.h).
  void contextMenuEvent(QContextMenuEvent* event) override;

private:
  void OpenInstrumentDialog(int track);
  void UpdateClient(const QRect& clientRect);
  void FillNames();

  TrackColumn& column;
  QTimer timer;
  QPointer<QShortcut> renameKey;  // on the parent window, gone with this one
};
