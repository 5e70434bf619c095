// `cmake --install` into a fresh prefix, checked the way the desktop reads the files: the exact
// file list, the launcher and metainfo through their validators, the song type through Qt's MIME
// database, the icons as images, the (compressed) manual pages through groff, and both programs'
// --help and --version without a display.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QImage>
#include <QMimeDatabase>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <memory>
#include <ostream>

#include "files/qrl_file.h"
#include "model/song.h"

// Readable failure messages.
void PrintTo(const QString& text, std::ostream* out) { *out << '"' << text.toStdString() << '"'; }
// GoogleTest finds these by argument-dependent lookup, so they stand in the global namespace with
// the Qt types. One entry a line keeps long file lists comparable.
void PrintTo(const QStringList& texts, std::ostream* out) { *out << texts.join(u'\n').toStdString(); }

namespace {

const QString kId = QStringLiteral(QUORLA_APPLICATION_ID);
// The whole folder is deleted before the installation, so it must be one that holds nothing but
// this test's files.
const QString kPrefix = QStringLiteral(QUORLA_TEST_PREFIX);
// Each size stands for two files, an application icon and a song-type icon, both in the expected
// list and in the image checks.
const int kIconSizes[] = {16, 32, 48, 64, 128, 256};

// An exit code of -1 with empty texts means the program did not start, crashed or ran out of time.
struct ProcessRun {
  int exitCode = -1;
  QString out;
  QString err;
};

// Runs `program` with `arguments`, without any display in its environment.
ProcessRun RunWithoutDisplay(const QString& program, const QStringList& arguments) {
  QProcess process;
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  // QT_QPA_PLATFORM goes too: a value such as offscreen would let a Qt program start with no
  // display and hide the error the tests expect.
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) environment.remove(QString::fromLatin1(name));
  process.setProcessEnvironment(environment);
  process.start(program, arguments);
  ProcessRun run;
  // The exit code has meaning only after a normal end, so the other cases return the default
  // result. A program still running after a minute is killed when the QProcess is destroyed.
  if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit) return run;
  run.exitCode = process.exitCode();
  run.out = QString::fromUtf8(process.readAllStandardOutput());
  run.err = QString::fromUtf8(process.readAllStandardError());
  return run;
}

QString Installed(const QString& relative) { return kPrefix + u'/' + relative; }

// A missing file reads as empty text, so it shows up as failed content checks in the caller.
QString ReadText(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// The text of a gzip-compressed file, or empty when it is not one.
QString ReadCompressed(const QString& path) {
  const ProcessRun unpack = RunWithoutDisplay(QStringLiteral("gzip"), {QStringLiteral("-dc"), path});
  return unpack.exitCode == 0 ? unpack.out : QString();
}

// The French manual pages, where the desktop's man looks for them in a French locale.
QString ManualPage(const char* page) {
  return Installed(QStringLiteral("share/man/fr/man1/%1.gz").arg(QString::fromLatin1(page)));
}

// The value of `key` in the [Desktop Entry] group of a launcher.
QString DesktopValue(const QString& text, const QString& key) {
  // The key is escaped because of keys like GenericName[fr], whose brackets would otherwise be a
  // character class. The equals sign right after the key keeps GenericName from matching its
  // translated line. The first matching line counts, and a missing key gives an empty string.
  const QRegularExpression line(QStringLiteral("^%1=(.*)$").arg(QRegularExpression::escape(key)),
                                QRegularExpression::MultilineOption);
  return line.match(text).captured(1);
}

bool HaveTool(const char* name) { return !QStandardPaths::findExecutable(QString::fromLatin1(name)).isEmpty(); }

// One installation serves all the tests of this fixture. Tests that put files of their own into
// the prefix delete them at their end, because the test of the exact file list reads the same
// folder.
class InstallTest : public ::testing::Test {
protected:
  static void SetUpTestSuite() {
    // Files left by an earlier run would turn up as extras in the file list.
    QDir(kPrefix).removeRecursively();
    QProcess install;
    install.start(QStringLiteral(QUORLA_CMAKE),
                  {QStringLiteral("--install"), QStringLiteral(QUORLA_BUILD_DIR), QStringLiteral("--prefix"), kPrefix});
    installed_ = install.waitForFinished(120000) && install.exitStatus() == QProcess::NormalExit &&
                 install.exitCode() == 0;
    if (!installed_) std::fprintf(stderr, "%s\n", install.readAllStandardError().constData());
  }
  // A fatal failure here keeps the test body from running, so no test judges a half-made
  // installation.
  void SetUp() override { ASSERT_TRUE(installed_) << "cmake --install failed"; }
  static bool installed_;
};
bool InstallTest::installed_ = false;

}  // namespace

