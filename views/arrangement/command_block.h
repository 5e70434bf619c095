#pragma once
// The command block: the floating transport panel ("Bloc de Commande") that shows the play, start
// and end positions, the tempo and the time signature, and holds the transport buttons and the
// loop and click switches. Its state lives in the process-wide CCommandBlock, so the texts and
// cached values survive while the window is closed and opened again.
#include <QImage>
#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QWidget>
#include <cstdint>

#include "ui/window_context.h"

class CMidiEngine;
class CSong;
class QLineEdit;
class QTimer;

// Room for a position text of any length the song can print (at least 16 bytes).
inline constexpr int kCommandBlockTextCapacity = 16;

// Indexes of the controls, in hit-test order.
enum CommandBlockControl : int {
  kControlNone = -1,
  kControlPlay = 0,
  kControlStop = 1,
  kControlLoop = 2,
  kControlClick = 3,
  kControlPlayPosition = 4,
  kControlTempo = 5,
  kControlSignature = 6,
  kControlGoToStart = 7,
  kControlRecord = 8,
  kControlForward = 9,
  kControlRewind = 10,
  kControlCount = 11,
};

// Fields that a double-click opens for typing.
enum CommandBlockField : int {
  kFieldNone = -1,
  kFieldTempo = 0,
  kFieldNumerator = 1,
  kFieldDenominator = 2,
  kFieldCount = 3,
};

// Identifiers of the hidden numeric edits (the edit of field i is 20 + i).
inline constexpr int kTempoEditId = 20;
inline constexpr int kNumeratorEditId = 21;
inline constexpr int kDenominatorEditId = 22;

// Rectangle of a control or field in client coordinates; left and top inside, right and bottom outside.
QRect CommandBlockControlRect(int control);
QRect CommandBlockFieldRect(int field);

class CCommandBlock {
public:
  CCommandBlock();
  CCommandBlock(const CCommandBlock&) = delete;
  CCommandBlock& operator=(const CCommandBlock&) = delete;

  // Display texts.
  char playPositionText[kCommandBlockTextCapacity];
  char endPositionText[kCommandBlockTextCapacity];
  char startPositionText[kCommandBlockTextCapacity];
  char tempoText[kCommandBlockTextCapacity];
  char signatureText[kCommandBlockTextCapacity];

  // Values last shown, compared with the engine and the song on every poll.
  int32_t playPositionTick = 0;
  int32_t tempo = 0;
  int32_t startPositionTick = 0;
  int32_t endPositionTick = 0;
  uint8_t signature[4] = {0, 0, 0, 0};

  // Pictures 104 (panel) and 105 (lit controls), made while the window exists.
  QImage panelPicture;
  QImage litPicture;

  QPoint lastPoint;                 // last button press or double-click
  int pressedControl = kControlNone;
  int editedField = kFieldNone;

  int32_t stopLit = 0;
  int32_t playLit = 0;
  int32_t goToStartLit = 0;
  int32_t loopLit = 0;
  int32_t clickLit = 0;
  int32_t recordLit = 0;
  int32_t forwardLit = 0;
  int32_t rewindLit = 0;

  // The lit flag of a button or switch, or null for the displays.
  int32_t* LitFlag(int control);

  // The engine and the song the block drives, linked by LinkCommandBlock (a test may link an
  // engine on a manual clock first).
  CMidiEngine* engine = nullptr;
  CSong* song = nullptr;
  CMidiEngine& Engine() { return *engine; }
  CSong& Song() { return *song; }
};

// Links what block has not been linked to yet to context's song and engine; the frame does it
// when it is made, the block's window when it opens.
void LinkCommandBlock(CCommandBlock& block, const WindowContext& context);

// The process-wide command block state.
CCommandBlock& TheCommandBlock();

// The window (objectName "BlocCmdClass", the name it was known by): a tool window owned by the window given to
// OpenCommandBlock, client area 255 x 96, polling the engine every 40 ms.
class CommandBlockWindow final : public QWidget {
  Q_OBJECT
public:
  // The window reaches the frame's client and the other windows through context's handles; the
  // song and engine are the block's.
  CommandBlockWindow(CCommandBlock& block, QWidget* owner, const WindowContext& context);
  ~CommandBlockWindow() override;

  CCommandBlock& Block() { return block; }
  // The numeric edit of a field (kFieldTempo ...), for the owner of the window and for tests.
  QLineEdit* FieldEdit(int field) const;
  // One poll of the engine and the song, as the 40 ms timer does it.
  void Poll();
  // Opens a field for typing as a double-click on it does (the signature's only while the
  // song stands still). 1 when it opened.
  int OpenField(int field);

protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  // Escape is the panic key.
  void keyPressEvent(QKeyEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  void SetLit(int control, int32_t lit);
  void RepaintControl(int control);
  void Release(const QPoint& point);
  void CommitField(int field);
  void GiveFocusToOwner();
  void RefreshTimeViews();

  CCommandBlock& block;
  ShellHandles& handles;
  QPointer<QWidget> owner;
  QTimer* timer = nullptr;
  QLineEdit* edits[kFieldCount] = {nullptr, nullptr, nullptr};
  // The release that ends a double-click belongs to the field the double-click opened.
  bool releaseEndsDoubleClick = false;
};

// Opens the command block owned by owner (the frame, or the multiple-document client after an
// import), at owner's left + 300 and owner's bottom - 250 in screen coordinates. 1 when created,
// 0 when it is already open (it is then left as it is) or owner is null.
int OpenCommandBlock(QWidget* owner, const WindowContext& context);
