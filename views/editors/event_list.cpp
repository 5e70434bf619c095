/*
 * Builds a read-only list of one sequence's events in an MDI child window. OpenEventList takes the
 * first selected sequence and either activates the window recorded in its listWindowId or creates
 * one, whose constructor calls Fill once to copy the events into rows for the table model. The
 * cell functions turn such a row into text by its kind. On closing, closeEvent notes the child
 * number; the destructor then reports it to the song and clears listWindowId.
 */
#include "views/editors/event_list.h"

#include <QCloseEvent>
#include <QHeaderView>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPalette>
#include <QResizeEvent>
#include <QTableView>
#include <algorithm>
#include <new>

#include "model/events.h"
#include "model/name_tables.h"
#include "model/song.h"
#include "shell/app_objects.h"
#include "shell/mdi_client.h"
#include "shell/platform_services.h"
#include "shell/text_encoding.h"
#include "views/editors/event_list_model.h"

namespace {

const QColor kWindowBackground(192, 192, 192);

struct ColumnFormat {
  const char* header;
  Qt::Alignment alignment;
  int width;
};
// Indexed by column number, so the order must match the kColumn constants used in
// EventListCellText. The headers are read as UTF-8.
const ColumnFormat kColumns[kEventListColumnCount] = {
    {"Position", Qt::AlignRight, 80},   {"Durée", Qt::AlignRight, 80},
    {"Status", Qt::AlignHCenter, 100},  {"Canal", Qt::AlignHCenter, 40},
    {"Num", Qt::AlignRight, 40},        {"Val", Qt::AlignRight, 40},
    {"Information", Qt::AlignLeft, 300},
};

const char* const kNoteNames[12] = {"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"};

// Keeps the low eight bits: 300 becomes 44.
uint8_t Byte(int32_t value) { return static_cast<uint8_t>(value); }

QString KindText(int kind) {
  switch (kind) {
    case kStatusNote: return QStringLiteral("Note");
    case kStatusKeyPressure: return QStringLiteral("Key Pressure");
    case kStatusControlChange: return QStringLiteral("Controller");
    case kStatusProgramChange: return QStringLiteral("Program");
    case kStatusChannelPressure: return QStringLiteral("Channel Pressure");
    case kStatusPitchBend: return QStringLiteral("Pitch Bend");
    default: return QStringLiteral("-----");
  }
}

// The sequence is still one of the song's (a song cleared without closing its windows frees it).
bool SongHolds(const CSong& song, const CSequence* sequence) {
  // Compares addresses only and does not dereference the argument, which may point to a sequence
  // already freed.
  for (const CSequence* s = song.GetLists()->sequenceHead; s != nullptr; s = s->next) {
    if (s == sequence) return true;
  }
  return false;
}

}  // namespace

// Copies one event into a row. The status chooses the class to cast to, so GetStatus must agree
// with the object's real type. The row also keeps the event's address, which is good only as long
// as the event lives. The channel comes from the caller, since Fill reads it from the track. Kinds
// with one data byte leave data2 at its default.
EventListRow MakeEventListRow(const CObjectEvent& event, int channel) {
  EventListRow row;
  row.event = &event;
  row.position = static_cast<uint32_t>(event.tick);
  row.kind = static_cast<uint8_t>(event.GetStatus());
  row.channel = Byte(channel);
  switch (event.GetStatus()) {
    case kStatusNote: {
      const auto& note = static_cast<const CObjectEventNote&>(event);
      row.duration = note.endTick - note.tick;
      row.data1 = Byte(note.note);
      row.data2 = Byte(note.velocity);
      break;
    }
    case kStatusKeyPressure: {
      const auto& pressure = static_cast<const CObjectEventKeyAfterTouch&>(event);
      row.data1 = Byte(pressure.note);
      row.data2 = Byte(pressure.pressure);
      break;
    }
    case kStatusControlChange: {
      const auto& control = static_cast<const CObjectEventControlChange&>(event);
      row.data1 = Byte(control.controller);
      row.data2 = Byte(control.value);
      break;
    }
    case kStatusProgramChange:
      row.data1 = Byte(static_cast<const CObjectEventProgramChange&>(event).program);
      break;
    case kStatusChannelPressure:
      row.data1 = Byte(static_cast<const CObjectEventChannelPressure&>(event).pressure);
      break;
    case kStatusPitchBend: {
      const auto& bend = static_cast<const CObjectEventPitchBend&>(event);
      row.data1 = Byte(bend.lsb);
      row.data2 = Byte(bend.msb);
      break;
    }
    default: break;
  }
  return row;
}