TEST_F(InstallTest, InstallsExactlyTheProgramsAndTheirDesktopFiles) {
  QStringList expected = {
      QStringLiteral("bin/quorla"),
      QStringLiteral("bin/quorla-cli"),
      QStringLiteral("libexec/quorla/quorla-cli-engine"),
      QStringLiteral("share/applications/%1.desktop").arg(kId),
      QStringLiteral("share/mime/packages/%1.xml").arg(kId),
      QStringLiteral("share/metainfo/%1.metainfo.xml").arg(kId),
      QStringLiteral("share/man/fr/man1/quorla.1.gz"),
      QStringLiteral("share/man/fr/man1/quorla-cli.1.gz"),
      QStringLiteral("share/doc/quorla/changelog.gz"),
  };
  for (const int size : kIconSizes) {
    // arg replaces every occurrence of the lowest-numbered place marker, so one size fills both
    // halves of 16x16 and, in the line above, the identifier then goes into %2.
    expected << QStringLiteral("share/icons/hicolor/%1x%1/apps/%2.png").arg(size).arg(kId)
             << QStringLiteral("share/icons/hicolor/%1x%1/mimetypes/application-x-quorla.png").arg(size);
  }
  QStringList found;
  for (QDirIterator it(kPrefix, QDir::Files, QDirIterator::Subdirectories); it.hasNext();) {
    found << QDir(kPrefix).relativeFilePath(it.next());
  }
  // The directory walk has no set order, so both lists are sorted before they are compared.
  expected.sort();
  found.sort();
  EXPECT_EQ(expected, found);  // nothing missing, and no test program or library leaks in
  for (const char* program : {"bin/quorla", "bin/quorla-cli", "libexec/quorla/quorla-cli-engine"}) {
    EXPECT_TRUE(QFileInfo(Installed(QString::fromLatin1(program))).isExecutable()) << program;
  }
}

TEST_F(InstallTest, LauncherOpensSongsAndMidiFilesWithTheProgramAndItsIcon) {
  const QString path = Installed(QStringLiteral("share/applications/%1.desktop").arg(kId));
  const QString text = ReadText(path);
  // %f hands over a single file, which agrees with the program refusing a second one on its
  // command line.
  EXPECT_EQ(DesktopValue(text, QStringLiteral("Exec")), QStringLiteral("quorla %f"));
  EXPECT_EQ(DesktopValue(text, QStringLiteral("Icon")), kId);
  EXPECT_EQ(DesktopValue(text, QStringLiteral("Categories")), QStringLiteral("AudioVideo;Audio;Midi;Sequencer;"));
  const QStringList types = DesktopValue(text, QStringLiteral("MimeType")).split(u';', Qt::SkipEmptyParts);
  EXPECT_TRUE(types.contains(QStringLiteral("application/x-quorla"))) << types.join(u' ').toStdString();
  EXPECT_TRUE(types.contains(QStringLiteral("audio/midi"))) << types.join(u' ').toStdString();
  // Read by every locale: English by default, French as the translation.
  EXPECT_EQ(DesktopValue(text, QStringLiteral("GenericName")), QStringLiteral("MIDI Sequencer"));
  EXPECT_EQ(DesktopValue(text, QStringLiteral("GenericName[fr]")), QString::fromUtf8("Séquenceur MIDI"));
  EXPECT_TRUE(DesktopValue(text, QStringLiteral("Comment")).contains(QStringLiteral("MIDI songs")));
  EXPECT_TRUE(DesktopValue(text, QStringLiteral("Comment[fr]")).contains(QStringLiteral("morceaux MIDI")));
  // Docks match the window to its launcher by the window's class.
  EXPECT_EQ(DesktopValue(text, QStringLiteral("StartupWMClass")), QStringLiteral("quorla"));
  // The skip comes last, so the checks above have counted even where the validator is absent.
  if (!HaveTool("desktop-file-validate")) GTEST_SKIP() << "desktop-file-validate is not installed";
  const ProcessRun check = RunWithoutDisplay(QStringLiteral("desktop-file-validate"), {path});
  EXPECT_EQ(check.exitCode, 0) << check.out.toStdString() << check.err.toStdString();
  EXPECT_EQ(check.out + check.err, QString());  // hints and warnings too
}

