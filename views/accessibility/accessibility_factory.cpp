/*
 * Connects the views to Qt's accessibility in two ways. Qt asks the installed factory for an
 * interface when it needs one for an object, and the object's class decides which maker is called.
 * An event filter on the whole application counts user input, which tells the painted views that
 * their gathered parts are out of date, and names or labels widgets as they are shown. The filter
 * returns false on every path, so the events still reach their widgets.
 */
#include "views/accessibility/accessibility_factory.h"

#include <QAccessible>
#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QPushButton>
#include <QScrollBar>

#include "views/accessibility/accessible_parts.h"
#include "views/accessibility/arrangement_accessible.h"
#include "views/accessibility/arrangement_window_accessible.h"
#include "views/accessibility/command_block_accessible.h"
#include "views/accessibility/dialog_labels.h"
#include "views/accessibility/dialog_letters.h"
#include "views/accessibility/keyboard_velocity_accessible.h"
#include "views/accessibility/matrix_accessible.h"
#include "views/accessibility/mixer_accessible.h"
#include "views/accessibility/tempo_accessible.h"
#include "views/accessibility/track_column_accessible.h"
#include "views/arrangement/arr_editor_box.h"
#include "views/arrangement/arrangement_window.h"
#include "views/arrangement/command_block.h"
#include "views/arrangement/track_column.h"
#include "views/editors/matrix_box.h"
#include "views/editors/matrix_editor.h"
#include "views/editors/velocity_lane.h"
#include "views/editors/tempo_editor_box.h"
#include "views/mixer/mixer_window.h"

namespace {

// Tries the classes in turn and uses the maker of the first that fits; the class name Qt passes is
// ignored. A null answer lets Qt go on looking, so ordinary widgets keep their standard
// interfaces.
QAccessibleInterface* ViewInterface(const QString&, QObject* object) {
  if (auto* block = qobject_cast<CommandBlockWindow*>(object)) return MakeCommandBlockAccessible(block);
  if (auto* column = qobject_cast<TrackColumnBox*>(object)) return MakeTrackColumnAccessible(column);
  if (auto* mixer = qobject_cast<MixerWindow*>(object)) return MakeMixerAccessible(mixer);
  if (auto* box = qobject_cast<ArrEditorBox*>(object)) return MakeArrangementAccessible(box);
  if (auto* box = qobject_cast<MatrixBox*>(object)) return MakeMatrixAccessible(box);
  if (auto* box = qobject_cast<TempoEditorBox*>(object)) return MakeTempoAccessible(box);
  if (auto* keyboard = qobject_cast<PianoKeyboard*>(object)) return MakeKeyboardAccessible(keyboard);
  if (auto* lane = qobject_cast<VelocityLane*>(object)) return MakeVelocityLaneAccessible(lane);
  if (auto* window = qobject_cast<ArrangementWindow*>(object)) return MakeArrangementWindowAccessible(window);
  return nullptr;
}

// Names of the painted panes that have no parts of their own, by their window class.
QString PaneName(const QObject* object) {
  // The window class is read from objectName, and the match is exact, case included. A class not
  // listed gives an empty string, which the filter takes as nothing to set.
  const QString kind = object->objectName();
  if (kind == QLatin1String("KeyboardBoxClass32")) return QStringLiteral("Clavier");
  if (kind == QLatin1String("VelocityLane")) return QStringLiteral("Vélocités");
  if (kind == QLatin1String("MdiEditorClass")) return QStringLiteral("Fenêtre matricielle");
  if (kind == QLatin1String("MdiTempoWndClass")) return QStringLiteral("Editeur de tempo");
  if (kind == QLatin1String("MdiListClass")) return QStringLiteral("Liste d'évenement");
  if (kind == QLatin1String("SysListView32")) return QStringLiteral("Evénements");
  if (kind == QLatin1String("PosBarBoxClass32") || kind == QLatin1String("PosBarExBoxClass32") ||
      kind == QLatin1String("TempoPosBarBoxClass32"))
    return QStringLiteral("Règle des mesures");
  return QString();
}

// As a window is shown: a dialog's fields are tied to their labels, a scroll bar that has no
// name of its own is named by its direction, and the editors' small "-" and "+" buttons, which
// are their zoom buttons, by what they do.
class ShowWatcher final : public QObject {
public:
  using QObject::QObject;

protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    switch (event->type()) {
      case QEvent::KeyPress:
      case QEvent::ShortcutOverride:
      case QEvent::MouseButtonPress:
      case QEvent::MouseButtonRelease:
      case QEvent::MouseButtonDblClick:
      case QEvent::MouseMove:
      case QEvent::Wheel:
      case QEvent::Drop:
        // An application filter runs before the widget handles the event, so parts gathered
        // earlier already count as stale when the widget changes. One key press may be counted
        // more than once, which does no harm since a reader only looks for a changed count.
        NoteInput();
        return false;
      default:
        break;
    }
    // Past this point only Show events remain. They come at every showing, so a window hidden and
    // shown again passes through once more.
    if (event->type() != QEvent::Show) return false;
    // A name given elsewhere wins; only an empty one is filled in.
    if (auto* widget = qobject_cast<QWidget*>(watched); widget != nullptr && widget->accessibleName().isEmpty()) {
      const QString name = PaneName(widget);
      if (!name.isEmpty()) widget->setAccessibleName(name);
    }
    if (auto* dialog = qobject_cast<QDialog*>(watched)) {
      // Labels are tied in Qt's own dialogs too; only the letters below leave those out.
      TieDialogLabels(dialog);
      // Qt's own file, colour and font dialogs carry their own letters.
      if (!dialog->inherits("QFileDialog") && !dialog->inherits("QColorDialog") && !dialog->inherits("QFontDialog") &&
          !dialog->inherits("QInputDialog") && !dialog->inherits("QProgressDialog")) {
        GiveDialogLetters(dialog);
        KeepDialogLetters(dialog);
      }
    } else if (auto* arrangement = qobject_cast<ArrangementWindow*>(watched)) {
      NameArrangementControls(arrangement);  // after its children, whose Show came first
    } else if (auto* bar = qobject_cast<QScrollBar*>(watched); bar != nullptr && bar->accessibleName().isEmpty()) {
      bar->setAccessibleName(bar->orientation() == Qt::Horizontal ? QStringLiteral("Défilement horizontal")
                                                                  : QStringLiteral("Défilement vertical"));
    } else if (auto* button = qobject_cast<QPushButton*>(watched); button != nullptr && button->accessibleName().isEmpty()) {
      // The whole caption must be the sign; a longer caption that merely contains it leaves the
      // button as it is.
      if (button->text() == QLatin1String("-")) button->setAccessibleName(QStringLiteral("Zoom arrière"));
      if (button->text() == QLatin1String("+")) button->setAccessibleName(QStringLiteral("Zoom avant"));
    }
    return false;
  }
};

}  // namespace

void InstallAccessibleViews() {
  static bool installed = false;
  // Without this guard a second call would add another watcher, and each event would be handled
  // twice.
  if (installed) return;
  installed = true;
  QAccessible::installFactory(ViewInterface);
  // The watcher is a child of the application object, which deletes it. That object must exist at
  // the first call, since later calls return before reaching this line.
  if (qApp != nullptr) qApp->installEventFilter(new ShowWatcher(qApp));
}