QString EventListColumnHeader(int column) {
  if (column < 0 || column >= kEventListColumnCount) return QString();
  return QString::fromUtf8(kColumns[column].header);
}

Qt::Alignment EventListColumnAlignment(int column) {
  if (column < 0 || column >= kEventListColumnCount) return Qt::AlignLeft | Qt::AlignVCenter;
  return kColumns[column].alignment | Qt::AlignVCenter;
}

// Pitch 60 gives octave 5 and name 0, printed as C3; pitch 0 is C-2. For -1 the octave is (-1 -
// 11) / 12 = -1 and the name index 11, printed as B-3.
QString NoteNameText(int pitch) {
  // Floor division keeps a stray negative pitch from indexing outside the names.
  const int octave = (pitch >= 0 ? pitch / 12 : (pitch - 11) / 12);
  const int name = pitch - octave * 12;
  return QString::asprintf("%s%i", kNoteNames[name], octave - 2);
}

QString EventListCellText(const CSong& song, const EventListRow& row, int column) {
  switch (column) {
    case kColumnPosition: {
      char text[32] = {};
      song.FormatPosition(static_cast<int>(row.position), text);
      return QString::fromLatin1(text);
    }
    case kColumnDuration: {
      if (row.kind != kStatusNote) return QStringLiteral("--");
      // The lower bound of 1 keeps the divisions below from dividing by zero. At 480 ticks per
      // quarter a note of 1000 ticks reads 02.040: two quarters and 40 ticks.
      const int ppq = std::max(1, song.GetTicksPerQuarter());
      return QString::asprintf("%02i.%03i", row.duration / ppq, row.duration % ppq);
    }
    case kColumnStatus: return KindText(row.kind);
    case kColumnChannel: return QString::number(row.channel);
    case kColumnNumber:
      if (row.kind == kStatusNote) return NoteNameText(row.data1);
      return QString::number(row.data1);
    case kColumnValue:
      // These kinds carry a single data byte, already shown in the number column.
      if (row.kind == kStatusProgramChange || row.kind == kStatusChannelPressure) {
        return QStringLiteral("--");
      }
      return QString::number(row.data2);
    case kColumnInformation:
      if (row.kind == kStatusProgramChange) return FromWindows1252(InstrumentName(row.data1));
      if (row.kind == kStatusControlChange) return FromWindows1252(ControllerName(row.data1));
      return QString();
    default: return QString();
  }
}

MdiListClass::MdiListClass(std::unique_ptr<EventListView> record, QWidget* parent)
    : QWidget(parent), view(std::move(record)) {
  setObjectName(QStringLiteral("MdiListClass"));
  // The record has been moved into view, so the parameter is empty from here on. Without a
  // sequence the title has no name and Fill returns no rows.
  const char* name = view->sequence ? view->sequence->name : "";
  setWindowTitle(QStringLiteral("Liste d'évenement: %1").arg(FromWindows1252(name)));
  QPalette colours = palette();
  colours.setColor(QPalette::Window, kWindowBackground);
  setPalette(colours);
  setAutoFillBackground(true);
  setCursor(Qt::ArrowCursor);

  model = new EventListModel(TheSong(), Fill(), this);
  list = new QTableView(this);
  list->setObjectName(QStringLiteral("SysListView32"));
  list->setProperty("childId", kEventListControlId);
  list->setFrameShape(QFrame::StyledPanel);
  list->setFrameShadow(QFrame::Sunken);
  list->setShowGrid(true);
  // Widths are fixed; a text a pixel or two wider than its cell is clipped, not cut to "..."
  // nor wrapped onto a second line.
  list->setTextElideMode(Qt::ElideNone);
  list->setWordWrap(false);
  list->setSelectionBehavior(QAbstractItemView::SelectRows);
  list->setEditTriggers(QAbstractItemView::NoEditTriggers);
  list->setSortingEnabled(false);
  QHeaderView* rowsHeader = list->verticalHeader();
  rowsHeader->hide();
  // Every row one text line high, fixed, so the view never measures rows one by one.
  rowsHeader->setMinimumSectionSize(1);
  rowsHeader->setDefaultSectionSize(list->fontMetrics().height() + 2);
  rowsHeader->setSectionResizeMode(QHeaderView::Fixed);
  list->setModel(model);
  QHeaderView* header = list->horizontalHeader();
  header->setSectionsClickable(false);
  header->setHighlightSections(false);
  header->setStretchLastSection(false);
  // Set after setModel: before that the header has no sections and the widths would be ignored.
  for (int column = 0; column < kEventListColumnCount; ++column) list->setColumnWidth(column, kColumns[column].width);
}

