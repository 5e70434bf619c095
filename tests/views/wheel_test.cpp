// The mouse wheel: whole notches out of parts of notches and touchpad pixels, and in each
// document window the wheel, Shift+wheel and Ctrl+wheel scroll and zoom as the bars' line
// steps and the zoom buttons do, within the same limits.
#include <QApplication>
#include <QPushButton>
#include <QScrollBar>
#include <QTableWidget>
#include <QtTest>
#include <functional>
#include <memory>

#include "model/song.h"
#include "shell/app_objects.h"
#include "ui/commands.h"
#include "shell/main_frame.h"
#include "shell/project.h"
#include "ui/scripted_platform_services.h"
#include "ui/shell_handles.h"
#include "views/arrangement/arrangement_window.h"
#include "views/arrangement/sequence_drag.h"
#include "views/editors/event_list.h"
#include "views/editors/matrix_editor.h"
#include "views/editors/tempo_editor.h"
#include "views/mixer/mixer_window.h"
#include "views/wheel_steps.h"

namespace {
constexpr int kNotch = 120;

// A wheel turned over target: notches may be fractional through angle (eighths of a degree).
void Wheel(QWidget* target, QPoint angle, Qt::KeyboardModifiers modifiers = Qt::NoModifier, QPoint pixels = {}) {
  const QPointF at(target->width() / 2, target->height() / 2);
  QWheelEvent event(at, target->mapToGlobal(at), pixels, angle, Qt::NoButton, modifiers, Qt::NoScrollPhase, false);
  QApplication::sendEvent(target, &event);
}

struct WindowUnderTest {
  const char* name;
  // The window: Qt hands a real wheel event over a child that does not take it (the grid, the
  // bars' neighbours) to the window, but does not pass on events sent by a test.
  QWidget* target;
  QScrollBar* vertical;
  QScrollBar* horizontal;
  QPushButton* zoomOut;   // null: no zoom
  std::function<int()> zoom;
  int zoomStep, maximumZoom;
};
}  // namespace

class WheelTest : public QObject {
  Q_OBJECT
  std::unique_ptr<ScriptedPlatformServices> platform;
  MainFrame* frame = nullptr;

private slots:
  // Parts of notches add up; a change of direction starts over; pixels count when no angle
  // comes; Shift and a sideways wheel go sideways; Ctrl zooms one step a notch.
  void countsWholeNotches() {
    struct Event {
      int angleX, angleY, pixelX, pixelY;
      Qt::KeyboardModifiers modifiers;
      int vertical, horizontal, zoom;
    };
    const struct {
      const char* name;
      std::vector<Event> events;
    } cases[] = {
        {"one notch away scrolls 3 lines up", {{0, kNotch, 0, 0, {}, -3, 0, 0}}},
        {"two notches towards", {{0, -2 * kNotch, 0, 0, {}, 6, 0, 0}}},
        {"halves add up", {{0, 60, 0, 0, {}, 0, 0, 0}, {0, 60, 0, 0, {}, -3, 0, 0}, {0, 60, 0, 0, {}, 0, 0, 0}}},
        {"a turn back drops the rest", {{0, 100, 0, 0, {}, 0, 0, 0}, {0, -100, 0, 0, {}, 0, 0, 0}, {0, -20, 0, 0, {}, 3, 0, 0}}},
        {"touchpad pixels", {{0, 0, 0, -10, {}, 0, 0, 0}, {0, 0, 0, -10, {}, 3, 0, 0}}},
        {"angle wins over pixels", {{0, kNotch, 0, -500, {}, -3, 0, 0}}},
        {"shift goes sideways", {{0, -kNotch, 0, 0, Qt::ShiftModifier, 0, 3, 0}}},
        {"shift turned sideways by the system", {{-kNotch, 0, 0, 0, Qt::ShiftModifier, 0, 3, 0}}},
        {"sideways wheel", {{kNotch, 0, 0, 0, {}, 0, -3, 0}}},
        {"ctrl zooms in a step a notch", {{0, 2 * kNotch, 0, 0, Qt::ControlModifier, 0, 0, 2}}},
        {"ctrl halves add up", {{0, -60, 0, 0, Qt::ControlModifier, 0, 0, 0}, {0, -60, 0, 0, Qt::ControlModifier, 0, 0, -1}}},
    };
    for (const auto& c : cases) {
      WheelStepCounter counter;
      int index = 0;
      for (const Event& e : c.events) {
        const WheelSteps steps = counter.Take(e.angleX, e.angleY, e.pixelX, e.pixelY, e.modifiers, 3);
        const QString where = QStringLiteral("%1, event %2").arg(QLatin1String(c.name)).arg(index++);
        QVERIFY2(steps.vertical == e.vertical, qPrintable(where + QStringLiteral(" vertical %1").arg(steps.vertical)));
        QVERIFY2(steps.horizontal == e.horizontal, qPrintable(where + QStringLiteral(" horizontal %1").arg(steps.horizontal)));
        QVERIFY2(steps.zoom == e.zoom, qPrintable(where + QStringLiteral(" zoom %1").arg(steps.zoom)));
      }
    }
  }

