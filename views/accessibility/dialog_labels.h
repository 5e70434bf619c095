#pragma once
// Ties each field of a dialog (a list, a spin box, an edit, a slider) to the label that names
// it on screen, so a screen reader says "Note:" and not the field's value: the label on the same
// row to the field's left, else the one just above it. A field that already has a label or a
// name keeps it. The group box around a field becomes its description ("Temps", "Mesures").
class QWidget;

void TieDialogLabels(QWidget* dialog);
