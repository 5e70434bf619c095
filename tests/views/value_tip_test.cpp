#include <QApplication>
#include <QElapsedTimer>
#include <QFontMetrics>
#include <QImage>
#include <QLineEdit>
#include <QtTest>

#include "views/editors/value_tip.h"

namespace {

// Every label window that exists, shown or not yet deleted.
int LabelWindowCount() {
  int count = 0;
  for (QWidget* widget : QApplication::allWidgets()) {
    if (widget->objectName() == QLatin1String("ToolTipClassSpecialBrelu1")) ++count;
  }
  return count;
}

int AverageCharWidth() { return QFontMetrics(QApplication::font()).averageCharWidth(); }

}  // namespace

class ValueTipTest : public QObject {
  Q_OBJECT

private slots:
  void init() {
    owner = new QWidget;
    owner->setGeometry(100, 200, 400, 300);
    edit = new QLineEdit(owner);  // something that takes the focus
    owner->show();
    QVERIFY(QTest::qWaitForWindowExposed(owner));
    owner->activateWindow();
    edit->setFocus();
  }

  void cleanup() {
    delete owner;  // takes the label with it
    owner = nullptr;
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCOMPARE(TheValueTip().Window(), nullptr);
  }

  void showPlacesTheLabelBesideThePointAndKeepsTheFocus() {
    ValueTip& tip = TheValueTip();
    tip.ShowTip(edit, 30, 40, QStringLiteral("0001.02.000"));
    QWidget* label = tip.Window();
    QVERIFY(label != nullptr);
    QCOMPARE(label->objectName(), QStringLiteral("ToolTipClassSpecialBrelu1"));
    QVERIFY(label->isVisible());
    const QPoint corner = edit->mapToGlobal(QPoint(30, 40)) + QPoint(20, -20);
    QCOMPARE(label->geometry().topLeft(), corner);
    QCOMPARE(label->height(), 20);
    QCOMPARE(label->width(), 11 * AverageCharWidth() + 20);
    QVERIFY(label->windowFlags().testFlag(Qt::WindowDoesNotAcceptFocus));
    QCOMPARE(QApplication::focusWidget(), edit);
    QCOMPARE(tip.Counter(), 1);
  }

  // The label lies where the user clicks next (beside the scissors' cut): the click must
  // reach the window below, not the label.
  void clicksGoThroughTheLabel() {
    ValueTip& tip = TheValueTip();
    tip.ShowTip(owner, 30, 60, QStringLiteral("0001.02.000"));
    QWidget* label = tip.Window();
    QVERIFY(label != nullptr);
    QVERIFY(QTest::qWaitForWindowExposed(label));
    const QPoint middle = label->geometry().center();
    QVERIFY(owner->geometry().contains(middle));
    QWidget* hit = QApplication::widgetAt(middle);
    QVERIFY2(hit != label, "the label takes the click");
    // And the window system lets the pointer through the label's window (seen on a display).
    QVERIFY(label->windowFlags().testFlag(Qt::WindowTransparentForInput));
  }

