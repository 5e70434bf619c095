// The settings file: its exact line, damaged records, values written back, other lines kept.
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>
#include <csignal>
#include <cstring>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include "model/settings.h"
#include "model/transport_options.h"
#include "files/profile_text.h"
#include "ui/settings_file.h"

namespace {

const char kDefaultLine[] =
    "General=FFFFFFFF0000000001000000000000000000000000000000070000003F000000010000000100000028"
    "0000002500000009000000090000006E0000006400000076";

QByteArray ReadFile(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void WriteFile(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
  QCOMPARE(file.write(bytes), bytes.size());
}

Settings Defaults() {
  Settings settings;
  SetDefaultSettings(settings);
  return settings;
}

bool Same(const Settings& a, const Settings& b) { return std::memcmp(&a, &b, sizeof(Settings)) == 0; }

}  // namespace

class SettingsFileTest : public QObject {
  Q_OBJECT
private slots:
  void defaultsWriteTheKnownLine() {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("quorla/quorla.ini"));  // folder made on demand
    QCOMPARE(SaveSettings(Defaults(), path), 1);
    QCOMPARE(ReadFile(path), QByteArray("[Options]\n") + kDefaultLine + "\n");
    // Written through a temporary file: nothing but the settings file is left in the folder.
    QCOMPARE(QDir(dir.filePath(QStringLiteral("quorla"))).entryList(QDir::Files),
             QStringList{QStringLiteral("quorla.ini")});
  }

  void valuesComeBackAndOtherLinesStay() {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("quorla.ini"));
    WriteFile(path, "; kept\r\n[Other]\r\nGeneral=1234\r\n[options]\r\nName=x\r\nGeneral=00\r\n\r\n[Last]\r\nA=b");
    Settings changed = Defaults();
    changed.outputDevice = 3;
    changed.inputDevice = 2;
    changed.quantizeOn = 1;
    changed.quantizeDivision = 4;
    changed.inputFilter = 127;
    changed.metronomeDefaults[6] = 127;
    changed.metronomeDefaults[4] = -2;
    QCOMPARE(SaveSettings(changed, path), 1);

    const QByteArray text = ReadFile(path);
    QVERIFY(text.startsWith("; kept\r\n[Other]\r\nGeneral=1234\r\n[options]\r\nName=x\r\nGeneral="));
    QVERIFY(text.endsWith("\r\n\r\n[Last]\r\nA=b"));
    QCOMPARE(text.count("General="), 2);

    Settings loaded = Defaults();
    QCOMPARE(LoadSettings(loaded, path), 1);
    QVERIFY(Same(loaded, changed));

