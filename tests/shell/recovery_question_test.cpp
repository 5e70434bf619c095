// The start after a crash: which recovery files are asked about, the question's text and buttons,
// and what Oui, Non and Plus tard do, through the scripted platform services.
#include <QTemporaryDir>
#include <QtTest>

#include "files/qrl_file.h"
#include "files/recovery_file.h"
#include "model/song.h"
#include "shell/recovery_question.h"
#include "shell/recovery_writer.h"
#include "shell_test_support.h"

namespace {

ProcessIdentity Ended(uint64_t shift) {
  ProcessIdentity identity = CurrentProcessIdentity();
  identity.startTime += shift;
  return identity;
}

// The bytes of a song with `sequences` sequences and tempo `bpm`.
std::vector<uint8_t> SongBytes(int sequences, int bpm) {
  CSong song;
  song.Reset();
  song.SetTempo(0, bpm);
  for (int i = 0; i < sequences; ++i) {
    SequenceHeader header{};
    header.track = i;
    header.endTick = 1536;
    song.AddSequence(header);
  }
  std::vector<uint8_t> bytes;
  SaveSongBytes(song, bytes);
  return bytes;
}

int SequenceCount() {
  int count = 0;
  for (const CSequence* s = TheSong().GetLists()->sequenceHead; s; s = s->next) ++count;
  return count;
}

}  // namespace

class RecoveryQuestionTest : public QObject {
  Q_OBJECT
  FrameFixture fixture;
  std::unique_ptr<QTemporaryDir> dir;
  std::string Folder() const { return dir->path().toStdString(); }
  std::string Path(const std::string& name) const { return Folder() + "/" + name; }
  bool Exists(const std::string& name) const { return QFileInfo::exists(QString::fromStdString(Path(name))); }

  // A recovery file left by an ended program, written `at` seconds after the epoch.
  std::string Leave(uint64_t shift, const std::string& filePath, int sequences, int64_t at) {
    const ProcessIdentity owner = shift ? Ended(shift) : CurrentProcessIdentity();
    RecoveryHeader header;
    header.owner = owner;
    header.filePath = filePath;
    header.writtenAtMs = at;
    const std::vector<uint8_t> bytes = SongBytes(sequences, 77);
    const std::string name = RecoveryFileName(owner, 1);
    if (!WriteRecoveryFile(Folder(), name, header, bytes.data(), bytes.size())) return {};
    return name;
  }

private slots:
  void init() {
    fixture.Start();
    dir = std::make_unique<QTemporaryDir>();
  }
  void cleanup() { fixture.Stop(); }

  void ouiOpensTheSongModifiedWithItsFileName() {
    const std::string usable = Leave(1000, "/home/a/chanson.qrl", 3, 500);
    const std::string running = Leave(0, "/home/a/autre.qrl", 1, 600);
    const std::string truncated = Leave(2000, "/home/a/abimee.qrl", 1, 700);
    QFile::resize(QString::fromStdString(Path(truncated)), 30);
    RecoveryWriter writer(TheSong(), Folder(), Ended(9000));
    writer.SetInProcessLimit(SIZE_MAX);

    fixture.platform->AnswerMessage(MessageAnswer::Yes);
    QCOMPARE(OfferRecoveredSongs(*fixture.frame, Folder(), &writer), 1);
    const auto& messages = fixture.platform->messages;
    QCOMPARE(messages.size(), size_t{1});  // neither the running program's file nor the bad one
    QCOMPARE(messages[0].text,
             QStringLiteral("Quorla s'est arrêté sans enregistrer « chanson.qrl ». Récupérer les modifications ?"));
    QCOMPARE(messages[0].buttons, MessageButtons::YesNoLater);
    QCOMPARE(messages[0].caption, QStringLiteral("Quorla 1.0"));

    CSong& song = TheSong();
    QCOMPARE(song.GetProjectOpen(), 1);
    QCOMPARE(song.GetModified(), 1);
    QCOMPARE(QString::fromUtf8(song.GetFilePath()), QStringLiteral("/home/a/chanson.qrl"));
    QCOMPARE(SequenceCount(), 3);
    QCOMPARE(song.GetTempoAt(0), 77);
    QCOMPARE(fixture.frame->windowTitle(), QStringLiteral("Quorla 1.0  :  chanson.qrl "));

    // The bad file went aside; the running program's file is untouched.
    QVERIFY(!Exists(truncated));
    QVERIFY(Exists(truncated + ".bad"));
    QVERIFY(Exists(running));
    // The recovered file goes once this program's own file holds the song.
    QVERIFY(Exists(usable));
    writer.Poll();
    writer.WaitIdle();
    QVERIFY(!Exists(usable));
    QVERIFY(QFileInfo::exists(QString::fromStdString(writer.FilePath())));
  }

  void nonRemovesAndPlusTardKeeps() {
    const std::string newer = Leave(1000, "", 2, 900);  // a song never saved
    const std::string older = Leave(2000, "/x/vieux.qrl", 1, 100);
    fixture.platform->AnswerMessage(MessageAnswer::No);
    fixture.platform->AnswerMessage(MessageAnswer::Cancel);  // Plus tard
    QCOMPARE(OfferRecoveredSongs(*fixture.frame, Folder(), nullptr), 0);
    const auto& messages = fixture.platform->messages;
    QCOMPARE(messages.size(), size_t{2});
    // Newest first.
    QVERIFY(messages[0].text.contains(QStringLiteral("« sans titre »")));
    QVERIFY(messages[1].text.contains(QStringLiteral("« vieux.qrl »")));
    QVERIFY(!Exists(newer));
    QVERIFY(Exists(older));
    QCOMPARE(TheSong().GetProjectOpen(), 0);

    // Asked again at the next start.
    fixture.platform->AnswerMessage(MessageAnswer::Cancel);
    QCOMPARE(OfferRecoveredSongs(*fixture.frame, Folder(), nullptr), 0);
    QCOMPARE(messages.size(), size_t{3});
    QVERIFY(Exists(older));
    QVERIFY(fixture.platform->AllAnswersUsed());
  }

  void afterOneSongIsRecoveredTheOthersWait() {
    const std::string first = Leave(1000, "/x/un.qrl", 1, 900);
    const std::string second = Leave(2000, "/x/deux.qrl", 2, 100);
    fixture.platform->AnswerMessage(MessageAnswer::Yes);
    QCOMPARE(OfferRecoveredSongs(*fixture.frame, Folder(), nullptr), 1);
    QCOMPARE(fixture.platform->messages.size(), size_t{1});
    QCOMPARE(QString::fromUtf8(TheSong().GetFilePath()), QStringLiteral("/x/un.qrl"));
    QVERIFY(Exists(second));
  }
};

QTEST_MAIN(RecoveryQuestionTest)
#include "recovery_question_test.moc"
