#include "ui/mdi_client.h"

#include <QActionGroup>
#include <QCloseEvent>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPointer>
#include <QStyle>
#include <algorithm>
#include <vector>

#include "model/song.h"

namespace {

// The children of one client in number order; lives as a child object of the client.
class MdiChildList : public QObject {
public:
  explicit MdiChildList(QObject* client) : QObject(client) { setObjectName(kName); }
  static constexpr const char* kName = "quorlaMdiChildList";

  // Found through the client as a QObject: a child may ask while the client is being destroyed
  // and is no longer a QMdiArea.
  static MdiChildList* Of(const QObject* client, bool create) {
    if (!client) return nullptr;
    auto* list = client->findChild<MdiChildList*>(kName, Qt::FindDirectChildrenOnly);
    if (!list && create) list = new MdiChildList(const_cast<QObject*>(client));
    return list;
  }

  void Add(QMdiSubWindow* child) {
    children.push_back({child, child});
    connect(child, &QObject::destroyed, this, [this](QObject* gone) { Forget(gone); });
  }
  // Removes a child: the children above it move down one number. Compared as the QObject it
  // was when added, since a child being destroyed is no longer a QMdiSubWindow.
  void Forget(const QObject* child) {
    children.erase(std::remove_if(children.begin(), children.end(),
                                  [child](const Entry& entry) { return entry.object == child; }),
                   children.end());
  }
  int IdOf(const QMdiSubWindow* child) const {
    for (size_t i = 0; i < children.size(); ++i) {
      if (children[i].window == child) return kFirstMdiChildId + static_cast<int>(i);
    }
    return 0;
  }
  QMdiSubWindow* At(int id) const {
    const int index = id - kFirstMdiChildId;
    if (index < 0 || index >= static_cast<int>(children.size())) return nullptr;
    return children[static_cast<size_t>(index)].window;
  }
  // The next slot of the cascade of default places (see DefaultPlace).
  int cascade = 0;
  CSong* song = nullptr;  // see LinkMdiSong

  QList<QMdiSubWindow*> All() const {
    QList<QMdiSubWindow*> all;
    for (const Entry& child : children) all.append(child.window);
    return all;
  }

private:
  // Only live children are listed: each leaves at its accepted close or its destruction.
  struct Entry {
    const QObject* object;
    QMdiSubWindow* window;
  };
  std::vector<Entry> children;
};

// A child window that leaves the numbering as soon as its close is accepted and reports
// maximise and restore to the song.
class MdiChildWindow : public QMdiSubWindow {
public:
  explicit MdiChildWindow(QMdiArea* area) : client(area) { setAttribute(Qt::WA_DeleteOnClose); }

protected:
  void changeEvent(QEvent* event) override {
    QMdiSubWindow::changeEvent(event);
    if (event->type() != QEvent::WindowStateChange) return;
    MdiChildList* list = MdiChildList::Of(client, false);
    CSong* song = list != nullptr ? list->song : nullptr;
    if (song == nullptr) return;
    if (isMaximized()) {
      song->SetChildrenMaximized(1);
    } else if (!isMinimized() && !closing) {
      song->SetChildrenMaximized(0);
    }
  }

  void closeEvent(QCloseEvent* event) override {
    closing = true;
    QMdiSubWindow::closeEvent(event);
    if (!event->isAccepted()) {
      closing = false;
      return;
    }
    if (auto* list = MdiChildList::Of(client, false)) list->Forget(static_cast<QObject*>(this));
  }

private:
  QPointer<QObject> client;
  bool closing = false;
};

QMdiSubWindow* ChildWindowOf(const QWidget* widget) {
  for (const QWidget* w = widget; w; w = w->parentWidget()) {
    if (auto* child = qobject_cast<const QMdiSubWindow*>(w)) return const_cast<QMdiSubWindow*>(child);
  }
  return nullptr;
}

}  // namespace

MdiClient::MdiClient(QWidget* parent) : QMdiArea(parent) {
  setObjectName(QStringLiteral("mdiclient"));
  setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  MdiChildList::Of(this, true);
}