TEST_F(InstallTest, MetainfoNamesTheLauncherAndValidates) {
  const QString path = Installed(QStringLiteral("share/metainfo/%1.metainfo.xml").arg(kId));
  const QString text = ReadText(path);
  EXPECT_TRUE(text.contains(QStringLiteral("<id>%1</id>").arg(kId)));
  EXPECT_TRUE(text.contains(QStringLiteral(">%1.desktop</launchable>").arg(kId)));
  EXPECT_TRUE(text.contains(QStringLiteral("<release version=\"%1\"").arg(QStringLiteral(QUORLA_VERSION))));
  if (!HaveTool("appstreamcli")) GTEST_SKIP() << "appstreamcli is not installed";
  // Without the network the result depends on the file alone, not on whether its links can be
  // reached.
  const ProcessRun check = RunWithoutDisplay(QStringLiteral("appstreamcli"), {QStringLiteral("validate"), QStringLiteral("--no-net"), path});
  EXPECT_EQ(check.exitCode, 0) << check.out.toStdString() << check.err.toStdString();
}

// The distribution's changelog: this version first, signed by the project's address.
TEST_F(InstallTest, ChangelogOpensWithThisVersion) {
  const QString text = ReadCompressed(Installed(QStringLiteral("share/doc/quorla/changelog.gz")));
  EXPECT_TRUE(text.startsWith(QStringLiteral("quorla (%1) ").arg(QStringLiteral(QUORLA_VERSION)))) << text.toStdString();
  // The pattern is the closing line of a Debian changelog entry: a space, two dashes, the name,
  // the address in angle brackets, two spaces and the date. The line breaks among the excluded
  // characters keep name and address on one line, and the address needs text on both sides of an
  // @.
  const QRegularExpression signature(QStringLiteral("^ -- [^<\n]+ <[^@>\n]+@[^>\n]+>  \\w{3}, \\d{2} \\w{3} \\d{4} "),
                                     QRegularExpression::MultilineOption);
  EXPECT_TRUE(signature.match(text).hasMatch()) << text.toStdString();
  // An address at localhost fits the pattern, so it is ruled out separately.
  EXPECT_FALSE(text.contains(QStringLiteral("localhost"))) << text.toStdString();
}