  void init() {
    platform = std::make_unique<ScriptedPlatformServices>();
    TheSong().Reset();
    frame = new MainFrame;
    frame->resize(1000, 800);
    frame->show();
    QVERIFY(QTest::qWaitForWindowExposed(frame));
    frame->OnCommand(kCommandNew);
    // A long sequence, so every window has room to scroll sideways.
    QCOMPARE(SequenceDrag::CreateSequenceAt(TheSong(), 20, 12), 1);
    TheSong().FirstSelectedSequence()->endTick = 200 * 1920;
    TheSong().SetSongEnd(200 * 1920);
  }
  void cleanup() {
    if (TheSong().GetProjectOpen()) CloseProject();
    delete frame;
    frame = nullptr;
    platform.reset();
  }

  void windowsScrollAndZoomByTheWheel() {
    const int lines = QApplication::wheelScrollLines();
    auto* arrangement = qobject_cast<ArrangementWindow*>(TheShellHandles().arrangementWindow.data());
    QVERIFY(arrangement != nullptr);
    MatrixEditor* matrix = OpenMatrixEditor(frame->Client(), AppWindowContext());
    frame->OnCommand(kCommandTempoEditor);
    frame->OnCommand(kCommandOpenMixer);
    auto* tempo = qobject_cast<TempoEditorWindow*>(TheShellHandles().tempoEditor.data());
    auto* mixer = qobject_cast<MixerWindow*>(TheShellHandles().mixer.data());
    QVERIFY(matrix && tempo && mixer);
    for (QWidget* w : {static_cast<QWidget*>(arrangement), static_cast<QWidget*>(matrix), static_cast<QWidget*>(tempo),
                       static_cast<QWidget*>(mixer)}) {
      w->parentWidget()->resize(400, 160);  // smaller than their content both ways
    }
    QApplication::processEvents();
    arrangement->UpdateScrollBars();
    matrix->UpdateScrollBars();
    tempo->UpdateScrollBars();
    mixer->UpdateScrollBars();

    const WindowUnderTest windows[] = {
        {"arrangement", arrangement, arrangement->VerticalBar(), arrangement->HorizontalBar(),
         qobject_cast<QPushButton*>(arrangement->Child(kChildZoomOut)), [] { return TheSong().GetZoom(); }, 1, 25},
        {"matrix", matrix, matrix->VerticalBar(), matrix->HorizontalBar(),
         qobject_cast<QPushButton*>(matrix->Child(kMatrixChildZoomOut)), [matrix] { return matrix->View().pixelsPerQuarter; },
         MatrixEditor::kZoomStep, MatrixEditor::kMaximumZoom},
        {"tempo", tempo, tempo->VerticalBar(), tempo->HorizontalBar(),
         qobject_cast<QPushButton*>(tempo->Child(kTempoChildZoomOut)), [tempo] { return tempo->View().pixelsPerQuarter; }, 1,
         TempoView::kMaxZoom},
        {"mixer", mixer, mixer->VerticalBar(), mixer->HorizontalBar(), nullptr, {}, 0, 0},
    };
    for (const WindowUnderTest& w : windows) {
      const QString name = QString::fromLatin1(w.name);
      for (QScrollBar* bar : {w.vertical, w.horizontal}) {
        QVERIFY2(bar->isEnabled() && bar->maximum() > 3 * lines * bar->singleStep(),
                 qPrintable(name + QStringLiteral(" %1 max %2 line %3").arg(bar->orientation()).arg(bar->maximum()).arg(bar->singleStep())));
        bar->setValue(2 * lines * bar->singleStep());
      }
      const int top = w.vertical->value();
      const int left = w.horizontal->value();
      // A notch towards the user: the bar's line step times the desktop's lines.
      Wheel(w.target, {0, -kNotch});
      QVERIFY2(w.vertical->value() == top + lines * w.vertical->singleStep(), qPrintable(name));
      QVERIFY2(w.horizontal->value() == left, qPrintable(name));
      Wheel(w.target, {0, 2 * kNotch});
      QVERIFY2(w.vertical->value() == top - lines * w.vertical->singleStep(), qPrintable(name));
      // Far past the top: the bar's clamp.
      Wheel(w.target, {0, 50 * kNotch});
      QVERIFY2(w.vertical->value() == 0, qPrintable(name));
      // Shift: sideways, the vertical bar stays; a touchpad's pixels in small parts.
      Wheel(w.target, {0, -kNotch}, Qt::ShiftModifier);
      QVERIFY2(w.horizontal->value() == left + lines * w.horizontal->singleStep(), qPrintable(name));
      for (int i = 0; i < 4; ++i) Wheel(w.target, {}, Qt::ShiftModifier, {0, kWheelPixelsPerNotch / 2});
      QVERIFY2(w.horizontal->value() == left - lines * w.horizontal->singleStep(), qPrintable(name));
      QVERIFY2(w.vertical->value() == 0, qPrintable(name));

      if (!w.zoomOut) {
        const int before = w.horizontal->value();
        Wheel(w.target, {0, kNotch}, Qt::ControlModifier);
        QVERIFY2(w.horizontal->value() == before && w.vertical->value() == 0, qPrintable(name));
        continue;
      }
      // Ctrl: one zoom step a notch, undone by the zoom-out button; the buttons' limit holds.
      const int zoom = w.zoom();
      Wheel(w.target, {0, kNotch}, Qt::ControlModifier);
      QVERIFY2(w.zoom() == std::min(zoom + w.zoomStep, w.maximumZoom), qPrintable(name));
      w.zoomOut->click();
      QVERIFY2(w.zoom() == zoom, qPrintable(name));
      Wheel(w.target, {0, 100 * kNotch}, Qt::ControlModifier);
      QVERIFY2(w.zoom() == w.maximumZoom, qPrintable(name));
    }
  }

  // The event list scrolls by itself; Shift+wheel goes sideways instead of a page down.
  void eventListGoesSidewaysWithShift() {
    EventListWindow* list = OpenEventList(frame->Client(), AppWindowContext());
    QVERIFY(list != nullptr);
    list->parentWidget()->resize(150, 300);
    QApplication::processEvents();
    QScrollBar* horizontal = list->List()->horizontalScrollBar();
    QScrollBar* vertical = list->List()->verticalScrollBar();
    QVERIFY(horizontal->maximum() > 0);
    Wheel(list->List()->viewport(), {0, -kNotch}, Qt::ShiftModifier);
    QCOMPARE(horizontal->value(), QApplication::wheelScrollLines() * horizontal->singleStep());
    QCOMPARE(vertical->value(), 0);
    Wheel(list->List()->viewport(), {0, -kNotch}, Qt::ControlModifier);
    QCOMPARE(vertical->value(), 0);
  }
};

QTEST_MAIN(WheelTest)
#include "wheel_test.moc"
