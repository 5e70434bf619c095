#pragma once
// The event list: a read-only report of every event of one sequence (position, duration, kind,
// channel, two data values and a program or controller name), its values copied once when the
// window opens and its texts made as rows come into view.
#include <QWidget>
#include <cstdint>
#include <memory>
#include <vector>

class CObjectEvent;
class CSequence;
class CSong;
class QCloseEvent;
class QMdiArea;
class EventListModel;
class QTableView;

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

// The window (objectName "MdiListClass") titled "Liste d'évenement: <name>".
class MdiListClass final : public QWidget {
  Q_OBJECT
public:
  explicit MdiListClass(std::unique_ptr<EventListView> view, QWidget* parent = nullptr);
  ~MdiListClass() override;

  EventListView& View() { return *view; }
  const std::vector<EventListRow>& Rows() const;
  // The report control (objectName "SysListView32", child id 100), one text line per row.
  QTableView* List() const { return list; }

protected:
  void resizeEvent(QResizeEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

private:
  // The rows of the sequence's events in display order (by position, stable).
  std::vector<EventListRow> Fill() const;

  std::unique_ptr<EventListView> view;
  EventListModel* model = nullptr;
  QTableView* list = nullptr;
};

// Opens the event list of the song's first selected sequence in client, or activates the one
// already open for it. Without a selected sequence it says so in a message box and answers null.
MdiListClass* OpenEventList(QMdiArea* client);
