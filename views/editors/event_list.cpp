/*
 * Shows one sequence's events as a table in its own window, and inserts or deletes events there.
 * The linked list of events is copied into plain rows sorted by tick, which an EventListModel
 * holds and turns into cell texts on demand. A timer has the model compare a fingerprint of the
 * sequence and song with the last one, and the rows are copied again when it differs. The sequence
 * belongs to the song and may go before the window does, so edits and the destructor first look it
 * up in the song's list. The sequence's listWindowId leads a second opening back to the window
 * already there.
 */
#include "views/editors/event_list.h"

#include <QCloseEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QTimer>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPalette>
#include <QResizeEvent>
#include <QTableView>
#include <algorithm>
#include <new>

#include "engine/midi_engine.h"
#include "model/edit_history.h"
#include "model/event_edits.h"
#include "model/events.h"
#include "model/name_tables.h"
#include "model/song.h"
#include "ui/mdi_client.h"
#include "ui/platform_services.h"
#include "ui/text_encoding.h"
#include "views/editors/event_list_model.h"
#include "views/wheel_steps.h"

namespace {

const QColor kWindowBackground(192, 192, 192);

struct ColumnFormat {
  const char* header;
  Qt::Alignment alignment;
  int width;
};
// Indexed by EventListColumn, so the entries must stay in the order of that enum. The headers are
// decoded as UTF-8; the widths are pixels.
const ColumnFormat kColumns[kEventListColumnCount] = {
    {"Position", Qt::AlignRight, 80},   {"Durée", Qt::AlignRight, 80},
    {"Status", Qt::AlignHCenter, 100},  {"Canal", Qt::AlignHCenter, 40},
    {"Num", Qt::AlignRight, 40},        {"Val", Qt::AlignRight, 40},
    {"Information", Qt::AlignLeft, 300},
};

const char* const kNoteNames[12] = {"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"};

// Keeps the low eight bits: 300 becomes 44.
uint8_t Byte(int32_t value) { return static_cast<uint8_t>(value); }

// An event of another status still gets a row, with dashes as its kind. The six texts are repeated
// in kEventKindChoices, and the two must be changed together.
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
  // Only addresses are compared; nothing is read through the sequence asked about, which may
  // already be freed.
  for (const CSequence* s = song.GetLists()->sequenceHead; s != nullptr; s = s->next) {
    if (s == sequence) return true;
  }
  return false;
}

}  // namespace

