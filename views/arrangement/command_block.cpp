/*
 * Runs the transport panel. A timer polls the engine and the song, compares their values with
 * those in a block record, and repaints what differs. A press lights a control, and its action
 * runs on release if the pointer is still on that control. A double-click on the tempo or the
 * signature opens a small edit, and Enter there writes the value to the song as an edit step and
 * then passes it to the engine. The record outlives the window, so a new window must set the lamps
 * again from the engine and the song.
 */
#include "views/arrangement/command_block.h"

#include <QApplication>
#include <QEvent>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMdiArea>
#include <QMouseEvent>
#include <QPainter>
#include <QRegularExpressionValidator>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "engine/midi_engine.h"
#include "model/song.h"
#include "resources/command_block_pictures.h"
#include "ui/commands.h"
#include "ui/mdi_client.h"
#include "ui/shell_handles.h"
#include "ui/view_pace.h"
#include "views/accessibility/command_block_accessible.h"
#include "views/arrangement/arrangement_window.h"

namespace {

constexpr int kPollMs = 40;
constexpr int kClientWidth = 255;
constexpr int kClientHeight = 96;

// Left and top are inside, right and bottom outside; ToRect and Holds both rely on this.
struct Box {
  int left, top, right, bottom;
};

// Hit-test order: the first control whose rectangle holds the point wins.
constexpr Box kControlBoxes[kControlCount] = {
    {130, 56, 169, 88},  // play
    {89, 56, 128, 88},   // stop
    {209, 3, 251, 19},   // loop switch
    {209, 23, 251, 39},  // click switch
    {100, 5, 180, 25},   // play position display
    {110, 25, 140, 40},  // tempo display
    {150, 25, 180, 40},  // time-signature display
    {7, 56, 46, 88},     // go to start
    {212, 56, 248, 88},  // record
    {171, 56, 210, 88},  // forward
    {48, 56, 87, 88},    // rewind
};

// Where a double-click opens an edit, indexed by field. The signature display is split at x = 160,
// so its left part edits the numerator and its right part the denominator.
constexpr Box kFieldBoxes[kFieldCount] = {
    {110, 25, 140, 40},  // tempo
    {145, 25, 160, 40},  // numerator
    {160, 25, 180, 40},  // denominator
};

struct Place {
  int left, top, width, height;
};

// Where each edit sits.
constexpr Place kEditPlaces[kFieldCount] = {
    {110, 25, 30, 15},
    {145, 25, 15, 15},
    {160, 25, 20, 15},
};

// The lit pieces of picture 105: source point, size, destination on the panel.
struct LitPiece {
  // The control's number, which paintEvent gives to LitFlag to learn whether the piece is drawn.
  int control;
  int sourceX, sourceY, width, height, destinationX, destinationY;
};

// Each destination is the top-left corner of the control's box in kControlBoxes; move the two
// together.
constexpr LitPiece kLitPieces[] = {
    {kControlStop, 83, 1, 39, 32, 89, 56},       {kControlPlay, 124, 1, 39, 32, 130, 56},
    {kControlGoToStart, 1, 1, 39, 32, 7, 56},    {kControlLoop, 248, 0, 42, 16, 209, 3},
    {kControlClick, 248, 19, 42, 16, 209, 23},   {kControlRecord, 206, 1, 39, 32, 212, 56},
    {kControlForward, 165, 1, 39, 32, 171, 56},  {kControlRewind, 42, 1, 39, 32, 48, 56},
};

const QColor kDisplayTextColour(111, 223, 0);
const QColor kPlayPositionColour(220, 223, 0);

// QRect's corner constructor includes its last pixel, hence the -1: the play box from 130 to 169
// becomes 39 pixels wide.
QRect ToRect(const Box& box) { return QRect(QPoint(box.left, box.top), QPoint(box.right - 1, box.bottom - 1)); }

// Because the far edges are excluded, x = 160 belongs to the denominator alone and not to the
// numerator that ends there.
bool Holds(const Box& box, const QPoint& point) {
  return point.x() >= box.left && point.x() < box.right && point.y() >= box.top && point.y() < box.bottom;
}

// The destination must hold kCommandBlockTextCapacity characters. A longer text is cut and still
// ends with a zero.
void CopyText(char* destination, const char* source) {
  std::snprintf(destination, kCommandBlockTextCapacity, "%s", source);
}

// The decimal number at the start of the text, 0 when there is none.
int LeadingNumber(const QString& text) {
  const QByteArray bytes = text.toLatin1();
  return static_cast<int>(std::strtol(bytes.constData(), nullptr, 10));
}

// The power of two for a typed denominator, rounded up to 2, 4, 8 or 16: a typed 6 gives 3, shown
// as 1 << 3 = 8. An empty field reads as 0 and gives 2, and anything above 8 gives 16.
int DenominatorPower(int value) {
  if (value <= 2) return 1;
  if (value <= 4) return 2;
  if (value > 8) return 4;
  return 3;
}

// The texts of the display: the interface font, and for the play position a bold face sized so
// that a four-digit bar position fits its 80-pixel area.
QFont DisplayFont() { return QApplication::font(); }

QFont PlayPositionFont() {
  QFont font = QApplication::font();
  font.setBold(true);
  // Tries 13 pixels first and stops at the first size that fits; if none does, the font stays at
  // 7.
  for (int size = 13; size > 6; --size) {
    font.setPixelSize(size);
    if (QFontMetrics(font).horizontalAdvance(QStringLiteral("0000.00.000")) <= 80) break;
  }
  return font;
}

// Where a text drawn from (x, y) lands; a text longer than its area must still be repainted whole.
QRect TextArea(const QFont& font, int x, int y, const char* text) {
  const QRect bounds = QFontMetrics(font).boundingRect(QString::fromLatin1(text));
  return QRect(x, y, bounds.width() + 2, QFontMetrics(font).height());
}

// The window's drawing of a position: the song's text, whatever its length.
void FormatTick(CSong& song, int32_t tick, char* out) {
  // The song writes into the larger buffer, and CopyText then cuts the text to the capacity of the
  // record's fields.
  char text[32] = {};
  song.FormatPosition(tick, text);
  CopyText(out, text);
}

// A shown position is stale when its tick moved, or when the same tick now reads differently
// (a signature edited before it).
bool PositionStale(CSong& song, int32_t tick, int32_t shownTick, const char* shown) {
  // A moved tick settles it without formatting. Otherwise the text is made again and compared: a
  // tick 16 quarters into the song reads bar 5 in 4/4, but bar 6, beat 2 once the song is in 3/4.
  if (tick != shownTick) return true;
  char now[kCommandBlockTextCapacity];
  FormatTick(song, tick, now);
  return std::strcmp(now, shown) != 0;
}

}  // namespace

