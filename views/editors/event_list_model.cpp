/*
 * Serves copied event rows to the table and turns a typed cell text into an edit of the event
 * behind it. The rows, the signatures, the resolution and the fingerprint are taken together, in
 * the constructor and in ReloadNow, so that they describe one state of the song. Reload copies
 * them again only when a fresh fingerprint differs. An edit goes through Reload before it follows
 * a row's event pointer, and through ReloadNow after it succeeds.
 */
#include "views/editors/event_list_model.h"

#include <algorithm>

#include "model/edit_history.h"
#include "model/event_edits.h"
#include "model/events.h"
#include "model/song.h"
#include "ui/platform_services.h"

namespace {

// The sequence is still one of the song's.
bool SongHolds(const CSong& song, const CSequence* sequence) {
  for (const CSequence* s = song.GetLists()->sequenceHead; s != nullptr; s = s->next) {
    if (s == sequence) return true;
  }
  return false;
}

// Which of the row's values a column edits: 1 the number, 2 the value, 0 none.
int ValueOfColumn(const EventListRow& row, int column) {
  if (column == kColumnNumber) return 1;
  if (column != kColumnValue) return 0;
  // Kinds with a single value have nothing to edit in the Val column.
  return row.kind == kStatusProgramChange || row.kind == kStatusChannelPressure ? 0 : 2;
}

}  // namespace

EventListModel::EventListModel(CSong& owner, CSequence* shown, std::vector<EventListRow> filled, QObject* parent)
    : QAbstractTableModel(parent), song(owner), sequence(shown), rows(std::move(filled)),
      ticksPerQuarter(owner.GetTicksPerQuarter()) {
  // Uses the resolution kept in the initialiser list; ReloadNow keeps the same order.
  signatures.Build(*owner.GetLists(), ticksPerQuarter);
  fingerprint = EventListFingerprint(song, sequence);
}

QString EventListModel::CellText(const EventListRow& row, int column) const {
  // Positions and note durations use the kept signatures and resolution, so these texts match the
  // last copy even if the song has changed since. The other columns go to EventListCellText.
  if (column == kColumnPosition) {
    char text[32] = {};
    const int tick = static_cast<int>(row.position);
    FormatPositionIn(signatures.SignatureAt(tick), ticksPerQuarter, tick, text);
    return QString::fromLatin1(text);
  }
  if (column == kColumnDuration && row.kind == kStatusNote) {
    const int ppq = std::max(1, ticksPerQuarter);
    return QString::asprintf("%02i.%03i", row.duration / ppq, row.duration % ppq);
  }
  return EventListCellText(song, row, column);
}

int EventListModel::rowCount(const QModelIndex& parent) const {
  // Qt asks with a valid parent for the children of a cell; a flat table has none.
  return parent.isValid() ? 0 : static_cast<int>(rows.size());
}

int EventListModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : kEventListColumnCount;
}

QVariant EventListModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= static_cast<int>(rows.size())) return {};
  // The editor starts from the text the cell shows.
  if (role == Qt::DisplayRole || role == Qt::EditRole) return CellText(rows[static_cast<size_t>(index.row())], index.column());
  if (role == Qt::TextAlignmentRole) return static_cast<int>(EventListColumnAlignment(index.column()));
  return {};
}

QVariant EventListModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal) return {};
  if (role == Qt::DisplayRole) return EventListColumnHeader(section);
  if (role == Qt::TextAlignmentRole) return static_cast<int>(EventListColumnAlignment(section));
  return {};
}

Qt::ItemFlags EventListModel::flags(const QModelIndex& index) const {
  if (!index.isValid()) return Qt::NoItemFlags;
  Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
  // A row beyond the copied ones is not looked up, and cannot be edited.
  if (index.row() >= static_cast<int>(rows.size())) return flags;
  const EventListRow& row = rows[static_cast<size_t>(index.row())];
  const int column = index.column();
  // Status, Channel and Information are never editable: channel and name follow from other data,
  // and the kind is fixed when the event is inserted.
  const bool editable = column == kColumnPosition || (column == kColumnDuration && row.kind == kStatusNote) ||
                        ValueOfColumn(row, column) != 0;
  return editable ? flags | Qt::ItemIsEditable : flags;
}

