// A dialog's letters underlined only while Alt is held: the style says so at rest, with Alt down,
// after its release and after the program lost the keyboard; a dialog at rest looks as its texts
// without letters did, with Alt down as the application's own style draws the letters; the labels
// are repainted when Alt goes down and up; the frame's menu bar keeps its letters shown.
#include <QApplication>
#include <QDialog>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QMainWindow>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QSpinBox>
#include <QStyle>
#include <QtTest>
#include <algorithm>
#include <functional>
#include <memory>

#include "views/accessibility/alt_underlines.h"

namespace {

class CountedLabel final : public QLabel {
public:
  using QLabel::QLabel;
  int paints = 0;

protected:
  void paintEvent(QPaintEvent* event) override {
    ++paints;
    QLabel::paintEvent(event);
  }
};

struct LetterDialog {
  explicit LetterDialog(bool withLetters) {
    auto* layout = new QHBoxLayout(&dialog);
    label = new CountedLabel(withLetters ? QStringLiteral("&Tempo :") : QStringLiteral("Tempo :"));
    auto* field = new QSpinBox;
    label->setBuddy(field);
    ok = new QPushButton(withLetters ? QStringLiteral("&OK") : QStringLiteral("OK"));
    layout->addWidget(label);
    layout->addWidget(field);
    layout->addWidget(ok);
    dialog.setFixedSize(320, 60);
  }
  // The label beside the button, the texts that carry letters (the field's caret blinks).
  QImage Picture() {
    const QImage left = label->grab().toImage();
    const QImage right = ok->grab().toImage();
    QImage both(left.width() + right.width(), std::max(left.height(), right.height()), QImage::Format_RGB32);
    both.fill(Qt::black);
    QPainter painter(&both);
    painter.drawImage(0, 0, left);
    painter.drawImage(left.width(), 0, right);
    return both;
  }
  QDialog dialog;
  CountedLabel* label = nullptr;
  QPushButton* ok = nullptr;
};

bool Underlining(const QWidget* widget) {
  return QApplication::style()->styleHint(QStyle::SH_UnderlineShortcut, nullptr, widget) != 0;
}

void Key(QWidget* to, QEvent::Type type, Qt::Key key, Qt::KeyboardModifiers modifiers) {
  QKeyEvent event(type, key, modifiers);
  QApplication::sendEvent(to, &event);
}
void AltDown(QWidget* to) { Key(to, QEvent::KeyPress, Qt::Key_Alt, Qt::AltModifier); }
void AltUp(QWidget* to) { Key(to, QEvent::KeyRelease, Qt::Key_Alt, Qt::NoModifier); }

}  // namespace

class AltUnderlinesTest : public QObject {
  Q_OBJECT

  QImage lettersByOwnStyle;  // "&Tempo :" / "&OK" drawn by the application's style itself
  QImage withoutLetters;     // "Tempo :" / "OK", as before the letters were given

private slots:
  void initTestCase() {
    QVERIFY(QApplication::style()->styleHint(QStyle::SH_UnderlineShortcut) != 0);  // else nothing to hide
    LetterDialog lettered(true);
    LetterDialog plain(false);
    lettered.dialog.show();
    plain.dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&lettered.dialog) && QTest::qWaitForWindowExposed(&plain.dialog));
    lettersByOwnStyle = lettered.Picture();
    withoutLetters = plain.Picture();
    QVERIFY(lettersByOwnStyle != withoutLetters);
    UnderlineLettersWhileAltHeld(*qApp);
  }

  // Each test starts with Alt up, whatever the one before left.
  void cleanup() {
    QWidget any;
    AltUp(&any);
  }

  void underlinedOnlyWhileAltIsHeld_data() {
    QTest::addColumn<std::function<void(QDialog*)>>("steps");
    QTest::addColumn<bool>("underlined");
    using Steps = std::function<void(QDialog*)>;
    QTest::newRow("at rest") << Steps([](QDialog*) {}) << false;
    QTest::newRow("Alt down") << Steps([](QDialog* d) { AltDown(d); }) << true;
    QTest::newRow("Alt down, a letter typed with it") << Steps([](QDialog* d) {
      AltDown(d);
      Key(d, QEvent::KeyPress, Qt::Key_T, Qt::AltModifier);
      Key(d, QEvent::KeyRelease, Qt::Key_T, Qt::AltModifier);
    }) << true;
    QTest::newRow("Alt down and up") << Steps([](QDialog* d) {
      AltDown(d);
      AltUp(d);
    }) << false;
    QTest::newRow("a key without Alt after a lost release") << Steps([](QDialog* d) {
      AltDown(d);
      Key(d, QEvent::KeyPress, Qt::Key_T, Qt::NoModifier);
    }) << false;
    QTest::newRow("a click without Alt after a lost release") << Steps([](QDialog* d) {
      AltDown(d);
      QTest::mouseClick(d, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    }) << false;
    QTest::newRow("Alt down, the program left") << Steps([](QDialog* d) {
      AltDown(d);
      QEvent leave(QEvent::ApplicationDeactivate);
      QApplication::sendEvent(qApp, &leave);
    }) << false;
  }
  void underlinedOnlyWhileAltIsHeld() {
    QFETCH(std::function<void(QDialog*)>, steps);
    QFETCH(bool, underlined);
    LetterDialog lettered(true);
    lettered.dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&lettered.dialog));
    steps(&lettered.dialog);
    QCOMPARE(Underlining(lettered.label), underlined);
  }

  // The frame's menu bar showed its letters before any dialog had one: it still does, Alt or not.
  void theFramesMenuBarKeepsItsLetters() {
    QMainWindow frame;
    QMenuBar* bar = frame.menuBar();
    bar->addMenu(QStringLiteral(" &Fichier "));
    frame.show();
    QVERIFY(QTest::qWaitForWindowExposed(&frame));
    QVERIFY(Underlining(bar));
    AltDown(&frame);
    QVERIFY(Underlining(bar));
  }

  // Another window taking the keyboard while Alt is held (Alt+Tab to it) leaves no underline.
  void noUnderlineAfterTheWindowDeactivates() {
    LetterDialog lettered(true);
    lettered.dialog.show();
    QApplication::setActiveWindow(&lettered.dialog);
    QVERIFY(QTest::qWaitForWindowActive(&lettered.dialog));
    AltDown(&lettered.dialog);
    QVERIFY(Underlining(lettered.label));
    QWidget other;
    other.show();
    QApplication::setActiveWindow(&other);
    QVERIFY(QTest::qWaitForWindowActive(&other));
    QVERIFY(!Underlining(lettered.label));
  }

  void aDialogLooksAsBeforeAtRestAndShowsItsLettersWithAlt() {
    LetterDialog lettered(true);
    lettered.dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&lettered.dialog));
    QCOMPARE(lettered.Picture(), withoutLetters);
    const int paints = lettered.label->paints;
    AltDown(&lettered.dialog);
    QTRY_VERIFY(lettered.label->paints > paints);  // repainted, not left as it was on screen
    QCOMPARE(lettered.Picture(), lettersByOwnStyle);
    const int held = lettered.label->paints;
    AltUp(&lettered.dialog);
    QTRY_VERIFY(lettered.label->paints > held);
    QCOMPARE(lettered.Picture(), withoutLetters);
  }
};

QTEST_MAIN(AltUnderlinesTest)
#include "alt_underlines_test.moc"
