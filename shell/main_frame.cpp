#include "shell/main_frame.h"

#include <QAction>
#include <QCloseEvent>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>

#include "engine/log.h"
#include "engine/midi_engine.h"
#include "model/song.h"
#include "shell/app_objects.h"
#include "shell/device_loss.h"
#include "shell/commands.h"
#include "shell/edit_menu.h"
#include "shell/mdi_client.h"
#include "shell/project.h"
#include "shell/shell_handles.h"
#include "shell/sound_report.h"
#include "views/arrangement/arrangement_window.h"

MainFrame::MainFrame() : client(new MdiClient(this)) {
  setObjectName(QStringLiteral("WindowsAppQuorla"));
  setWindowTitle(QStringLiteral("Quorla 1.0"));
  resize(800, 600);
  menu = BuildFrameMenu(menuBar(), [this](int id) { OnCommand(id); });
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
  connect(&takeTimer, &QTimer::timeout, this, [this] {
    if (TheEngine().FinishPendingTake()) RefreshArrangementWindow();
    ReportLostMidiDevices(this, TheEngine(), devicesLostSeen);
    ReportSoundState(this, TheEngine(), soundReport);
    qlog::Flush();
  });
  takeTimer.start(40);
  setFocus();
}

MainFrame::~MainFrame() {
  // The client reports activations while the base class destroys the children.
  disconnect(client, nullptr, this, nullptr);
  TheSong().SetObserver(nullptr);
  SetFrameCommandHandler({});
  ShellHandles& handles = TheShellHandles();
  ReleaseShellResources(handles);
  handles.frame = nullptr;
  handles.mdiClient = nullptr;
}

void MainFrame::UpdateMenuState() {
  const CSong& song = TheSong();
  const bool open = song.GetProjectOpen() != 0;
  for (const int popup : {kPopupEdit, kPopupOptions, kPopupView, kPopupWindow}) {
    menu.popups[popup]->menuAction()->setEnabled(open);
  }
  menu.Command(kCommandSave)->setEnabled(open && song.GetModified());
  for (const int id : {kCommandSaveAs, kCommandCloseProject, kCommandConvertToWave, kCommandExportMidi}) {
    menu.Command(id)->setEnabled(open);
  }
  menu.Command(kCommandWhiteBackground)->setChecked(song.GetWhiteBackground() == 1);
  menu.Command(kCommandShowGrid)->setChecked(song.GetGridVisible() == 1);
  UpdateEditItems(menu, open);
}

void MainFrame::OnChildActivated(QMdiSubWindow* child) {
  // " Afficher grille " and " Fond blanc " act on the arrangement, so they are offered only
  // while it is the active child.
  // When the program loses the focus the client reports no active child; it reports the child
  // again before a menu can be used.
  QWidget* widget = child ? child->widget() : nullptr;
  const bool active = widget && (widget == TheShellHandles().arrangementWindow ||
                                 widget->objectName() == QLatin1String("ArrangementWndClass"));
  SetViewItemsEnabled(active);
}

void MainFrame::SetViewItemsEnabled(bool enabled) {
  menu.Command(kCommandShowGrid)->setEnabled(enabled);
  menu.Command(kCommandWhiteBackground)->setEnabled(enabled);
}

void MainFrame::CloseEditorWindow(int windowId) {
  if (QMdiSubWindow* child = FindMdiChild(client, windowId)) CloseMdiChild(child);
}

void MainFrame::closeEvent(QCloseEvent* event) {
  if (!ConfirmDiscard(this)) {
    event->ignore();
    return;
  }
  event->accept();
}

void UpdateMenuState() {
  if (auto* frame = qobject_cast<MainFrame*>(TheShellHandles().frame.data())) frame->UpdateMenuState();
}