QRect CommandBlockControlRect(int control) {
  // Out-of-range numbers, kControlNone among them, give an empty rectangle, for which update()
  // does nothing.
  if (control < 0 || control >= kControlCount) return QRect();
  return ToRect(kControlBoxes[control]);
}

QRect CommandBlockFieldRect(int field) {
  if (field < 0 || field >= kFieldCount) return QRect();
  return ToRect(kFieldBoxes[field]);
}

CCommandBlock::CCommandBlock() {
  // These texts stand until Poll finds that the song or the engine gives something else.
  CopyText(playPositionText, "0001.01.000");
  CopyText(endPositionText, "0120.01.000");
  CopyText(startPositionText, "0001.01.000");
  CopyText(tempoText, "120");
  CopyText(signatureText, "4/4");
}

// Null for the displays and for no control at all. SetLit, mouseMoveEvent and paintEvent take null
// to mean that there is nothing to light.
int32_t* CCommandBlock::LitFlag(int control) {
  switch (control) {
    case kControlPlay: return &playLit;
    case kControlStop: return &stopLit;
    case kControlLoop: return &loopLit;
    case kControlClick: return &clickLit;
    case kControlGoToStart: return &goToStartLit;
    case kControlRecord: return &recordLit;
    case kControlForward: return &forwardLit;
    case kControlRewind: return &rewindLit;
    default: return nullptr;
  }
}

