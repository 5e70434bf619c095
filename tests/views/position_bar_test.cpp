/*
 * Tests the arrangement's position bar, its matrix editor variant and the bar walk by comparing
 * pixels, locator ticks, play position, cursor and drag flags with worked-out values. A harness
 * wires a song, an engine with recording ports and a manual timer to one bar; tests send it mouse
 * events in client coordinates, then read the song, the engine or a grabbed image. Positions rest
 * on one scale: x = 10 + scroll + quarters x zoom, so at zoom 10 and 480 ticks per quarter a 4/4
 * bar is 1920 ticks or 40 pixels. The walk is also checked without pixels, against listed
 * positions and a slower full walk.
 */
#include <algorithm>
#include <QMouseEvent>
#include <QPainter>
#include <QtTest>
#include <memory>

#include "engine/midi_engine.h"
#include "engine/platform/manual_timer_service.h"
#include "engine/platform/recording_ports.h"
#include "model/song.h"
#include "shell/app_objects.h"
#include "views/arrangement/position_bar.h"
#include "views/arrangement/position_bar_ex.h"

namespace {

// The mask drops the alpha byte, which qRgb sets to 0xFF, so colours compare on red, green and
// blue alone.
QRgb Pixel(const QImage& image, int x, int y) { return image.pixel(x, y) & 0xFFFFFF; }
const QRgb kOrange = qRgb(240, 100, 0) & 0xFFFFFF;
const QRgb kYellow = qRgb(250, 250, 0) & 0xFFFFFF;
const QRgb kLightBlue = qRgb(207, 239, 255) & 0xFFFFFF;
const QRgb kBlack = 0;

// Dark text pixels (anti-aliased glyphs included) in the given client rectangle.
int DarkPixels(const QImage& image, const QRect& area) {
  // QRect's bottom() and right() are the last row and column inside it, hence the <= in both
  // loops.
  int count = 0;
  for (int y = area.top(); y <= area.bottom(); ++y) {
    for (int x = area.left(); x <= area.right(); ++x) {
      // The limit lies between text and background: the bar's orange has a qGray of 132 and is not
      // counted, while the dotted line's 64 would be. Callers therefore stop their areas at y 13,
      // one row above that line.
      if (qGray(image.pixel(x, y)) < 120) ++count;
    }
  }
  return count;
}

// The number as the bar should draw it: its text origin 2 pixels right of the line, at the top.
QImage ExpectedNumber(const QFont& font, int number, QRgb background, QSize size) {
  // The format matches the one Client() converts to, so the two images can be compared directly.
  QImage image(size, QImage::Format_RGB32);
  image.fill(background);
  QPainter p(&image);
  p.setFont(font);
  p.setPen(Qt::black);
  p.drawText(2, QFontMetrics(font).ascent(), QString::number(number));
  return image;
}

// Member order matters: song and engine hold the address of settings, so settings is built first
// and destroyed last. The bar is a child of parent and is deleted with it, which happens before
// the engine and song it was given go away.
struct Harness {
  Settings settings = [] {
    Settings s;
    SetDefaultSettings(s);
    return s;
  }();
  CSong song{&settings};
  CMidiEngine engine{&settings, std::make_unique<RecordingMidiPorts>(), std::make_unique<ManualTimerService>()};
  QWidget parent;
  ArrangementPositionBar* bar = nullptr;

