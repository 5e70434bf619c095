#pragma once
// The frame's menu: six pop-ups (" Fichier ", " Edition ", " Options ", " Vue ", " Fenêtre ",
// " Aide ") holding commands 40001-40051, in their resource state (40010, 40011, 40023,
// 40024 grayed, 40030 checked). The pop-ups open by Alt and their underlined letter; the file
// commands and the help have their usual shortcuts.
#include <QList>
#include <functional>
#include <map>

class QAction;
class QMenu;
class QMenuBar;

enum FramePopup : int {
  kPopupFile = 0,
  kPopupEdit = 1,
  kPopupOptions = 2,
  kPopupView = 3,
  kPopupWindow = 4,
  kPopupHelp = 5,
  kPopupCount = 6,
};

struct FrameMenu {
  QList<QMenu*> popups;              // by FramePopup position
  std::map<int, QAction*> commands;  // by command identifier
  // The item of command id, or null.
  QAction* Command(int id) const;
};

// Fills bar; choosing an item calls onCommand with its identifier.
FrameMenu BuildFrameMenu(QMenuBar* bar, std::function<void(int)> onCommand);
