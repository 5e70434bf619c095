/*
 * Answers a table view's requests for cell texts, alignments and headers from event rows handed
 * over at construction. The constructor builds the signature map that CellText later needs; data
 * sends each display request to CellText, which formats positions and note durations itself and
 * leaves the rest to EventListCellText. Nothing alters the rows afterwards, so the model emits no
 * change signals.
 */
#include "views/editors/event_list_model.h"

#include <algorithm>

#include "model/events.h"
#include "model/song.h"

EventListModel::EventListModel(const CSong& owner, std::vector<EventListRow> filled, QObject* parent)
    : QAbstractTableModel(parent), song(owner), rows(std::move(filled)), ticksPerQuarter(owner.GetTicksPerQuarter()) {
  // Done in the body because the map needs ticksPerQuarter, which is declared, and so initialised,
  // after signatures.
  signatures.Build(*owner.GetLists(), ticksPerQuarter);
}

QString EventListModel::CellText(const EventListRow& row, int column) const {
  if (column == kColumnPosition) {
    char text[32] = {};
    const int tick = static_cast<int>(row.position);
    FormatPositionIn(signatures.SignatureAt(tick), ticksPerQuarter, tick, text);
    return QString::fromLatin1(text);
  }
  if (column == kColumnDuration && row.kind == kStatusNote) {
    const int ppq = std::max(1, ticksPerQuarter);
    // Quarters and left-over ticks: 250 ticks at 96 per quarter give "02.058".
    return QString::asprintf("%02i.%03i", row.duration / ppq, row.duration % ppq);
  }
  return EventListCellText(song, row, column);
}

int EventListModel::rowCount(const QModelIndex& parent) const {
  // A table's cells have no children, so a valid parent has no rows.
  return parent.isValid() ? 0 : static_cast<int>(rows.size());
}

int EventListModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : kEventListColumnCount;
}

QVariant EventListModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= static_cast<int>(rows.size())) return {};
  if (role == Qt::DisplayRole) return CellText(rows[static_cast<size_t>(index.row())], index.column());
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
  return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}