  Harness() {
    song.Reset();
    engine.Init(&song);
    // The drag flags are static and shared by all bars. A failed QCOMPARE leaves its test early,
    // possibly before Release, so a flag left at 1 would otherwise leak into the next test.
    ArrangementPositionBar::bandDrag = 0;
    ArrangementPositionBar::endLocatorDrag = 0;
    parent.resize(700, 100);
    bar = new ArrangementPositionBar(&parent, WindowContext{song, engine, settings, TheShellHandles()});
    bar->setGeometry(0, 0, 602, ArrangementPositionBar::kHeight);
    parent.show();
  }
  // Tests speak in client coordinates, the same ones Client() images use; ClientOrigin() shifts
  // them to the widget coordinates that mouse events need.
  QPoint At(int x, int y) const { return bar->ClientOrigin() + QPoint(x, y); }
  void Press(int x, int y) { QTest::mousePress(bar, Qt::LeftButton, {}, At(x, y)); }
  void Release(int x, int y) { QTest::mouseRelease(bar, Qt::LeftButton, {}, At(x, y)); }
  void Move(int x, int y, Qt::MouseButtons buttons = Qt::LeftButton) {
    // The event is built by hand so that the caller chooses which buttons count as held. sendEvent
    // delivers it synchronously, so its effect can be checked on the next line.
    QMouseEvent move(QEvent::MouseMove, QPointF(At(x, y)), bar->mapToGlobal(QPointF(At(x, y))), Qt::NoButton,
                     buttons, Qt::NoModifier);
    QCoreApplication::sendEvent(bar, &move);
  }
  // Cropping to contentsRect() leaves out the frame, so image pixel (0, 0) is the client origin.
  QImage Client() const { return bar->grab(bar->contentsRect()).toImage().convertToFormat(QImage::Format_RGB32); }
};

// The first tick of zero-based bar `bar` under the song's signatures.
int BarStartTick(const CSong& song, int bar) {
  // Steps from bar start to bar start, so signature changes along the way are taken into account.
  // Bar 0 gives tick 0; bar 2 of a 4/4 song at 480 ticks per quarter gives 3840.
  int tick = 0;
  for (int i = 0; i < bar; ++i) tick = song.NextBarTick(tick);
  return tick;
}

// The marks with 0 <= x < right as (x, bar, bar start), from WalkBars or from a walk of every
// sixty-fourth from tick 0 in the same arithmetic.
QList<QList<int>> VisibleMarks(const CSong& song, int origin, int zoom, int right, bool useWalkBars) {
  // The two modes must yield identical lists, so the full walk can serve as the reference for
  // WalkBars.
  QList<QList<int>> marks;
  auto keep = [&](const BarMark& mark) {
    // WalkBars also reports marks left of the client area, such as a bar start at -30, and the
    // full walk passes through everything from tick 0, so both are cut at 0 here.
    if (mark.x >= 0) marks.append({mark.x, mark.bar, mark.barStart ? 1 : 0});
  };
  if (useWalkBars) {
    WalkBars(song, origin, zoom, right, keep);
    return marks;
  }
  const int ticksPerQuarter = song.GetTicksPerQuarter();
  const float pixelsPerSixtyFourth = static_cast<float>(zoom) / 16.0f;
  // k counts sixty-fourths. beatsLeft starts at 0 so that the first pass opens bar 1 at k = 0.
  int beatsLeft = 0, bar = 0, step = 16;
  for (long long k = 0;; k += step) {
    const float offset = static_cast<float>(k) * pixelsPerSixtyFourth;
    // Truncation is part of the expected result: at zoom 10 a thirty-second is 1.25 pixels, so
    // successive marks fall on 10, 11, 12, 13 and 15.
    const int x = static_cast<int>(offset) + origin + 10;
    if (x >= right) break;
    if (beatsLeft <= 0) {
      // The tick is derived from the float offset, not from k, because rounding can decide which
      // signature applies. Far into a song offset x ticksPerQuarter passes 2^24, beyond which a
      // float no longer holds every integer.
      const int tick = static_cast<int>(offset * static_cast<float>(ticksPerQuarter) / static_cast<float>(zoom));
      uint8_t signature[4] = {4, 2, 24, 8};
      song.GetTimeSignatureAt(tick, signature);
      // The bar start is itself the first beat, so one is taken off. The lower bound of 1 keeps a
      // zero numerator from giving a negative count.
      beatsLeft = std::max<int>(signature[0], 1) - 1;
      // The beat length in sixty-fourths: power 2 gives 16, power 3 gives 8. Capping the power at
      // 6 keeps step at 1 or more; a step of 0 would leave k in place and the loop would not end.
      step = 64 >> std::min<int>(signature[1], 6);
      keep(BarMark{x, ++bar, true});
    } else {
      --beatsLeft;
      keep(BarMark{x, bar, false});
    }
  }
  return marks;
}

}  // namespace

