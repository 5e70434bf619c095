// The sequence information dialog: the texts it shows, what OK writes back through the song,
// the limits of a text, and the layout holding the French labels whole.
#include <QCheckBox>
#include <QFile>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>
#include <vector>

#include "dialogs/sequence_info_dialog.h"
#include "files/smf_export.h"
#include "model/events.h"
#include "model/settings.h"
#include "model/song.h"
#include "ui/commands.h"
#include "ui/scripted_platform_services.h"
#include "tests/shell/shell_test_support.h"
#include "ui/text_encoding.h"

namespace {

// Runs the sequence information dialog over a CSong and checks the song's information texts,
// include flag and modified mark afterwards. Texts cross two encodings: the model keeps
// Windows-1252 bytes while the line edits hold Unicode, so expected values are bytes on the song's
// side and strings on the dialog's side. RunWithOk fills the dialog and presses OK, InfoBytes
// reads one kind back, and InfoKinds shows which texts exist and in what order. The song is reset
// before each test; the frame command test works on the program's own song instead.
const int kEditIds[] = {kInfoLyric, kInfoCopyright, kInfoComment, kInfoMarker, kInfoCuePoint};

SequenceInfoDialog& AsInfo(QDialog& dialog) { return static_cast<SequenceInfoDialog&>(dialog); }

QByteArray InfoBytes(const CSong& song, int kind) {
  // One byte more than the longest text, for the terminating zero at which QByteArray stops
  // reading. A kind without a text is expected to come back empty.
  char text[kMaxTextLength + 1];
  song.GetInfoText(kind, text);
  return QByteArray(text);
}

// The kinds of the song's information texts, in list order.
std::vector<int> InfoKinds(CSong& song) {
  std::vector<int> kinds;
  // The cast from the general next pointer is unchecked: it relies on this list holding nothing
  // but text events.
  for (const CObjectMetaEventText* e = song.GetLists()->infoTextHead; e != nullptr;
       e = static_cast<const CObjectMetaEventText*>(e->next)) {
    kinds.push_back(e->kind);
  }
  return kinds;
}

// The length is passed separately. An empty array removes the text of that kind, which the tests
// use to get rid of the default comment.
void SetInfo(CSong& song, int kind, const QByteArray& bytes) {
  song.SetInfoText(kind, bytes.constData(), static_cast<int>(bytes.size()));
}

// Runs the dialog through the platform services, letting `edit` fill it before OK.
int RunWithOk(CSong& song, std::function<void(SequenceInfoDialog&)> edit) {
  ScriptedPlatformServices platform;
  // The edits run first and OK is clicked after them, so result() already holds the outcome when
  // it is returned.
  platform.AnswerModal([&](QDialog& dialog) {
    edit(AsInfo(dialog));
    QTest::mouseClick(AsInfo(dialog).OkButton(), Qt::LeftButton);
    return dialog.result();
  });
  const int result = RunSequenceInfoDialog(nullptr, song);
  // -1 matches neither OK (1) nor cancel (0), so an unexpected set of dialogs fails the caller's
  // comparison.
  if (platform.modalDialogs != std::vector<QString>{QStringLiteral("SequenceInfoDialog")}) return -1;
  return result;
}

}  // namespace

class SequenceInfoDialogTest : public QObject {
  Q_OBJECT

  Settings settings{};
  // Takes the address of settings, which therefore has to be declared before it.
  CSong song{&settings};

private slots:
  void init() {
    SetDefaultSettings(settings);
    // A reset song is not empty: it carries one text, the default comment, and has its include
    // flag set. Several tests below count on both.
    song.Reset();
  }

