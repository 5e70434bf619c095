/*
 * Ties the menu, the multiple-document client, the shared handles and the song together in one
 * window. The constructor registers the frame as song observer and command receiver, and the
 * destructor takes those registrations back. The menu state is read afresh from the song on each
 * update, while the active child decides about the arrangement's items. A dropped file and a
 * recent file both end in OpenNamedFile, and each change of the recent list rebuilds its part of
 * the " Fichier " menu.
 */
#include "shell/main_frame.h"

#include <QAction>
#include <QCloseEvent>
#include <QFileInfo>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QUrl>
#include <algorithm>

#include "engine/log.h"
#include "engine/midi_engine.h"
#include "model/song.h"
#include "shell/app_objects.h"
#include "shell/device_loss.h"
#include "ui/commands.h"
#include "shell/edit_menu.h"
#include "shell/editing_keys.h"
#include "shell/file_dialogs.h"
#include "shell/frame_keys.h"
#include "ui/mdi_client.h"
#include "shell/path_text.h"
#include "ui/platform_services.h"
#include "shell/project.h"
#include "shell/recent_files.h"
#include "ui/settings_file.h"
#include "ui/shell_handles.h"
#include "shell/sound_report.h"
#include "ui/view_options.h"
#include "ui/view_pace.h"
#include "views/arrangement/arrangement_window.h"
#include "views/arrangement/command_block.h"

MainFrame::MainFrame() : client(new MdiClient(this)) {
  setObjectName(QStringLiteral("WindowsAppQuorla"));
  setWindowTitle(QStringLiteral("Quorla 1.0"));
  LinkCommandBlock(TheCommandBlock(), context);
  ViewPace::Instance().Watch(context.song, context.engine);
  LinkMdiSong(client, context.song);
  resize(800, 600);
  // Must come before the steps below that use menu: graying the edit items, listing the recent
  // files above " Quitter ", attaching the window list and UpdateMenuState.
  menu = BuildFrameMenu(menuBar(), [this](int id) { OnCommand(id); });
  InstallFrameKeys(*this, client, menuBar());
  InstallEditItemGraying(menu, client);
  InstallEditingKeys(*this, client);
  setAcceptDrops(true);
  SetRecentFilesStore(SettingsFilePath());
  ShellHandles& handles = TheShellHandles();
  handles.frame = this;
  LoadShellResources(handles);
  setCentralWidget(client);
  handles.mdiClient = client;
  AttachWindowList(menu.popups[kPopupWindow], client);
  connect(client, &QMdiArea::subWindowActivated, this, &MainFrame::OnChildActivated);
  SetFrameCommandHandler([this](int id) { OnCommand(id); });
  CSong& song = TheSong();
  song.SetObserver(this);
  song.SetModified(0);
  UpdateMenuState();
  constexpr int kTakePollMs = 40;
  auto poll = [this] {
    // A resting poll stands for the polls it replaced: the sound report reconnects and ends its
    // start-up time after as long as with every poll.
    const qint64 elapsed = sinceTakePoll.isValid() ? sinceTakePoll.restart() : kTakePollMs;
    if (!sinceTakePoll.isValid()) sinceTakePoll.start();
    // Rounds to the nearest number of intervals: after 200 ms, (200 + 20) / 40 gives 5. The
    // present poll counts as one, so the lines below add only 4. The upper bound keeps a long rest
    // from counting for more than one reconnect period.
    const int polls = static_cast<int>(std::clamp<qint64>((elapsed + kTakePollMs / 2) / kTakePollMs, 1, kPollsPerReconnect));
    soundReport.polls += polls - 1;
    soundReport.age = std::min(kStartUpPolls, soundReport.age + polls - 1);
    if (TheEngine().FinishPendingTake()) RefreshArrangementWindow(TheShellHandles());
    ReportLostMidiDevices(this, TheEngine(), devicesLostSeen);
    ReportSoundState(this, TheEngine(), soundReport);
    qlog::Flush();
  };
  connect(&takeTimer, &QTimer::timeout, this, poll);
  // Sets the interval without starting the timer; the timer and the poll are then handed to
  // ViewPace together.
  takeTimer.setInterval(kTakePollMs);
  ViewPace::Instance().Add(&takeTimer, poll);
  setFocus();
}