// Qt Test runs each private slot as a test and calls a slot named with the suffix _data first to
// fill the rows for its namesake. Songs and widgets are built inside the tests, so rows do not
// share them.
class PositionBarTest : public QObject {
  Q_OBJECT

private slots:
  void newSongShowsBandAndNumberedBars() {
    Harness h;
    const QImage image = h.Client();
    // The band covers the first 4/4 bar, x 10 to 50, above the dotted line at y 14.
    QCOMPARE(Pixel(image, 9, 13), kOrange);
    // The edge columns 10 and 50 are left out; the pixels just outside them are checked
    // separately.
    for (int x = 11; x < 50; ++x) QCOMPARE(Pixel(image, x, 13), kYellow);
    QCOMPARE(Pixel(image, 51, 13), kOrange);
    // Below the dotted line the band's yellow must have stopped. Row 16 is also above the beat
    // tick at x 30, which starts at y 18.
    QCOMPARE(Pixel(image, 30, 16), kOrange);
    bool dotted = false, gap = false;
    // Forty columns are searched for both a dot and a gap, so the test does not depend on where
    // the dot pattern starts.
    for (int x = 100; x < 140; ++x) {
      if (Pixel(image, x, 14) == (qRgb(64, 64, 64) & 0xFFFFFF)) dotted = true;
      if (Pixel(image, x, 14) == kOrange) gap = true;
    }
    QVERIFY(dotted && gap);
    // Bar lines 40 pixels apart from x 10, each number starting 2 pixels right of its line.
    for (int bar = 1; bar <= 10; ++bar) {
      const int x = 10 + 40 * (bar - 1);
      QCOMPARE(Pixel(image, x, 16), kBlack);
      QCOMPARE(Pixel(image, x, 22), kBlack);
      QCOMPARE(DarkPixels(image, QRect(x + 1, 0, 1, 14)), 0);
      QVERIFY2(DarkPixels(image, QRect(x + 2, 0, 6, 14)) > 0, qPrintable(QString("bar %1").arg(bar)));
      if (bar > 1) {  // right of the band: the number over the bar's orange
        const QSize area(30, 14);
        QCOMPARE(image.copy(QRect(QPoint(x + 1, 0), area)),
                 ExpectedNumber(h.bar->font(), bar, kOrange, area + QSize(1, 0)).copy(QRect(QPoint(1, 0), area)));
      }
    }
    // Beats (zoom 10 > 8) from y 18 down only.
    for (int x : {20, 30, 40, 60}) {
      QCOMPARE(Pixel(image, x, 18), kBlack);
      QCOMPARE(Pixel(image, x, 17), kOrange);
    }
  }

  void zoomDecidesWhichBarsAndBeatsAreDrawn_data() {
    QTest::addColumn<int>("zoom");
    QTest::addColumn<QList<int>>("lines");     // x of drawn bar lines below 330
    QTest::addColumn<QList<int>>("noLines");   // x of bar starts or beats left undrawn
    QTest::addColumn<QList<int>>("beats");     // x of drawn beat ticks
    QTest::newRow("1: bars 1, 17") << 1 << QList<int>{10, 74, 138} << QList<int>{14, 18, 70} << QList<int>{};
    QTest::newRow("4: bars 1, 5, 9") << 4 << QList<int>{10, 74, 138} << QList<int>{14, 26, 42, 58, 90}
                                     << QList<int>{};
    QTest::newRow("6: bars 1, 5") << 6 << QList<int>{10, 106, 202} << QList<int>{34, 16} << QList<int>{};
    QTest::newRow("7: every bar") << 7 << QList<int>{10, 38, 66, 94} << QList<int>{17, 24} << QList<int>{};
    QTest::newRow("8: still no beats") << 8 << QList<int>{10, 42, 74} << QList<int>{18, 26} << QList<int>{};
    QTest::newRow("9: beats") << 9 << QList<int>{10, 46, 82} << QList<int>{} << QList<int>{19, 28, 37};
    QTest::newRow("25") << 25 << QList<int>{10, 110, 210} << QList<int>{} << QList<int>{35, 60, 85};
  }
  void zoomDecidesWhichBarsAndBeatsAreDrawn() {
    QFETCH(int, zoom);
    QFETCH(QList<int>, lines);
    QFETCH(QList<int>, noLines);
    QFETCH(QList<int>, beats);
    Harness h;
    // ChangeZoom takes a difference, so the current zoom is subtracted to land on the row's value.
    h.song.ChangeZoom(zoom - h.song.GetZoom());
    const QImage image = h.Client();
    for (int x : lines) {
      QVERIFY2(Pixel(image, x, 16) == kBlack, qPrintable(QString("line at %1").arg(x)));
      QVERIFY2(DarkPixels(image, QRect(x + 2, 0, 6, 14)) > 0, qPrintable(QString("number at %1").arg(x)));
    }
    // Row 20 is crossed by bar lines and beat ticks alike, so one pixel rules out both.
    for (int x : noLines) QVERIFY2(Pixel(image, x, 20) != kBlack, qPrintable(QString("no line at %1").arg(x)));
    for (int x : beats) {
      QVERIFY2(Pixel(image, x, 20) == kBlack, qPrintable(QString("beat at %1").arg(x)));
      QVERIFY2(Pixel(image, x, 16) != kBlack, qPrintable(QString("beat from y 18 at %1").arg(x)));
    }
  }