void LinkCommandBlock(CCommandBlock& block, const WindowContext& context) {
  // Only empty links are filled, so the engine and song of the first window stay linked when the
  // panel is opened again.
  if (block.engine == nullptr) block.engine = &context.engine;
  if (block.song == nullptr) block.song = &context.song;
}

CCommandBlock& TheCommandBlock() {
  // One record for the whole run, made at the first call, so that texts and values pass from a
  // closed window to the next.
  static CCommandBlock block;
  return block;
}

CommandBlockWindow::CommandBlockWindow(CCommandBlock& commandBlock, QWidget* ownerWindow, const WindowContext& context)
    : QWidget(ownerWindow, Qt::Tool | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                               Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint),
      block(commandBlock), handles(context.handles), owner(ownerWindow) {
  setObjectName(QStringLiteral("BlocCmdClass"));
  setWindowTitle(QStringLiteral("Bloc de Commande"));
  // Closing destroys the window, and the destructor then clears the handle; without that
  // OpenCommandBlock would refuse to open another.
  setAttribute(Qt::WA_DeleteOnClose);
  setFixedSize(kClientWidth, kClientHeight);
  setCursor(Qt::ArrowCursor);
  setAutoFillBackground(true);
  setBackgroundRole(QPalette::Button);

  // Must come before the first use of Engine() and Song(), which a fresh record cannot answer.
  LinkCommandBlock(block, context);
  block.panelPicture = CommandBlockPicture(kCommandBlockPanelPicture);
  block.litPicture = CommandBlockPicture(kCommandBlockLitPicture);

  CMidiEngine& engine = block.Engine();
  CSong& song = block.Song();
  // These four are lit only while pressed. A window closed during a press would leave them set in
  // the record, so they start dark; the other lamps take the present state.
  block.stopLit = 0;
  block.goToStartLit = 0;
  block.forwardLit = 0;
  block.rewindLit = 0;
  block.playLit = engine.playing.load();
  block.recordLit = engine.recording.load();
  block.loopLit = song.GetTransportOption();
  block.clickLit = song.GetMetronomeOn();
  block.pressedControl = kControlNone;

  timer = new QTimer(this);
  timer->setInterval(kPollMs);
  connect(timer, &QTimer::timeout, this, &CommandBlockWindow::Poll);
  // The constructor does not start the timer itself; it hands it over together with the same Poll.
  ViewPace::Instance().Add(timer, [this] { Poll(); });

  // The pattern also accepts an empty text, so Enter works in an emptied field. The value then
  // reads as 0 and is raised to the lowest allowed: tempo 30, numerator 1 or denominator 2.
  auto* digits = new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), this);
  for (int field = 0; field < kFieldCount; ++field) {
    auto* edit = new QLineEdit(this);
    edit->setObjectName(QStringLiteral("CommandBlockEdit%1").arg(kTempoEditId + field));
    edit->setProperty("childId", kTempoEditId + field);
    edit->setAccessibleName(field == kFieldTempo ? QStringLiteral("Tempo")
                            : field == kFieldNumerator ? QStringLiteral("Numérateur") : QStringLiteral("Dénominateur"));
    edit->setFrame(false);
    edit->setValidator(digits);
    edit->setMaxLength(127);
    edit->setFont(QApplication::font());
    const Place& place = kEditPlaces[field];
    edit->setGeometry(place.left, place.top, place.width, place.height);
    edit->setTextMargins(0, 0, 0, 0);
    edit->hide();
    // Lets eventFilter hide the edit when it loses the focus.
    edit->installEventFilter(this);
    // The field is captured by value because the loop variable is gone by the time Enter is
    // pressed.
    connect(edit, &QLineEdit::returnPressed, this, [this, field] { CommitField(field); });
    edits[field] = edit;
  }
}

CommandBlockWindow::~CommandBlockWindow() {
  timer->stop();
  if (handles.commandBlock == this) handles.commandBlock = nullptr;
  // The record lives on after the window, so the pictures are released by hand; the next
  // constructor loads them again.
  block.panelPicture = QImage();
  block.litPicture = QImage();
}

QLineEdit* CommandBlockWindow::FieldEdit(int field) const {
  return field >= 0 && field < kFieldCount ? edits[field] : nullptr;
}

