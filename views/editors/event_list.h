#pragma once
// The event list: a report of every event of one sequence (position, duration, kind, channel,
// two data values and a program or controller name), its values copied when the window opens
// and its texts made as rows come into view. The position, a note's length and the values are
// edited in place (double click or F2); Insert adds an event of a chosen kind at the position
// pointer, Delete removes the selected rows; the list follows edits made elsewhere and undo.
#include <QWidget>
#include <cstdint>
#include <memory>
#include <vector>

#include "ui/window_context.h"

class CObjectEvent;
class CSequence;
class CSong;
class QCloseEvent;
class QMdiArea;
class EventListModel;
class QTableView;
class QTimer;

// The state of one open event list.
struct EventListView {
  CSequence* sequence = nullptr;  // the sequence shown; not owned
  int closing = 0;                // set when the window is asked to close
  int childId = 0;                // multiple-document number, kept when the close is requested
};

// The values of one listed event, copied when the list is filled.
struct EventListRow {
  const CObjectEvent* event = nullptr;  // not used after filling
  uint32_t position = 0;                // the event's tick
  int32_t duration = 0;                 // notes only: endTick - tick
  uint8_t kind = 0;                     // GetStatus of the event
  uint8_t channel = 0;                  // channel of the sequence's track, 0..15
  uint8_t data1 = 0;
  uint8_t data2 = 0;
};

// Columns of the report, in order.
enum EventListColumn : int {
  kColumnPosition = 0,
  kColumnDuration = 1,
  kColumnStatus = 2,
  kColumnChannel = 3,
  kColumnNumber = 4,
  kColumnValue = 5,
  kColumnInformation = 6,
};
inline constexpr int kEventListColumnCount = 7;
inline constexpr int kEventListControlId = 100;

// The row for event on a track playing on channel.
EventListRow MakeEventListRow(const CObjectEvent& event, int channel);
// The header text and the alignment (horizontal part and vertical centre) of a column.
QString EventListColumnHeader(int column);
Qt::Alignment EventListColumnAlignment(int column);
// The text of one cell of row, with the song's ticks per quarter note and positions.
QString EventListCellText(const CSong& song, const EventListRow& row, int column);
// "C3" for pitch 60: the note's name and its octave, pitch / 12 - 2.
QString NoteNameText(int pitch);
// The rows of the sequence's events in display order (by position, stable).
std::vector<EventListRow> FillEventListRows(const CSong& song, const CSequence* sequence);
// What the rows depend on, in one number: the sequence's events and the song's signatures and
// resolution. Another number means the rows must be copied again.
uint64_t EventListFingerprint(const CSong& song, const CSequence* sequence);
// The kind texts of the Status column, in the order Insert offers them, with their statuses.
struct EventKindChoice {
  int status;
  const char* text;
};
extern const EventKindChoice kEventKindChoices[6];

// The window (objectName "MdiListClass") titled "Liste d'évenement: <name>".
class EventListWindow final : public QWidget {
  Q_OBJECT
public:
  explicit EventListWindow(std::unique_ptr<EventListView> view, QWidget* parent,
                        const WindowContext& context);
  ~EventListWindow() override;

  EventListView& View() { return *view; }
  const std::vector<EventListRow>& Rows() const;
  // The report control (objectName "SysListView32", child id 100), one text line per row.
  QTableView* List() const { return list; }
  EventListModel* Model() const { return model; }

  // Insert's and Delete's work (the keys call them; tests may too). An event of the kind at the
  // position pointer, refused (a beep) outside the sequence; the selected rows' events.
  // 1 when the sequence changed.
  int InsertEvent(int kind);
  int DeleteSelectedRows();
  // One run of the timer that follows edits made elsewhere.
  void FollowSequence();
  static constexpr int kFollowPeriodMs = 250;

protected:
  void resizeEvent(QResizeEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

private:
  std::vector<EventListRow> Fill() const;

  WindowContext context;
  std::unique_ptr<EventListView> view;
  EventListModel* model = nullptr;
  QTableView* list = nullptr;
  QTimer* followTimer = nullptr;
};

// Opens the event list of the song's first selected sequence in client, or activates the one
// already open for it. Without a selected sequence it says so in a message box and answers null.
EventListWindow* OpenEventList(QMdiArea* client, const WindowContext& context);