  void barWalkFollowsTimeSignatures_data() {
    QTest::addColumn<int>("numerator");
    QTest::addColumn<int>("power");
    QTest::addColumn<QList<int>>("bars");   // expected bar starts below 100
    QTest::addColumn<QList<int>>("beats");  // expected beats below 40
    // At zoom 10 a quarter is 10 pixels. A 6/8 bar is six eighths of 5 pixels, or 30 pixels, the
    // same width as 3/4 but with five inner beats instead of two.
    QTest::newRow("3/4") << 3 << 2 << QList<int>{10, 40, 70} << QList<int>{20, 30};
    QTest::newRow("6/8") << 6 << 3 << QList<int>{10, 40, 70} << QList<int>{15, 20, 25, 30, 35};
    QTest::newRow("2/2") << 2 << 1 << QList<int>{10, 50, 90} << QList<int>{30};
    // A beat shorter than a sixteenth still advances the walk: 2/32 bars are a sixteenth long.
    QTest::newRow("2/32") << 2 << 5 << QList<int>{10, 12, 15, 17, 20, 22, 25, 27, 30, 32, 35, 37}
                          << QList<int>{11, 13, 16, 18, 21, 23, 26, 28, 31, 33, 36, 38};
  }
  void barWalkFollowsTimeSignatures() {
    QFETCH(int, numerator);
    QFETCH(int, power);
    QFETCH(QList<int>, bars);
    QFETCH(QList<int>, beats);
    Harness h;
    const uint8_t signature[4] = {static_cast<uint8_t>(numerator), static_cast<uint8_t>(power), 24, 8};
    QCOMPARE(h.song.SetTimeSignature(0, signature), 1);
    QList<int> seenBars, seenBeats;
    int lastBar = 0;
    // A failing QCOMPARE in here returns from the lambda, not from the test: the failure is
    // recorded and the walk goes on.
    WalkBars(h.song, 0, 10, 100, [&](const BarMark& mark) {
      if (mark.barStart) {
        seenBars.append(mark.x);
        QCOMPARE(mark.bar, lastBar + 1);
        lastBar = mark.bar;
      } else if (mark.x < 40) {
        seenBeats.append(mark.x);
      }
    });
    // Just the listed bars are compared, since the 2/32 row stops at 37 although its walk runs to
    // 100. Beats are compared in full because they were filtered to x below 40.
    QCOMPARE(seenBars.mid(0, bars.size()), bars);
    QCOMPARE(seenBeats, beats);
  }

  void barWalkChangesSignatureAtItsBar() {
    Harness h;
    const uint8_t threeFour[4] = {3, 2, 24, 8};
    h.song.SetTimeSignature(2 * 1920, threeFour);  // from bar 3 on
    QList<int> bars;
    // Origin -40 scrolls by one 4/4 bar: bar 1 starts at -30, bar 3 at 50, and from there the 3/4
    // bars are 30 pixels apart.
    WalkBars(h.song, -40, 10, 200, [&](const BarMark& mark) {
      if (mark.barStart) bars.append(mark.x);
    });
    QCOMPARE(bars, (QList<int>{-30, 10, 50, 80, 110, 140, 170}));
  }