void CommandBlockWindow::RepaintControl(int control) {
  update(CommandBlockControlRect(control));
  AnnounceCommandBlockControl(this, control);
}

void CommandBlockWindow::SetLit(int control, int32_t lit) {
  int32_t* flag = block.LitFlag(control);
  // Poll calls this several times on every tick of the timer. Without the comparison an idle panel
  // would be repainted and announced each time.
  if (flag == nullptr || *flag == lit) return;
  *flag = lit;
  RepaintControl(control);
}

void CommandBlockWindow::GiveFocusToOwner() {
  if (owner == nullptr) return;
  owner->activateWindow();
  owner->setFocus(Qt::OtherFocusReason);
}

void CommandBlockWindow::RefreshTimeViews() {
  RefreshArrangementWindow(handles);
  SendRefresh(handles.tempoEditor);  // its ruler numbers bars
  QMdiArea* client = handles.mdiClient;
  if (client == nullptr) return;
  for (CSequence* sequence = block.Song().GetLists()->sequenceHead; sequence != nullptr; sequence = sequence->next) {
    // A window number of 0 means that the sequence has no matrix editor open.
    if (sequence->matrixWindowId != 0) SendRefresh(FindMdiChildWidget(client, sequence->matrixWindowId));
  }
}

// Brings the record up to date and repaints what changed. For each text the old area is added
// before the text is overwritten and the new area after it; with the new one alone, the end of a
// longer old text would stay on the panel.
void CommandBlockWindow::Poll() {
  CMidiEngine& engine = block.Engine();
  CSong& song = block.Song();
  QRegion dirty;

  const uint8_t numerator = engine.signature[0].load();
  const uint8_t power = engine.signature[1].load();
  if (numerator != block.signature[0] || power != block.signature[1]) {
    dirty += TextArea(DisplayFont(), 150, 25, block.signatureText);
    // The second byte is a power of two: 6 and 3 read 6/8. The mask keeps the shift within 31
    // bits.
    std::snprintf(block.signatureText, kCommandBlockTextCapacity, "%i/%i", numerator, 1 << (power & 31));
    for (int i = 0; i < 4; ++i) block.signature[i] = engine.signature[i].load();
    dirty += CommandBlockControlRect(kControlSignature);
    dirty += TextArea(DisplayFont(), 150, 25, block.signatureText);
  }
  const int32_t tick = static_cast<int32_t>(engine.positionTick.load());
  if (PositionStale(song, tick, block.playPositionTick, block.playPositionText)) {
    dirty += TextArea(PlayPositionFont(), 100, 4, block.playPositionText);
    FormatTick(song, tick, block.playPositionText);
    block.playPositionTick = tick;
    dirty += CommandBlockControlRect(kControlPlayPosition);
    dirty += TextArea(PlayPositionFont(), 100, 4, block.playPositionText);
  }
  const int32_t tempo = engine.tempo.load();
  if (tempo != block.tempo) {
    dirty += TextArea(DisplayFont(), 110, 25, block.tempoText);
    // Padded to three characters, so a tempo of 90 gets a leading space.
    std::snprintf(block.tempoText, kCommandBlockTextCapacity, "%3i", tempo);
    block.tempo = tempo;
    AnnounceCommandBlockTempo(this);
    dirty += CommandBlockControlRect(kControlTempo);
    dirty += TextArea(DisplayFont(), 110, 25, block.tempoText);
  }
  if (!dirty.isEmpty()) update(dirty);

  // A button held down shows its press; the engine's state takes over once it is released.
  const int held = block.pressedControl;
  // While Play is held, the mouse handlers decide its light; without this test the next poll would
  // put it out before the engine has started.
  if (held != kControlPlay) SetLit(kControlPlay, engine.playing.load());
  if (held != kControlRecord) SetLit(kControlRecord, engine.recording.load());
  if (held != kControlClick) SetLit(kControlClick, song.GetMetronomeOn());

  const int32_t start = song.GetStartPosition();
  if (PositionStale(song, start, block.startPositionTick, block.startPositionText)) {
    block.startPositionTick = start;
    // Taken before FormatTick replaces the text, since it measures the old one.
    QRegion area = TextArea(DisplayFont(), 10, 2, block.startPositionText);
    FormatTick(song, start, block.startPositionText);
    update(area + ToRect({10, 2, 90, 20}) + TextArea(DisplayFont(), 10, 2, block.startPositionText));
  }
  const int32_t end = song.GetSongEnd();
  if (PositionStale(song, end, block.endPositionTick, block.endPositionText)) {
    block.endPositionTick = end;
    QRegion area = TextArea(DisplayFont(), 10, 25, block.endPositionText);
    FormatTick(song, end, block.endPositionText);
    update(area + ToRect({10, 25, 90, 42}) + TextArea(DisplayFont(), 10, 25, block.endPositionText));
  }
}

