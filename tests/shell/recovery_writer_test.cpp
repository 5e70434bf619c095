// The recovery writer over the open song: when it writes (after an edit, never during a gesture),
// what it writes (the bytes the saver writes, in process or from a child), what a failed write
// leaves, and when the file goes (saved, given up, adopted, the end of the run).
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <sys/resource.h>

#include "files/qrl_file.h"
#include "files/recovery_file.h"
#include "model/song.h"
#include "shell/app_objects.h"
#include "ui/commands.h"
#include "shell/recovery_writer.h"
#include "shell_test_support.h"

namespace {

// A program that has ended: names its files without being this one.
ProcessIdentity Owner(uint64_t shift = 1000) {
  ProcessIdentity identity = CurrentProcessIdentity();
  identity.startTime += shift;
  return identity;
}

std::vector<uint8_t> SavedBytes() {
  std::vector<uint8_t> bytes;
  SaveSongBytes(TheSong(), bytes);
  return bytes;
}

// The song bytes of a recovery file, empty when there is none (or it is bad).
std::vector<uint8_t> Recovered(const std::string& path, RecoveryHeader* header = nullptr) {
  RecoveryHeader read;
  std::vector<uint8_t> bytes;
  ReadRecoveryFile(path, read, bytes);
  if (header) *header = read;
  return bytes;
}

bool Exists(const std::string& path) { return QFileInfo::exists(QString::fromStdString(path)); }

QStringList Entries(const QTemporaryDir& dir) { return QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::System); }

// An edit as a gesture makes it: one undo step.
void TempoEdit(int bpm) {
  CSong& song = TheSong();
  EditStepScope step(song, "Tempo");
  song.SetTempo(0, bpm);
}

void AddNotes(int count) {
  CSong& song = TheSong();
  EditStepScope step(song, "Notes");
  SequenceHeader header{};
  header.endTick = 1536;
  CSequence* sequence = song.AddSequence(header);
  for (int i = 0; i < count; ++i) {
    CObjectEventNote* note = song.AddNote(sequence);
    note->tick = i;
    note->endTick = i + 10;
    note->note = 60;
    note->velocity = 90;
  }
  song.SetModified();
}

}  // namespace

class RecoveryWriterTest : public QObject {
  Q_OBJECT
  std::unique_ptr<QTemporaryDir> dir;
  std::string Folder() const { return dir->path().toStdString(); }

private slots:
  void init() {
    dir = std::make_unique<QTemporaryDir>();
    TheSong().Reset();
    TheSong().SetProjectOpen(1);
  }
  void cleanup() {
    TheSong().Reset();
    TheSong().SetProjectOpen(0);
  }

  void writesAfterAnEditAndNeverDuringAGesture() {
    RecoveryWriter writer(TheSong(), Folder(), Owner());
    writer.SetInProcessLimit(SIZE_MAX);
    writer.Poll();
    writer.WaitIdle();
    QVERIFY2(Entries(*dir).isEmpty(), "an unmodified song has nothing to recover");

    // A drag: its step is open while the song changes under it.
    CSong& song = TheSong();
    song.history.BeginStep(song, "Déplacer");
    song.SetTempo(0, 90);
    for (int i = 0; i < 3; ++i) writer.Poll();
    writer.WaitIdle();
    QVERIFY(Entries(*dir).isEmpty());
    song.history.EndStep(song);
    writer.Poll();
    writer.WaitIdle();
    const std::string path = writer.FilePath();
    QCOMPARE(Entries(*dir), QStringList{QString::fromStdString(RecoveryFileName(Owner(), 1))});
    QVERIFY(Recovered(path) == SavedBytes());
    QCOMPARE(writer.WritesDone(), 1);

    // Nothing new, nothing written; the next edit replaces the file.
    writer.Poll();
    writer.WaitIdle();
    QCOMPARE(writer.WritesDone(), 1);
    TempoEdit(140);
    writer.Poll();
    writer.WaitIdle();
    QCOMPARE(writer.WritesDone(), 2);
    QVERIFY(Recovered(path) == SavedBytes());
    QCOMPARE(TheSong().GetTempoAt(0), 140);

    // A gesture that only selects keeps no step but changes what the file holds.
    {
      EditStepScope step(TheSong(), "Créer");
      SequenceHeader header{};
      header.endTick = 384;
      TheSong().AddSequence(header);
    }
    writer.Poll();
    writer.WaitIdle();
    const int beforeSelection = writer.WritesDone();
    {
      EditStepScope step(TheSong(), "Sélection");
      TheSong().GetLists()->sequenceHead->selected = 1;
    }
    QCOMPARE(TheSong().history.UndoName(), std::string("Créer"));  // the selection kept no step
    writer.Poll();
    writer.WaitIdle();
    QCOMPARE(writer.WritesDone(), beforeSelection + 1);
    QVERIFY(Recovered(path) == SavedBytes());

    // A change that marks nothing (the view) still reaches the file of a modified song.
    TheSong().SetScrollX(-480);
    writer.Poll();
    writer.WaitIdle();
    QCOMPARE(writer.WritesDone(), beforeSelection + 2);
    QVERIFY(Recovered(path) == SavedBytes());

    // Saved: the file goes, and the next edit writes under another name.
    const QString saved = dir->filePath(QStringLiteral("song.qrl"));
    QVERIFY(Save(TheSong(), saved.toLocal8Bit().constData()));
    writer.Poll();
    writer.WaitIdle();
    QVERIFY(!Exists(path));
    TempoEdit(100);
    writer.Poll();
    writer.WaitIdle();
    QVERIFY(writer.FilePath() != path);
    RecoveryHeader header;
    QVERIFY(Recovered(writer.FilePath(), &header) == SavedBytes());
    QCOMPARE(QString::fromStdString(header.filePath), saved);
  }

