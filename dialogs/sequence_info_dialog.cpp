/*
 * Copies a song's information texts and its include flag into edit lines and a check box, and
 * writes them back when OK is pressed. One table ties an edit line to its meta kind, caption and
 * vertical place; the constructor walks it to build and fill the lines, and Accept walks it again
 * to store them. Controls are found by the object name given at construction, so both passes
 * depend on the table's identifiers. Cancelling goes through QDialog::reject and does not touch
 * the song.
 */
#include "dialogs/sequence_info_dialog.h"
#include "dialogs/dialog_units.h"

#include <QApplication>
#include <QCheckBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <algorithm>

#include "model/events.h"
#include "model/song.h"
#include "ui/platform_services.h"
#include "ui/text_encoding.h"

namespace {

// A row is enough to get a line built, filled and saved. Identifiers must stay distinct, since
// Edit looks the lines up by them.
struct InfoLine {
  int id;
  int kind;
  const char* label;
  int y;  // dialog units
};

// In the order OK writes them back.
const InfoLine kLines[] = {
    {kInfoLyric, kMetaLyric, "Parole:", 15},
    {kInfoComment, kMetaText, "Commentaire:", 55},
    {kInfoCopyright, kMetaCopyright, "Copyright:", 35},
    {kInfoMarker, kMetaMarker, "Marqueur:", 75},
    {kInfoCuePoint, kMetaCuePoint, "Spécial:", 95},
};

}  // namespace

// Searches the table row by row: 1023 gives kMetaMarker, while the check box's 1025 has no row and
// falls through to 0.
int InfoTextKind(int id) {
  for (const InfoLine& line : kLines) {
    if (line.id == id) return line.kind;
  }
  return 0;
}

SequenceInfoDialog::SequenceInfoDialog(QWidget* owner, CSong& songToEdit)
    : QDialog(owner, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      song(songToEdit) {
  setObjectName(QStringLiteral("SequenceInfoDialog"));
  setWindowTitle(QStringLiteral("Informations séquence"));
  setFont(QApplication::font());
  const DialogUnits units(font());
  setFixedSize(units.Rect(0, 0, kWidthDialogUnits, kHeightDialogUnits).size());

  auto* panel = new QFrame(this);
  panel->setFrameStyle(QFrame::Box | QFrame::Sunken);
  panel->setGeometry(units.Rect(5, 5, 330, 130));

  // A label wider than its 50 units in the desktop's font pushes its edit line right; the
  // edit lines keep their right edge, so everything stays inside the panel.
  const int editRight = units.Rect(65, 0, 260, 0).right();
  int editLeft = units.Rect(65, 0, 0, 0).x();
  for (const InfoLine& line : kLines) {
    // The lines share one left edge, so the widest caption is measured before any line is placed,
    // with a gap of 4 units after it.
    const QLabel probe(QString::fromUtf8(line.label));
    const int labelRight = units.Rect(15, 0, 0, 0).x() + probe.sizeHint().width();
    editLeft = std::max(editLeft, labelRight + units.Rect(0, 0, 4, 0).width());
  }

  char text[kMaxTextLength + 1];
  for (const InfoLine& line : kLines) {
    auto* edit = new QLineEdit(this);
    edit->setObjectName(QStringLiteral("control%1").arg(line.id));
    edit->setProperty("childId", line.id);
    // This limit counts characters, which match bytes in single-byte Windows-1252; Accept cuts
    // again on the encoded bytes.
    edit->setMaxLength(kMaxTextBytes);
    const QRect place = units.Rect(65, line.y, 260, 12);
    const int height = std::max(place.height(), edit->sizeHint().height());
    // QRect::right() is the last pixel inside the rectangle, so the width needs the + 1.
    edit->setGeometry(editLeft, place.y(), editRight - editLeft + 1, height);
    song.GetInfoText(line.kind, text);
    edit->setText(FromWindows1252(text));
    edit->setCursorPosition(0);

    auto* label = new QLabel(QString::fromUtf8(line.label), this);
    label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    const QRect labelPlace = units.Rect(15, line.y, 50, 10);
    label->setGeometry(labelPlace.x(), place.y(), editLeft - labelPlace.x(), height);
    label->setBuddy(edit);
  }

  includeBox = new QCheckBox(QStringLiteral(" Inclure les informations dans le fichier MIDI"), this);
  includeBox->setObjectName(QStringLiteral("control%1").arg(kInfoInclude));
  includeBox->setProperty("childId", kInfoInclude);
  includeBox->setChecked(song.GetIncludeInfo() != 0);
  {
    // Its 150 units rarely hold the whole text: it may widen up to the panel's inner edge.
    const QRect place = units.Rect(15, 115, 150, 10);
    const int widest = editRight - place.x() + 1;
    const int width = std::min(widest, std::max(place.width(), includeBox->sizeHint().width()));
    includeBox->setGeometry(place.x(), place.y(), width, std::max(place.height(), includeBox->sizeHint().height()));
  }

  okButton = new QPushButton(QStringLiteral("OK"), this);
  okButton->setObjectName(QStringLiteral("control1"));
  okButton->setProperty("childId", 1);
  okButton->setDefault(true);
  okButton->setGeometry(units.Rect(180, 140, 70, 14));
  connect(okButton, &QPushButton::clicked, this, &SequenceInfoDialog::Accept);

  cancelButton = new QPushButton(QStringLiteral("Annuler"), this);
  cancelButton->setObjectName(QStringLiteral("control2"));
  cancelButton->setProperty("childId", 2);
  cancelButton->setGeometry(units.Rect(255, 140, 70, 14));
  connect(cancelButton, &QPushButton::clicked, this, &QDialog::reject);
}

// Gives null for an identifier without an edit line, such as the check box's. Accept uses the
// result unchecked and relies on the constructor having made one for each table row.
QLineEdit* SequenceInfoDialog::Edit(int id) const {
  return findChild<QLineEdit*>(QStringLiteral("control%1").arg(id), Qt::FindDirectChildrenOnly);
}

void SequenceInfoDialog::showEvent(QShowEvent* event) {
  // The base handler runs first; focus then goes to OK instead of a text line, so Enter accepts
  // straight away.
  QDialog::showEvent(event);
  okButton->setFocus(Qt::OtherFocusReason);
}

void SequenceInfoDialog::Accept() {
  // The scope lasts to the end of the function, so the five texts and the include flag belong to
  // one step named "Informations".
  EditStepScope step(song, "Informations");
  for (const InfoLine& line : kLines) {
    // For example " Refrain  " is stored as " Refrain", 8 bytes, and a line of blanks ends up
    // empty.
    QByteArray bytes = ToWindows1252(Edit(line.id)->text()).left(kMaxTextBytes);
    // Trailing blanks go; leading ones are part of the text.
    while (!bytes.isEmpty() && bytes.back() == ' ') bytes.chop(1);
    // An empty text removes that information from the song.
    song.SetInfoText(line.kind, bytes.constData(), static_cast<int>(bytes.size()));
  }
  song.SetIncludeInfo(includeBox->isChecked() ? 1 : 0);
  done(1);
}

// The dialog holds a reference to the song, which must therefore outlive this modal call.
int RunSequenceInfoDialog(QWidget* owner, CSong& song) {
  SequenceInfoDialog dialog(owner, song);
  return Platform().RunModal(dialog);
}
