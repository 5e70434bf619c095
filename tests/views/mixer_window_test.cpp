// The mixer on its own song and an engine on a manual clock: what is painted where, the fader,
// knob, switch and mute button under the mouse, the activity lights and instrument names, the
// scroll bars, the opener, and what playback sends for the mixer's settings.
#include <QMainWindow>
#include <QMdiSubWindow>
#include <QMouseEvent>
#include <QScrollBar>
#include <QtTest>
#include <memory>

#include "engine/midi_engine.h"
#include "engine/midi_message.h"
#include "engine/platform/manual_timer_service.h"
#include "engine/platform/recording_ports.h"
#include "model/settings.h"
#include "model/song.h"
#include "model/track_sends.h"
#include "resources/level_meter_picture.h"
#include "resources/mixer_pictures.h"
#include "resources/mute_button_picture.h"
#include "resources/solo_button_picture.h"
#include "shell/app_objects.h"
#include "ui/commands.h"
#include "shell/main_frame.h"
#include "ui/mdi_client.h"
#include "ui/shell_handles.h"
#include "views/editors/event_list.h"
#include "views/editors/value_tip.h"
#include "views/mixer/mixer_window.h"

namespace {

void SendMouse(QWidget* target, QEvent::Type type, const QPoint& point, Qt::MouseButtons held) {
  const Qt::MouseButton button =
      type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
  QMouseEvent event(type, QPointF(point), QPointF(target->mapToGlobal(point)), button, held, Qt::NoModifier);
  QApplication::sendEvent(target, &event);
}
void Press(QWidget* w, QPoint p) { SendMouse(w, QEvent::MouseButtonPress, p, Qt::LeftButton); }
void Drag(QWidget* w, QPoint p) { SendMouse(w, QEvent::MouseMove, p, Qt::LeftButton); }
void Hover(QWidget* w, QPoint p) { SendMouse(w, QEvent::MouseMove, p, Qt::NoButton); }
void Release(QWidget* w, QPoint p) { SendMouse(w, QEvent::MouseButtonRelease, p, Qt::NoButton); }
void Click(QWidget* w, QPoint p) {
  Press(w, p);
  Release(w, p);
}

QImage Rgb32(const QImage& image) { return image.convertToFormat(QImage::Format_RGB32); }
QImage Piece(const QImage& picture, int x, int y, int w, int h) { return Rgb32(picture.copy(x, y, w, h)); }
QImage Light(int level) {
  return Piece(LevelMeterPicture(), 0, level * kLevelMeterHeight, kLevelMeterWidth, kLevelMeterHeight);
}
QImage Switch(int on) {
  return Piece(MixerPicture(kBalanceSwitchPicture), 0, on ? kBalanceSwitchOnY : kBalanceSwitchOffY,
               kBalanceSwitchWidth, kBalanceSwitchHeight);
}
QImage Mute(int muted) {
  return Piece(MuteButtonPicture(), 0, muted ? kMuteButtonMutedY : kMuteButtonPlayingY, kMuteButtonSize,
               kMuteButtonSize);
}
QImage Solo(int soloed) {
  return Piece(SoloButtonPicture(), 0, soloed ? kSoloButtonSoloedY : kSoloButtonOffY, kSoloButtonSize, kSoloButtonSize);
}
QColor Colour(const QImage& image, int x, int y) { return image.pixelColor(x, y); }

// A song, an engine on recording ports and a manual clock, and a mixer whose client area
// (the window without its bars) has the given size.
struct Harness {
  Settings settings = [] {
    Settings s;
    SetDefaultSettings(s);
    s.outputDevice = 0;
    return s;
  }();
  CSong song{&settings};
  ManualTimerService* clock = new ManualTimerService();
  RecordingMidiPorts* ports = new RecordingMidiPorts(clock);
  CMidiEngine engine{&settings, std::unique_ptr<MidiPortFactory>(ports), std::unique_ptr<TimerService>(clock)};
  std::unique_ptr<MixerWindow> window;

  explicit Harness(QSize client = QSize(1000, 530)) {
    song.Reset();
    engine.Init(&song);
    window = std::make_unique<MixerWindow>(std::make_unique<MixerView>(), WindowContext{song, engine, settings, TheShellHandles()});
    window->resize(client + QSize(MixerWindow::kScrollBarExtent, MixerWindow::kScrollBarExtent));
    window->show();
  }
  ~Harness() {
    engine.Stop();
    window.reset();
    engine.Shutdown();
  }
  MixerWindow* w() const { return window.get(); }
  QImage Image() const { return Rgb32(window->grab().toImage()); }
  int X0(int track) const { return window->View().offsetX + 60 * track; }
  int Y() const { return window->View().offsetY; }
  // The centre of the fader cap of track at its volume.
  QPoint Cap(int track) const { return QPoint(X0(track) + 41, Y() + 385 - song.GetTrackVolume(track) + 20); }
  QPoint Knob(int track) const { return QPoint(X0(track) + 40, Y() + 214); }
  std::vector<uint32_t> SentOn(uint32_t status, int channel, int data1 = -1) const {
    std::vector<uint32_t> out;
    for (const SentMessage& m : ports->Sent()) {
      if (m.reset || m.byReset) continue;
      if (MessageStatus(m.message) != (status | static_cast<uint32_t>(channel))) continue;
      if (data1 >= 0 && MessageData1(m.message) != static_cast<uint32_t>(data1)) continue;
      out.push_back(m.message);
    }
    return out;
  }
};

// The pointer line's far end for a knob at angle a: the same single-precision angle and truncation.
QPoint PointerEnd(int cx, int cy, float a) {
  return QPoint(cx + static_cast<int>(11 * std::cos(a)), cy - static_cast<int>(11 * std::sin(a)));
}

}  // namespace

