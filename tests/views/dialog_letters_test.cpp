// Alt+letter in every dialog: each control the Tab key reaches carries a letter (its own, or
// that of the label tied to it), no letter twice in a dialog, the texts otherwise as they were,
// and the letter of a field's label really brings the focus to the field, also after a choice
// changed the labels' texts.
#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMap>
#include <QScrollBar>
#include <QtTest>
#include <functional>
#include <memory>

#include "dialogs/help_dialog.h"
#include "dialogs/instrument_dialog.h"
#include "dialogs/metronome_dialog.h"
#include "dialogs/midi_devices_dialog.h"
#include "dialogs/quantise_dialog.h"
#include "dialogs/recording_options_dialog.h"
#include "dialogs/sequence_info_dialog.h"
#include "dialogs/signature_dialog.h"
#include "dialogs/transform_dialog.h"
#include "dialogs/wave_conversion_dialog.h"
#include "capture/scripted_audio_system.h"
#include "engine/midi_engine.h"
#include "engine/platform/manual_timer_service.h"
#include "engine/platform/recording_ports.h"
#include "model/settings.h"
#include "model/song.h"
#include "shell/app_objects.h"
#include "shell/midi_format_dialog.h"
#include "ui/shell_handles.h"
#include "views/accessibility/accessibility_factory.h"

namespace {

// The letter a text gives with '&', lower case, or a null character.
QChar LetterOf(const QString& text) {
  for (int i = 0; i + 1 < text.size(); ++i) {
    if (text[i] != QLatin1Char('&')) continue;
    if (text[i + 1] == QLatin1Char('&')) {
      ++i;
      continue;
    }
    return text[i + 1].toLower();
  }
  return QChar();
}

QString Plain(QString text) { return text.remove(QRegularExpression(QStringLiteral("&(?!&)"))); }

// What a Tab press can reach in the dialog, the parts of a spin box or list left out.
QList<QWidget*> Reachable(QDialog* dialog) {
  QList<QWidget*> reached;
  for (QWidget* w : dialog->findChildren<QWidget*>()) {
    if (w->window() != dialog || !w->isVisibleTo(dialog) || !w->isEnabled() || !(w->focusPolicy() & Qt::TabFocus)) continue;
    if (qobject_cast<QScrollBar*>(w) || w->focusProxy() != nullptr) continue;
    if (qobject_cast<QLineEdit*>(w) &&
        (qobject_cast<QAbstractSpinBox*>(w->parentWidget()) || qobject_cast<QComboBox*>(w->parentWidget()))) {
      continue;
    }
    if (w->parentWidget() != nullptr && w->parentWidget()->inherits("QAbstractScrollArea")) continue;  // a viewport
    reached << w;
  }
  return reached;
}

struct Letters {
  QMap<QWidget*, QChar> byControl;  // each reachable control and its letter
  QStringList missing;
  QStringList twice;
};

Letters LettersOf(QDialog* dialog) {
  Letters letters;
  const QList<QLabel*> labels = dialog->findChildren<QLabel*>();
  QMap<QChar, QString> owners;
  auto note = [&](QChar letter, const QString& text) {
    if (owners.contains(letter)) letters.twice << QStringLiteral("%1: %2 / %3").arg(letter, owners[letter], text);
    owners[letter] = text;
  };
  for (QLabel* label : labels) {
    if (!label->isVisibleTo(dialog)) continue;
    const QChar letter = LetterOf(label->text());
    if (!letter.isNull()) note(letter, label->text());
  }
  for (QAbstractButton* button : dialog->findChildren<QAbstractButton*>()) {
    if (!button->isVisibleTo(dialog)) continue;
    const QChar letter = LetterOf(button->text());
    if (!letter.isNull()) note(letter, button->text());
  }
  for (QWidget* control : Reachable(dialog)) {
    QChar letter;
    if (auto* button = qobject_cast<QAbstractButton*>(control)) letter = LetterOf(button->text());
    for (QLabel* label : labels) {
      if (letter.isNull() && label->buddy() == control) letter = LetterOf(label->text());
    }
    if (letter.isNull()) {
      letters.missing << control->objectName() + QLatin1Char('/') + control->metaObject()->className();
    } else {
      letters.byControl[control] = letter;
    }
  }
  return letters;
}

QStringList TextsOf(QDialog* dialog) {
  QStringList texts;
  for (QLabel* label : dialog->findChildren<QLabel*>()) texts << Plain(label->text());
  for (QAbstractButton* button : dialog->findChildren<QAbstractButton*>()) texts << Plain(button->text());
  return texts;
}

}  // namespace

class DialogLettersTest : public QObject {
  Q_OBJECT

  std::unique_ptr<CMidiEngine> engine;