    // Saving again over its own output changes nothing.
    QCOMPARE(SaveSettings(changed, path), 1);
    QCOMPARE(ReadFile(path), text);
  }

  void sectionAndKeyAreAddedWhereMissing() {
    QCOMPARE(SetProfileValue("[A]\nx=1", "Options", "General", "V"), std::string("[A]\nx=1\n[Options]\nGeneral=V\n"));
    QCOMPARE(SetProfileValue("[Options]\nx=1\n\n[B]\n", "Options", "General", "V"),
             std::string("[Options]\nx=1\nGeneral=V\n\n[B]\n"));
    QCOMPARE(SetProfileValue("[Options]\nx=1", "Options", "General", "V"), std::string("[Options]\nx=1\nGeneral=V\n"));
    QCOMPARE(SetProfileValue("", "Options", "General", "V"), std::string("[Options]\nGeneral=V\n"));
  }

  // Any single changed digit, a wrong length, a non-hexadecimal character or a missing key or
  // section leaves every value as it was.
  void damagedRecordsAreIgnoredAsAWhole() {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("quorla.ini"));
    const QByteArray value = QByteArray(kDefaultLine).mid(8);
    QCOMPARE(value.size(), 130);

    Settings marker = Defaults();
    marker.outputDevice = 7;  // any change would show
    std::vector<QByteArray> damaged;
    for (int i = 0; i < value.size(); ++i) {
      QByteArray copy = value;
      copy[i] = copy[i] == '0' ? '1' : '0';
      damaged.push_back("[Options]\nGeneral=" + copy + "\n");
    }
    damaged.push_back("[Options]\nGeneral=" + value.left(128) + "\n");
    damaged.push_back("[Options]\nGeneral=" + value + "00\n");
    damaged.push_back("[Options]\nGeneral=" + value.left(129) + "G\n");
    damaged.push_back("[Options]\nGeneral=\n");
    damaged.push_back("[Options]\nOther=" + value + "\n");
    damaged.push_back("[Elsewhere]\nGeneral=" + value + "\n");
    damaged.push_back("General=" + value + "\n");
    damaged.push_back(QByteArray());
    for (const QByteArray& text : damaged) {
      WriteFile(path, text);
      Settings settings = marker;
      QCOMPARE(LoadSettings(settings, path), 0);
      QVERIFY2(Same(settings, marker), text.constData());
    }

    // No file at all keeps them too; the undamaged value, in any letter case, is read.
    Settings settings = marker;
    QCOMPARE(LoadSettings(settings, dir.filePath(QStringLiteral("missing.ini"))), 0);
    QVERIFY(Same(settings, marker));
    WriteFile(path, "[OPTIONS]\n  general = " + value.toLower() + "  \n");
    QCOMPARE(LoadSettings(settings, path), 1);
    QVERIFY(Same(settings, Defaults()));
  }

  void fileLivesInTheUsersConfigFolder() {
    const QByteArray saved = qgetenv("XDG_CONFIG_HOME");
    qputenv("XDG_CONFIG_HOME", "/tmp/some config");
    QCOMPARE(SettingsFilePath(), QStringLiteral("/tmp/some config/quorla/quorla.ini"));
    qunsetenv("XDG_CONFIG_HOME");
    QCOMPARE(SettingsFilePath(), QDir::homePath() + QStringLiteral("/.config/quorla/quorla.ini"));
    if (!saved.isNull()) qputenv("XDG_CONFIG_HOME", saved);
  }

  // A pipe would block the start before any window, a device would never end: both leave the
  // defaults in force, and neither is replaced by a plain file at exit.
  void onlyRegularFilesAreRead() {
    QTemporaryDir dir;
    const QString pipe = dir.filePath(QStringLiteral("pipe.ini"));
    QCOMPARE(mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    const QString device = dir.filePath(QStringLiteral("device.ini"));
    QVERIFY(QFile::link(QStringLiteral("/dev/zero"), device));
    for (const QString& path : {pipe, device}) {
      Settings settings = Defaults();
      settings.outputDevice = 7;
      QCOMPARE(LoadSettings(settings, path), 0);
      QCOMPARE(settings.outputDevice, 7);
      QCOMPARE(SaveSettings(Defaults(), path), 0);
    }
    QVERIFY(!QFileInfo(pipe).isSymLink() && !QFileInfo(pipe).isFile());
    QCOMPARE(QFileInfo(device).symLinkTarget(), QStringLiteral("/dev/zero"));
  }

  // Everything else of a large file with other sections survives the write, byte for byte.
  void largeFileKeepsEverythingElse() {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("quorla.ini"));
    const QByteArray after = "\nRecent=a.qrl\n[Big]\n" + QByteArray(2 << 20, 'z') + "\n";
    WriteFile(path, "[Ports]\nOutput=synth\n[Options]\nGeneral=00" + after);
    QCOMPARE(SaveSettings(Defaults(), path), 1);
    QCOMPARE(ReadFile(path), "[Ports]\nOutput=synth\n[Options]\n" + QByteArray(kDefaultLine) + after);
    Settings loaded = Defaults();
    loaded.outputDevice = 7;
    QCOMPARE(LoadSettings(loaded, path), 1);
    QVERIFY(Same(loaded, Defaults()));
    // More keys go in the same way, each in its section.
    QCOMPARE(UpdateProfileFile(path, {{"Ports", "Input", "keys"}, {"Recent", "File1", "b.qrl"}}), 1);
    const QByteArray text = ReadFile(path);
    QVERIFY(text.startsWith("[Ports]\nOutput=synth\nInput=keys\n[Options]\n"));
    QVERIFY(text.endsWith(after + "[Recent]\nFile1=b.qrl\n"));
  }

  // A write that fails part-way (here past a file-size limit, as on a full disk) keeps the old
  // file whole; nothing is renamed over it.
  void failedWriteKeepsTheOldFile() {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("quorla.ini"));
    const QByteArray old = "[Other]\nA=b\n[Options]\n" + QByteArray(kDefaultLine) + "\n";
    WriteFile(path, old);
    Settings changed = Defaults();
    changed.outputDevice = 3;
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit saved{};
    QCOMPARE(getrlimit(RLIMIT_FSIZE, &saved), 0);
    rlimit limited = saved;
    limited.rlim_cur = 64;
    QCOMPARE(setrlimit(RLIMIT_FSIZE, &limited), 0);
    const int result = SaveSettings(changed, path);
    setrlimit(RLIMIT_FSIZE, &saved);
    QCOMPARE(result, 0);
    QCOMPARE(ReadFile(path), old);
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("quorla.ini")});
  }

  // A link to the settings file stays a link; its target gets the record.
  void linkedFileIsWrittenThroughTheLink() {
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("real.ini"));
    const QString path = dir.filePath(QStringLiteral("quorla.ini"));
    WriteFile(target, "[Other]\nA=b\n");
    QVERIFY(QFile::link(target, path));
    QCOMPARE(SaveSettings(Defaults(), path), 1);
    QVERIFY(QFileInfo(path).isSymLink());
    QCOMPARE(ReadFile(target), "[Other]\nA=b\n[Options]\n" + QByteArray(kDefaultLine) + "\n");
  }

  void transportOptionsHaveReadableKeysBesideTheRecord() {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("quorla.ini"));
    QCOMPARE(SaveSettings(Defaults(), path), 1);
    TransportOptions options;
    options.countInBars = 2;
    options.midiClockOut = 1;
    QCOMPARE(SaveTransportOptions(options, path), 1);
    QCOMPARE(ReadFile(path), QByteArray("[Options]\n") + kDefaultLine + "\nCountInBars=2\nMidiClockOut=1\n");
    // Saving the record again keeps the keys, and the keys do not disturb the record.
    QCOMPARE(SaveSettings(Defaults(), path), 1);
    Settings loaded{};
    QCOMPARE(LoadSettings(loaded, path), 1);
    QVERIFY(Same(loaded, Defaults()));
    TransportOptions back;
    QCOMPARE(LoadTransportOptions(back, path), 1);
    QCOMPARE(back.countInBars, 2);
    QCOMPARE(back.midiClockOut, 1);

    struct Case { const char* text; int countIn, clock, result; };
    const Case cases[] = {
        {"[Options]\nCountInBars=7\nMidiClockOut=5\n", 2, 1, 1},  // brought into range
        {"[Options]\nCountInBars=-1\n", 0, 0, 0},                  // one key missing
        {"[Options]\nCountInBars=un\nMidiClockOut=\n", 1, 0, 0},   // unreadable: left as they were
    };
    for (const Case& c : cases) {
      WriteFile(path, c.text);
      TransportOptions read;
      read.countInBars = 1;
      QCOMPARE(LoadTransportOptions(read, path), c.result);
      QCOMPARE(read.countInBars, c.countIn);
      QCOMPARE(read.midiClockOut, c.clock);
    }
  }

  void unwritablePlaceFailsQuietly() {
    QTemporaryDir dir;
    const QString blocker = dir.filePath(QStringLiteral("file"));
    WriteFile(blocker, "x");
    QCOMPARE(SaveSettings(Defaults(), blocker + QStringLiteral("/quorla/quorla.ini")), 0);
    QCOMPARE(ReadFile(blocker), QByteArray("x"));
  }
};

QTEST_GUILESS_MAIN(SettingsFileTest)
#include "settings_file_test.moc"