class MixerWindowTest : public QObject {
  Q_OBJECT

private slots:
  void picturesHaveTheirSizesAndStates() {
    QCOMPARE(MixerPicture(kFaderScalePicture).size(), QSize(25, 159));
    QCOMPARE(MixerPicture(kFaderKnobPicture).size(), QSize(20, 40));
    QCOMPARE(MixerPicture(kBalanceKnobPicture).size(), QSize(44, 38));
    QCOMPARE(MixerPicture(kBalanceSwitchPicture).size(), QSize(30, 30));
    QVERIFY(MixerPicture(999).isNull());
    const QColor on = Switch(1).pixelColor(15, 7), off = Switch(0).pixelColor(15, 7);
    QVERIFY2(on.green() > on.red() + 100, qPrintable(on.name()));
    QCOMPARE(off.red(), off.green());
    // The frame's table holds the four pictures under their numbers.
    ShellHandles handles;
    LoadShellResources(handles);
    for (int id : {108, 109, 110, 117}) QCOMPARE(handles.Bitmap(id).size(), MixerPicture(id).size());
  }

  // A new song: every strip at volume 100, balance centred, switch off, not muted, light dark,
  // and the content of 1000 x 530 fitting the client without scrolling.
  void newSongPaintsEveryStripAtRest() {
    Harness h;
    QCOMPARE(h.w()->ClientRect().size(), QSize(1000, 530));
    QVERIFY(!h.w()->HorizontalBar()->isEnabled());
    QVERIFY(!h.w()->VerticalBar()->isEnabled());
    const QImage image = h.Image();
    const QImage cap = Rgb32(MixerPicture(kFaderKnobPicture));
    const QImage scale = Rgb32(MixerPicture(kFaderScalePicture));
    for (int t : {0, 1, 7, 14, 15}) {
      const int x0 = 60 * t;
      QCOMPARE(image.copy(x0 + 31, 285, 20, 40), cap);
      // Fader track: the cap covers part of it; its top rows above the cap show the picture.
      QCOMPARE(image.copy(x0 + 28, 260, 25, 20), scale.copy(0, 0, 25, 20));
      QCOMPARE(image.copy(x0 + 25, 175, 30, 15), Switch(0));
      QCOMPARE(image.copy(x0 + 18, 435, 15, 15), Mute(0));
      QCOMPARE(image.copy(x0 + 40, 438, 24, 8), Light(0));
      // Pointers: the fixed knobs at 2.5 radians, the balance knob at its centre value 63.
      QCOMPARE(Colour(image, PointerEnd(x0 + 40, 74, 2.5f).x(), PointerEnd(x0 + 40, 74, 2.5f).y()), QColor(Qt::black));
      QCOMPARE(Colour(image, PointerEnd(x0 + 40, 124, 2.5f).x(), PointerEnd(x0 + 40, 124, 2.5f).y()), QColor(Qt::black));
      const QPoint balanceEnd = PointerEnd(x0 + 40, 214, static_cast<float>(2.5 - 63 * 6.0 / 254));
      QCOMPARE(balanceEnd, QPoint(x0 + 45, 205));
      QCOMPARE(Colour(image, balanceEnd.x(), balanceEnd.y()), QColor(Qt::black));
      // Panel grey inside the strip.
      QCOMPARE(Colour(image, x0 + 14, 240), QColor(192, 192, 192));
    }
    // The strips tile from x 10 to 969, y 10 to 500; the grey background around them.
    if (qEnvironmentVariableIsSet("MIXER_SHOT")) image.save(qEnvironmentVariable("MIXER_SHOT"));
    for (QPoint outside : {QPoint(5, 200), QPoint(500, 5), QPoint(500, 505), QPoint(975, 200), QPoint(5, 490)})
      QVERIFY2(Colour(image, outside.x(), outside.y()) == QColor(128, 128, 128),
               qPrintable(QString("(%1, %2) is %3").arg(outside.x()).arg(outside.y()).arg(Colour(image, outside.x(), outside.y()).name())));
    // Edges of strip 0 (even): dark left and bottom, white right below the label and on the
    // label's top; strip 1 (odd): white top and right, dark left above its label.
    QCOMPARE(Colour(image, 10, 200), QColor(54, 54, 54));
    QCOMPARE(Colour(image, 40, 475), QColor(54, 54, 54));
    QCOMPARE(Colour(image, 69, 200), QColor(Qt::white));
    QCOMPARE(Colour(image, 100, 10), QColor(Qt::white));
    QCOMPARE(Colour(image, 100, 35), QColor(Qt::white));
    QCOMPARE(Colour(image, 129, 200), QColor(Qt::white));
    QCOMPARE(Colour(image, 70, 200), QColor(54, 54, 54));
    QCOMPARE(Colour(image, 40, 500), QColor(54, 54, 54));
  }