  void aHeldMouseButtonIsAGesture() {
    RecoveryWriter writer(TheSong(), Folder(), Owner());
    writer.SetInProcessLimit(SIZE_MAX);
    QWidget widget;
    widget.resize(100, 100);
    widget.show();
    QVERIFY(QTest::qWaitForWindowExposed(&widget));
    QTest::mousePress(&widget, Qt::LeftButton, {}, QPoint(10, 10));
    if (QGuiApplication::mouseButtons() == Qt::NoButton) QSKIP("this platform does not report held buttons");
    TempoEdit(90);
    writer.Poll();
    writer.WaitIdle();
    QVERIFY(Entries(*dir).isEmpty());
    QTest::mouseRelease(&widget, Qt::LeftButton, {}, QPoint(10, 10));
    writer.Poll();
    writer.WaitIdle();
    QCOMPARE(writer.WritesDone(), 1);
  }

  void aLargeSongIsTakenInAChildProcess() {
    RecoveryWriter writer(TheSong(), Folder(), Owner());
    writer.SetInProcessLimit(0);
    AddNotes(5000);
    writer.Poll();
    writer.WaitIdle();
    QCOMPARE(writer.SnapshotsInChild(), 1);
    QCOMPARE(writer.WritesDone(), 1);
    const std::vector<uint8_t> expected = SavedBytes();
    QVERIFY(expected.size() > 5000 * 24);
    QVERIFY(Recovered(writer.FilePath()) == expected);
  }

  void aFailedWriteLeavesThePreviousFileAndIsTriedAgain() {
    RecoveryWriter writer(TheSong(), Folder(), Owner());
    writer.SetInProcessLimit(SIZE_MAX);
    TempoEdit(90);
    writer.Poll();
    writer.WaitIdle();
    const std::vector<uint8_t> first = Recovered(writer.FilePath());
    QVERIFY(!first.empty());

    // Writes past a few kilobytes are refused, as a full disk would refuse them.
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit saved{};
    QCOMPARE(getrlimit(RLIMIT_FSIZE, &saved), 0);
    rlimit limited = saved;
    limited.rlim_cur = 4096;
    QCOMPARE(setrlimit(RLIMIT_FSIZE, &limited), 0);
    AddNotes(2000);
    writer.Poll();
    writer.WaitIdle();
    setrlimit(RLIMIT_FSIZE, &saved);
    QCOMPARE(writer.WritesFailed(), 1);
    QVERIFY(Recovered(writer.FilePath()) == first);
    QCOMPARE(Entries(*dir).size(), 1);  // no temporary left

    // Without a new edit, the next look writes what failed.
    writer.Poll();
    writer.WaitIdle();
    QCOMPARE(writer.WritesDone(), 2);
    QVERIFY(Recovered(writer.FilePath()) == SavedBytes());
  }

