#include "views/accessibility/accessibility_factory.h"

#include <QAccessible>

#include "views/accessibility/arrangement_accessible.h"
#include "views/accessibility/arrangement_window_accessible.h"
#include "views/accessibility/command_block_accessible.h"
#include "views/accessibility/dialog_labels.h"
#include "views/accessibility/matrix_accessible.h"
#include "views/accessibility/mixer_accessible.h"
#include "views/accessibility/track_column_accessible.h"
#include "views/arrangement/arr_editor_box.h"
#include "views/arrangement/arrangement_window.h"
#include "views/arrangement/command_block.h"
#include "views/arrangement/track_column.h"
#include "views/editors/matrix_box.h"
#include "views/mixer/mixer_window.h"

namespace {

QAccessibleInterface* ViewInterface(const QString&, QObject* object) {
  if (auto* block = qobject_cast<BlocCmdClass*>(object)) return MakeCommandBlockAccessible(block);
  if (auto* column = qobject_cast<ColumnTrackWndClass*>(object)) return MakeTrackColumnAccessible(column);
  if (auto* mixer = qobject_cast<MixerWindow*>(object)) return MakeMixerAccessible(mixer);
  if (auto* box = qobject_cast<ArrEditorBox*>(object)) return MakeArrangementAccessible(box);
  if (auto* box = qobject_cast<MatrixBoxClass32*>(object)) return MakeMatrixAccessible(box);
  if (auto* window = qobject_cast<ArrangementWindow*>(object)) return MakeArrangementWindowAccessible(window);
  return nullptr;
}

}  // namespace

void InstallAccessibleViews() {
  static bool installed = false;
  if (installed) return;
  installed = true;
  QAccessible::installFactory(ViewInterface);
  TieLabelsOfEveryDialog();
}
