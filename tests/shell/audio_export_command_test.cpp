// " Exporter en fichier audio... " from the frame's menu: the save dialog's request, a render
// to the end through the progress window, and a cancel half way that leaves no file.
#include <QFile>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

#include "dialogs/audio_render_dialog.h"
#include "files/qrl_file.h"
#include "model/song.h"
#include "ui/commands.h"
#include "shell_test_support.h"

namespace {

// A project with a note on every beat for `seconds` at 120 BPM.
void FillSong(int seconds) {
  CSong& song = TheSong();
  SequenceHeader header;
  header.track = 0;
  // 120 BPM is two quarters a second, so 4 seconds make 8 beats.
  header.endTick = seconds * 2 * song.GetTicksPerQuarter();
  CSequence* sequence = song.AddSequence(header);
  for (int beat = 0; beat < seconds * 2; ++beat) {
    CObjectEventNote* note = song.AddNote(sequence);
    note->tick = beat * song.GetTicksPerQuarter();
    // Half a beat long, which leaves a gap before the next note.
    note->endTick = note->tick + song.GetTicksPerQuarter() / 2;
    // Climbs from 60 to 71, then starts over.
    note->note = 60 + beat % 12;
    note->velocity = 100;
  }
  song.SetSongEnd(header.endTick);
}

}  // namespace

// Drives the export through the frame's menu command, with scripted platform services standing in
// for the user. Answers to the file and modal dialogs are queued before the command is sent,
// because the dialogs are run and answered before SendFrameCommand returns. After each test,
// cleanup checks that no answer was left over and nothing unexpected was asked.
class AudioExportCommandTest : public QObject {
  Q_OBJECT
  FrameFixture fixture;
  // Shared by the tests of this object, so each uses file names of its own; a leftover file would
  // upset the checks that a path does not exist.
  QTemporaryDir dir;
  ScriptedPlatformServices& Scripted() { return *fixture.platform; }
  MainFrame& Frame() { return *fixture.frame; }

private slots:
  void init() { fixture.Start(); }
  void cleanup() {
    QCOMPARE(Scripted().unexpected, 0);
    QVERIFY(Scripted().AllAnswersUsed());
    fixture.Stop();
  }

  void offeredAfterTheRealTimeWaveItemWhileAProjectIsOpen() {
    const QList<QAction*> file = Frame().Menu().popups[kPopupFile]->actions();
    QAction* item = Frame().Menu().Command(kCommandExportAudio);
    QVERIFY(item);
    QCOMPARE(item->text(), QStringLiteral(" Exporter en fichier audio... "));
    QCOMPARE(file.indexOf(item), file.indexOf(Frame().Menu().Command(kCommandConvertToWave)) + 1);
    QVERIFY(!item->isEnabled());
    SendFrameCommand(kCommandNew);
    QVERIFY(item->isEnabled());
  }

  void rendersTheSongToTheChosenFileAndLeavesTheSongAlone() {
    SendFrameCommand(kCommandNew);
    FillSong(4);
    // FillSong may have marked the song; from zero, the check at the end tells whether the export
    // itself marked it.
    TheSong().SetModified(0);
    const QString path = dir.filePath(QStringLiteral("chanson.flac"));
    Scripted().AnswerFile(path);
    // Stays -1 if the progress window never opens, which the comparison with 1000 then catches.
    int shown = -1;
    // Runs in place of the user while the dialog is up, and what it returns is taken as the
    // dialog's result.
    Scripted().AnswerModal([&shown](QDialog& dialog) {
      auto& render = static_cast<AudioRenderDialog&>(dialog);
      (void)QTest::qWaitFor([&render] { return render.Finished() != 0; }, 30000);
      QTest::qWait(100);  // the polling timer shows the end
      shown = render.Progress()->value();
      return render.QDialog::result();
    });
    SendFrameCommand(kCommandExportAudio);
    QCOMPARE(Scripted().fileRequests.back().title, QStringLiteral("Exporter en fichier audio sous..."));
    QVERIFY(Scripted().fileRequests.back().filterDescription.contains(QStringLiteral("*.ogg")));
    QCOMPARE(Scripted().modalDialogs.back(), QStringLiteral("AudioRenderDialog"));
    QCOMPARE(shown, 1000);
    QVERIFY(QFile::exists(path));
    QVERIFY(QFile(path).size() > 10000);
    // The .part file next to the target must not outlive the render.
    QVERIFY(!QFile::exists(path + QStringLiteral(".part")));
    QCOMPARE(Scripted().beeps, 1);
    QVERIFY(Scripted().messages.empty());
    QCOMPARE(TheSong().GetModified(), 0);
  }

