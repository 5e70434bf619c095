/*
 * Paints the program list as a grid and lets one click choose and apply an instrument. ProgramAt
 * and CellRect are inverse mappings over the same integer cell size, so the cell painted is the
 * cell hit. A press writes the choice into the caller's selection record and repaints; the release
 * carries that record into the song, then to the engine, and closes the window. The record, the
 * song and the engine are held by reference and must outlive the dialog.
 */
#include "dialogs/instrument_dialog.h"

#include <QFontDatabase>
#include <QFontMetrics>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <algorithm>
#include <cstring>

#include "engine/midi_engine.h"
#include "model/song.h"
#include "ui/platform_services.h"
#include "ui/text_encoding.h"

namespace {

constexpr int kPrograms = InstrumentDialog::kColumns * InstrumentDialog::kRows;
const QColor kSelectedCell(128, 128, 128);

// Pixels of a dialog-unit size with the interface font: average character width / 4 across,
// character height / 8 down.
QSize DialogUnitsToPixels(const QFont& font, int widthUnits, int heightUnits) {
  const QFontMetrics metrics(font);
  const QString alphabet = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
  // The alphabet has 52 letters, so dividing by 26 gives twice the average width, and adding 1
  // before halving rounds it. An advance of 364 pixels gives 14, then 15 / 2 = 7, and 380 units
  // become 380 * 7 / 4 = 665 pixels.
  const int averageWidth = (metrics.horizontalAdvance(alphabet) / 26 + 1) / 2;
  return QSize(widthUnits * averageWidth / 4, heightUnits * metrics.height() / 8);
}

QString ProgramName(const CSong& song, int program) {
  const char* name = song.GetProgramName(program);
  // The length is bounded by the size of a name field, so a name that fills it without a
  // terminating zero is not read past its end.
  return FromWindows1252(name, static_cast<int>(strnlen(name, sizeof CSong::instrumentNames[0])));
}

}  // namespace

InstrumentDialog::InstrumentDialog(QWidget* owner, InstrumentSelection& state, CSong& song, CMidiEngine& engine)
    : QDialog(owner), state(state), song(song), engine(engine) {
  setObjectName("InstrumentDialog");
  setWindowTitle(QStringLiteral("Séléctionner un instrument"));
  setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
  setFixedSize(DialogUnitsToPixels(font(), kWidthDialogUnits, kHeightDialogUnits));
  QPalette colours = palette();
  colours.setColor(QPalette::Window, Qt::white);
  setPalette(colours);
  setAutoFillBackground(true);
}

int InstrumentDialog::ProgramAt(QPoint point, QSize client) {
  const int cellWidth = client.width() / kColumns;
  const int cellHeight = client.height() / kRows;
  // Negative coordinates are refused before dividing, because -5 / 166 is 0 and would count as the
  // first column. The cell test also prevents a division by zero in a tiny client.
  if (cellWidth <= 0 || cellHeight <= 0 || point.x() < 0 || point.y() < 0) return -1;
  const int column = point.x() / cellWidth;
  const int row = point.y() / cellHeight;
  // In a client of 665 by 720 a cell is 166 by 22, so x = 664 and y = 704 already lie in the
  // margin. The point (170, 50) is column 1, row 2, which is program 34.
  if (column >= kColumns || row >= kRows) return -1;
  return column * kRows + row;
}

QRect InstrumentDialog::CellRect(int program, QSize client) {
  const int cellWidth = client.width() / kColumns;
  const int cellHeight = client.height() / kRows;
  return QRect((program / kRows) * cellWidth, (program % kRows) * cellHeight, cellWidth, cellHeight);
}

void InstrumentDialog::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), Qt::white);
  p.setBackgroundMode(Qt::TransparentMode);
  for (int program = 0; program < kPrograms; ++program) {
    const QRect cell = CellRect(program, size());
    const bool selected = program == state.program;
    if (selected) p.fillRect(cell, kSelectedCell);
    p.setPen(selected ? Qt::white : Qt::black);
    // The name is inserted last, so a percent sign in it is not taken for a placeholder. Program 7
    // starts with "007 = ".
    const QString text = QStringLiteral("%1 = %2")
                             .arg(program, 3, 10, QLatin1Char('0'))
                             .arg(ProgramName(song, program));
    p.drawText(cell, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text);
  }
}

void InstrumentDialog::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  const int program = ProgramAt(event->position().toPoint(), size());
  if (program < 0) return;
  state.program = program;
  update();
}

// The pointer's position is not looked at here: the program applied is the one in the record, even
// after a drag to another cell.
void InstrumentDialog::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  {
    // The braces end the edit step before the engine is told and the dialog closes.
    EditStepScope step(song, "Instrument");
    song.SetTrackProgram(state.track, 0, state.program);
  }
  engine.SendTrackProgram(state.track, state.program);
  done(1);
}

int RunInstrumentDialog(QWidget* owner, InstrumentSelection& state, CSong& song, CMidiEngine& engine, int track,
                        int program) {
  // The record is filled before the dialog exists, since painting reads the selected program from
  // it. A program of -1 becomes 0 and 200 becomes 127.
  state.track = track;
  state.program = std::clamp(program, 0, kPrograms - 1);
  InstrumentDialog dialog(owner, state, song, engine);
  return Platform().RunModal(dialog);
}