MainFrame::~MainFrame() {
  // The client reports activations while the base class destroys the children.
  disconnect(client, nullptr, this, nullptr);
  // The song and the command handler can outlast the frame and both lead back to it, so they let
  // go of it here.
  TheSong().SetObserver(nullptr);
  SetFrameCommandHandler({});
  ShellHandles& handles = TheShellHandles();
  ReleaseShellResources(handles);
  handles.frame = nullptr;
  handles.mdiClient = nullptr;
}

// Computes everything from the song's present flags, so it can be called at any time and
// repeatedly once the menu is built.
void MainFrame::UpdateMenuState() {
  const CSong& song = TheSong();
  const bool open = song.GetProjectOpen() != 0;
  // " Fichier " and " Aide " are left out: without a project the user must still reach " Nouveau
  // ", " Ouvrir " and the help.
  for (const int popup : {kPopupEdit, kPopupOptions, kPopupView, kPopupWindow}) {
    menu.popups[popup]->menuAction()->setEnabled(open);
  }
  menu.Command(kCommandSave)->setEnabled(open && song.GetModified());
  for (const int id : {kCommandSaveAs, kCommandCloseProject, kCommandConvertToWave, kCommandExportMidi, kCommandExportAudio}) {
    menu.Command(id)->setEnabled(open);
  }
  menu.Command(kCommandWhiteBackground)->setChecked(song.GetWhiteBackground() == 1);
  menu.Command(kCommandShowGrid)->setChecked(song.GetGridVisible() == 1);
  menu.Command(kCommandFollowPlayback)->setChecked(FollowsPlayback());
  UpdateEditItems(menu, open);
}

void MainFrame::OnChildActivated(QMdiSubWindow* child) {
  // " Afficher grille " and " Fond blanc " act on the arrangement, so they are offered only
  // while it is the active child.
  // When the program loses the focus the client reports no active child; it reports the child
  // again before a menu can be used.
  QWidget* widget = child ? child->widget() : nullptr;
  // A child is taken for the arrangement when it is the window in the handles or bears that object
  // name. No child at all gives false and grays the items.
  const bool active = widget && (widget == TheShellHandles().arrangementWindow ||
                                 widget->objectName() == QLatin1String("ArrangementWndClass"));
  SetViewItemsEnabled(active);
}

void MainFrame::SetViewItemsEnabled(bool enabled) {
  menu.Command(kCommandShowGrid)->setEnabled(enabled);
  menu.Command(kCommandWhiteBackground)->setEnabled(enabled);
  menu.Command(kCommandZoomToFit)->setEnabled(enabled);
}

// Does nothing when no child has that number.
void MainFrame::CloseEditorWindow(int windowId) {
  if (QMdiSubWindow* child = FindMdiChild(client, windowId)) CloseMdiChild(child);
}

// Only reads the store. The newest file's folder becomes the dialogs' folder; an empty list leaves
// that folder as it is.
void MainFrame::SetRecentFilesStore(const QString& settingsPath) {
  recentFilesStore = settingsPath;
  SetRecentFiles(LoadRecentFiles(settingsPath));
  if (!recentFiles.isEmpty()) SetLastDialogFolder(QFileInfo(recentFiles.first()).absolutePath());
}

// Sets the list and rebuilds the items in one step, so the menu cannot show an older list. Saving
// is left to the caller.
void MainFrame::SetRecentFiles(const QStringList& list) {
  recentFiles = list;
  UpdateRecentFilesMenu();
}

void MainFrame::RememberRecentFile(const QString& path) {
  SetLastDialogFolder(QFileInfo(path).absolutePath());
  const QStringList list = WithRecentFile(recentFiles, path);
  // The folder above is set even when the list comes out unchanged; only the rebuild and the write
  // are spared.
  if (list == recentFiles) return;
  SetRecentFiles(list);
  SaveRecentFiles(recentFiles, recentFilesStore);
}