  void widthFollowsTheTextAndItsLimit_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("characters");
    QTest::newRow("empty") << QString() << 0;
    QTest::newRow("ten") << QStringLiteral("Volume: 10") << 10;
    QTest::newRow("balance") << QStringLiteral("Balance: -63") << 12;
    QTest::newRow("cut at 79") << QString(120, QLatin1Char('x')) << 79;
  }
  void widthFollowsTheTextAndItsLimit() {
    QFETCH(QString, text);
    QFETCH(int, characters);
    ValueTip& tip = TheValueTip();
    tip.ShowTip(owner, 5, 5, QStringLiteral("1"));
    const QPoint corner = tip.Window()->geometry().topLeft();
    tip.UpdateTip(text);
    QCOMPARE(tip.Text().size(), characters);
    QCOMPARE(tip.Window()->width(), characters * AverageCharWidth() + 20);
    QCOMPARE(tip.Window()->height(), 20);
    // The label does not follow anything: it stays where it was shown.
    QCOMPARE(tip.Window()->geometry().topLeft(), corner);
    QCOMPARE(tip.Counter(), 0);
  }

  void showingAgainReplacesTheLabel() {
    ValueTip& tip = TheValueTip();
    tip.ShowTip(owner, 10, 50, QStringLiteral("120"));
    QPointer<QWidget> first = tip.Window();
    tip.ShowTip(owner, 200, 90, QStringLiteral("121"));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(first.isNull());
    QCOMPARE(LabelWindowCount(), 1);
    QCOMPARE(tip.Window()->geometry().topLeft(), owner->mapToGlobal(QPoint(220, 70)));
    QCOMPARE(tip.Text(), QStringLiteral("121"));
  }

  void paintsTheTextOnCreamWithABorder() {
    ValueTip& tip = TheValueTip();
    tip.ShowTip(owner, 0, 0, QStringLiteral("Volume: 127"));
    const QImage image = tip.Window()->grab().toImage();
    QCOMPARE(image.size(), QSize(11 * AverageCharWidth() + 20, 20));
    QCOMPARE(image.pixelColor(0, 0), QColor(Qt::black));
    QCOMPARE(image.pixelColor(image.width() - 1, 10), QColor(Qt::black));
    QCOMPARE(image.pixelColor(4, 10), QColor(243, 240, 203));
    // Black text centred: dark pixels in the middle, none in the empty margins.
    int darkInMiddle = 0;
    for (int x = 10; x < image.width() - 10; ++x) {
      for (int y = 2; y < 18; ++y) {
        if (image.pixelColor(x, y).lightness() < 100) ++darkInMiddle;
      }
    }
    QVERIFY(darkInMiddle > 10);
    for (int y = 2; y < 18; ++y) QCOMPARE(image.pixelColor(3, y), QColor(243, 240, 203));
  }

  // The label lives 40 steps of 50 ms from its creation, and 41 from its last update. The upper
  // bounds leave room for a loaded machine's late timers; the lower ones are what matters.
  void vanishesTwoSecondsAfterTheLastUpdateAndComesBackWhereItWas() {
    ValueTip& tip = TheValueTip();
    QElapsedTimer clock;
    clock.start();
    tip.ShowTip(edit, 60, 70, QStringLiteral("0002.01.000"));
    const QPoint corner = tip.Window()->geometry().topLeft();
    QTest::qWait(1000);
    QVERIFY(tip.Window() != nullptr);
    tip.UpdateTip(QStringLiteral("0002.02.000"));
    const qint64 updatedAt = clock.elapsed();
    // Without the update it would have gone at 2000 ms.
    QTest::qWait(static_cast<int>(2000 - updatedAt + 300));
    QVERIFY(tip.Window() != nullptr);
    QVERIFY(QTest::qWaitFor([&] { return tip.Window() == nullptr; }, 2500));
    const qint64 lived = clock.elapsed() - updatedAt;
    QVERIFY2(lived >= 2000 - 10 && lived <= 2050 + 600, qPrintable(QString::number(lived)));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCOMPARE(LabelWindowCount(), 0);

    // A value change after it vanished shows it again at its first point, owner keeping focus.
    tip.UpdateTip(QStringLiteral("0002.03.000"));
    QVERIFY(tip.Window() != nullptr);
    QCOMPARE(tip.Window()->geometry().topLeft(), corner);
    QCOMPARE(QApplication::focusWidget(), edit);
    clock.restart();
    QVERIFY(QTest::qWaitFor([&] { return tip.Window() == nullptr; }, 3000));
    QVERIFY2(clock.elapsed() >= 2000 - 10 && clock.elapsed() <= 2000 + 600,
             qPrintable(QString::number(clock.elapsed())));
  }

private:
  QWidget* owner = nullptr;
  QLineEdit* edit = nullptr;
};

QTEST_MAIN(ValueTipTest)
#include "value_tip_test.moc"