  // Far into a song with many signatures, odd resolutions and every zoom, the walk shows the
  // marks of a walk that steps every sixty-fourth from tick 0, with the same bar numbers.
  void barWalkFarIntoTheSongMatchesTheFullWalk() {
    // 25 and 7 ticks per quarter do not divide evenly into sixty-fourths, so beats fall between
    // ticks and the rounding of both walks has to agree.
    for (int ticksPerQuarter : {480, 25, 7}) {
      CSong song;
      song.Reset();
      QCOMPARE(song.SetTicksPerQuarter(ticksPerQuarter), 1);
      int bar = 0;
      for (int i = 0; i < 40; ++i) {
        // Gaps run from 1 to 23 bars and are added to the last position, so each signature lands
        // later than the one before. BarStartTick sees the signatures set so far, which puts the
        // new one exactly on a bar start.
        bar += 1 + (i * 7) % 23;
        const uint8_t signature[4] = {static_cast<uint8_t>(1 + i % 7), static_cast<uint8_t>(i % 5), 24, 8};
        QCOMPARE(song.SetTimeSignature(BarStartTick(song, bar), signature), 1);
      }
      for (int zoom : {1, 3, 10, 25}) {
        for (int origin : {0, -37, -5000, -123457, -2000000}) {
          const QList<QList<int>> walked = VisibleMarks(song, origin, zoom, 640, false);
          QCOMPARE(VisibleMarks(song, origin, zoom, 640, true), walked);
          // Two empty lists would compare equal, so the reference must contain at least one mark.
          QVERIFY2(!walked.isEmpty(), qPrintable(QStringLiteral("no marks at %1").arg(origin)));
        }
      }
    }
  }

  void bandDragMovesBothLocatorsByFourQuarters() {
    Harness h;
    h.Press(30, 5);
    QCOMPARE(ArrangementPositionBar::bandDrag, 1);
    QCOMPARE(ArrangementPositionBar::endLocatorDrag, 0);
    h.Move(30, 5);  // not more than 2 x zoom right of the band's start (10)
    QCOMPARE(h.song.GetLocatorStart(), 0);
    h.Move(31, 5);
    QCOMPARE(h.song.GetLocatorStart(), 1920);
    QCOMPARE(h.song.GetLocatorEnd(), 3840);
    h.Move(31, 5);  // the band now starts at 50: the same point is no longer far enough
    QCOMPARE(h.song.GetLocatorStart(), 1920);
    h.Move(200, 5);  // one step per move, however far
    QCOMPARE(h.song.GetLocatorStart(), 3840);
    QCOMPARE(h.song.GetLocatorEnd(), 5760);
    QImage image = h.Client();
    // Two steps of 1920 ticks put the band at 8 quarters, from x 90 to 130.
    QCOMPARE(Pixel(image, 95, 13), kYellow);
    QCOMPARE(Pixel(image, 85, 13), kOrange);
    h.Move(69, 5);  // 90 - 20 = 70: one pixel further left steps back
    QCOMPARE(h.song.GetLocatorStart(), 1920);
    QCOMPARE(h.song.GetLocatorEnd(), 3840);
    h.Release(69, 5);
    QCOMPARE(ArrangementPositionBar::bandDrag, 0);
    // The left button is still reported as held, so it is the release that must have ended the
    // drag. Moving locators also leaves the song unmodified, as checked below.
    h.Move(300, 5);
    QCOMPARE(h.song.GetLocatorStart(), 1920);
    QCOMPARE(h.song.GetModified(), 0);
  }

  void aLocatorDragIsOneUndoStep() {
    Harness h;
    h.Press(31, 5);
    h.Move(31, 5);
    h.Move(200, 5);
    h.Release(200, 5);
    QCOMPARE(h.song.GetLocatorStart(), 3840);
    // The drag made two steps, 0 to 1920 to 3840, yet undo goes straight back to the values before
    // the press and redo straight to the last ones.
    QCOMPARE(h.song.history.StepCount(), size_t{1});
    QCOMPARE(h.song.history.Undo(h.song), 1);
    QCOMPARE(h.song.GetLocatorStart(), 0);
    QCOMPARE(h.song.GetLocatorEnd(), 1920);
    QCOMPARE(h.song.history.Redo(h.song), 1);
    QCOMPARE(h.song.GetLocatorEnd(), 5760);
  }

  void endLocatorDragMovesOnlyTheEnd() {
    Harness h;
    h.Press(46, 5);  // within 5 pixels left of the band's end: the end locator, not the band
    QCOMPARE(ArrangementPositionBar::endLocatorDrag, 1);
    QCOMPARE(ArrangementPositionBar::bandDrag, 0);
    // The end is at x 50, and a step right needs more than 2 x zoom beyond it: 70 is not enough,
    // 71 is.
    h.Move(70, 5);
    QCOMPARE(h.song.GetLocatorEnd(), 1920);
    h.Move(71, 5);
    QCOMPARE(h.song.GetLocatorEnd(), 3840);
    QCOMPARE(h.song.GetLocatorStart(), 0);
    // Dragged before the start: nothing stops it, and the band is drawn between the two.
    h.Move(10, 5);
    // Each move takes one step, so the same point is sent twice: the end goes from 3840 to 1920,
    // then to 0.
    h.Move(10, 5);
    QCOMPARE(h.song.GetLocatorEnd(), 0);
    // With the end at x 10 a step left needs x below -10. It puts the end at -1920 ticks, or x
    // -30, so the band now covers -30 to 10.
    h.Move(-15, 5);
    QCOMPARE(h.song.GetLocatorEnd(), -1920);
    h.Release(-15, 5);
    QCOMPARE(ArrangementPositionBar::endLocatorDrag, 0);
    const QImage image = h.Client();
    QCOMPARE(Pixel(image, 5, 13), kYellow);
    QCOMPARE(Pixel(image, 11, 13), kOrange);
  }

