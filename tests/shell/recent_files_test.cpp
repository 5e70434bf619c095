// The recent files (order, limit, storage beside the settings, their menu items and a file that
// went away), files dropped on the frame, and where the file dialogs start.
#include <QMenu>
#include <QMimeData>
#include <QTemporaryDir>
#include <QUrl>
#include <QtTest>
#include <sys/stat.h>

#include "model/song.h"
#include "ui/commands.h"
#include "shell/recent_files.h"
#include "ui/settings_file.h"
#include "shell/song_files.h"
#include "shell_test_support.h"

namespace {
QString ReadText(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// Delivers a drop of urls on the frame as a window system would: enter, then drop.
bool Drop(QWidget* target, const QList<QUrl>& urls) {
  QMimeData data;
  data.setUrls(urls);
  const QPointF at(200, 200);
  QDragEnterEvent enter(at.toPoint(), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(target, &enter);
  if (!enter.isAccepted()) return false;
  QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(target, &drop);
  return drop.isAccepted();
}
}  // namespace

class RecentFilesTest : public QObject {
  Q_OBJECT
  FrameFixture fixture;
  QTemporaryDir dir;
  ScriptedPlatformServices& Scripted() { return *fixture.platform; }
  MainFrame& Frame() { return *fixture.frame; }
  QString Path(const QString& name) { return dir.filePath(name); }

  QStringList FileMenuTexts() {
    QStringList texts;
    for (QAction* action : Frame().Menu().popups[kPopupFile]->actions()) {
      texts << (action->isSeparator() ? QStringLiteral("--") : action->text());
    }
    return texts;
  }

  // A saved song at path (a fresh project each time).
  void SaveSongAs(const QString& path) {
    Frame().OnCommand(kCommandNew);
    Scripted().AnswerFile(path);
    Frame().OnCommand(kCommandSaveAs);
  }

private slots:
  void init() { fixture.Start(); }
  void cleanup() {
    QCOMPARE(Scripted().unexpected, 0);
    QVERIFY(Scripted().AllAnswersUsed());
    fixture.Stop();
  }

  void listKeepsNewestFirstEachOnceAndEight() {
    QStringList list;
    for (int i = 1; i <= 10; ++i) list = WithRecentFile(list, QStringLiteral("/songs/%1.qrl").arg(i));
    QCOMPARE(list.size(), kRecentFileCount);
    QCOMPARE(list.first(), QStringLiteral("/songs/10.qrl"));
    QCOMPARE(list.last(), QStringLiteral("/songs/3.qrl"));
    // Opening one again moves it to the front; another spelling of it is the same file.
    list = WithRecentFile(list, QStringLiteral("/songs/x/../5.qrl"));
    QCOMPARE(list.size(), kRecentFileCount);
    QCOMPARE(list.mid(0, 3), (QStringList{"/songs/5.qrl", "/songs/10.qrl", "/songs/9.qrl"}));
    QCOMPARE(list.count(QStringLiteral("/songs/5.qrl")), 1);
    // What one line of the settings file cannot hold is not listed.
    QCOMPARE(WithRecentFile(list, QStringLiteral("/songs/a\nb.qrl")), list);
    QCOMPARE(WithoutRecentFile(list, QStringLiteral("/songs/9.qrl")).size(), kRecentFileCount - 1);
  }

  void storedAsReadableKeysBesideTheOtherSettings() {
    const QString settings = Path(QStringLiteral("store/quorla.ini"));
    QVERIFY(QDir().mkpath(Path("store")));
    QVERIFY(WriteBytes(settings, "[Options]\nGeneral=00\n; a comment\n"));
    const QStringList list{QStringLiteral("/a/été & co.qrl"), QStringLiteral("/b/two.mid")};
    QVERIFY(SaveRecentFiles(list, settings));
    const QString text = ReadText(settings);
    QVERIFY(text.contains(QStringLiteral("General=00\n; a comment\n")));
    QVERIFY(text.contains(QStringLiteral("[Recent]\nFile1=/a/été & co.qrl\nFile2=/b/two.mid\n")));
    QCOMPARE(LoadRecentFiles(settings), list);
    // A shorter list leaves no stale names behind.
    QVERIFY(SaveRecentFiles({QStringLiteral("/b/two.mid")}, settings));
    QCOMPARE(LoadRecentFiles(settings), QStringList{QStringLiteral("/b/two.mid")});
    QCOMPARE(LoadRecentFiles(Path(QStringLiteral("none.ini"))), QStringList());
  }

  // Saved and opened songs are listed above " Quitter ", newest first, eight at most; the
  // menu's own items keep their order; a new frame reads them back from the settings file.
  void menuListsThemAboveQuit() {
    const QStringList own{" Nouveau", " Ouvrir", " Enregistrer ", " Enregistrer sous ...", " Fermer projet",
                          " Importer", " Exporter en fichier MIDI ", " Convertir en temps réel en fichier WAVE  ",
                          " Exporter en fichier audio... ", " Quitter "};
    QCOMPARE(FileMenuTexts(), own);
    for (int i = 1; i <= 9; ++i) SaveSongAs(Path(QStringLiteral("song%1.qrl").arg(i)));
    QVERIFY(WriteBytes(Path("tune&co.mid"), OneNoteMidiFile()));
    Scripted().AnswerFile(Path("tune&co.mid"));
    Frame().OnCommand(kCommandImport);
    QCOMPARE(TheSong().GetProjectOpen(), 1);

    QStringList expected = own.mid(0, own.size() - 1);
    expected << QStringLiteral("&1 %1").arg(Path("tune&&co.mid"));
    for (int i = 9; i >= 3; --i) expected << QStringLiteral("&%1 %2").arg(10 - i + 1).arg(Path(QStringLiteral("song%1.qrl").arg(i)));
    expected << QStringLiteral("--") << QStringLiteral(" Quitter ");
    QCOMPARE(FileMenuTexts(), expected);
    QCOMPARE(Frame().RecentFiles().first(), Path("tune&co.mid"));

    // Another start reads the same list.
    fixture.frame->hide();
    auto* second = new MainFrame;
    second->SetRecentFilesStore(SettingsFilePath());
    QCOMPARE(second->RecentFiles(), Frame().RecentFiles());
    delete second;
  }

  // Choosing one opens it (the save question first); a file that went away is said and removed.
  void choosingOneOpensItOrRemovesIt() {
    SaveSongAs(Path("first.qrl"));
    SaveSongAs(Path("second.qrl"));
    TheSong().SetTempo(0, 100);  // modified
    auto item = [this](const QString& path) -> QAction* {
      for (QAction* action : Frame().Menu().popups[kPopupFile]->actions()) {
        if (action->data().toString() == path) return action;
      }
      return nullptr;
    };
    QVERIFY(item(Path("first.qrl")) != nullptr);
    Scripted().AnswerMessage(MessageAnswer::No);
    item(Path("first.qrl"))->trigger();
    QCOMPARE(Scripted().messages.size(), size_t(1));  // the save question
    QCOMPARE(SongFilePath(), Path("first.qrl"));
    QCOMPARE(Frame().RecentFiles().first(), Path("first.qrl"));

    QVERIFY(QFile::remove(Path("second.qrl")));
    item(Path("second.qrl"))->trigger();
    QCOMPARE(Scripted().messages.size(), size_t(2));
    QVERIFY(Scripted().messages[1].text.contains(Path("second.qrl")));
    QCOMPARE(SongFilePath(), Path("first.qrl"));  // nothing else changed
    QVERIFY(item(Path("second.qrl")) == nullptr);
    QCOMPARE(LoadRecentFiles(SettingsFilePath()), QStringList{Path("first.qrl")});
  }

  // A recent file that is there but is no song file is said for what it is, never opened (a
  // named pipe would block) and taken off the list; the song open stays as it was.
  void somethingElseInItsPlaceIsSaidForWhatItIs_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("said");
    QTest::newRow("gone") << "gone" << QString::fromUtf8("n'existe plus ; il est retiré de la liste .  ");
    QTest::newRow("folder") << "folder" << QString::fromUtf8(" est un dossier, pas un fichier de morceau ; il est retiré de la liste .  ");
    QTest::newRow("named pipe") << "fifo" << QString::fromUtf8(" est un tube nommé, pas un fichier de morceau ; il est retiré de la liste .  ");
    QTest::newRow("device") << "device" << QString::fromUtf8(" est un périphérique, pas un fichier de morceau ; il est retiré de la liste .  ");
  }
  void somethingElseInItsPlaceIsSaidForWhatItIs() {
    QFETCH(QString, kind);
    QFETCH(QString, said);
    const QString path = Path(QStringLiteral("tune-%1.mid").arg(kind));
    QVERIFY(WriteBytes(path, OneNoteMidiFile()));
    Scripted().AnswerFile(path);
    Frame().OnCommand(kCommandImport);
    SaveSongAs(Path(QStringLiteral("open.qrl")));
    QVERIFY(QFile::remove(path));
    if (kind == "folder") QVERIFY(QDir().mkdir(path));
    if (kind == "fifo") QCOMPARE(mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    if (kind == "device") QVERIFY(QFile::link(QStringLiteral("/dev/null"), path));
    QCOMPARE(RecentFileUnopenableText(Path(QStringLiteral("open.qrl"))), QString());

    QAction* item = nullptr;
    for (QAction* action : Frame().Menu().popups[kPopupFile]->actions())
      if (action->data().toString() == path) item = action;
    QVERIFY(item != nullptr);
    item->trigger();
    QCOMPARE(Scripted().messages.size(), size_t(1));
    QCOMPARE(Scripted().messages[0].text, kind == "gone" ? QString::fromUtf8("  Le fichier « %1 » ").arg(path) + said
                                                          : QString::fromUtf8("  « %1 »").arg(path) + said);
    QCOMPARE(Frame().RecentFiles(), QStringList{Path(QStringLiteral("open.qrl"))});
    QCOMPARE(SongFilePath(), Path(QStringLiteral("open.qrl")));
  }

  // A song or a Standard MIDI File dropped on the frame opens as Ouvrir would;
  // other files and several at once are refused.
  void droppedFilesOpen_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("qrl") << "dropped.qrl" << true;
    QTest::newRow("mid") << "dropped.mid" << true;
    QTest::newRow("midi") << "dropped.MIDI" << true;
    QTest::newRow("kar") << "dropped.kar" << true;
    QTest::newRow("rmi") << "dropped.rmi" << true;
    QTest::newRow("text") << "dropped.txt" << false;
  }
  void droppedFilesOpen() {
    QFETCH(QString, name);
    QFETCH(bool, accepted);
    Frame().OnCommand(kCommandNew);
    QVERIFY(SaveSong(Path("dropped.qrl")));
    Scripted().AnswerFile(Path("song.qrl"));
    Frame().OnCommand(kCommandSaveAs);
    QByteArray bytes = OneNoteMidiFile();
    if (name.endsWith(QLatin1String(".rmi"))) {
      const QByteArray size = QByteArray::fromHex("00000000");
      QByteArray riff = "RIFF" + size + "RMID" + "data" + size + bytes;
      const auto putLe32 = [&riff](int at, quint32 value) {
        for (int i = 0; i < 4; ++i) riff[at + i] = char(value >> (8 * i));
      };
      putLe32(4, quint32(riff.size() - 8));
      putLe32(16, quint32(bytes.size()));
      bytes = riff;
    }
    if (!name.endsWith(QLatin1String(".qrl"))) QVERIFY(WriteBytes(Path(name), bytes));
    TheSong().SetTempo(0, 100);  // modified: opening a song asks first

    const bool song = name.endsWith(QLatin1String(".qrl"));
    if (accepted) Scripted().AnswerMessage(MessageAnswer::No);
    QCOMPARE(Drop(&Frame(), {QUrl::fromLocalFile(Path(name))}), accepted);
    if (!accepted) {
      QTest::qWait(20);
      QCOMPARE(SongFilePath(), Path("song.qrl"));
      return;
    }
    QTRY_COMPARE(Frame().RecentFiles().first(), Path(name));
    if (song) {
      QCOMPARE(SongFilePath(), Path(name));
    } else {
      // A song of its own, untitled: the old one was replaced, not added to.
      QCOMPARE(SongImportPath(), Path(name));
      QCOMPARE(SongFilePath(), QString());
      QVERIFY(TheSong().GetLists()->sequenceHead != nullptr);  // the note came in
      QCOMPARE(TheSong().GetTempoAt(0) == 100, false);
      QCOMPARE(TheSong().GetModified(), 0);
    }
    QCOMPARE(Scripted().messages.size(), size_t(1));  // the save question
    QVERIFY(Scripted().fileRequests.size() == 1);  // only the first Save As: no dialog for a drop
  }

  void severalFilesOrARemoteOneAreRefused() {
    QVERIFY(WriteBytes(Path("a.mid"), OneNoteMidiFile()));
    QVERIFY(!Drop(&Frame(), {QUrl::fromLocalFile(Path("a.mid")), QUrl::fromLocalFile(Path("a.mid"))}));
    QVERIFY(!Drop(&Frame(), {QUrl(QStringLiteral("https://example.org/a.mid"))}));
    QCOMPARE(TheSong().GetProjectOpen(), 0);
  }

  // The dialogs start in the current song's folder, else in the last one used.
  void dialogsStartInTheSongsFolder() {
    QTemporaryDir other;
    Frame().OnCommand(kCommandNew);
    Scripted().AnswerFile(other.filePath(QStringLiteral("here.qrl")));
    Frame().OnCommand(kCommandSaveAs);
    Scripted().AnswerFile(QString());
    Frame().OnCommand(kCommandExportMidi);
    QCOMPARE(Scripted().fileRequests.back().folder, QDir(other.path()).absolutePath());

    // Open keeps the song until a file is chosen: its dialog starts in the song's folder.
    Scripted().AnswerFile(QString());
    Frame().OnCommand(kCommandOpen);
    QCOMPARE(Scripted().fileRequests.back().folder, QDir(other.path()).absolutePath());
  }
};

QTEST_MAIN(RecentFilesTest)
#include "recent_files_test.moc"
