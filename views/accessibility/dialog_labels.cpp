/*
 * Works out from the geometry of a dialog which label, check box or group box belongs to each
 * field, and records it as a buddy, an accessible name or a description. TieDialogLabels walks the
 * fields and asks LabelOf first and SwitchBeside only when no label fits. Positions are read as
 * they stand, so the dialog must be laid out before the call. Setting a buddy also takes that
 * label out of the choice for later fields.
 */
#include "views/accessibility/dialog_labels.h"

#include <QAbstractItemView>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QScrollBar>
#include <limits>

namespace {

bool IsField(QWidget* widget) {
  // A scroll bar is a QAbstractSlider too, so it must be refused before the slider test below, or
  // the bars of a list would count as fields.
  if (qobject_cast<QScrollBar*>(widget)) return false;
  if (qobject_cast<QLineEdit*>(widget)) {
    // The edit inside a spin box or a list is part of that field.
    QWidget* parent = widget->parentWidget();
    return !qobject_cast<QAbstractSpinBox*>(parent) && !qobject_cast<QComboBox*>(parent);
  }
  return qobject_cast<QComboBox*>(widget) || qobject_cast<QAbstractSpinBox*>(widget) ||
         qobject_cast<QAbstractSlider*>(widget) || qobject_cast<QAbstractItemView*>(widget);
}

QRect PlaceIn(QWidget* dialog, QWidget* widget) {
  // Widgets in different group boxes have different parents, so their positions compare only once
  // mapped to the dialog, which must be an ancestor of both.
  return QRect(widget->mapTo(dialog, QPoint(0, 0)), widget->size());
}

// A label that shows a text and names nothing yet.
bool Free(QWidget* dialog, QLabel* label) {
  return label->buddy() == nullptr && !label->text().trimmed().isEmpty() && label->window() == dialog &&
         label->isVisibleTo(dialog);
}

// A switch whose text stands for the field beside it ("Quantiser" and its list of values).
QAbstractButton* SwitchBeside(QWidget* dialog, QWidget* field) {
  const QRect place = PlaceIn(dialog, field);
  for (QCheckBox* box : dialog->findChildren<QCheckBox*>()) {
    const QRect switchPlace = PlaceIn(dialog, box);
    const int middle = switchPlace.center().y();
    // For a field 20 high with its left edge at 100, the box must end between 61 and 99. The first
    // match is taken, not the nearest.
    if (middle >= place.top() && middle <= place.bottom() && switchPlace.right() < place.left() &&
        place.left() - switchPlace.right() < 2 * place.height() && box->isVisibleTo(dialog)) {
      return box;
    }
  }
  return nullptr;
}

// The label that names a field: on its row and left of it (the nearest), else above it in its
// column (the nearest), among labels not yet tied to anything.
QLabel* LabelOf(QWidget* dialog, QWidget* field, const QList<QLabel*>& labels) {
  const QRect place = PlaceIn(dialog, field);
  QLabel* best = nullptr;
  int bestDistance = std::numeric_limits<int>::max();
  for (QLabel* label : labels) {
    if (!Free(dialog, label)) continue;
    const QRect text = PlaceIn(dialog, label);
    const int middle = text.center().y();
    if (middle >= place.top() && middle <= place.bottom() && text.left() < place.left()) {
      const int distance = place.left() - text.right();
      if (distance < bestDistance) {
        best = label;
        bestDistance = distance;
      }
    }
  }
  // A label on the row wins at any distance; the search above starts only when there is none, with
  // bestDistance still at its maximum.
  if (best != nullptr) return best;
  for (QLabel* label : labels) {
    if (!Free(dialog, label)) continue;
    const QRect text = PlaceIn(dialog, label);
    const bool overColumn = text.left() < place.right() && text.right() > place.left();
    if (overColumn && text.bottom() <= place.top()) {
      const int distance = place.top() - text.bottom();
      // A field 22 high takes a label less than 44 above it, so a distant heading is not taken for
      // its name.
      if (distance < bestDistance && distance < 2 * place.height()) {
        best = label;
        bestDistance = distance;
      }
    }
  }
  return best;
}

}  // namespace

void TieDialogLabels(QWidget* dialog) {
  if (dialog == nullptr) return;
  const QList<QLabel*> labels = dialog->findChildren<QLabel*>();
  const QList<QGroupBox*> groups = dialog->findChildren<QGroupBox*>();
  for (QWidget* field : dialog->findChildren<QWidget*>()) {
    if (!IsField(field) || field->window() != dialog) continue;
    bool tied = !field->accessibleName().isEmpty();
    for (QLabel* label : labels) tied = tied || label->buddy() == field;
    if (!tied) {
      if (QLabel* label = LabelOf(dialog, field, labels)) {
        label->setBuddy(field);
      } else if (QAbstractButton* beside = SwitchBeside(dialog, field)) {
        field->setAccessibleName(beside->text().trimmed());
      }
    }
    if (field->accessibleDescription().isEmpty()) {
      const QRect place = PlaceIn(dialog, field);
      for (QGroupBox* group : groups) {
        // The first titled group in the list that wholly contains the field gives the description,
        // even to a field whose name was already set.
        if (group->window() == dialog && PlaceIn(dialog, group).contains(place) && !group->title().trimmed().isEmpty()) {
          field->setAccessibleDescription(group->title().trimmed());
          break;
        }
      }
    }
  }
}