EventListRow MakeEventListRow(const CObjectEvent& event, int channel) {
  EventListRow row;
  row.event = &event;
  row.position = static_cast<uint32_t>(event.tick);
  row.kind = static_cast<uint8_t>(event.GetStatus());
  row.channel = Byte(channel);
  // The status alone decides which class the event is cast to. Values a kind does not have keep
  // the row's default of 0.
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
      // The two halves of a pitch bend stay separate: the low one goes to the Num column, the high
      // one to Val.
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

QString NoteNameText(int pitch) {
  // Floor division keeps a stray negative pitch from indexing outside the names.
  const int octave = (pitch >= 0 ? pitch / 12 : (pitch - 11) / 12);
  // Pitch -1 gives octave -12 / 12 = -1 and index -1 + 12 = 11, so "B-3". Plain C++ division
  // rounds toward zero: it would give octave 0 and the index -1.
  const int name = pitch - octave * 12;
  return QString::asprintf("%s%i", kNoteNames[name], octave - 2);
}

// Reads the positions and resolution from the song as it is now. The model makes its own position
// and note duration texts from values kept with its rows, and comes here for the other cells.
QString EventListCellText(const CSong& song, const EventListRow& row, int column) {
  switch (column) {
    case kColumnPosition: {
      char text[32] = {};
      song.FormatPosition(static_cast<int>(row.position), text);
      return QString::fromLatin1(text);
    }
    case kColumnDuration: {
      if (row.kind != kStatusNote) return QStringLiteral("--");
      // The lower bound of 1 keeps a resolution of 0 from dividing by zero. With 480 ticks per
      // quarter a note of 1000 ticks reads "02.040": two quarters and 40 ticks.
      const int ppq = std::max(1, song.GetTicksPerQuarter());
      return QString::asprintf("%02i.%03i", row.duration / ppq, row.duration % ppq);
    }
    case kColumnStatus: return KindText(row.kind);
    case kColumnChannel: return QString::number(row.channel);
    case kColumnNumber:
      if (row.kind == kStatusNote) return NoteNameText(row.data1);
      return QString::number(row.data1);
    case kColumnValue:
      // These kinds carry a single value, shown under Num. The model refuses to edit the same
      // cells.
      if (row.kind == kStatusProgramChange || row.kind == kStatusChannelPressure) {
        return QStringLiteral("--");
      }
      return QString::number(row.data2);
    case kColumnInformation:
      // The name follows from the number in Num, so editing that number changes this text too.
      if (row.kind == kStatusProgramChange) return FromWindows1252(InstrumentName(row.data1));
      if (row.kind == kStatusControlChange) return FromWindows1252(ControllerName(row.data1));
      return QString();
    default: return QString();
  }
}

EventListWindow::EventListWindow(std::unique_ptr<EventListView> record, QWidget* parent, const WindowContext& context)
    : QWidget(parent), context(context), view(std::move(record)) {
  setObjectName(QStringLiteral("MdiListClass"));
  const char* name = view->sequence ? view->sequence->name : "";
  setWindowTitle(QStringLiteral("Liste d'évenement: %1").arg(FromWindows1252(name)));
  QPalette colours = palette();
  colours.setColor(QPalette::Window, kWindowBackground);
  setPalette(colours);
  setAutoFillBackground(true);
  setCursor(Qt::ArrowCursor);

  // Fill reads the context and view members, which the initialiser list has already set.
  model = new EventListModel(context.song, view->sequence, Fill(), this);
  list = new QTableView(this);
  list->setObjectName(QStringLiteral("SysListView32"));
  ListWheel::Install(list);
  list->setProperty("childId", kEventListControlId);
  list->setFrameShape(QFrame::StyledPanel);
  list->setFrameShadow(QFrame::Sunken);
  list->setShowGrid(true);
  // Widths are fixed; a text a pixel or two wider than its cell is clipped, not cut to "..."
  // nor wrapped onto a second line.
  list->setTextElideMode(Qt::ElideNone);
  list->setWordWrap(false);
  list->setSelectionBehavior(QAbstractItemView::SelectRows);
  list->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed);
  // The rows come sorted by position from FillEventListRows, and the view must not reorder them.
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
  // Widths are set after setModel, because the header has no columns to size until a model is
  // attached.
  for (int column = 0; column < kEventListColumnCount; ++column) list->setColumnWidth(column, kColumns[column].width);

  // Edits made elsewhere (the matrix editor, undo) show within a quarter of a second.
  followTimer = new QTimer(this);
  // The timer is a child of the window and goes with it, so it cannot fire on a destroyed one.
  connect(followTimer, &QTimer::timeout, this, &EventListWindow::FollowSequence);
  followTimer->start(kFollowPeriodMs);
}

// Refers to the model's own vector: references to single rows do not outlive a reload.
const std::vector<EventListRow>& EventListWindow::Rows() const { return model->Rows(); }

EventListWindow::~EventListWindow() {
  // The context's song is used here, so it must outlive the window.
  CSong& song = context.song;
  // A window destroyed without a close request has no number: nothing to renumber then.
  if (view->childId >= kFirstMdiChildId) song.OnEditorClosed(view->childId);
  // Clearing the number lets OpenEventList make a new window for this sequence. The sequence may
  // have been freed before the window, hence the lookup before writing to it.
  if (view->sequence && SongHolds(song, view->sequence)) view->sequence->listWindowId = 0;
}

std::vector<EventListRow> FillEventListRows(const CSong& song, const CSequence* sequence) {
  std::vector<EventListRow> rows;
  if (!sequence) return rows;
  // The channel belongs to the track, so one lookup serves every event of the sequence.
  const int channel = song.GetTrackChannel(sequence->track);
  for (const CObjectEvent* event = sequence->firstEvent; event != nullptr; event = event->next) {
    try {
      rows.push_back(MakeEventListRow(*event, channel));
    } catch (const std::bad_alloc&) {
      // A row that cannot be made is left out.
    }
    // The walk ends at lastEvent even if that event has a successor, and the fingerprint's walk
    // does the same.
    if (event == sequence->lastEvent) break;
  }
  if (!rows.empty()) {
    // Stable, so events on the same tick keep the order they have in the sequence: a controller
    // stored before a note at tick 480 is listed before it.
    std::stable_sort(rows.begin(), rows.end(), [](const EventListRow& a, const EventListRow& b) {
      return a.position < b.position;
    });
  }
  return rows;
}