  // The export plays with the soundfont live playback and the command line choose
  // (QUORLA_SOUNDFONT here), so it gives the very bytes of a render of the saved song; one that
  // does not load is named in the message.
  void takesTheSoundFontOfLivePlaybackAndGivesTheBytesOfTheSavedSong() {
    SendFrameCommand(kCommandNew);
    FillSong(3);
    // Queues one file answer and one modal answer, then sends the command. Both answers are used
    // up by a single export, so they are queued anew on each call.
    auto exportTo = [this](const QString& path) {
      Scripted().AnswerFile(path);
      Scripted().AnswerModal([](QDialog& dialog) {
        auto& render = static_cast<AudioRenderDialog&>(dialog);
        (void)QTest::qWaitFor([&render] { return render.Finished() != 0; }, 30000);
        QTest::qWait(100);
        return render.QDialog::result();
      });
      SendFrameCommand(kCommandExportAudio);
    };
    // Changed between the two exports without restarting anything, so the choice has to be read
    // again when an export starts.
    qputenv("QUORLA_SOUNDFONT", "/nonexistent/chosen.sf2");
    exportTo(dir.filePath(QStringLiteral("absent.wav")));
    QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("absent.wav"))));
    QCOMPARE(Scripted().messages.size(), size_t(1));
    QVERIFY2(Scripted().messages.back().text.contains(QStringLiteral("« /nonexistent/chosen.sf2 » : fichier introuvable")),
             qPrintable(Scripted().messages.back().text));

    qputenv("QUORLA_SOUNDFONT", "/usr/share/sounds/sf2/TimGM6mb.sf2");
    const QString exported = dir.filePath(QStringLiteral("exported.wav"));
    exportTo(exported);
    // The environment belongs to the whole process; left set, it would reach the tests that run
    // later.
    qunsetenv("QUORLA_SOUNDFONT");
    QVERIFY(QFile::exists(exported));
    const std::string saved = dir.filePath(QStringLiteral("saved.qrl")).toStdString();
    QCOMPARE(Save(TheSong(), saved.c_str()), 1);
    // A second song filled from the saved file, so the reference render depends on what was saved
    // and not on the open project.
    CSong loaded;
    loaded.Reset();
    QCOMPARE(Load(loaded, saved.c_str()), 1);
    OfflineRenderOptions options;
    // The variable is unset by now, so the same soundfont is named outright.
    options.soundFont = "/usr/share/sounds/sf2/TimGM6mb.sf2";
    const std::string rendered = dir.filePath(QStringLiteral("rendered.wav")).toStdString();
    QCOMPARE(int(RenderSongToFile(loaded, rendered, options)), int(RenderResult::kDone));
    QFile a(exported), b(QString::fromStdString(rendered));
    QVERIFY(a.open(QIODevice::ReadOnly) && b.open(QIODevice::ReadOnly));
    const QByteArray bytes = a.readAll();
    // Two empty files would also compare equal; the size rules that out.
    QVERIFY(bytes.size() > 10000);
    QVERIFY(bytes == b.readAll());
  }

  void cancelledHalfWayLeavesNoFile() {
    SendFrameCommand(kCommandNew);
    // Four minutes of music, 480 notes, to keep the render running long enough to be caught half
    // way.
    FillSong(240);
    const QString path = dir.filePath(QStringLiteral("long.wav"));
    Scripted().AnswerFile(path);
    int seen = -1;
    // Starts as true so that the test fails if the scripted dialog is never reached.
    bool finishedEarly = true;
    Scripted().AnswerModal([&](QDialog& dialog) {
      auto& render = static_cast<AudioRenderDialog&>(dialog);
      (void)QTest::qWaitFor([&render] { return render.Progress()->value() >= 500 || render.Finished(); }, 60000);
      // Both values are read before the click, as cancelling may change them. The progress bar
      // ends at 1000, so 500 is half way.
      seen = render.Progress()->value();
      finishedEarly = render.Finished();
      render.CancelButton()->click();
      return int(QDialog::Rejected);
    });
    SendFrameCommand(kCommandExportAudio);
    QVERIFY2(!finishedEarly, "the render ended before it could be cancelled");
    QVERIFY(seen >= 500 && seen < 1000);
    QVERIFY(!QFile::exists(path));
    QVERIFY(!QFile::exists(path + QStringLiteral(".part")));
    // A finished export beeps once; a cancelled one stays silent and shows no message.
    QCOMPARE(Scripted().beeps, 0);
    QVERIFY(Scripted().messages.empty());
  }
};

QTEST_MAIN(AudioExportCommandTest)
#include "audio_export_command_test.moc"