// The test runs with the prefix's share/ first in XDG_DATA_DIRS, so Qt's MIME database (the one
// the file dialogs use) reads the installed type.
TEST_F(InstallTest, SongFilesAreKnownByNameAndByTheirFirstBytes) {
  const QString folder = kPrefix + QStringLiteral("/samples");
  ASSERT_TRUE(QDir().mkpath(folder));
  auto song = std::make_unique<CSong>();
  song->Reset();
  ASSERT_EQ(1, Save(*song, QFile::encodeName(folder + QStringLiteral("/chanson.qrl")).constData()));
  // The copy has the same bytes and no extension, so its type can only come from the content.
  ASSERT_TRUE(QFile::copy(folder + QStringLiteral("/chanson.qrl"), folder + QStringLiteral("/sans-extension")));
  QFile other(folder + QStringLiteral("/autre"));
  ASSERT_TRUE(other.open(QIODevice::WriteOnly));
  other.write("quorla  and then some bytes");  // the lower-case spelling is not a song
  // Closing writes the buffered bytes out; the database reads the file from disk below.
  other.close();

  QMimeDatabase database;
  const QMimeType byName = database.mimeTypeForFile(folder + QStringLiteral("/chanson.qrl"));
  EXPECT_EQ(byName.name(), QStringLiteral("application/x-quorla"));
  EXPECT_EQ(byName.comment(), QStringLiteral("Morceau Quorla"));
  EXPECT_EQ(byName.iconName(), QStringLiteral("application-x-quorla"));
  EXPECT_EQ(database.mimeTypeForFile(folder + QStringLiteral("/sans-extension")).name(), QStringLiteral("application/x-quorla"));
  EXPECT_NE(database.mimeTypeForFile(folder + QStringLiteral("/autre")).name(), QStringLiteral("application/x-quorla"));
  QDir(folder).removeRecursively();
}

TEST_F(InstallTest, IconsAreDrawnAtEverySize) {
  for (const int size : kIconSizes) {
    for (const QString& icon : {QStringLiteral("apps/%1.png").arg(kId), QStringLiteral("mimetypes/application-x-quorla.png")}) {
      const QString path = Installed(QStringLiteral("share/icons/hicolor/%1x%1/").arg(size) + icon);
      const QImage image(path);
      // A null image has no pixels to read, so the test stops here rather than at the checks
      // below.
      ASSERT_FALSE(image.isNull()) << path.toStdString();
      EXPECT_EQ(image.size(), QSize(size, size)) << path.toStdString();
      // Something is drawn, and the corners of the rounded frame stay transparent.
      EXPECT_EQ(qAlpha(image.pixel(size / 2, size / 2)), 255) << path.toStdString();
      EXPECT_EQ(qAlpha(image.pixel(0, 0)), 0) << path.toStdString();
    }
  }
}

TEST_F(InstallTest, ManualPagesFormatCleanlyAndCoverEveryCommand) {
  for (const char* page : {"quorla.1", "quorla-cli.1"}) {
    const QString text = ReadCompressed(ManualPage(page));
    ASSERT_FALSE(text.isEmpty()) << page << " is not a gzip-compressed page";
    const QString path = kPrefix + QStringLiteral("/unpacked-") + QString::fromLatin1(page);
    {
      // The inner block ends the QFile's life, which closes it and puts the whole page on disk
      // before groff opens it.
      QFile unpacked(path);
      ASSERT_TRUE(unpacked.open(QIODevice::WriteOnly));
      unpacked.write(text.toUtf8());
    }
    if (HaveTool("groff")) {
      // -ww turns on all warnings, -z drops the formatted page and -K utf8 gives the encoding the
      // copy was written in.
      const ProcessRun format = RunWithoutDisplay(QStringLiteral("groff"),
                                           {QStringLiteral("-man"), QStringLiteral("-ww"), QStringLiteral("-z"),
                                            QStringLiteral("-K"), QStringLiteral("utf8"), path});
      EXPECT_EQ(format.exitCode, 0) << page;
      // Warnings leave the exit code at 0, so the error output must be empty as well.
      EXPECT_EQ(format.err, QString()) << page;
    }
    for (const char* section : {".SH NOM", ".SH SYNOPSIS", ".SH OPTIONS", ".SH CODES DE SORTIE", ".SH FICHIERS",
                                ".SH ENVIRONNEMENT"}) {
      EXPECT_TRUE(text.contains(QString::fromUtf8(section))) << page << " lacks " << section;
    }
    QFile::remove(path);
  }
  // Every command the program lists in its usage has its own section in the page.
  const ProcessRun usage = RunWithoutDisplay(Installed(QStringLiteral("bin/quorla-cli")), {QStringLiteral("--help")});
  const QString page = ReadCompressed(ManualPage("quorla-cli.1"));
  // A usage line that starts with two spaces and "quorla-cli convert" gives the name convert;
  // lines with other indentation are passed over.
  const QRegularExpression commandLine(QStringLiteral("^  quorla-cli ([a-z]+)"), QRegularExpression::MultilineOption);
  int commands = 0;
  for (auto it = commandLine.globalMatch(usage.out); it.hasNext(); ++commands) {
    const QString name = it.next().captured(1);
    EXPECT_TRUE(page.contains(QStringLiteral("\n.SS ") + name)) << "no section for " << name.toStdString();
  }
  // Without a minimum, a usage text in another layout would match nothing and the loop would pass
  // without a check.
  EXPECT_GE(commands, 4);
}