  void pressInBandChoosesDrag_data() {
    QTest::addColumn<int>("x");
    QTest::addColumn<int>("band");
    QTest::addColumn<int>("end");
    // The band spans x 10 to 50. The end locator takes presses less than 5 pixels from 50 on
    // either side; the band takes those right of 10 and left of 45, so 10 and 45 start neither
    // drag.
    QTest::newRow("on the start") << 10 << 0 << 0;
    QTest::newRow("just inside the start") << 11 << 1 << 0;
    QTest::newRow("6 left of the end") << 44 << 1 << 0;
    QTest::newRow("5 left of the end") << 45 << 0 << 0;
    QTest::newRow("4 left of the end") << 46 << 0 << 1;
    QTest::newRow("on the end") << 50 << 0 << 1;
    QTest::newRow("4 right of the end") << 54 << 0 << 1;
    QTest::newRow("5 right of the end") << 55 << 0 << 0;
  }
  void pressInBandChoosesDrag() {
    QFETCH(int, x);
    QFETCH(int, band);
    QFETCH(int, end);
    Harness h;
    // y 13 is the last row above the dotted line and still belongs to the band; the play position
    // test presses at y 14, the first row that does not.
    h.Press(x, 13);
    QCOMPARE(ArrangementPositionBar::bandDrag, band);
    QCOMPARE(ArrangementPositionBar::endLocatorDrag, end);
    const Qt::CursorShape cursor = band ? Qt::OpenHandCursor : end ? Qt::PointingHandCursor : Qt::ArrowCursor;
    QCOMPARE(h.bar->cursor().shape(), cursor);
    h.Release(x, 13);
  }

  void moveWithoutButtonEndsDragReleasedElsewhere() {
    Harness h;
    h.Press(30, 5);
    QCOMPARE(ArrangementPositionBar::bandDrag, 1);
    h.Move(100, 5, Qt::NoButton);  // the release happened outside the bar
    QCOMPARE(ArrangementPositionBar::bandDrag, 0);
    // x 100 is well past the step threshold of 30, so an unchanged start shows that the drag ended
    // before the move was applied.
    QCOMPARE(h.song.GetLocatorStart(), 0);
    QCOMPARE(h.bar->cursor().shape(), Qt::ArrowCursor);
  }

  void clickBelowBandMovesPlayPositionWhileStopped_data() {
    QTest::addColumn<int>("x");
    QTest::addColumn<int>("scrollX");
    QTest::addColumn<int>("playing");
    QTest::addColumn<int>("position");
    // The tick is (x - 10 - scrollX) x 480 / 10: x 90 gives 80 x 48 = 3840, x 13 gives 144, and a
    // scroll of -400 adds 19200. At x 5 the result would be -240 and is held at 0.
    QTest::newRow("bar 3") << 90 << 0 << 0 << 3840;
    QTest::newRow("between sixteenths") << 13 << 0 << 0 << 144;
    QTest::newRow("scrolled") << 90 << -400 << 0 << 23040;
    QTest::newRow("margin holds at 0") << 5 << 0 << 0 << 0;
    QTest::newRow("while playing") << 90 << 0 << 1 << 960;
  }
  void clickBelowBandMovesPlayPositionWhileStopped() {
    QFETCH(int, x);
    QFETCH(int, scrollX);
    QFETCH(int, playing);
    QFETCH(int, position);
    Harness h;
    h.song.SetScrollX(scrollX);
    // 960 differs from the expected result of each stopped row, so a click that did nothing would
    // be noticed.
    h.engine.positionTick = 960;
    h.engine.playing = playing;
    h.Press(x, 14);
    QCOMPARE(int(h.engine.positionTick), position);
    QCOMPARE(h.bar->cursor().shape(), Qt::CrossCursor);
    QCOMPARE(ArrangementPositionBar::bandDrag + ArrangementPositionBar::endLocatorDrag, 0);
    h.Release(x, 14);
    QCOMPARE(h.bar->cursor().shape(), Qt::ArrowCursor);
    h.engine.playing = 0;
  }