uint64_t EventListFingerprint(const CSong& song, const CSequence* sequence) {
  // A word-wise multiply-and-shift mix over what each row shows and which event it is, then the
  // signatures and resolution: cheap enough to run over a long sequence on the window's timer.
  uint64_t hash = 1469598103934665603ull;
  auto mix = [&hash](uint64_t value) {
    hash = (hash ^ value) * 0x9E3779B97F4A7C15ull;
    hash ^= hash >> 29;
  };
  // The resolution and the signatures count because position and duration texts depend on them:
  // changing one alters the list though no event has changed.
  mix(static_cast<uint64_t>(song.GetTicksPerQuarter()));
  for (const CObjectEvent* e = song.GetLists()->signatureHead; e != nullptr; e = e->next) {
    uint8_t bytes[4] = {};
    static_cast<const CObjectMetaEventTimeSignature*>(e)->GetSignature(bytes);
    mix(static_cast<uint64_t>(static_cast<const CObjectMetaEventTimeSignature*>(e)->bar));
    // The first two signature bytes share one word, the second shifted above the first.
    mix(bytes[0] | bytes[1] << 8);
  }
  // Without a sequence the number covers the song's part only. The model passes null once the
  // sequence has left the song.
  if (sequence == nullptr) return hash;
  mix(static_cast<uint64_t>(sequence->track));
  const int channel = song.GetTrackChannel(sequence->track);
  for (const CObjectEvent* e = sequence->firstEvent; e != nullptr; e = e->next) {
    // Built by the same function as the displayed rows, so a value added there must also be mixed
    // in below for its changes to be noticed.
    const EventListRow row = MakeEventListRow(*e, channel);
    // The address counts as well: an event replaced by an equal one must lead to a new copy, since
    // the rows hold pointers to the events.
    mix(reinterpret_cast<uintptr_t>(e));
    // Position fills the low 32 bits and duration the high 32, so neither can hide a change in the
    // other.
    mix(row.position | static_cast<uint64_t>(static_cast<uint32_t>(row.duration)) << 32);
    // One byte each for kind, channel and the two values. The last is widened before its shift:
    // 200 << 24 does not fit a signed int, and a negative result would spread into the upper half.
    mix(row.kind | row.channel << 8 | row.data1 << 16 | static_cast<uint64_t>(row.data2) << 24);
    if (e == sequence->lastEvent) break;
  }
  return hash;
}

const EventKindChoice kEventKindChoices[6] = {
    {kStatusNote, "Note"},       {kStatusKeyPressure, "Key Pressure"},         {kStatusControlChange, "Controller"},
    {kStatusProgramChange, "Program"}, {kStatusChannelPressure, "Channel Pressure"}, {kStatusPitchBend, "Pitch Bend"},
};

std::vector<EventListRow> EventListWindow::Fill() const { return FillEventListRows(context.song, view->sequence); }

int EventListWindow::InsertEvent(int kind) {
  CSong& song = context.song;
  CSequence* sequence = view->sequence;
  if (!sequence || !SongHolds(song, sequence)) return 0;
  // The position is read once, so the insertion works with one tick even if the engine moves on.
  const int tick = static_cast<int>(context.engine.positionTick.load());
  const CObjectEvent* made = nullptr;
  {
    // The block bounds the undo step: the history is told of the sequence before it changes, and
    // the step ends before the rows are copied again.
    EditStepScope step(song, "Insérer");
    step.History().TouchSequence(sequence);
    made = InsertEventAt(song, sequence, kind, tick);
  }
  if (!made) {
    Platform().Beep();
    return 0;
  }
  // The list must hold the new event before it can be selected.
  model->ReloadNow();
  // The event is looked up by address, since sorting by position may have put it on any row.
  for (int r = 0; r < static_cast<int>(Rows().size()); ++r) {
    if (Rows()[static_cast<size_t>(r)].event == made) list->selectRow(r);
  }
  return 1;
}