TEST_F(InstallTest, ProgramsAnswerOptionsWithoutADisplay) {
  struct Case {
    const char* program;
    QStringList arguments;
    int exitCode;
    const char* expected;  // in standard output for 0, in standard error otherwise
  };
  // Exit code 2 goes with a command line that is refused, 1 with an accepted one that cannot go
  // on. The refused ones are run without a display too, so they show that the options are judged
  // before the display is looked for.
  const Case cases[] = {
      {"quorla", {QStringLiteral("--help")}, 0, "Utilisation : quorla [OPTIONS] [FICHIER]"},
      {"quorla", {QStringLiteral("-h")}, 0, "--version"},
      {"quorla", {QStringLiteral("--version")}, 0, "Quorla " QUORLA_VERSION "\n"},
      {"quorla", {QStringLiteral("-v")}, 0, "Quorla " QUORLA_VERSION "\n"},
      {"quorla", {QStringLiteral("--frobnicate")}, 2, "option inconnue « --frobnicate »"},
      {"quorla", {QStringLiteral("a.qrl"), QStringLiteral("b.qrl")}, 2, "« b.qrl » en trop"},
      {"quorla", {QStringLiteral("-platform")}, 2, "« -platform » attend une valeur"},
      // Not an option: the file is taken, and only then is the missing display found.
      {"quorla", {QStringLiteral("chanson.qrl")}, 1, "aucun affichage"},
      {"quorla-cli", {QStringLiteral("--version")}, 0, "quorla-cli " QUORLA_VERSION "\n"},
      {"quorla-cli", {QStringLiteral("--help")}, 0, "quorla-cli convert"},
      {"quorla-cli", {QStringLiteral("--frobnicate")}, 2, "option inconnue « --frobnicate »"},
      // The engine's commands find their helper in libexec.
      {"quorla-cli", {QStringLiteral("ports")}, 0, "output -1\t"},
  };
  for (const Case& c : cases) {
    const ProcessRun run = RunWithoutDisplay(Installed(QStringLiteral("bin/") + QString::fromLatin1(c.program)), c.arguments);
    const std::string what = std::string(c.program) + " " + c.arguments.join(u' ').toStdString();
    EXPECT_EQ(run.exitCode, c.exitCode) << what;
    // The expected text need only occur somewhere in the stream that fits the exit code, so one
    // phrase stands for a whole usage text.
    EXPECT_TRUE((c.exitCode == 0 ? run.out : run.err).contains(QString::fromUtf8(c.expected)))
        << what << "\nout: " << run.out.toStdString() << "\nerr: " << run.err.toStdString();
  }
}

int main(int argc, char** argv) {
  // A core application is enough and needs no display: QImage, unlike QPixmap, works without a GUI
  // application.
  QCoreApplication application(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
