#pragma once
// The event list's rows as a table model: the values are copied when the list opens, with
// the song's signatures and resolution of that moment, and each cell's text is made only when
// the view asks for it, so a long sequence costs one small record per event instead of seven
// widgets while showing what it would have shown had every text been made at the opening.
//
// The position, a note's length and the two values are edited in place: the text typed is
// read as the cell shows it and checked as the editors check it, a refused one beeps and
// changes nothing, and each accepted edit is one undo step. The rows are copied again after an
// edit and whenever the sequence changed elsewhere (Reload, called on the window's timer).
#include <QAbstractTableModel>
#include <vector>

#include "model/time_map.h"
#include "views/editors/event_list.h"

class EventListModel final : public QAbstractTableModel {
  Q_OBJECT
public:
  EventListModel(CSong& song, CSequence* sequence, std::vector<EventListRow> rows, QObject* parent = nullptr);

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;
  bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;

  // Copies the rows again when the sequence, its events or the song's signatures or resolution
  // are no longer what the rows were copied from. 1 when it did.
  int Reload();
  // The same whatever changed (after an edit made here).
  void ReloadNow();

  const std::vector<EventListRow>& Rows() const { return rows; }

private:
  QString CellText(const EventListRow& row, int column) const;

  CSong& song;
  CSequence* sequence;  // may be null; checked against the song's list before use
  std::vector<EventListRow> rows;
  uint64_t fingerprint = 0;  // of what the rows were copied from
  TimeMap signatures;   // the song's signatures when the list opened
  int ticksPerQuarter;  // and its resolution

};