int EventListWindow::DeleteSelectedRows() {
  CSong& song = context.song;
  CSequence* sequence = view->sequence;
  if (!sequence || !SongHolds(song, sequence)) return 0;
  // Rows copied before an edit elsewhere may name events that are gone.
  if (model->Reload()) return 0;
  // All events are collected before the first is deleted, while the rows still match the sequence.
  std::vector<CObjectEvent*> events;
  for (const QModelIndex& index : list->selectionModel()->selectedRows()) {
    if (index.row() < static_cast<int>(Rows().size()))
      events.push_back(const_cast<CObjectEvent*>(Rows()[static_cast<size_t>(index.row())].event));
  }
  int done = 0;
  {
    EditStepScope step(song, "Supprimer");
    step.History().TouchSequence(sequence);
    done = DeleteEvents(song, sequence, events);
  }
  // When nothing was deleted the rows are still right, and the view is left alone.
  if (done) model->ReloadNow();
  return done;
}

void EventListWindow::FollowSequence() {
  // The timer can still fire between the close request and the window's destruction.
  if (view->closing) return;
  model->Reload();
}

// Keys that the table does not accept come up to this window, as Qt passes ignored key events to
// the parent.
void EventListWindow::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Delete) {
    DeleteSelectedRows();
    return;
  }
  if (event->key() == Qt::Key_Insert) {
    // The kinds by the Status column's own texts, at the current cell.
    QMenu menu(this);
    for (const EventKindChoice& choice : kEventKindChoices) {
      menu.addAction(QString::fromUtf8(choice.text))->setData(choice.status);
    }
    // Without a current cell the rectangle is invalid, and the menu opens at the top left of the
    // rows instead.
    const QRect cell = list->visualRect(list->currentIndex());
    const QPoint at = list->viewport()->mapToGlobal(cell.isValid() ? cell.bottomLeft() : QPoint(0, 0));
    // A dismissed menu returns null and inserts nothing. The chosen action belongs to the local
    // menu, so its status is read before the function ends.
    if (QAction* chosen = menu.exec(at)) InsertEvent(chosen->data().toInt());
    return;
  }
  QWidget::keyPressEvent(event);
}

void EventListWindow::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  list->setGeometry(rect());
}

void EventListWindow::closeEvent(QCloseEvent* event) {
  // Set first, so that FollowSequence does nothing from here on.
  view->closing = 1;
  // The number must be read now: once the close is accepted the client renumbers its children.
  view->childId = MdiChildId(this);
  QWidget::closeEvent(event);
}

EventListWindow* OpenEventList(QMdiArea* client, const WindowContext& context) {
  CSong& song = context.song;
  CSequence* sequence = song.FirstSelectedSequence();
  if (!sequence) {
    ShowProgramMessage(client, QStringLiteral(" Séléctionner une séquence avant d'ouvrir la   \n"
                                              " fenêtre liste d'évenement . "));
    return nullptr;
  }
  if (!client) return nullptr;
  // A number that no longer finds a child falls through, and a new window is opened. If the child
  // found holds another kind of widget, it is activated but the answer is null.
  if (sequence->listWindowId != 0) {
    if (QMdiSubWindow* child = FindMdiChild(client, sequence->listWindowId)) {
      client->setActiveSubWindow(child);
      return qobject_cast<EventListWindow*>(child->widget());
    }
  }
  auto record = std::unique_ptr<EventListView>(new (std::nothrow) EventListView);
  if (!record) return nullptr;
  record->sequence = sequence;
  auto* window = new EventListWindow(std::move(record), nullptr, context);
  LinkMdiSong(client, context.song);
  // The window was made without a parent, so nobody else deletes it when it cannot be added.
  if (!AddMdiChild(client, window)) {
    delete window;
    return nullptr;
  }
  // Asked for only after the window is in the client; the next call finds the window by this
  // number.
  sequence->listWindowId = MdiChildId(window);
  return window;
}