bool EventListModel::setData(const QModelIndex& index, const QVariant& value, int role) {
  if (role != Qt::EditRole || !index.isValid() || index.row() >= static_cast<int>(rows.size())) return false;
  if (!(flags(index) & Qt::ItemIsEditable)) return false;
  // A copy, not a reference: Reload below may replace the whole vector.
  const EventListRow row = rows[static_cast<size_t>(index.row())];
  const QString typed = value.toString().trimmed();
  // The same text again is no edit.
  if (typed == CellText(row, index.column())) return false;
  // Rows copied before an edit elsewhere may name events that are gone: copy them again first.
  if (!sequence || !SongHolds(song, sequence) || Reload()) {
    // If Reload copied new rows, they are already on show. The typed text is dropped, because the
    // event it was meant for may be gone.
    Platform().Beep();
    return false;
  }
  const QByteArray text = typed.toLatin1();
  // Reload found no change, and the fingerprint covers the events' addresses, so this pointer
  // still names an event of the sequence.
  auto* event = const_cast<CObjectEvent*>(row.event);
  int done = 0;
  {
    EditStepScope step(song, "Liste");
    step.History().TouchSequence(sequence);
    switch (index.column()) {
      case kColumnPosition: {
        const int tick = ParsePositionText(song, text.constData());
        // A negative tick means the text could not be used; the edit function is then not called
        // and done stays 0.
        done = tick >= 0 && MoveEventTo(song, sequence, event, tick);
        break;
      }
      case kColumnDuration: {
        const int length = ParseLengthText(song, text.constData());
        done = length >= 0 && SetNoteLength(song, sequence, event, length);
        break;
      }
      default: {
        const int which = ValueOfColumn(row, index.column());
        // A note's pitch is typed by name ("C3") or by number; every other value by number.
        int number = -1;
        if (which == 1 && row.kind == kStatusNote) {
          number = ParsePitchText(text.constData());
        } else {
          bool ok = false;
          // A failed toInt returns 0, which would pass as a value, so failure is turned into -1.
          number = typed.toInt(&ok);
          if (!ok) number = -1;
        }
        // Only negative numbers are stopped here; a zero answer from SetEventValue counts as a
        // refusal too.
        done = number >= 0 && SetEventValue(song, sequence, event, which, number);
        break;
      }
    }
  }
  if (!done) {
    Platform().Beep();
    return false;
  }
  // Copied at once, after the undo step has ended: a new position may move the event to another
  // row.
  ReloadNow();
  return true;
}

int EventListModel::Reload() {
  // A sequence no longer in the song counts as none: the fingerprint then covers the song's part,
  // and the list becomes empty on the next copy.
  const CSequence* shown = sequence && SongHolds(song, sequence) ? sequence : nullptr;
  const uint64_t now = EventListFingerprint(song, shown);
  if (now == fingerprint) return 0;
  ReloadNow();
  return 1;
}

void EventListModel::ReloadNow() {
  const CSequence* shown = sequence && SongHolds(song, sequence) ? sequence : nullptr;
  std::vector<EventListRow> filled = FillEventListRows(song, shown);
  // The new resolution is read before the signatures are built, since Build takes it.
  ticksPerQuarter = song.GetTicksPerQuarter();
  signatures.Build(*song.GetLists(), ticksPerQuarter);
  fingerprint = EventListFingerprint(song, shown);
  if (filled.size() == rows.size()) {
    // The same number of rows: the view keeps its scroll and selection.
    rows = std::move(filled);
    // Every cell is announced as changed, because sorting may have moved events between rows. The
    // selection stays on its row numbers, not on its events.
    if (!rows.empty()) emit dataChanged(index(0, 0), index(static_cast<int>(rows.size()) - 1, kEventListColumnCount - 1));
    return;
  }
  // Another number of rows needs a full reset, which drops the view's selection. Qt requires the
  // announcement before the rows change, so the new ones wait in a local vector until then.
  beginResetModel();
  rows = std::move(filled);
  endResetModel();
}