void CommandBlockWindow::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.drawImage(0, 0, block.panelPicture);
  // The panel picture is already down, so an unlit control simply shows what the panel has there.
  // The texts come last and lie on top.
  for (const LitPiece& piece : kLitPieces) {
    const int32_t* flag = block.LitFlag(piece.control);
    if (flag == nullptr || *flag == 0) continue;
    painter.drawImage(QPoint(piece.destinationX, piece.destinationY), block.litPicture,
                      QRect(piece.sourceX, piece.sourceY, piece.width, piece.height));
  }
  // Texts are drawn from their top-left corner, like the platform's text output.
  const int flags = Qt::AlignLeft | Qt::AlignTop | Qt::TextDontClip;
  painter.setFont(DisplayFont());
  painter.setPen(kDisplayTextColour);
  auto draw = [&](int x, int y, const char* text) {
    // The rectangle only gives the top-left corner. Its size is that of the whole panel and
    // clipping is off, so a long text is not cut to its display.
    painter.drawText(QRect(x, y, kClientWidth, kClientHeight), flags, QString::fromLatin1(text));
  };
  draw(10, 2, block.startPositionText);
  draw(10, 25, block.endPositionText);
  draw(110, 25, block.tempoText);
  draw(150, 25, block.signatureText);
  painter.setFont(PlayPositionFont());
  painter.setPen(kPlayPositionColour);
  draw(100, 4, block.playPositionText);
}

void CommandBlockWindow::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  const QPoint point = event->position().toPoint();
  block.lastPoint = point;
  // Cleared first, so that a press between the controls leaves nothing for the release to act on.
  block.pressedControl = kControlNone;
  for (int control = 0; control < kControlCount; ++control) {
    if (Holds(kControlBoxes[control], point)) {
      block.pressedControl = control;
      break;
    }
  }
  // A press on a display is remembered too, but it has no flag, so nothing lights.
  SetLit(block.pressedControl, 1);
}

void CommandBlockWindow::mouseMoveEvent(QMouseEvent* event) {
  if (!(event->buttons() & Qt::LeftButton)) return;
  const int control = block.pressedControl;
  // Also stops here when no control is pressed, before the number is used as an index into the box
  // table.
  if (block.LitFlag(control) == nullptr) return;
  const bool inside = Holds(kControlBoxes[control], event->position().toPoint());
  if (control == kControlLoop || control == kControlClick) {
    CSong& song = block.Song();
    const int on = control == kControlLoop ? song.GetTransportOption() : song.GetMetronomeOn();
    if (inside) {
      SetLit(control, 1);
    } else if (on == 0) {
      SetLit(control, 0);
    }
    return;
  }
  // Play dragged off its box goes dark even during playback; once the button is released, Poll
  // lights it again from the engine.
  SetLit(control, inside ? 1 : 0);
}

void CommandBlockWindow::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape) {
    block.Engine().Panic();
    return;
  }
  QWidget::keyPressEvent(event);
}

void CommandBlockWindow::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  // Qt sends press, release, double-click, release. This is the last of them, and the flag is set
  // only when a field did open.
  if (releaseEndsDoubleClick) {
    // The field the double-click opened keeps the focus.
    releaseEndsDoubleClick = false;
    block.pressedControl = kControlNone;
    return;
  }
  Release(event->position().toPoint());
}