  // Labels alternate: even strips carry their instrument at the top over 120 pixels, odd
  // strips at the bottom; the strip number sits under the light.
  void labelsAlternateTopAndBottom() {
    Harness h;
    const QImage image = h.Image();
    auto textPixels = [&](QRect area) {
      int n = 0;
      for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) n += qGray(image.pixel(x, y)) < 140;
      return n;
    };
    for (int t : {0, 1, 2, 15}) {
      const QRect label = h.w()->LabelRect(t);
      QCOMPARE(label.width(), 120);
      QCOMPARE(label.top(), t % 2 == 0 ? 10 : 476);
      QVERIFY2(textPixels(label.adjusted(2, 2, -2, -2)) > 20, qPrintable(QString("strip %1").arg(t)));
      QVERIFY(textPixels(QRect(QPoint(60 * t + 12, 460), QPoint(60 * t + 67, 474))) > 3);
    }
    // Between the labels the panel holds no text.
    QCOMPARE(textPixels(QRect(QPoint(12, 150), QPoint(24, 170))), 0);
    char name[32];
    h.song.GetInstrumentName(3, 0, name);
    QCOMPARE(QByteArray(h.w()->View().labels[3]), QByteArray(name));
  }

  void aFaderDragIsOneUndoStep() {
    Harness h;
    const QPoint start = h.Cap(3);
    Press(h.w(), start);
    for (int s = 1; s <= 4; ++s) Drag(h.w(), start - QPoint(0, 10 * s));
    Release(h.w(), start - QPoint(0, 40));
    QCOMPARE(h.song.GetTrackVolume(3), 127);
    QCOMPARE(h.song.history.StepCount(), size_t{1});
    h.song.GetChannelOutput(3)->volumeChanged = 0;
    QCOMPARE(h.song.history.Undo(h.song), 1);
    QCOMPARE(h.song.GetTrackVolume(3), 100);
    QCOMPARE(h.song.GetChannelOutput(3)->volumeChanged.load(), 1);  // playback resends it
    QCOMPARE(h.song.GetModified(), 0);
  }

  void faderDragChangesVolumeWithinRange_data() {
    QTest::addColumn<int>("moveUp");
    QTest::addColumn<int>("volume");
    QTest::newRow("up 10") << 10 << 110;
    QTest::newRow("up 200 stops at 127") << 200 << 127;
    QTest::newRow("down 30") << -30 << 70;
    QTest::newRow("down 150 stops at 0") << -150 << 0;
  }
  void faderDragChangesVolumeWithinRange() {
    QFETCH(int, moveUp);
    QFETCH(int, volume);
    Harness h;
    const int track = 5;
    const QPoint start = h.Cap(track);
    Press(h.w(), start);
    QCOMPARE(h.w()->View().volumeDrag, track);
    QCOMPARE(TheValueTip().Text(), QStringLiteral("Volume: 100"));
    QCOMPARE(h.w()->cursor().shape(), Qt::PointingHandCursor);
    // In steps of 10 pixels, as a real drag arrives.
    const int steps = std::abs(moveUp) / 10;
    for (int s = 1; s <= steps; ++s) Drag(h.w(), start - QPoint(0, moveUp / std::abs(moveUp) * 10 * s));
    QCOMPARE(h.song.GetTrackVolume(track), volume);
    QCOMPARE(TheValueTip().Text(), QStringLiteral("Volume: %1").arg(volume));
    QCOMPARE(h.song.GetChannelOutput(track)->volumeChanged.load(), 1);
    QCOMPARE(h.song.GetTrackVolume(track - 1), 100);
    Release(h.w(), start - QPoint(0, moveUp));
    QCOMPARE(h.w()->View().volumeDrag, -1);
    QCOMPARE(h.w()->cursor().shape(), Qt::ArrowCursor);
    QCOMPARE(h.song.GetModified(), 0);
    // The cap is painted at its new place.
    h.w()->repaint();
    QCOMPARE(h.Image().copy(h.X0(track) + 31, 385 - volume, 20, 40), Rgb32(MixerPicture(kFaderKnobPicture)));
  }

  // The cap follows the pointer: after a press on its top row and a move, the pointer is still on it;
  // a move without the button ends the drag, so later moves change nothing.
  void dragEndsOnMoveWithoutButton() {
    Harness h;
    const QPoint top(h.X0(2) + 35, 285);
    Press(h.w(), top);
    Drag(h.w(), top - QPoint(0, 7));
    QCOMPARE(h.song.GetTrackVolume(2), 107);
    QVERIFY(h.w()->FaderCapRect(2).contains(top - QPoint(0, 7)));
    Hover(h.w(), top - QPoint(0, 20));
    QCOMPARE(h.w()->View().volumeDrag, -1);
    Drag(h.w(), top - QPoint(0, 40));
    QCOMPARE(h.song.GetTrackVolume(2), 107);
  }

  // The two knobs above the balance are the reverb and chorus sends: turned like the balance,
  // with a tip, kept as the track's controller at tick 0, one undo step a drag. A press alone
  // leaves a track that never had the send without one.
  void sendKnobsTurnTheTracksSends_data() {
    QTest::addColumn<int>("controller");
    QTest::addColumn<int>("moveUp");
    QTest::addColumn<int>("value");
    QTest::newRow("reverb up 40") << 91 << 40 << 40;
    QTest::newRow("reverb up 300 stops at 127") << 91 << 300 << 127;
    QTest::newRow("chorus up 25") << 93 << 25 << 25;
    QTest::newRow("chorus down stays at 0") << 93 << -30 << 0;
  }
  void sendKnobsTurnTheTracksSends() {
    QFETCH(int, controller);
    QFETCH(int, moveUp);
    QFETCH(int, value);
    Harness h;
    const int track = 6;
    const QString label = controller == 91 ? QStringLiteral("Réverbération: %1") : QStringLiteral("Chorus: %1");
    const int centreY = controller == 91 ? 74 : 124;
    const QPoint start(h.X0(track) + 40, centreY);
    Press(h.w(), start);
    QCOMPARE(TheValueTip().Text(), label.arg(0));
    Release(h.w(), start);
    QCOMPARE(GetTrackSend(h.song, track, controller), -1);
    QCOMPARE(h.song.history.StepCount(), size_t{0});

    Press(h.w(), start);
    Drag(h.w(), start + QPoint(20, 0));  // sideways: nothing
    QCOMPARE(GetTrackSend(h.song, track, controller), -1);
    Drag(h.w(), start + QPoint(20, -moveUp));
    QCOMPARE(GetTrackSend(h.song, track, controller), value);
    QCOMPARE(TheValueTip().Text(), label.arg(value));
    QCOMPARE(GetTrackSend(h.song, track, controller == 91 ? 93 : 91), -1);
    QCOMPARE(GetTrackSend(h.song, track + 1, controller), -1);
    auto& pending = controller == 91 ? h.song.GetChannelOutput(track)->reverbSendPending
                                     : h.song.GetChannelOutput(track)->chorusSendPending;
    QCOMPARE(pending.load(), value);
    Release(h.w(), start);
    QCOMPARE(h.w()->View().sendDrag, -1);
    QCOMPARE(h.song.history.StepCount(), size_t{1});
    h.w()->repaint();
    const QPoint end = PointerEnd(h.X0(track) + 40, centreY, static_cast<float>(2.5 - value * 6.0 / 254));
    QCOMPARE(Colour(h.Image(), end.x(), end.y()), QColor(Qt::black));
    QCOMPARE(h.song.history.Undo(h.song), 1);
    QCOMPARE(GetTrackSend(h.song, track, controller), -1);
  }

  void balanceKnobTurnsWithVerticalMoves_data() {
    QTest::addColumn<int>("moveUp");
    QTest::addColumn<int>("balance");
    QTest::newRow("up 30") << 30 << 93;
    QTest::newRow("up 100 stops at 127") << 100 << 127;
    QTest::newRow("down 100 stops at 0") << -100 << 0;
  }
  void balanceKnobTurnsWithVerticalMoves() {
    QFETCH(int, moveUp);
    QFETCH(int, balance);
    Harness h;
    const int track = 9;
    const QPoint start = h.Knob(track);
    Press(h.w(), start);
    QCOMPARE(h.w()->View().balanceDrag, track);
    QCOMPARE(TheValueTip().Text(), QStringLiteral("Balance: 0"));
    // Sideways movement does nothing to the knob.
    Drag(h.w(), start + QPoint(25, 0));
    QCOMPARE(h.song.GetTrackBalance(track), 63);
    Drag(h.w(), start + QPoint(25, -moveUp));
    QCOMPARE(h.song.GetTrackBalance(track), balance);
    QCOMPARE(TheValueTip().Text(), QStringLiteral("Balance: %1").arg(balance - 63));
    QCOMPARE(h.song.GetChannelOutput(track)->balanceChanged.load(), 1);
    Release(h.w(), start);
    QCOMPARE(h.w()->View().balanceDrag, -1);
    QCOMPARE(h.song.GetModified(), 0);
    h.w()->repaint();
    const QPoint end = PointerEnd(h.X0(track) + 40, 214, static_cast<float>(2.5 - balance * 6.0 / 254));
    QCOMPARE(Colour(h.Image(), end.x(), end.y()), QColor(Qt::black));
  }

  // Hit rectangles include their left and top edges and exclude the right and bottom ones.
  void pressesHitTheirRectangles_data() {
    QTest::addColumn<QPoint>("offset");  // from the strip's x0 and the top of the content
    QTest::addColumn<QString>("hit");    // "volume", "balance", "reverb", "chorus", "mute", "solo", "switch" or ""
    QTest::newRow("cap top-left") << QPoint(31, 285) << "volume";
    QTest::newRow("cap bottom-right") << QPoint(50, 324) << "volume";
    QTest::newRow("right of cap") << QPoint(51, 300) << "";
    QTest::newRow("below cap") << QPoint(40, 325) << "";
    QTest::newRow("above cap") << QPoint(40, 284) << "";
    QTest::newRow("knob top-left") << QPoint(26, 200) << "balance";
    QTest::newRow("knob bottom-right") << QPoint(53, 227) << "balance";
    QTest::newRow("right of knob") << QPoint(54, 214) << "";
    QTest::newRow("below knob") << QPoint(40, 228) << "";
    QTest::newRow("reverb knob top-left") << QPoint(26, 60) << "reverb";
    QTest::newRow("reverb knob bottom-right") << QPoint(53, 87) << "reverb";
    QTest::newRow("above reverb knob") << QPoint(40, 59) << "";
    QTest::newRow("chorus knob centre") << QPoint(40, 124) << "chorus";
    QTest::newRow("between the send knobs") << QPoint(40, 100) << "";
    QTest::newRow("mute top-left") << QPoint(18, 435) << "mute";
    QTest::newRow("mute bottom-right") << QPoint(32, 449) << "mute";
    QTest::newRow("right of mute") << QPoint(33, 440) << "";
    QTest::newRow("below mute") << QPoint(20, 450) << "";
    QTest::newRow("solo top-left") << QPoint(18, 452) << "solo";
    QTest::newRow("solo bottom-right") << QPoint(32, 466) << "solo";
    QTest::newRow("right of solo") << QPoint(33, 460) << "";
    QTest::newRow("below solo") << QPoint(20, 467) << "";
    QTest::newRow("switch top-left") << QPoint(25, 175) << "switch";
    QTest::newRow("switch bottom-right") << QPoint(54, 189) << "switch";
    QTest::newRow("right of switch") << QPoint(55, 180) << "";
  }
  void pressesHitTheirRectangles() {
    QFETCH(QPoint, offset);
    QFETCH(QString, hit);
    Harness h;
    const int track = 12;
    const QPoint at(h.X0(track) + offset.x(), offset.y());
    Press(h.w(), at);
    QCOMPARE(h.w()->View().volumeDrag, hit == "volume" ? track : -1);
    QCOMPARE(h.w()->View().balanceDrag, hit == "balance" ? track : -1);
    QCOMPARE(h.w()->View().sendDrag, hit == "reverb" || hit == "chorus" ? track : -1);
    if (hit == "reverb" || hit == "chorus") QCOMPARE(h.w()->View().sendController, hit == "reverb" ? 91 : 93);
    QCOMPARE(h.w()->cursor().shape(), hit.isEmpty() ? Qt::ArrowCursor : Qt::PointingHandCursor);
    Release(h.w(), at);
    const int muted = hit == "mute", switched = hit == "switch", soloed = hit == "solo";
    QCOMPARE(h.song.GetTrackMute(track), muted);
    QCOMPARE(h.song.GetTrackSolo(track), soloed);
    // A solo is no edit of the song: no undo step.
    QCOMPARE(h.song.history.CanUndo(), muted || switched ? 1 : 0);
    QCOMPARE(h.song.GetTrackBalanceOn(track), switched);
    QCOMPARE(h.song.GetChannelOutput(track)->balanceChanged.load(), switched);
    QCOMPARE(h.song.GetModified(), 0);
    for (int other = 0; other < 16; ++other) {
      if (other == track) continue;
      QCOMPARE(h.song.GetTrackMute(other) + h.song.GetTrackBalanceOn(other) + h.song.GetTrackSolo(other), 0);
    }
    h.w()->repaint();
    QImage image = h.Image();
    QCOMPARE(image.copy(h.X0(track) + 18, 435, 15, 15), Mute(muted));
    QCOMPARE(image.copy(h.X0(track) + 18, 452, 15, 15), Solo(soloed));
    QCOMPARE(image.copy(h.X0(track) + 25, 175, 30, 15), Switch(switched));
    // A second click, well after the first, toggles back.
    Click(h.w(), at);
    QCOMPARE(h.song.GetTrackMute(track), 0);
    QCOMPARE(h.song.GetTrackBalanceOn(track), 0);
    QCOMPARE(h.song.GetTrackSolo(track), 0);
  }

  // Mute and solo switched elsewhere (the track column) show in the mixer at its next timer run.
  void buttonsFollowSwitchesMadeElsewhere() {
    Harness h;
    h.song.ToggleTrackSolo(4);
    h.song.ToggleTrackMute(6);
    h.w()->UpdateActivity();
    QApplication::processEvents();
    const QImage image = h.Image();
    QCOMPARE(image.copy(h.X0(4) + 18, 452, 15, 15), Solo(1));
    QCOMPARE(image.copy(h.X0(6) + 18, 435, 15, 15), Mute(1));
    QCOMPARE(image.copy(h.X0(5) + 18, 452, 15, 15), Solo(0));
  }

  void activityLightFollowsLoudestBandAndDecays() {
    Harness h;
    struct Case {
      int velocity;
      int level;
    };
    for (Case c : {Case{30, 1}, Case{50, 2}, Case{90, 3}, Case{110, 4}}) {
      h.song.AddNoteActivity(4, 60, c.velocity);
      h.w()->UpdateActivity();
      QCOMPARE(h.w()->View().activity[4], c.level);
    }
    // The loudest band wins while quieter notes still sound.
    h.w()->repaint();
    QCOMPARE(h.Image().copy(h.X0(4) + 40, 438, 24, 8), Light(4));
    QCOMPARE(h.Image().copy(h.X0(3) + 40, 438, 24, 8), Light(0));
    h.song.ClearNoteActivity(4);
    // One level down every 9 runs of 10 ms: 90 ms per level.
    for (int level = 3; level >= 0; --level) {
      for (int run = 0; run < 8; ++run) h.w()->UpdateActivity();
      QCOMPARE(h.w()->View().activity[4], level + 1);
      h.w()->UpdateActivity();
      QCOMPARE(h.w()->View().activity[4], level);
    }
    for (int run = 0; run < 20; ++run) h.w()->UpdateActivity();
    QCOMPARE(h.w()->View().activity[4], 0);
    // A note coming back lights again at once and restarts the decay.
    h.song.AddNoteActivity(4, 64, 60);
    h.w()->UpdateActivity();
    QCOMPARE(h.w()->View().activity[4], 2);
  }

  // The 10 ms timer runs by itself and the light row is repainted with the level.
  void activityTimerRunsAndRepaints() {
    Harness h;
    h.song.AddNoteActivity(0, 60, 110);
    QTRY_COMPARE_WITH_TIMEOUT(h.w()->View().activity[0], 4, 200);
    QTRY_COMPARE_WITH_TIMEOUT(h.Image().copy(40, 438, 24, 8), Light(4), 200);
    h.song.RemoveNoteActivity(0, 60);
    QTRY_COMPARE_WITH_TIMEOUT(h.w()->View().activity[0], 0, 2000);
    QTRY_COMPARE_WITH_TIMEOUT(h.Image().copy(40, 438, 24, 8), Light(0), 500);
  }

  // A program change at bar 5 shows on the strip within 100 ms once the position passes it.
  void stripShowsInstrumentAtPlayPosition() {
    Harness h;
    const int bar5 = 4 * 4 * h.song.GetTicksPerQuarter();
    SequenceHeader header;
    header.track = 2;
    header.startTick = 0;
    header.endTick = bar5 + 1920;
    CSequence* sequence = h.song.AddSequence(header);
    CObjectEventProgramChange* change = h.song.AddProgramChange(sequence);
    change->tick = bar5;
    change->program = 40;
    h.song.IndexControllerEvent(change, 2);
    char before[32], after[32];
    h.song.GetInstrumentName(2, 0, before);
    h.song.GetInstrumentName(2, bar5, after);
    QVERIFY(QByteArray(before) != QByteArray(after));
    h.w()->UpdateNames();
    QCOMPARE(QByteArray(h.w()->View().labels[2]), QByteArray(before));
    const QByteArray otherBefore(h.w()->View().labels[3]);
    h.engine.SetPosition(bar5 - 1);
    QTest::qWait(150);
    QCOMPARE(QByteArray(h.w()->View().labels[2]), QByteArray(before));
    h.engine.SetPosition(bar5 + 10);
    QTRY_COMPARE_WITH_TIMEOUT(QByteArray(h.w()->View().labels[2]), QByteArray(after), 1000);
    // The other strips keep what they showed.
    QCOMPARE(QByteArray(h.w()->View().labels[3]), otherBefore);
  }

  void scrollBarsMoveTheStrips() {
    Harness h(QSize(500, 300));
    QScrollBar* horizontal = h.w()->HorizontalBar();
    QScrollBar* vertical = h.w()->VerticalBar();
    QVERIFY(horizontal->isEnabled());
    QVERIFY(vertical->isEnabled());
    QCOMPARE(horizontal->pageStep(), 500);
    h.w()->Scroll(Qt::Horizontal, MixerWindow::ScrollCode::LineForward);
    QCOMPARE(h.w()->View().offsetX, -60);
    h.w()->Scroll(Qt::Vertical, MixerWindow::ScrollCode::LineForward);
    QCOMPARE(h.w()->View().offsetY, -40);
    h.w()->Scroll(Qt::Horizontal, MixerWindow::ScrollCode::PageForward);
    QCOMPARE(h.w()->View().offsetX, -560);
    // The thumb itself stops at its last page (500), so the next step starts from there.
    QCOMPARE(horizontal->value(), 500);
    h.w()->Scroll(Qt::Horizontal, MixerWindow::ScrollCode::LineBack);
    QCOMPARE(h.w()->View().offsetX, -440);
    // Strip 8 now starts at x 480 - 440 = 40, 40 pixels higher: its cap and its hit rectangle moved.
    h.w()->repaint();
    QCOMPARE(h.Image().copy(40 + 31, 285 - 40, 20, 40), Rgb32(MixerPicture(kFaderKnobPicture)));
    Click(h.w(), QPoint(40 + 20, 435 - 40 + 2));
    QCOMPARE(h.song.GetTrackMute(8), 1);
    // Paging past the end stops at the last pixel of the content.
    for (int page = 0; page < 5; ++page) h.w()->Scroll(Qt::Horizontal, MixerWindow::ScrollCode::PageForward);
    QCOMPARE(h.w()->View().offsetX, -999);
    // Growing the window until everything fits puts the strips back at the origin.
    h.w()->resize(1016, 546);
    QCOMPARE(h.w()->View().offsetX, 0);
    QCOMPARE(h.w()->View().offsetY, 0);
    QVERIFY(!horizontal->isEnabled());
    QVERIFY(!vertical->isEnabled());
  }

  // Through the frame's command: one mixer, "Mixeur", activated when asked for again; closing
  // it forgets its handle and renumbers the children after it; closing the project closes it.
  void frameCommandKeepsOneMixer() {
    TheSong().Reset();
    MainFrame frame;
    frame.resize(1000, 700);
    frame.show();
    QMdiArea* client = frame.Client();
    frame.OnCommand(kCommandOpenMixer);
    MixerWindow* mixer = TheMixerWindow(TheShellHandles());
    QVERIFY(mixer != nullptr);
    QCOMPARE(TheShellHandles().mixer.data(), mixer);
    QCOMPARE(mixer->objectName(), QStringLiteral("MdiMixerWndClass"));
    QCOMPARE(mixer->windowTitle(), QStringLiteral("Mixeur"));
    QCOMPARE(MdiChildId(mixer), kFirstMdiChildId);

    SequenceHeader header;
    header.endTick = 1920;
    header.selected = 1;
    CSequence* sequence = TheSong().AddSequence(header);
    QVERIFY(OpenEventList(client, AppWindowContext()) != nullptr);
    QCOMPARE(sequence->listWindowId, kFirstMdiChildId + 1);
    frame.OnCommand(kCommandOpenMixer);
    QCOMPARE(TheMixerWindow(TheShellHandles()), mixer);
    QCOMPARE(client->activeSubWindow()->widget(), mixer);
    QCOMPARE(client->subWindowList().size(), 2);
    QCOMPARE(CloseMdiChild(mixer), 1);
    QVERIFY(TheShellHandles().mixer.isNull());
    QCOMPARE(sequence->listWindowId, kFirstMdiChildId);

    frame.OnCommand(kCommandOpenMixer);
    QVERIFY(TheMixerWindow(TheShellHandles()) != nullptr);
    // The frame loaded the pictures: the strips are drawn from its table.
    QVERIFY(!TheShellHandles().Bitmap(kFaderKnobPicture).isNull());
    frame.OnCommand(kCommandCloseProjectNow);
    QVERIFY(TheShellHandles().mixer.isNull());
    QVERIFY(OpenMixerWindow(nullptr, AppWindowContext()) == nullptr);
  }

  // The window takes double clicks and does nothing with them: a quick second click on the mute
  // button or the switch does not toggle it back.
  void doubleClickTogglesOnce() {
    Harness h;
    for (QPoint at : {QPoint(h.X0(3) + 20, 440), QPoint(h.X0(3) + 30, 180)}) {
      Click(h.w(), at);
      SendMouse(h.w(), QEvent::MouseButtonDblClick, at, Qt::LeftButton);
      Release(h.w(), at);
    }
    QCOMPARE(h.song.GetTrackMute(3), 1);
    QCOMPARE(h.song.GetTrackBalanceOn(3), 1);
  }

  // Playback through recording ports: volume scaled by the fader, balance replaced while the
  // switch is on, a muted track's notes held back, and changes while playing sent at the next tick.
  // A send is played at Play from the track's event, and sent at once when turned during
  // playback; a song whose sends were never turned sends neither controller at all.
  void playbackSendsTheSendsOfTracksThatHaveThem() {
    Harness h;
    QCOMPARE(h.engine.Play(RecordMode::kPlayOnly), 1);
    h.clock->Advance(Milliseconds(50));
    for (int channel = 0; channel < 16; ++channel) {
      QVERIFY(h.SentOn(0xB0, channel, 91).empty());
      QVERIFY(h.SentOn(0xB0, channel, 93).empty());
    }
    h.engine.Stop();
    QCOMPARE(ChangeTrackSend(h.song, 4, 91, 70), 1);  // turned while stopped: sent once, at Play
    h.ports->ClearSent();
    QCOMPARE(h.engine.Play(RecordMode::kPlayOnly), 1);
    h.clock->Advance(Milliseconds(50));
    QCOMPARE(h.SentOn(0xB0, 4, 91).size(), size_t{1});
    QCOMPARE(MessageData2(h.SentOn(0xB0, 4, 91)[0]), 70u);
    QVERIFY(h.SentOn(0xB0, 4, 93).empty());
    // Turned while playing: sent at the next run, once.
    Press(h.w(), QPoint(h.X0(4) + 40, 124));
    Drag(h.w(), QPoint(h.X0(4) + 40, 124 - 12));
    Release(h.w(), QPoint(h.X0(4) + 40, 124 - 12));
    h.clock->Advance(Milliseconds(20));
    const auto chorus = h.SentOn(0xB0, 4, 93);
    QCOMPARE(chorus.size(), size_t{1});
    QCOMPARE(MessageData2(chorus[0]), 12u);
    h.engine.Stop();
  }

  void playbackSendsMixerSettings() {
    Harness h;
    SequenceHeader header;
    header.startTick = 0;
    header.endTick = 1920 * 4;
    for (int track : {0, 1, 2}) {
      header.track = track;
      CSequence* sequence = h.song.AddSequence(header);
      CObjectEventNote* note = h.song.AddNote(sequence);
      note->tick = 0;
      note->endTick = 1920 * 2;
      note->note = 60;
      note->velocity = 100;
    }
    // Track 0 fader down 50 (to 50), track 1 switch on and balance up 37 (to 100), track 2 muted.
    Press(h.w(), h.Cap(0));
    Drag(h.w(), h.Cap(0) + QPoint(0, 50));
    Release(h.w(), h.Cap(0));
    QCOMPARE(h.song.GetTrackVolume(0), 50);
    Click(h.w(), QPoint(h.X0(1) + 30, 180));
    Press(h.w(), h.Knob(1));
    Drag(h.w(), h.Knob(1) - QPoint(0, 37));
    Release(h.w(), h.Knob(1));
    QCOMPARE(h.song.GetTrackBalance(1), 100);
    Click(h.w(), QPoint(h.X0(2) + 20, 440));
    QCOMPARE(h.song.GetTrackMute(2), 1);

    QCOMPARE(h.engine.Play(RecordMode::kPlayOnly), 1);
    h.clock->Advance(Milliseconds(50));
    const auto volume0 = h.SentOn(0xB0, 0, 7);
    QVERIFY(!volume0.empty());
    QCOMPARE(MessageData2(volume0.back()), 50u);  // the song's 100 scaled by 50 %
    const auto pan1 = h.SentOn(0xB0, 1, 10);
    QVERIFY(!pan1.empty());
    QCOMPARE(MessageData2(pan1.back()), 100u);
    QCOMPARE(MessageData2(h.SentOn(0xB0, 2, 7).back()), 100u);  // untouched track as the song has it
    QCOMPARE(h.SentOn(0x90, 0, 60).size(), size_t{1});
    QCOMPARE(h.SentOn(0x90, 1, 60).size(), size_t{1});
    QVERIFY(h.SentOn(0x90, 2, 60).empty());
    QVERIFY(!h.SentOn(0xB0, 2, 123).empty());
    // The playing notes light their strips; the muted one stays dark.
    h.w()->UpdateActivity();
    QCOMPARE(h.w()->View().activity[0], 3);  // velocity 100
    QCOMPARE(h.w()->View().activity[2], 0);

    // While playing: fader of track 0 to 127 and the switch of track 1 off.
    Press(h.w(), h.Cap(0));
    Drag(h.w(), h.Cap(0) - QPoint(0, 100));
    Release(h.w(), h.Cap(0));
    Click(h.w(), QPoint(h.X0(1) + 30, 180));
    h.ports->ClearSent();
    h.clock->Advance(Milliseconds(20));
    const auto louder = h.SentOn(0xB0, 0, 7);
    QCOMPARE(louder.size(), size_t{1});
    QCOMPARE(MessageData2(louder[0]), 127u);  // min(127, 100 x 127 / 100)
    const auto songPan = h.SentOn(0xB0, 1, 10);
    QCOMPARE(songPan.size(), size_t{1});
    QCOMPARE(MessageData2(songPan[0]), 63u);  // back to the song's own pan
    h.engine.Stop();
  }
};

QTEST_MAIN(MixerWindowTest)
#include "mixer_window_test.moc"
