#pragma once
// The program's one top-level window (objectName "WindowsAppQuorla"): the menu, the
// multiple-document client as central widget, and the dispatch of every menu command.
#include <QMainWindow>
#include <QTimer>

#include "model/song_observer.h"
#include "shell/frame_menu.h"
#include "shell/sound_report.h"

class QMdiArea;
class QMdiSubWindow;

class MainFrame final : public QMainWindow, public SongObserver {
  Q_OBJECT
public:
  // Builds the menu and the client, loads the shared cursors and pictures, registers itself
  // in TheShellHandles() and as the song's observer and the receiver of SendFrameCommand.
  MainFrame();
  // Frees the cursors and pictures and unregisters itself.
  ~MainFrame() override;

  // Carries out one command (a menu item's identifier or 41000).
  void OnCommand(int commandId);

  // Grays and enables the pop-ups and items that depend on the project flags, and sets the
  // checks of " Afficher grille " and " Fond blanc ".
  void UpdateMenuState() override;
  // Closes the child window with that number (a sequence's editor being deleted).
  void CloseEditorWindow(int windowId) override;

  QMdiArea* Client() const { return client; }
  const FrameMenu& Menu() const { return menu; }

protected:
  // Asks the save question; Cancel keeps the frame open.
  void closeEvent(QCloseEvent* event) override;

private:
  void OnChildActivated(QMdiSubWindow* child);
  void SetViewItemsEnabled(bool enabled);
  void OnNew();
  void OnOpen();
  void OnSave();
  void OnSaveAs();
  void OnImport();
  void OnExportMidi();
  void OnConvertToWave();
  void OnToggleView(int commandId);
  // After New, Open, Import or a command-line file: the project becomes active with its windows.
  void OpenProjectWindows(QWidget* commandBlockOwner);
  void ShowCannotOpen();

  QMdiArea* client;
  FrameMenu menu;
  // Converts, on this thread, a take that ended at the song end on the timer thread, and tells
  // the user when a MIDI device was lost.
  QTimer takeTimer;
  unsigned devicesLostSeen = 0;
  SoundReportState soundReport;

  friend void OpenCommandLineFile(MainFrame& frame, const QString& path);
};

// The command-line file: ".mid" (any case) imported, else ".qrl" loaded, then the project is
// activated with its windows; otherwise the message "  On ne peut pas ouvrir ce fichier .   ".
void OpenCommandLineFile(MainFrame& frame, const QString& path);