  void opensOnTheSongsTextsAndFlag() {
    // Windows-1252 bytes of the model show as their characters: 0x80 euro, 0x9C oe, 0xE9 e acute.
    SetInfo(song, kMetaMarker, QByteArray("\x80 \x9C \xE9t\xE9"));
    // Blanks at both ends are shown as stored; trailing ones are cut only when OK writes the text
    // back.
    SetInfo(song, kMetaLyric, QByteArray("  la la  "));
    song.SetIncludeInfo(0);
    SequenceInfoDialog dialog(nullptr, song);
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Informations séquence"));
    QCOMPARE(dialog.Edit(kInfoComment)->text(), QStringLiteral("Réalisé avec QUORLA 1.0"));
    QCOMPARE(dialog.Edit(kInfoMarker)->text(), QStringLiteral("€ œ été"));
    QCOMPARE(dialog.Edit(kInfoLyric)->text(), QStringLiteral("  la la  "));
    QCOMPARE(dialog.Edit(kInfoCopyright)->text(), QString());
    QCOMPARE(dialog.Edit(kInfoCuePoint)->text(), QString());
    QCOMPARE(dialog.IncludeBox()->isChecked(), false);
    QCOMPARE(dialog.IncludeBox()->text(), QStringLiteral(" Inclure les informations dans le fichier MIDI"));
    QVERIFY(dialog.OkButton()->isDefault());
    QCOMPARE(dialog.CancelButton()->text(), QStringLiteral("Annuler"));

    song.SetIncludeInfo(1);
    // A second dialog is built to read the changed flag, as the first one was filled before the
    // change.
    SequenceInfoDialog checked(nullptr, song);
    QCOMPARE(checked.IncludeBox()->isChecked(), true);
    checked.show();
    QVERIFY(QTest::qWaitForWindowExposed(&checked));
    // OK has the focus on opening, not the first line edit.
    QCOMPARE(checked.focusWidget(), static_cast<QWidget*>(checked.OkButton()));
  }

  void okWritesEveryTextBackInItsOrder() {
    SetInfo(song, kMetaText, QByteArray());  // no comment yet: the list shows the order of the writes
    SetInfo(song, kMetaMarker, QByteArray("ancien"));
    song.SetModified(0);
    // Trailing blanks are cut and leading ones stay: "  Paroles du refrain   " keeps its first two
    // spaces and loses its last three. A character without a Windows-1252 code, such as the last
    // one of the cue point, is stored as a question mark.
    const struct {
      int id;
      const char* typed;  // UTF-8
      int kind;
      QByteArray stored;  // Windows-1252; empty = no text of that kind
    } cases[] = {
        {kInfoLyric, "  Paroles du refrain   ", kMetaLyric, QByteArray("  Paroles du refrain")},
        {kInfoComment, "Créé à Noël", kMetaText, QByteArray("Cr\xE9\xE9 \xE0 No\xEBl")},
        {kInfoCopyright, "© 2026 Moi", kMetaCopyright, QByteArray("\xA9 2026 Moi")},
        {kInfoMarker, "    ", kMetaMarker, QByteArray()},  // blanks only: removed
        {kInfoCuePoint, "€ œ — ™ 日", kMetaCuePoint, QByteArray("\x80 \x9C \x97 \x99 ?")},
    };
    QCOMPARE(RunWithOk(song, [&](SequenceInfoDialog& dialog) {
      for (const auto& c : cases) dialog.Edit(c.id)->setText(QString::fromUtf8(c.typed));
    }), 1);
    // The marker held "ancien" before, so an empty result proves that it was removed and not
    // merely skipped.
    for (const auto& c : cases) QCOMPARE(InfoBytes(song, c.kind), c.stored);
    // Lyric, comment and copyright are made in that order; the marker is gone.
    QCOMPARE(InfoKinds(song), (std::vector<int>{kMetaLyric, kMetaText, kMetaCopyright, kMetaCuePoint}));
    QCOMPARE(song.GetModified(), 1);
  }

  void okStoresTheIncludeFlag() {
    // Runs from 1 and then from 0, so that both ticking and unticking the box are stored.
    for (const int before : {1, 0}) {
      song.SetIncludeInfo(before);
      QCOMPARE(RunWithOk(song, [](SequenceInfoDialog& dialog) {
        dialog.IncludeBox()->setChecked(!dialog.IncludeBox()->isChecked());
      }), 1);
      QCOMPARE(song.GetIncludeInfo(), 1 - before);
    }
  }

  void okFollowsTheSongsModifiedRule() {
    // Writing an existing text marks the song even when it is unchanged ...
    song.SetModified(0);
    QCOMPARE(RunWithOk(song, [](SequenceInfoDialog&) {}), 1);
    // The literal is split because a hex escape takes in every hex digit that follows: without the
    // break, the "a" would become part of \xE9.
    QCOMPARE(InfoBytes(song, kMetaText), QByteArray("R\xE9" "alis\xE9 avec QUORLA 1.0"));
    QCOMPARE(song.GetModified(), 1);
    // ... while empty lines over a song without texts change nothing.
    SetInfo(song, kMetaText, QByteArray());
    // Cleared after SetInfo, so that only what the dialog does can set the mark.
    song.SetModified(0);
    QCOMPARE(RunWithOk(song, [](SequenceInfoDialog&) {}), 1);
    QVERIFY(InfoKinds(song).empty());
    QCOMPARE(song.GetModified(), 0);
  }