namespace {
// Where a new normal child goes: three quarters of the client, each one a title bar to the
// right of and below the previous, back at the top left once it would leave the client. The
// area's own placement would put a second window beside the first, partly out of sight.
QRect DefaultPlace(QMdiArea* client, QMdiSubWindow* child, int& cascade) {
  const QSize area = client->viewport()->size();
  const QSize size = area * 3 / 4;
  const int step = std::max(8, child->style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, child));
  QPoint at(cascade * step, cascade * step);
  if (cascade > 0 && (at.x() + size.width() > area.width() || at.y() + size.height() > area.height())) {
    cascade = 0;
    at = QPoint(0, 0);
  }
  ++cascade;
  return QRect(at, size);
}
}  // namespace

void LinkMdiSong(QMdiArea* client, CSong& song) {
  if (MdiChildList* list = MdiChildList::Of(client, true)) list->song = &song;
}

QMdiSubWindow* AddMdiChild(QMdiArea* client, QWidget* widget) {
  if (!client || !widget) return nullptr;
  auto* child = new MdiChildWindow(client);
  child->setWidget(widget);
  client->addSubWindow(child);
  MdiChildList* list = MdiChildList::Of(client, true);
  list->Add(child);
  // Placed before it is shown, so the area keeps the place; a maximised child keeps it as
  // its normal geometry.
  child->setGeometry(DefaultPlace(client, child, list->cascade));
  if (list->song != nullptr && list->song->GetChildrenMaximized()) {
    child->showMaximized();
  } else {
    child->show();
  }
  return child;
}

int MdiChildId(const QWidget* widget) {
  QMdiSubWindow* child = ChildWindowOf(widget);
  if (!child) return 0;
  const auto* list = MdiChildList::Of(child->mdiArea(), false);
  return list ? list->IdOf(child) : 0;
}

QMdiSubWindow* FindMdiChild(QMdiArea* client, int id) {
  const auto* list = MdiChildList::Of(client, false);
  return list ? list->At(id) : nullptr;
}

QWidget* FindMdiChildWidget(QMdiArea* client, int id) {
  QMdiSubWindow* child = FindMdiChild(client, id);
  return child ? child->widget() : nullptr;
}

void ActivateMdiChild(QMdiArea* client, QWidget* widget) {
  QMdiSubWindow* child = ChildWindowOf(widget);
  if (client && child) client->setActiveSubWindow(child);
}

int CloseMdiChild(QWidget* widget) {
  QMdiSubWindow* child = ChildWindowOf(widget);
  if (!child) return 0;
  if (!child->close()) return 0;
  delete child;  // at once, so the numbering and the song's stored numbers agree on return
  return 1;
}

QList<QMdiSubWindow*> MdiChildren(QMdiArea* client) {
  const auto* list = MdiChildList::Of(client, false);
  return list ? list->All() : QList<QMdiSubWindow*>();
}

void AttachWindowList(QMenu* menu, QMdiArea* client) {
  if (!menu || !client) return;
  auto* entries = new QActionGroup(menu);
  entries->setExclusive(true);
  QAction* separator = nullptr;
  QObject::connect(menu, &QMenu::aboutToShow, menu, [menu, client = QPointer<QMdiArea>(client),
                                                      entries, separator]() mutable {
    for (QAction* entry : entries->actions()) delete entry;
    delete separator;
    separator = nullptr;
    if (!client) return;
    const QList<QMdiSubWindow*> children = MdiChildren(client);
    if (children.isEmpty()) return;
    separator = menu->addSeparator();
    int number = 1;
    for (QMdiSubWindow* child : children) {
      QString title = child->windowTitle();
      title.replace(QLatin1Char('&'), QStringLiteral("&&"));  // a name is shown as it is
      QAction* entry = menu->addAction(QStringLiteral("&%1 %2").arg(number++).arg(title));
      entry->setCheckable(true);
      entry->setChecked(child == client->activeSubWindow());
      entries->addAction(entry);
      QObject::connect(entry, &QAction::triggered, client,
                       [client, child = QPointer<QMdiSubWindow>(child)] {
                         if (client && child) client->setActiveSubWindow(child);
                       });
    }
  });
}