const std::vector<EventListRow>& MdiListClass::Rows() const { return model->Rows(); }

MdiListClass::~MdiListClass() {
  CSong& song = TheSong();
  // A window destroyed without a close request has no number: nothing to renumber then.
  if (view->childId >= kFirstMdiChildId) song.OnEditorClosed(view->childId);
  // The song may have freed the sequence while the window stood open, so membership is checked
  // before the write. Zero marks the sequence as having no list window, and the next OpenEventList
  // makes a new one.
  if (view->sequence && SongHolds(song, view->sequence)) view->sequence->listWindowId = 0;
}

std::vector<EventListRow> MdiListClass::Fill() const {
  std::vector<EventListRow> rows;
  CSequence* sequence = view->sequence;
  if (!sequence) return rows;
  const CSong& song = TheSong();
  const int channel = song.GetTrackChannel(sequence->track);
  // Runs through lastEvent inclusive and stops there even if the chain goes on; a null next ends
  // the walk too.
  for (const CObjectEvent* event = sequence->firstEvent; event != nullptr; event = event->next) {
    try {
      rows.push_back(MakeEventListRow(*event, channel));
    } catch (const std::bad_alloc&) {
      // A row that cannot be made is left out.
    }
    if (event == sequence->lastEvent) break;
  }
  if (!rows.empty()) {
    // Stable, so events on the same tick keep their order in the sequence: ticks 0, 480, 240
    // (first), 240 (second) become 0, 240 (first), 240 (second), 480.
    std::stable_sort(rows.begin(), rows.end(), [](const EventListRow& a, const EventListRow& b) {
      return a.position < b.position;
    });
  }
  return rows;
}

void MdiListClass::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // No layout manages the table, so it is fitted to the window here.
  list->setGeometry(rect());
}

void MdiListClass::closeEvent(QCloseEvent* event) {
  view->closing = 1;
  // The number must be read now: once the close is accepted the client renumbers its children.
  view->childId = MdiChildId(this);
  QWidget::closeEvent(event);
}

MdiListClass* OpenEventList(QMdiArea* client) {
  CSong& song = TheSong();
  CSequence* sequence = song.FirstSelectedSequence();
  if (!sequence) {
    ShowProgramMessage(client, QStringLiteral(" Séléctionner une séquence avant d'ouvrir la   \n"
                                              " fenêtre liste d'évenement . "));
    return nullptr;
  }
  if (!client) return nullptr;
  // The stored number may be stale; if no child answers to it, a new window is made and its number
  // replaces the old one. The cast gives null when the child found holds another kind of widget.
  if (sequence->listWindowId != 0) {
    if (QMdiSubWindow* child = FindMdiChild(client, sequence->listWindowId)) {
      client->setActiveSubWindow(child);
      return qobject_cast<MdiListClass*>(child->widget());
    }
  }
  auto record = std::unique_ptr<EventListView>(new (std::nothrow) EventListView);
  if (!record) return nullptr;
  record->sequence = sequence;
  auto* window = new MdiListClass(std::move(record));
  // A window that could not be added is still owned here and must be deleted.
  if (!AddMdiChild(client, window)) {
    delete window;
    return nullptr;
  }
  // Read after AddMdiChild, once the window is a child of the client. Storing the number lets the
  // next call find this window instead of opening a second one.
  sequence->listWindowId = MdiChildId(window);
  return window;
}