  void cancelAndCloseBoxChangeNothing() {
    SetInfo(song, kMetaMarker, QByteArray("rep\xE8re"));
    song.SetModified(0);
    // Changes each text, empties the comment and unticks the flag, so anything written despite the
    // cancel would be seen.
    auto scribble = [](SequenceInfoDialog& dialog) {
      for (int id : kEditIds) dialog.Edit(id)->setText(QStringLiteral("changé"));
      dialog.Edit(kInfoComment)->clear();
      dialog.IncludeBox()->setChecked(false);
    };
    const std::function<void(QDialog&)> closes[] = {
        [](QDialog& dialog) { QTest::mouseClick(AsInfo(dialog).CancelButton(), Qt::LeftButton); },
        [](QDialog& dialog) {
          // Shown first, because QDialog rejects on close() only while it is visible.
          dialog.show();
          dialog.close();
        },
        [](QDialog& dialog) {
          dialog.show();
          QTest::keyClick(&dialog, Qt::Key_Escape);
        },
    };
    // The song is not reset between the rounds: each way of closing must leave it exactly as the
    // next one expects it.
    for (const auto& close : closes) {
      ScriptedPlatformServices platform;
      platform.AnswerModal([&](QDialog& dialog) {
        scribble(AsInfo(dialog));
        close(dialog);
        return dialog.result();
      });
      QCOMPARE(RunSequenceInfoDialog(nullptr, song), 0);
      // The default comment comes first because it was there before the marker was added.
      QCOMPARE(InfoKinds(song), (std::vector<int>{kMetaText, kMetaMarker}));
      QCOMPARE(InfoBytes(song, kMetaMarker), QByteArray("rep\xE8re"));
      QCOMPARE(InfoBytes(song, kMetaText), QByteArray("R\xE9" "alis\xE9 avec QUORLA 1.0"));
      QCOMPARE(song.GetIncludeInfo(), 1);
      QCOMPARE(song.GetModified(), 0);
    }
  }

  void longTextsKeepTheirBytesUpToTheLimit() {
    // A full-length text of the model's high bytes survives OK unchanged.
    QByteArray full;
    // Counts through 0x80 to 0xFF and starts again at i = 128. The range contains codes such as
    // 0x81 that Windows-1252 leaves unassigned, so these have to survive the way to the line edit
    // and back too. No byte is zero, which would end the text early.
    for (int i = 0; i < kMaxTextLength; ++i) full.append(static_cast<char>(0x80 + i % 0x80));
    SetInfo(song, kMetaCuePoint, full);
    QCOMPARE(InfoBytes(song, kMetaCuePoint).size(), kMaxTextLength);
    // Longer typing stops at the limit.
    const QString typed = QString(300, QLatin1Char('x'));
    // The limit is tried in two ways: 300 characters set at once and 260 typed key by key. Both
    // counts must stay above kMaxTextLength for the test to mean anything.
    QCOMPARE(RunWithOk(song, [&](SequenceInfoDialog& dialog) {
      QCOMPARE(dialog.Edit(kInfoCuePoint)->text(), FromWindows1252(full));
      dialog.Edit(kInfoCopyright)->setText(typed);
      dialog.Edit(kInfoLyric)->setFocus();
      QTest::keyClicks(dialog.Edit(kInfoLyric), QString(260, QLatin1Char('y')));
    }), 1);
    QCOMPARE(InfoBytes(song, kMetaCuePoint), full);
    QCOMPARE(InfoBytes(song, kMetaCopyright), QByteArray(kMaxTextLength, 'x'));
    QCOMPARE(InfoBytes(song, kMetaLyric), QByteArray(kMaxTextLength, 'y'));
  }

