#pragma once
// Handles shared by every window module: the frame, its multiple-document client, the singleton
// child windows, the program's cursors and pictures and the light blue brush. One instance,
// which the shell makes and hands to every window in its context (ui/window_context.h).
#include <QBrush>
#include <QCursor>
#include <QPixmap>
#include <QPointer>
#include <array>
#include <map>

class QMainWindow;
class QMdiArea;
class QWidget;

// Order of ShellHandles::cursors.
enum ShellCursor : int {
  kCursorOpenHand = 0,  // resource 101, while moving objects
  kCursorScissors = 1,  // resource 113, tool 1
  kCursorGlue = 2,      // resource 114, tool 2
  kCursorEraser = 3,    // resource 115, tool 3
};

struct ShellHandles {
  QPointer<QMainWindow> frame;   // the top-level frame (objectName "WindowsAppQuorla")
  QPointer<QMdiArea> mdiClient;  // the frame's multiple-document client

  // Singleton windows, null while closed. Each window module sets its own when it creates the
  // window and clears it when the window is destroyed (QPointer also clears itself then).
  // For a multiple-document child this is the inner widget given to AddMdiChild.
  QPointer<QWidget> arrangementWindow;
  QPointer<QWidget> commandBlock;
  QPointer<QWidget> tempoEditor;
  QPointer<QWidget> mixer;

  // The program's cursors 101, 113, 114, 115, indexed by ShellCursor (tools 1..3 index directly).
  std::array<QCursor, 4> cursors;

  // Pictures by resource number (103, 106, 107, 108, 109, 110, 111, 117), loaded by the frame.
  // A missing number answers a null pixmap.
  std::map<int, QPixmap> bitmaps;
  const QPixmap& Bitmap(int resourceId) const {
    static const QPixmap none;
    const auto found = bitmaps.find(resourceId);
    return found == bitmaps.end() ? none : found->second;
  }

  // RGB(207, 239, 255): background of the extended position bar.
  QBrush lightBlueBrush{QColor(207, 239, 255)};
};

// Makes the program's cursors and pictures (drawn by code in resources/); a picture nobody
// provides stays null. Called when the frame is created; tests of windows may call it
// themselves (needs a running QGuiApplication).
void LoadShellResources(ShellHandles& handles);
// Frees the pictures and cursors (frame destruction).
void ReleaseShellResources(ShellHandles& handles);
