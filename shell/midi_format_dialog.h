#pragma once
// The "Format midi" dialog asked before a Standard MIDI File is written.
#include <QDialog>

class QComboBox;

// Dialog 122: combo box 1006 with " Format 0" and " Format 1" (preselected), OK (1), Annuler (2).
// Closes with 1 for format 0, 2 for format 1, 0 when cancelled or closed.
class MidiFormatDialog final : public QDialog {
  Q_OBJECT
public:
  explicit MidiFormatDialog(QWidget* owner);
  QComboBox* FormatList() const { return formats; }

private:
  QComboBox* formats;
};

// Runs the dialog modally through Platform(); 1 for format 0, 2 for format 1, 0 when cancelled.
int ChooseMidiFormat(QWidget* owner);