  void clearedCommentIsNotExported() {
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    QCOMPARE(RunWithOk(song, [](SequenceInfoDialog& dialog) {
      dialog.Edit(kInfoComment)->clear();
      dialog.Edit(kInfoLyric)->setText(QStringLiteral("chanson"));
      // The flag has to be on; otherwise the comment would be missing from the file for another
      // reason.
      QVERIFY(dialog.IncludeBox()->isChecked());
    }), 1);
    // The exporter takes an 8-bit path, so the name is encoded for the file system here and
    // decoded again for QFile.
    const QByteArray path = QFile::encodeName(folder.filePath(QStringLiteral("infos.mid")));
    QCOMPARE(ExportMidiFile(song, path.constData(), kExportFormat1), 1);
    QFile file(QString::fromLocal8Bit(path));
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    // A meta event in a MIDI file is 0xFF, type, length, data: type 5 is a lyric, and 7 is the
    // length of "chanson". The literal is split because "c" would be read as a further hex digit.
    QVERIFY(bytes.contains(QByteArray("\xFF\x05\x07" "chanson")));
    // Type 1 is the text event that would carry the comment. The whole file is searched, so it may
    // not appear in any track.
    QVERIFY(!bytes.contains(QByteArray("\xFF\x01")));
    QVERIFY(!bytes.contains(QByteArray("QUORLA")));
  }

  void frenchLabelsFitInsideThePanel() {
    SequenceInfoDialog dialog(nullptr, song);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    const QFrame* panel = nullptr;
    for (const QFrame* frame : dialog.findChildren<QFrame*>(QString(), Qt::FindDirectChildrenOnly)) {
      // QLabel derives from QFrame and is found as well; comparing the meta object keeps only a
      // plain QFrame, the panel.
      if (frame->metaObject() == &QFrame::staticMetaObject) panel = frame;
    }
    QVERIFY(panel != nullptr);
    const QStringList texts{QStringLiteral("Parole:"), QStringLiteral("Copyright:"), QStringLiteral("Commentaire:"),
                            QStringLiteral("Marqueur:"), QStringLiteral("Spécial:")};
    QStringList seen;
    for (const QLabel* label : dialog.findChildren<QLabel*>()) {
      seen << label->text();
      // The buddy links each label to its line edit, so the pairs are checked without relying on
      // their order.
      QLineEdit* edit = qobject_cast<QLineEdit*>(label->buddy());
      QVERIFY2(edit != nullptr, qPrintable(label->text()));
      QVERIFY2(label->sizeHint().width() <= label->width(), qPrintable(label->text()));
      QVERIFY2(label->geometry().right() < edit->geometry().left(), qPrintable(label->text()));
      QVERIFY(panel->geometry().contains(label->geometry()));
      QVERIFY(panel->geometry().contains(edit->geometry()));
      // The edit's child id must map to a text kind; 0 would mean that it stands for none.
      QCOMPARE(InfoTextKind(edit->property("childId").toInt()) != 0, true);
    }
    seen.sort();
    QStringList expected = texts;
    expected.sort();
    // Comparing the complete list also proves that the loop above visited all five labels, with no
    // extra one.
    QCOMPARE(seen, expected);
    QCheckBox* include = dialog.IncludeBox();
    QVERIFY(include->sizeHint().width() <= include->width());
    QVERIFY(panel->geometry().contains(include->geometry()));
    QVERIFY(!panel->geometry().intersects(dialog.OkButton()->geometry()));
    QVERIFY(dialog.rect().contains(dialog.CancelButton()->geometry()));
    QVERIFY(dialog.OkButton()->geometry().right() < dialog.CancelButton()->geometry().left());
  }

  void frameCommandEditsTheOpenSong() {
    FrameFixture fixture;
    fixture.Start();
    QWidget* owner = nullptr;
    // The answer has to be set before the command is sent, since the dialog runs inside OnCommand.
    // The parent is noted in the callback, while the dialog is open.
    fixture.platform->AnswerModal([&](QDialog& dialog) {
      owner = dialog.parentWidget();
      AsInfo(dialog).Edit(kInfoMarker)->setText(QStringLiteral("refrain "));
      QTest::mouseClick(AsInfo(dialog).OkButton(), Qt::LeftButton);
      return dialog.result();
    });
    fixture.frame->OnCommand(kCommandSequenceInfo);
    QCOMPARE(fixture.platform->modalDialogs, std::vector<QString>{QStringLiteral("SequenceInfoDialog")});
    QCOMPARE(owner, static_cast<QWidget*>(fixture.frame));
    // The command edits the song from TheSong(), not this class's own. The blank typed after
    // "refrain" is cut on OK.
    QCOMPARE(InfoBytes(TheSong(), kMetaMarker), QByteArray("refrain"));
    fixture.Stop();
  }
};

QTEST_MAIN(SequenceInfoDialogTest)
#include "sequence_info_dialog_test.moc"