  void givenUpChangesLeaveNoFile() {
    RecoveryWriter writer(TheSong(), Folder(), Owner());
    writer.SetInProcessLimit(SIZE_MAX);
    TempoEdit(90);
    writer.Poll();
    writer.WaitIdle();
    const std::string path = writer.FilePath();
    QVERIFY(Exists(path));
    writer.Discard();  // the save question answered Non
    writer.Poll();
    writer.WaitIdle();
    QVERIFY(Entries(*dir).isEmpty());
    QVERIFY(TheSong().GetModified());
    // The end of the run writes nothing back.
    writer.Finish();
    QVERIFY(Entries(*dir).isEmpty());
  }

  void theEndOfTheRunWritesTheLastChange() {
    RecoveryWriter writer(TheSong(), Folder(), Owner());
    writer.SetInProcessLimit(SIZE_MAX);
    TempoEdit(90);
    writer.Poll();
    TempoEdit(95);  // after the last look
    writer.Finish();
    QVERIFY(Recovered(writer.FilePath()) == SavedBytes());
    // And nothing moves afterwards.
    TempoEdit(99);
    writer.Poll();
    writer.WaitIdle();
    QCOMPARE(writer.WritesDone(), 2);
  }

  void anAdoptedFileGoesOnceTheSongIsWrittenAgain() {
    const ProcessIdentity ended = Owner(5000);
    const std::vector<uint8_t> song = SavedBytes();
    RecoveryHeader header;
    header.owner = ended;
    const std::string old = RecoveryFileName(ended, 3);
    QVERIFY(WriteRecoveryFile(Folder(), old, header, song.data(), song.size()));
    RecoveryWriter writer(TheSong(), Folder(), Owner());
    writer.SetInProcessLimit(SIZE_MAX);
    writer.Adopt(Folder() + "/" + old);
    TheSong().SetModified(1);  // as a recovered song is
    writer.Poll();
    writer.WaitIdle();
    QCOMPARE(Entries(*dir), QStringList{QString::fromStdString(RecoveryFileName(Owner(), 1))});
  }

  void nonToTheSaveQuestionRemovesTheFile() {
    FrameFixture fixture;
    fixture.Start();
    RecoveryWriter writer(TheSong(), Folder(), Owner());
    writer.SetInProcessLimit(SIZE_MAX);
    SetProgramRecoveryWriter(&writer);
    fixture.frame->OnCommand(kCommandNew);
    TempoEdit(90);
    writer.Poll();
    writer.WaitIdle();
    QVERIFY(Exists(writer.FilePath()));
    // Fermer projet, the save question answered Non: the changes are given up.
    fixture.platform->AnswerMessage(MessageAnswer::No);
    fixture.frame->OnCommand(kCommandCloseProject);
    writer.WaitIdle();
    QVERIFY(Entries(*dir).isEmpty());
    // Nouveau after an edit, answered Oui, saves; nothing is left either.
    fixture.frame->OnCommand(kCommandNew);
    TempoEdit(91);
    writer.Poll();
    writer.WaitIdle();
    QCOMPARE(Entries(*dir).size(), 1);
    fixture.platform->AnswerMessage(MessageAnswer::Yes);
    fixture.platform->AnswerFile(dir->filePath(QStringLiteral("new.qrl")));
    fixture.frame->OnCommand(kCommandNew);
    writer.Poll();
    writer.WaitIdle();
    QCOMPARE(Entries(*dir), QStringList{QStringLiteral("new.qrl")});
    SetProgramRecoveryWriter(nullptr);
    fixture.Stop();
  }

  void namesOfTwoProgramsDiffer() {
    RecoveryWriter first(TheSong(), Folder(), Owner(1000));
    RecoveryWriter second(TheSong(), Folder(), Owner(2000));
    first.SetInProcessLimit(SIZE_MAX);
    second.SetInProcessLimit(SIZE_MAX);
    TempoEdit(90);
    first.Poll();
    second.Poll();
    first.WaitIdle();
    second.WaitIdle();
    QVERIFY(first.FilePath() != second.FilePath());
    QCOMPARE(Entries(*dir).size(), 2);
  }
};

QTEST_MAIN(RecoveryWriterTest)
#include "recovery_writer_test.moc"