  void Check(QDialog* dialog) {
    const QStringList before = TextsOf(dialog);
    dialog->show();
    QVERIFY(QTest::qWaitForWindowExposed(dialog));
    dialog->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(dialog));
    QCoreApplication::processEvents();
    // A dialog's only field, with no text beside it to carry a letter, has the focus at the start.
    const QList<QWidget*> reached = Reachable(dialog);
    int fields = 0;
    for (QWidget* w : reached) fields += qobject_cast<QAbstractButton*>(w) == nullptr ? 1 : 0;
    // Letters given again after a change come at the next turn of the event loop.
    QTRY_VERIFY_WITH_TIMEOUT(LettersOf(dialog).missing.size() <= (fields == 1 ? 1 : 0), 2000);
    const Letters letters = LettersOf(dialog);
    for (const QString& missing : letters.missing) {
      QWidget* only = dialog->findChild<QWidget*>(missing.section(QLatin1Char('/'), 0, 0));
      QVERIFY2(fields == 1 && only != nullptr && qobject_cast<QAbstractButton*>(only) == nullptr && only->hasFocus(),
               qPrintable(missing));
    }
    QCOMPARE(letters.twice.join(QStringLiteral("; ")), QString());
    QCOMPARE(TextsOf(dialog), before);
    // A field's letter takes the focus there (a button's would press it: left alone).
    for (auto it = letters.byControl.begin(); it != letters.byControl.end(); ++it) {
      if (qobject_cast<QAbstractButton*>(it.key())) continue;
      QTest::keyClick(dialog, Qt::Key(it.value().toUpper().unicode()), Qt::AltModifier);
      QVERIFY2(it.key()->hasFocus(), qPrintable(QStringLiteral("Alt+%1 -> %2").arg(it.value(), it.key()->objectName())));
    }
  }

private slots:
  void initTestCase() {
    InstallAccessibleViews();
    LoadShellResources(TheShellHandles());
    engine = std::make_unique<CMidiEngine>(&TheSettings(), std::make_unique<RecordingMidiPorts>(),
                                           std::make_unique<ManualTimerService>());
    TheSong().Reset();
    engine->Init(&TheSong());
  }
  void cleanupTestCase() {
    engine->Shutdown();
    engine.reset();
  }

  void everyControlHasALetterOfItsOwn_data() {
    QTest::addColumn<std::function<QDialog*()>>("make");
    CSong& song = TheSong();
    CMidiEngine* e = engine.get();
    static InstrumentSelection selection;
    QTest::newRow("metronome") << std::function<QDialog*()>([&song] { return new MetronomeDialog(nullptr, song, TheSettings()); });
    QTest::newRow("recording options") << std::function<QDialog*()>([e] { return new RecordingOptionsDialog(nullptr, *e); });
    QTest::newRow("MIDI devices") << std::function<QDialog*()>([e] { return new MidiDevicesDialog(nullptr, *e); });
    QTest::newRow("sequence information") << std::function<QDialog*()>([&song] { return new SequenceInfoDialog(nullptr, song); });
    QTest::newRow("quantise") << std::function<QDialog*()>([&song] { return new QuantiseDialog(nullptr, song, nullptr, [] {}); });
    QTest::newRow("transform") << std::function<QDialog*()>([&song] { return new TransformDialog(nullptr, song, nullptr, [] {}); });
    QTest::newRow("instrument") << std::function<QDialog*()>([&song, e] { return new InstrumentDialog(nullptr, selection, song, *e); });
    QTest::newRow("MIDI file format") << std::function<QDialog*()>([] { return new MidiFormatDialog(nullptr); });
    QTest::newRow("signature") << std::function<QDialog*()>([&song] { return new SignatureDialog(nullptr, song, 0); });
    QTest::newRow("help") << std::function<QDialog*()>([] { return new HelpDialog(nullptr); });
    QTest::newRow("wave conversion") << std::function<QDialog*()>([e] {
      // The converter outlives the dialog that holds it, and goes with it.
      auto* audio = new ScriptedAudioSystem();
      auto* converter = new CWaveConverter(*e, "/nonexistent/quorla-letters.wav", *audio);
      auto* dialog = new WaveConversionDialog(nullptr, *converter, *e);
      QObject::connect(dialog, &QObject::destroyed, [audio, converter] {
        delete converter;
        delete audio;
      });
      return dialog;
    });
  }
  void everyControlHasALetterOfItsOwn() {
    QFETCH(std::function<QDialog*()>, make);
    std::unique_ptr<QDialog> dialog(make());
    Check(dialog.get());
  }

  // Each transformation names its values with other labels: they get their letters again.
  void lettersFollowTheTransformationsLabels() {
    std::unique_ptr<TransformDialog> dialog(new TransformDialog(nullptr, TheSong(), nullptr, [] {}));
    // Forth and back: a label shown again keeps a letter no other took meanwhile.
    const int kinds = dialog->KindList()->count();
    for (int step = 0; step < 2 * kinds; ++step) {
      dialog->KindList()->setCurrentIndex(step < kinds ? step : 2 * kinds - 1 - step);
      QCoreApplication::processEvents();
      Check(dialog.get());
    }
  }
};

QTEST_MAIN(DialogLettersTest)
#include "dialog_letters_test.moc"
