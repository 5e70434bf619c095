#pragma once
// The program's one top-level window (objectName "WindowsAppQuorla"): the menu, the
// multiple-document client as central widget, and the dispatch of every menu command.
#include <QElapsedTimer>
#include <QList>
#include <QMainWindow>
#include <QStringList>
#include <QTimer>
#include <string>

#include "model/song_observer.h"
#include "shell/app_objects.h"
#include "shell/frame_menu.h"
#include "shell/sound_report.h"
#include "ui/window_context.h"

class QMdiArea;
class QMdiSubWindow;

class RecoveryWriter;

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

  // Opens a file named without a dialog (dropped on the frame, chosen among the recent files)
  // as " Ouvrir " would, save question first: a .qrl song, or a Standard MIDI File as a new
  // untitled song. 1 when the file was read; 0 when it was not (nothing asked for an unknown kind).
  int OpenNamedFile(const QString& path);

  // The recent files, newest first, as the " Fichier " menu lists them.
  const QStringList& RecentFiles() const { return recentFiles; }
  // The settings file holding them: SettingsFilePath() unless a test chose another.
  void SetRecentFilesStore(const QString& settingsPath);

protected:
  // Asks the save question; Cancel keeps the frame open.
  void closeEvent(QCloseEvent* event) override;
  // Song files and Standard MIDI Files dropped on the frame are opened.
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dropEvent(QDropEvent* event) override;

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
  void OnExportAudio();
  void OnToggleView(int commandId);
  // After New, Open, Import or a command-line file: the project becomes active with its windows.
  void OpenProjectWindows(QWidget* commandBlockOwner);
  void ShowCannotOpen();
  int LoadFile(const QString& path);
  // Closes the open project and opens path in its place: a Standard MIDI File as a new song
  // of its own, anything else as a native file. 1 when the file was read.
  int ReplaceSongWith(const QString& path);
  int ImportAsNewSong(const QString& path);
  int ImportFile(const QString& path);
  // Puts path at the head of the recent files, stores them and rebuilds their menu items.
  void RememberRecentFile(const QString& path);
  void SetRecentFiles(const QStringList& list);
  void UpdateRecentFilesMenu();
  void OpenRecentFile(const QString& path);

  // What the frame gives every window it opens: the process-wide song, engine, settings, handles.
  const WindowContext context = AppWindowContext();
  QMdiArea* client;
  FrameMenu menu;
  // Converts, on this thread, a take that ended at the song end on the timer thread, and tells
  // the user when a MIDI device was lost.
  QTimer takeTimer;
  QElapsedTimer sinceTakePoll;  // the sound report counts its polls in time
  QStringList recentFiles;
  QString recentFilesStore;
  // The recent files' items and the separator under them, above " Quitter ".
  QList<QAction*> recentActions;
  unsigned devicesLostSeen = 0;
  SoundReportState soundReport;

  friend void OpenCommandLineFile(MainFrame& frame, const QString& path);
  friend int OfferRecoveredSongs(MainFrame& frame, const std::string& folder, RecoveryWriter* writer);
};

// The command-line file: a Standard MIDI File (".mid", ".midi", ".kar", ".rmi", any case) imported, else ".qrl" loaded, then the project is
// activated with its windows; otherwise the message "  On ne peut pas ouvrir ce fichier .   ".
void OpenCommandLineFile(MainFrame& frame, const QString& path);