  void matrixBarShowsSequenceExtentAndEveryBarAndBeat() {
    Harness h;
    SequenceHeader header;
    header.track = 2;
    header.startTick = 1920;
    header.endTick = 3840;
    // The matrix editor's record: the bar reads sequence, offsetX and pixelsPerQuarter live.
    struct {
      CSequence* sequence;
      int32_t offsetX;
      int32_t offsetY;
      int32_t pixelsPerQuarter;
    } view{h.song.AddSequence(header), 0, -400, 100};
    // The bar joins a parent that is already shown and is not shown itself here; grab() renders a
    // widget whether or not it is visible.
    auto* bar = new MatrixPositionBar(&h.parent, WindowContext{h.song, h.engine, h.settings, TheShellHandles()}, &view);
    bar->setGeometry(0, 30, 902, 35);
    auto client = [&] { return bar->grab(bar->contentsRect()).toImage().convertToFormat(QImage::Format_RGB32); };

    QImage image = client();
    // At 100 pixels per quarter the sequence, which fills bar 2, spans x 410 to 810. The colours
    // are read one pixel either side because the edges themselves carry bar lines.
    QCOMPARE(Pixel(image, 409, 25), kLightBlue);
    QCOMPARE(Pixel(image, 411, 25), kOrange);
    QCOMPARE(Pixel(image, 809, 25), kOrange);
    QCOMPARE(Pixel(image, 811, 25), kLightBlue);
    for (int x : {10, 410, 810}) {
      QCOMPARE(Pixel(image, x, 2), kBlack);
      QCOMPARE(Pixel(image, x, 32), kBlack);
      QVERIFY(DarkPixels(image, QRect(x + 2, 0, 6, 14)) > 0);
    }
    for (int x : {110, 210, 510}) {
      QCOMPARE(Pixel(image, x, 30), kBlack);
      QVERIFY(Pixel(image, x, 29) != kBlack);
    }
    int dots = 0;
    for (int x = 300; x < 340; ++x) dots += Pixel(image, x, 20) == (qRgb(64, 64, 64) & 0xFFFFFF);
    // Between the extremes on purpose: 0 would mean no line at y 20, and 40 a solid one.
    QVERIFY(dots > 5 && dots < 35);

    // Small zoom: still every bar numbered and every beat drawn; the origin follows offsetX.
    view.pixelsPerQuarter = 10;
    view.offsetX = -20;
    image = client();
    for (int x : {-10 + 40, -10 + 80, -10 + 120}) {
      QCOMPARE(Pixel(image, x, 25), kBlack);
      QVERIFY(DarkPixels(image, QRect(x + 2, 0, 6, 14)) > 0);
    }
    // The origin is 10 - 20 = -10, so beats fall on multiples of 10 and bar lines on 30, 70 and
    // 110. Row 31 lies within the beat ticks, which start at y 30.
    for (int x : {0, 20, 40, 50}) QCOMPARE(Pixel(image, x, 31), kBlack);
    QCOMPARE(Pixel(image, 29, 25), kLightBlue);
    QCOMPARE(Pixel(image, 31, 25), kOrange);
    QCOMPARE(Pixel(image, 69, 25), kOrange);
    QCOMPARE(Pixel(image, 71, 25), kLightBlue);

    // A sequence reaching far beyond 32-bit pixel products still fills to the right edge.
    view.sequence->startTick = 0;
    // 20,000,000 ticks x 200 pixels is 4,000,000,000, above the signed 32-bit limit of
    // 2,147,483,647, while the resulting x of about 8.3 million fits. A product wrapped to a
    // negative value would put the right edge left of the start and lose the fill.
    view.sequence->endTick = 20'000'000;
    view.pixelsPerQuarter = 200;
    view.offsetX = 0;
    image = client();
    QCOMPARE(Pixel(image, 9, 25), kLightBlue);
    QCOMPARE(Pixel(image, 899, 25), kOrange);
  }
};

QTEST_MAIN(PositionBarTest)
#include "position_bar_test.moc"
