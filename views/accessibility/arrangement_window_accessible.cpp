/*
 * Offers the arrangement window's tool palette as radio buttons and gives its child bars and
 * buttons spoken names. The tools are parts keyed by their index, while the bars and buttons are
 * real widgets, which keep their own interfaces and only receive a name. Which tool is checked is
 * read from the window at each question, so no copy has to be kept in step.
 */
#include "views/accessibility/arrangement_window_accessible.h"

#include "views/accessibility/accessible_parts.h"
#include "views/arrangement/arrangement_window.h"

namespace {

// The window's buttons and bars by what they do; the names win over any given before.
void NameArrangementControlsIn(ArrangementWindow* window) {
  const struct {
    int id;
    const char* name;
  } names[] = {
      {kChildPositionBar, "Règle des mesures"},        {kChildHorizontalBar, "Défilement horizontal"},
      {kChildZoomOut, "Zoom arrière"},                 {kChildZoomIn, "Zoom avant"},
      {kChildVerticalBar, "Défilement vertical"},      {kChildLaneHeightDown, "Pistes moins hautes"},
      {kChildLaneHeightUp, "Pistes plus hautes"},
  };
  for (const auto& child : names) {
    // A child the window does not have is skipped, so the names can be given whatever the window
    // holds at that time.
    QWidget* widget = window->Child(child.id);
    if (widget != nullptr) widget->setAccessibleName(QString::fromUtf8(child.name));
  }
}

// The tools by the names the help gives them.
const char* const kToolNames[kArrangementToolCount] = {"Outil flèche", "Outil ciseaux", "Outil colle", "Outil gomme",
                                                       "Outil croche (renommer)"};

class ArrangementWindowAccessible final : public PartsAccessible {
public:
  explicit ArrangementWindowAccessible(ArrangementWindow* window)
      : PartsAccessible(window, QAccessible::Pane, QStringLiteral("Fenêtre arrangement")) {
    NameArrangementControlsIn(window);
  }

  ArrangementWindow* Window() const { return static_cast<ArrangementWindow*>(widget()); }

  int PartCount() const override { return kArrangementToolCount; }
  quintptr PartKey(int index) const override { return static_cast<quintptr>(index); }
  // The tools do not come and go, so a range check is enough: with five tools, key 4 gives 4 and
  // key 5 gives -1.
  int PartIndex(quintptr key) const override { return key < kArrangementToolCount ? static_cast<int>(key) : -1; }
  QAccessible::Role PartRole(quintptr) const override { return QAccessible::RadioButton; }
  // The key indexes kToolNames unchecked, so it must be one that PartIndex accepts, and the names
  // must stay in the order of the tool numbers.
  QString PartText(quintptr key, QAccessible::Text kind) const override {
    return kind == QAccessible::Name ? QString::fromUtf8(kToolNames[key]) : QString();
  }
  QAccessible::State PartState(quintptr key) const override {
    QAccessible::State state;
    state.checkable = true;
    state.checked = Window()->View().currentTool == static_cast<int>(key);
    return state;
  }
  QRect PartRect(quintptr key) const override { return ArrangementWindow::ToolButtonRect(static_cast<int>(key)); }
  QStringList PartActions(quintptr) const override { return {QAccessibleActionInterface::pressAction()}; }
  void DoPartAction(quintptr key, const QString&) override {
    Window()->SelectTool(static_cast<int>(key));
    // The state passed on marks which flags changed, not their new values; the reader then asks
    // PartState. The tool is therefore selected first, or the answer would still be the old one.
    QAccessible::State changed;
    changed.checked = true;
    AnnounceState(key, changed);
  }
};

}  // namespace

void NameArrangementControls(ArrangementWindow* window) { NameArrangementControlsIn(window); }

QAccessibleInterface* MakeArrangementWindowAccessible(ArrangementWindow* window) {
  return new ArrangementWindowAccessible(window);
}