// Runs the pressed control's action if the pointer is still on it; sliding off before letting go
// cancels it. Either way the press is then forgotten and the four momentary lamps go out.
void CommandBlockWindow::Release(const QPoint& point) {
  CMidiEngine& engine = block.Engine();
  CSong& song = block.Song();
  const int control = block.pressedControl;
  if (control != kControlNone && Holds(kControlBoxes[control], point)) {
    switch (control) {
      case kControlPlay:
        engine.Play(RecordMode::kPlayOnly);
        // The press has already set this flag, so SetLit would see no change; the control is
        // repainted and announced directly.
        block.playLit = 1;
        RepaintControl(kControlPlay);
        break;
      case kControlRecord:
        engine.Play(RecordMode::kRecord);
        block.recordLit = 1;
        RepaintControl(kControlRecord);
        break;
      case kControlStop:
        engine.Stop();
        // Put out at once rather than at the next poll.
        SetLit(kControlPlay, 0);
        SetLit(kControlRecord, 0);
        break;
      case kControlGoToStart:
        // Playback stops before the position is set. The scroll offset is then stored before the
        // refresh, which places the arrangement's scroll bar from it.
        engine.Stop();
        SetLit(kControlPlay, 0);
        engine.SetPosition(0);
        song.SetScrollX(0);
        RefreshArrangementWindow(handles);
        break;
      case kControlForward:
        // Bar steps work only while the engine is stopped.
        if (engine.playing.load() == 0)
          engine.SetPosition(song.NextBarTick(static_cast<int32_t>(engine.positionTick.load())));
        break;
      case kControlRewind:
        if (engine.playing.load() == 0)
          engine.SetPosition(song.PreviousBarTick(static_cast<int32_t>(engine.positionTick.load())));
        break;
      case kControlLoop:
        song.SetTransportOption(song.GetTransportOption() != 0 ? 0 : 1);
        // Read back from the song, so the lamp shows what the song kept. Any value other than 0
        // counts as on and toggles to 0.
        block.loopLit = song.GetTransportOption();
        RepaintControl(kControlLoop);
        break;
      case kControlClick: {
        // The metronome change is recorded as an edit step, unlike the loop switch above.
        EditStepScope step(song, "Métronome");
        song.SetMetronomeOn(song.GetMetronomeOn() != 0 ? 0 : 1);
        block.clickLit = song.GetMetronomeOn();
        RepaintControl(kControlClick);
        break;
      }
      default:
        break;
    }
  }
  block.pressedControl = kControlNone;
  SetLit(kControlStop, 0);
  SetLit(kControlGoToStart, 0);
  SetLit(kControlForward, 0);
  SetLit(kControlRewind, 0);
  // A click on a typing field may be the first half of a double-click: the owner's activation
  // would arrive after the field opened and close it again, so the focus stays where it is.
  bool onField = false;
  for (const Box& field : kFieldBoxes) onField = onField || Holds(field, point);
  if (!onField) GiveFocusToOwner();
}

// Qt sends the second press of a pair here instead of to mousePressEvent. No control is pressed at
// that point, so the release that follows runs no action, and two quick clicks on Play start it
// once.
void CommandBlockWindow::mouseDoubleClickEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  const QPoint point = event->position().toPoint();
  block.lastPoint = point;
  block.editedField = kFieldNone;
  CMidiEngine& engine = block.Engine();
  // A double-click on Stop is the panic gesture: whatever still sounds goes silent at once.
  if (Holds(kControlBoxes[kControlStop], point)) {
    engine.Panic();
    return;
  }
  for (int field = 0; field < kFieldCount; ++field) {
    if (Holds(kFieldBoxes[field], point)) {
      block.editedField = field;
      break;
    }
  }
  if (block.editedField == kFieldNone) return;
  // A refused field leaves the flag alone, and the release then takes its ordinary path.
  if (OpenField(block.editedField)) releaseEndsDoubleClick = true;
}

