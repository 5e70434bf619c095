#pragma once
// The event list's rows as a table model: the values are copied once when the list opens, with
// the song's signatures and resolution of that moment, and each cell's text is made only when
// the view asks for it, so a long sequence costs one small record per event instead of seven
// widgets while showing what it would have shown had every text been made at the opening.
#include <QAbstractTableModel>
#include <vector>

#include "model/time_map.h"
#include "views/editors/event_list.h"

class EventListModel final : public QAbstractTableModel {
  Q_OBJECT
public:
  EventListModel(const CSong& song, std::vector<EventListRow> rows, QObject* parent = nullptr);

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;

  const std::vector<EventListRow>& Rows() const { return rows; }

private:
  QString CellText(const EventListRow& row, int column) const;

  const CSong& song;
  std::vector<EventListRow> rows;
  TimeMap signatures;   // the song's signatures when the list opened
  int ticksPerQuarter;  // and its resolution

};
