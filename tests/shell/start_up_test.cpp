// The program's start and end: the settings file read before the first song is made and
// written back at exit, the refusal to start without a display, and the clean end on SIGTERM.
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>
#include <csignal>
#include <cstring>

#include "engine/midi_engine.h"
#include "model/settings.h"
#include "model/song.h"
#include "model/transport_options.h"
#include "shell/app_objects.h"
#include "ui/settings_file.h"
#include "shell/start_up.h"

namespace {

const QByteArray kDefaultFile =
    "[Options]\nGeneral=FFFFFFFF0000000001000000000000000000000000000000070000003F00000001000000010000"
    "00280000002500000009000000090000006E0000006400000076\nCountInBars=0\nMidiClockOut=0\n"
    // The ports are kept by name beside the record: the built-in synthesizer, no input.
    "[Sound]\nOutputPort=Synthétiseur General MIDI intégré\nInputPort=\n";

QByteArray ReadFile(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool WriteFile(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

// Whether the process has installed a handler for `number` (its caught-signal mask in /proc).
bool CatchesSignal(qint64 pid, int number) {
  QFile status(QStringLiteral("/proc/%1/status").arg(pid));
  if (!status.open(QIODevice::ReadOnly)) return false;
  for (const QByteArray& line : status.readAll().split('\n')) {
    if (!line.startsWith("SigCgt:")) continue;
    bool ok = false;
    const qulonglong mask = line.mid(7).trimmed().toULongLong(&ok, 16);
    return ok && (mask >> (number - 1) & 1) != 0;
  }
  return false;
}

}  // namespace

class StartUpTest : public QObject {
  Q_OBJECT
  QTemporaryDir config;
  QString SettingsPath() const { return config.filePath(QStringLiteral("quorla/quorla.ini")); }

private slots:
  void initTestCase() {
    QVERIFY(config.isValid());
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(config.path()));
    QCOMPARE(SettingsFilePath(), SettingsPath());
    // The ports of other tests on a shared JACK server would be opened and remembered by name.
    qputenv("JACK_DEFAULT_SERVER", "quorla-absent-start-up-test");
    qputenv("XDG_STATE_HOME", QFile::encodeName(config.path()));
  }
  void init() { QFile::remove(SettingsPath()); }

  void firstStartRunsWithDefaultsAndWritesThemBack() {
    TheSettings().inputFilter = 1;  // whatever was in memory before the start is replaced
    PrepareProgram();
    Settings defaults;
    SetDefaultSettings(defaults);
    QVERIFY(std::memcmp(&TheSettings(), &defaults, sizeof defaults) == 0);
    const MetronomeSettings& clicks = TheSong().metronome;
    QCOMPARE((QList<int>{clicks.barClickOn, clicks.beatClickOn, clicks.barNote, clicks.beatNote, clicks.barChannel,
                         clicks.beatChannel, clicks.barVelocity, clicks.beatVelocity}),
             (QList<int>{1, 1, 40, 37, 9, 9, 110, 100}));
    ShutDownProgram();
    QCOMPARE(ReadFile(SettingsPath()), kDefaultFile);
  }

  void savedValuesReachTheNewSongAndTheNextFile() {
    Settings saved;
    SetDefaultSettings(saved);
    saved.outputDevice = 2;
    saved.metronomeDefaults[2] = 50;  // bar note
    QCOMPARE(SaveSettings(saved, SettingsPath()), 1);
    TransportOptions options;
    options.countInBars = 2;
    QCOMPARE(SaveTransportOptions(options, SettingsPath()), 1);
    const QByteArray written = ReadFile(SettingsPath());

    PrepareProgram();
    QCOMPARE(TheSettings().outputDevice, 2);
    QCOMPARE(TheSong().metronome.barNote, 50);  // the file was read before the song was reset
    QCOMPARE(TheEngine().GetTransportOptions().countInBars, 2);
    TheSettings().quantizeOn = 1;               // as a dialog would
    TheEngine().GetTransportOptions().midiClockOut = 1;
    ShutDownProgram();
    TransportOptions rereadOptions;
    QCOMPARE(LoadTransportOptions(rereadOptions, SettingsPath()), 1);
    QCOMPARE(rereadOptions.countInBars, 2);
    QCOMPARE(rereadOptions.midiClockOut, 1);
    Settings reread;
    SetDefaultSettings(reread);
    QCOMPARE(LoadSettings(reread, SettingsPath()), 1);
    QCOMPARE(reread.outputDevice, 2);
    QCOMPARE(reread.quantizeOn, 1);
    QVERIFY(ReadFile(SettingsPath()) != written);
  }

  void damagedFileGivesDefaultsAndIsRepaired() {
    QByteArray damaged = kDefaultFile;
    damaged[30] = 'E';  // one digit of the record changed
    QVERIFY(QDir().mkpath(config.filePath(QStringLiteral("quorla"))));
    QVERIFY(WriteFile(SettingsPath(), damaged));
    PrepareProgram();
    QCOMPARE(TheSettings().outputDevice, -1);
    QCOMPARE(TheSettings().keepInputChannels, 1);
    ShutDownProgram();
    QCOMPARE(ReadFile(SettingsPath()), kDefaultFile);
  }

  void noDisplayEndsWithAnError() {
    const QString program = QCoreApplication::applicationDirPath() + QStringLiteral("/../../quorla");
    if (!QFile::exists(program)) QSKIP("the quorla program is not built in this tree");
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) environment.remove(QString::fromLatin1(name));
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), config.path());
    process.setProcessEnvironment(environment);
    process.start(program, {});
    QVERIFY(process.waitForFinished(10000));
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(process.exitCode(), 1);
    QVERIFY(process.readAllStandardError().contains("aucun affichage"));
    QVERIFY(!QFile::exists(SettingsPath()));  // it stopped before anything else
  }

  void terminationSignalEndsTheRunCleanly() {
    const QString program = QCoreApplication::applicationDirPath() + QStringLiteral("/../../quorla");
    if (!QFile::exists(program)) QSKIP("the quorla program is not built in this tree");
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), config.path());
    process.setProcessEnvironment(environment);
    process.start(program, {});
    QVERIFY(process.waitForStarted(10000));
    QTRY_VERIFY_WITH_TIMEOUT(CatchesSignal(process.processId(), SIGTERM), 20000);
    QVERIFY(!QFile::exists(SettingsPath()));  // written only at the end of the run
    process.terminate();
    QVERIFY(process.waitForFinished(20000));
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(process.exitCode(), 0);
    QCOMPARE(ReadFile(SettingsPath()), kDefaultFile);
  }

  void terminationSignalAfterACommandLineFileEndsWithoutAsking() {
    const QString program = QCoreApplication::applicationDirPath() + QStringLiteral("/../../quorla");
    if (!QFile::exists(program)) QSKIP("the quorla program is not built in this tree");
    // A format 0 file with a program change and one note: the song opened from it is
    // unchanged, so the termination request ends the run without the save question.
    const QString song = config.filePath(QStringLiteral("note.mid"));
    QVERIFY(WriteFile(song, QByteArray("MThd\0\0\0\6\0\0\0\1\1\xE0MTrk\0\0\0\x10"
                                       "\0\xC0\x05\0\x90\x3C\x64\x83\x60\x80\x3C\0\0\xFF\x2F\0",
                                       38)));
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), config.path());
    process.setProcessEnvironment(environment);
    process.start(program, {song});
    QVERIFY(process.waitForStarted(10000));
    QTRY_VERIFY_WITH_TIMEOUT(CatchesSignal(process.processId(), SIGTERM), 20000);
    process.terminate();
    QVERIFY(process.waitForFinished(20000));
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(process.exitCode(), 0);
  }

  // SIGTERM while the start's "cannot open" box waits for OK ends the run like any other time:
  // the box is cancelled, the settings are written, the exit is clean.
  void terminationSignalDuringTheStartMessage() {
    const QString program = QCoreApplication::applicationDirPath() + QStringLiteral("/../../quorla");
    if (!QFile::exists(program)) QSKIP("the quorla program is not built in this tree");
    const QString song = config.filePath(QStringLiteral("broken.mid"));
    QVERIFY(WriteFile(song, QByteArray("MThd")));
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), config.path());
    process.setProcessEnvironment(environment);
    process.start(program, {song});
    QVERIFY(process.waitForStarted(10000));
    // The reason is logged just before the box is shown.
    QByteArray errors;
    QTRY_VERIFY_WITH_TIMEOUT((errors += process.readAllStandardError()).contains("fichier tronqué"), 20000);
    QTest::qWait(300);
    QVERIFY(process.state() == QProcess::Running);  // the box waits
    process.terminate();
    QVERIFY(process.waitForFinished(20000));
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(process.exitCode(), 0);
    QCOMPARE(ReadFile(SettingsPath()), kDefaultFile);
  }
};

QTEST_MAIN(StartUpTest)
#include "start_up_test.moc"
