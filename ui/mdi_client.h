#pragma once
// The frame's multiple-document client and the numbering of its children.
//
// Children are numbered from 10000 in creation order. When a child's close is accepted it
// leaves the numbering at once and every child above it takes the next lower number, so a
// window that needs its own number at destruction must read it in its closeEvent.
// Any QMdiArea works (tests may make a bare one); the frame's client is an MdiClient.
#include <QMdiArea>

class CSong;
class QMdiSubWindow;
class QMenu;
class QWidget;

inline constexpr int kFirstMdiChildId = 10000;

// The frame's client: objectName "mdiclient", both scroll bars as needed.
class MdiClient : public QMdiArea {
  Q_OBJECT
public:
  explicit MdiClient(QWidget* parent = nullptr);
};

// The song whose childrenMaximized the children of client follow and report: the frame links
// its song, and every window opener the song of its context. An unlinked client's children open
// normal and report nothing.
void LinkMdiSong(QMdiArea* client, CSong& song);

// Puts widget into a new child window of client with the next number and shows it, maximised
// while the song's childrenMaximized is 1. The child window follows its widget's title; it
// reports maximise/restore to the song's childrenMaximized (not while closing). Returns the
// child window (owned by client; it deletes itself and widget when closed).
QMdiSubWindow* AddMdiChild(QMdiArea* client, QWidget* widget);

// The number of the child window holding widget (or of the child window itself); 0 when none.
int MdiChildId(const QWidget* widget);

// The child window with that number in client, or null.
QMdiSubWindow* FindMdiChild(QMdiArea* client, int id);

// The widget inside child window id of client (the one given to AddMdiChild), or null.
QWidget* FindMdiChildWidget(QMdiArea* client, int id);

// Makes the child window holding widget the active one of client (nothing when there is none).
void ActivateMdiChild(QMdiArea* client, QWidget* widget);

// Sends a close request to the child window holding widget (or the child window itself). When
// accepted the window and its widget are destroyed before this returns. 1 when closed.
int CloseMdiChild(QWidget* widget);

// The children of client in number order.
QList<QMdiSubWindow*> MdiChildren(QMdiArea* client);

// Keeps the list of client's children at the end of menu (the " Fenêtre " pop-up): one checkable
// entry per child, in number order, the active one checked; choosing one activates it.
void AttachWindowList(QMenu* menu, QMdiArea* client);