void MainFrame::UpdateRecentFilesMenu() {
  QMenu* file = menu.popups[kPopupFile];
  // Deleting an action also takes it out of the menu. The list includes the separator, so an empty
  // list of files leaves none behind.
  for (QAction* action : recentActions) delete action;
  recentActions.clear();
  if (recentFiles.isEmpty()) return;
  QAction* quit = menu.Command(kCommandQuit);
  for (int i = 0; i < recentFiles.size(); ++i) {
    const QString path = recentFiles[i];
    // The number is the item's letter; an '&' of the path is shown as it is.
    const QString shown = QString(path).replace(QLatin1Char('&'), QStringLiteral("&&"));
    // The first file "/a/R&B.qrl" gives "&1 /a/R&&B.qrl". The path is filled in last, so a "%1"
    // inside it is not taken for a placeholder.
    auto* action = new QAction(QStringLiteral("&%1 %2").arg(i + 1).arg(shown), file);
    action->setObjectName(QStringLiteral("RecentFile"));
    action->setData(path);
    action->setToolTip(path);
    // The path is captured by value, because the list it came from may change before the item is
    // chosen.
    connect(action, &QAction::triggered, this, [this, path] { OpenRecentFile(path); });
    // Each item goes directly above " Quitter ", hence below the one before, which keeps the
    // list's order.
    file->insertAction(quit, action);
    recentActions.append(action);
  }
  recentActions.append(file->insertSeparator(quit));
}

// A file that cannot be opened is dropped from the list and the store before the message appears,
// and the open project is left alone.
void MainFrame::OpenRecentFile(const QString& path) {
  const QString unopenable = RecentFileUnopenableText(path);
  if (!unopenable.isEmpty()) {
    SetRecentFiles(WithoutRecentFile(recentFiles, path));
    SaveRecentFiles(recentFiles, recentFilesStore);
    ShowProgramMessage(this, unopenable);
    return;
  }
  OpenNamedFile(path);
}

namespace {
// The one local file of a drag, when it is a song or a Standard MIDI File.
QString DroppableFile(const QMimeData* data) {
  // Two files dragged together are refused rather than one of them being picked.
  if (!data || !data->hasUrls() || data->urls().size() != 1) return QString();
  const QUrl url = data->urls().first();
  if (!url.isLocalFile()) return QString();
  const QString path = url.toLocalFile();
  // The condition of ?: is the whole "or": either kind yields the path, anything else an empty
  // string.
  return IsMidiFilePath(path) || HasExtension(path, QStringLiteral(".qrl")) ? path : QString();
}
}  // namespace

// Qt sends the later move and drop events only when the entering drag was accepted.
void MainFrame::dragEnterEvent(QDragEnterEvent* event) {
  if (!DroppableFile(event->mimeData()).isEmpty()) event->acceptProposedAction();
}

void MainFrame::dragMoveEvent(QDragMoveEvent* event) {
  if (!DroppableFile(event->mimeData()).isEmpty()) event->acceptProposedAction();
}

void MainFrame::dropEvent(QDropEvent* event) {
  const QString path = DroppableFile(event->mimeData());
  if (path.isEmpty()) return;
  // The path is copied into the queued call, since the event and its data are gone by the time it
  // runs.
  event->acceptProposedAction();
  // The questions and messages of opening are modal: let the drag end first.
  QMetaObject::invokeMethod(this, [this, path] { OpenNamedFile(path); }, Qt::QueuedConnection);
}

void MainFrame::closeEvent(QCloseEvent* event) {
  if (!ConfirmDiscard(this)) {
    event->ignore();
    return;
  }
  event->accept();
}

void UpdateMenuState() {
  // The cast gives null when no frame is registered, so calls before the frame exists or after its
  // destructor do nothing.
  if (auto* frame = qobject_cast<MainFrame*>(TheShellHandles().frame.data())) frame->UpdateMenuState();
}
