// The program's command line: which song it opens, with the window system's options around it.
// (--help, --version and the usage errors are checked on the installed program, without a
// display, in tests/install.)
#include <QtTest>

#include "shell/command_line.h"

// The first test is driven by a table: each row gives the arguments after the program name, the
// expected outcome and the expected song.
class CommandLineTest : public QObject {
  Q_OBJECT

private slots:
  void fileAndWindowSystemOptions_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("outcome");
    QTest::addColumn<QString>("file");
    // The outcomes travel as int, a type the test tables can store without registering the enum.
    const int run = static_cast<int>(CommandLine::Outcome::kRun);
    const int error = static_cast<int>(CommandLine::Outcome::kUsageError);
    QTest::newRow("nothing") << QStringList{} << run << QString();
    QTest::newRow("a song") << QStringList{"chanson.qrl"} << run << "chanson.qrl";
    // `offscreen` is the value of `-platform` and must not be taken for the song, which stands
    // between options on both sides.
    QTest::newRow("Qt options around it")
        << QStringList{"-platform", "offscreen", "morceau.MID", "-reverse", "--style=Fusion"} << run << "morceau.MID";
    QTest::newRow("a name that looks like an option") << QStringList{"--", "-bizarre.qrl"} << run << "-bizarre.qrl";
    // The song is dropped: the file comes back empty when help is asked for.
    QTest::newRow("help wins over a file") << QStringList{"chanson.qrl", "--help"}
                                           << static_cast<int>(CommandLine::Outcome::kShowHelp) << QString();
    QTest::newRow("letters are not bundled") << QStringList{"-hv"} << error << QString();
    QTest::newRow("a value for a flag") << QStringList{"--version=2"} << error << QString();
  }
  void fileAndWindowSystemOptions() {
    QFETCH(QStringList, arguments);
    QFETCH(int, outcome);
    QFETCH(QString, file);
    // The first entry is the program's own path. It is not a song, and the error text checked
    // below starts with the short name instead of this path.
    const CommandLine line = ParseCommandLine(QStringList{"/usr/bin/quorla"} + arguments);
    QCOMPARE(static_cast<int>(line.outcome), outcome);
    QCOMPARE(line.file, file);
    if (line.outcome == CommandLine::Outcome::kUsageError) QVERIFY(line.text.startsWith("quorla : "));
  }
  void verboseGoesWithASong() {
    const CommandLine line = ParseCommandLine({"quorla", "--verbose", "chanson.qrl"});
    QCOMPARE(static_cast<int>(line.outcome), static_cast<int>(CommandLine::Outcome::kRun));
    QCOMPARE(line.file, QStringLiteral("chanson.qrl"));
    QVERIFY(line.verbose);
    QVERIFY(!ParseCommandLine({"quorla", "chanson.qrl"}).verbose);
  }
};

// Runs without a GUI application object, so no display is needed.
QTEST_GUILESS_MAIN(CommandLineTest)
#include "command_line_test.moc"
