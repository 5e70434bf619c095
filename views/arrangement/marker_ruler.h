#pragma once
// The marker line of the arrangement (objectName "MarkerRulerClass", 14 pixels high), above
// the position bar and on its time axis: the song's markers as flags with their names.
//
// M adds a marker at the position pointer and Ctrl+Shift+Left / Ctrl+Shift+Right move the pointer to the
// previous or next marker (while the arrangement window has the focus and the transport is
// stopped). On the line: a press chooses a marker and a drag moves it by quarter notes; a
// double-click renames it (or, off the markers, adds one there); Delete removes the chosen one;
// Shift+click on a second marker sets the locators from the two. Each edit is one undo step.
#include <QFrame>

class CMidiEngine;
class CObjectMetaEventText;
class CSong;

class MarkerRulerBox final : public QFrame {
  Q_OBJECT
public:
  static constexpr int kHeight = 14;
  static constexpr int kReach = 4;  // a press this close to a marker's line takes it

  // keysOwner receives the M and Ctrl+arrow shortcuts (the arrangement window).
  MarkerRulerBox(QWidget* parent, QWidget* keysOwner, CSong& song, CMidiEngine& engine);

  // x of a tick in client coordinates, as the position bar places it, and the tick under x.
  int TickToX(int tick) const;
  int XToTick(int x) const;
  // The marker whose line or flag lies under x, null when none.
  CObjectMetaEventText* MarkerAt(int x) const;
  CObjectMetaEventText* Chosen() const { return chosen; }

  // The keys' and the mouse's work (tests call them too). 1 when something changed.
  int AddMarkerAt(int tick);
  int AddMarkerAtPointer();
  int RenameChosen();
  int DeleteChosen();
  int JumpToPrevious();
  int JumpToNext();
  int SetLocatorsFrom(CObjectMetaEventText* first, CObjectMetaEventText* second);

protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

private:
  void MakeShortcuts(QWidget* keysOwner);
  QPoint Client(const QMouseEvent* event) const;
  int Exists(const CObjectMetaEventText* marker) const;

  CSong& song;
  CMidiEngine& engine;
  CObjectMetaEventText* chosen = nullptr;
  bool dragging = false;
};