// Fills and shows the edit of one field and returns 1, or returns 0 for an unknown field or for a
// signature field during playback.
int CommandBlockWindow::OpenField(int field) {
  CMidiEngine& engine = block.Engine();
  block.editedField = field >= 0 && field < kFieldCount ? field : kFieldNone;
  // The tempo can change while the song plays (the engine follows it); the signature cannot.
  if (engine.playing.load() != 0 && block.editedField != kFieldTempo) block.editedField = kFieldNone;
  if (block.editedField == kFieldNone) return 0;
  int value = 0;
  switch (block.editedField) {
    case kFieldTempo: value = engine.tempo.load(); break;
    case kFieldNumerator: value = engine.signature[0].load(); break;
    // The engine keeps the power, and the edit shows the number itself: 3 becomes 8.
    default: value = 1 << (engine.signature[1].load() & 31); break;
  }
  QLineEdit* edit = edits[block.editedField];
  edit->setText(QString::number(value));
  edit->show();
  // The owner normally has the keyboard, so the panel must become the active window before the
  // edit can receive keys.
  activateWindow();
  edit->setFocus(Qt::MouseFocusReason);
  edit->selectAll();
  return 1;
}

bool CommandBlockWindow::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::FocusOut) {
    for (QLineEdit* edit : edits) {
      // Leaving a field drops what was typed: only Enter commits, and OpenField fills the edit
      // afresh next time.
      if (edit == watched) edit->hide();
    }
  }
  return QWidget::eventFilter(watched, event);
}

// Writes the typed value at the present position. The edit is hidden first, then the song changes
// inside its own step, and the engine and the other views follow once that step's scope has ended.
void CommandBlockWindow::CommitField(int field) {
  CMidiEngine& engine = block.Engine();
  CSong& song = block.Song();
  QLineEdit* edit = edits[field];
  int value = LeadingNumber(edit->text());
  const int32_t tick = static_cast<int32_t>(engine.positionTick.load());
  if (field == kFieldTempo) {
    // The tempo is held to 30 to 255, so an empty field gives 30 and 300 gives 255.
    if (value < 30) value = 30;
    if (value >= 256) value = 255;
    edit->hide();
    {
      EditStepScope step(song, "Tempo");
      song.SetTempo(tick, value);
    }
    engine.FollowTempoChange();
    // The display follows what the song keeps: its tempo events stop at 250 BPM.
    engine.tempo = song.GetTempoAt(tick);
    GiveFocusToOwner();
    SendRefresh(handles.tempoEditor);
    return;
  }
  uint8_t signature[4] = {4, 2, 24, 8};
  // The signature in force is read first, so that the part not edited is kept: typing 3 as the
  // numerator in 4/4 gives 3/4.
  song.GetTimeSignatureAt(tick, signature);
  if (field == kFieldNumerator) {
    if (value < 1) value = 1;
    if (value > 16) value = 16;
    signature[0] = static_cast<uint8_t>(value);
  } else {
    signature[1] = static_cast<uint8_t>(DenominatorPower(value));
  }
  edit->hide();
  {
    EditStepScope step(song, "Signature");
    song.SetTimeSignature(tick, signature);
  }
  if (field == kFieldNumerator) {
    // Only the edited byte goes to the engine. Poll then finds it different from the record and
    // rewrites the display.
    engine.signature[0] = signature[0];
  } else {
    engine.signature[1] = signature[1];
  }
  GiveFocusToOwner();
  // A new signature moves the bar lines, so the views that draw them are refreshed too.
  RefreshTimeViews();
}

int OpenCommandBlock(QWidget* owner, const WindowContext& context) {
  ShellHandles& handles = context.handles;
  // Refuses a second panel, and also a panel without an owner, whose place and focus are needed
  // below.
  if (handles.commandBlock != nullptr || owner == nullptr) return 0;
  auto* window = new CommandBlockWindow(TheCommandBlock(), owner, context);
  // A child widget's own geometry is relative to its parent, so its corner is mapped to the
  // screen; a top-level owner counts with its frame.
  const QRect ownerRect = owner->isWindow() ? owner->frameGeometry()
                                            : QRect(owner->mapToGlobal(QPoint(0, 0)), owner->size());
  // QRect's bottom is its last row, hence the +1: an owner at (100, 0) and 800 pixels high puts
  // the panel at (400, 550).
  window->move(ownerRect.left() + 300, ownerRect.bottom() + 1 - 250);
  handles.commandBlock = window;
  window->show();
  window->update();
  // The owner keeps the keyboard.
  owner->activateWindow();
  owner->setFocus(Qt::OtherFocusReason);
  return 1;
}
