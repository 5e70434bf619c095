#pragma once
// "Séléctionner un instrument": the 128 General MIDI programs in a painted grid of 4 columns by
// 32 rows (programs 0-31 down the first column). A press chooses the program under the pointer;
// the release sets it as the track's program at tick 0, sends it on the track's channel and
// closes the dialog (result 1). The close box closes without change (result 0).
#include <QDialog>
#include <cstdint>

#include "dialogs/instrument_selection.h"

class CSong;
class CMidiEngine;

class InstrumentDialog : public QDialog {
  Q_OBJECT
public:
  static constexpr int kColumns = 4;
  static constexpr int kRows = 32;
  static constexpr int kWidthDialogUnits = 380;
  static constexpr int kHeightDialogUnits = 360;

  // Works on state (track and selected program), which the caller keeps.
  InstrumentDialog(QWidget* owner, InstrumentSelection& state, CSong& song, CMidiEngine& engine);

  // The program whose cell holds the client point, or -1 in the margin left by the divisions.
  static int ProgramAt(QPoint point, QSize client);
  // The cell of a program in a client of that size.
  static QRect CellRect(int program, QSize client);

  InstrumentSelection& State() const { return state; }

protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

private:
  InstrumentSelection& state;
  CSong& song;
  CMidiEngine& engine;
};

// Opens the dialog modally (through the platform services) for track with program as the
// current choice; the owner's state record keeps the track and the last choice. Returns the
// dialog's result: 1 when a program was applied, 0 when closed without change.
int RunInstrumentDialog(QWidget* owner, InstrumentSelection& state, CSong& song, CMidiEngine& engine,
                        int track, int program);
