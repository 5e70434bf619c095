// The desktop services behind Platform(): what the real file dialogs and message boxes offer,
// checked by answering them from a timer while they run modally.
#include <QApplication>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>
#include <functional>
#include <memory>

#include "shell/file_dialogs.h"
#include "ui/platform_services.h"

namespace {
// Runs `act` on the modal window once it is up. Polls until a visible modal window is one `act`
// handles (answers true): a window of an earlier case may still be the active modal while it
// is torn down. A handled window still up a while later is handled again, since a loaded
// machine can deliver focus and directory changes between the answer and the close.
void WhenModal(std::function<bool(QWidget*)> act) {
  struct Progress {
    bool acted = false;
    QPointer<QWidget> window;  // the window last handled
    QElapsedTimer since;
  };
  // Owned by the application, so a timer still waiting when the last case ends goes with it.
  auto* timer = new QTimer(qApp);
  timer->setInterval(10);
  auto progress = std::make_shared<Progress>();
  QObject::connect(timer, &QTimer::timeout, [timer, act, progress] {
    QWidget* modal = QApplication::activeModalWidget();
    if (progress->acted && (!progress->window || modal != progress->window.data())) {
      timer->stop();
      timer->deleteLater();  // the handled window is gone: `act` may refer to a finished case
      return;
    }
    if (!modal || !modal->isVisible()) return;
    if (progress->acted && progress->since.elapsed() < 300) return;
    if (act(modal)) {
      progress->acted = true;
      progress->window = modal;
      progress->since.start();
    }
  });
  timer->start();
}
}  // namespace

class PlatformServicesTest : public QObject {
  Q_OBJECT
private slots:
  void fileDialogsOfferTheirFiltersAndAnExtension_data() {
    QTest::addColumn<int>("which");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QStringList>("filters");
    QTest::addColumn<QString>("suffix");
    QTest::addColumn<bool>("save");
    QTest::newRow("open song") << 0 << "Ouvrir un fichier Sequence Quorla..."
                               << QStringList{"Fichier Sequence Quorla (*.qrl)", "Fichiers MIDI (*.mid *.midi *.kar *.rmi)"}
                               << "qrl" << false;
    QTest::newRow("import") << 1 << "Importer un fichier Midi..."
                            << QStringList{"Fichier Midi (*.mid)", "Fichiers MIDI (*.mid *.midi *.kar *.rmi)"} << "mid" << false;
    QTest::newRow("save as") << 2 << "Enregistrer sous..." << QStringList{"Fichier Sequence Quorla (*.qrl)"} << "qrl" << true;
    QTest::newRow("export") << 3 << "Exporter en fichier MIDI sous..." << QStringList{"Fichier Midi (*.mid)"} << "mid" << true;
    QTest::newRow("wave") << 4 << "Convertir sous..." << QStringList{"Fichier Wave (*.wav)"} << "wav" << true;
  }
  void fileDialogsOfferTheirFiltersAndAnExtension() {
    QFETCH(int, which);
    QFETCH(QString, title);
    QFETCH(QStringList, filters);
    QFETCH(QString, suffix);
    QFETCH(bool, save);
    FileDialogRequest requests[] = {SequenceToOpenRequest(), MidiToImportRequest(), SequenceToSaveRequest(),
                                    MidiToExportRequest(), WaveFileRequest()};
    QTemporaryDir dir;
    requests[which].folder = dir.path();
    const QString existing = dir.filePath(QStringLiteral("present.") + suffix);
    QFile(existing).open(QIODevice::WriteOnly);

    QString seenTitle;
    QStringList seenFilters;
    QString seenSuffix;
    QString startFolder;
    bool native = true;
    bool saveMode = false;
    bool mustExist = false;
    WhenModal([&](QWidget* modal) {
      auto* dialog = qobject_cast<QFileDialog*>(modal);
      if (!dialog) return false;
      seenTitle = dialog->windowTitle();
      seenFilters = dialog->nameFilters();
      seenSuffix = dialog->defaultSuffix();
      startFolder = dialog->directory().absolutePath();
      native = !dialog->testOption(QFileDialog::DontUseNativeDialog);
      saveMode = dialog->acceptMode() == QFileDialog::AcceptSave;
      mustExist = dialog->fileMode() == QFileDialog::ExistingFile;
      dialog->setDirectory(dir.path());
      // A bare name: save dialogs add the extension. The name goes into the name field
      // directly too, since selectFile leaves a field that has the focus alone.
      const QString name = save ? QStringLiteral("nouveau") : QStringLiteral("present.") + suffix;
      dialog->selectFile(name);
      if (auto* field = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))) field->setText(name);
      QMetaObject::invokeMethod(dialog, "accept");
      return true;
    });
    const QString chosen = DesktopPlatform().ChooseFile(nullptr, requests[which]);
    QCOMPARE(seenTitle, title);
    QCOMPARE(seenFilters, filters);
    QCOMPARE(startFolder, QDir(dir.path()).absolutePath());
    QCOMPARE(seenSuffix, suffix);
    QVERIFY(!native);
    QCOMPARE(saveMode, save);
    QCOMPARE(mustExist, !save);
    QCOMPARE(chosen, save ? dir.filePath(QStringLiteral("nouveau.") + suffix) : existing);
  }

  void cancelledFileDialogGivesNoPath() {
    WhenModal([](QWidget* modal) {
      static_cast<QDialog*>(modal)->reject();
      return true;
    });
    QCOMPARE(DesktopPlatform().ChooseFile(nullptr, MidiToImportRequest()), QString());
  }

  void questionOffersOuiNonAnnuler_data() {
    QTest::addColumn<QString>("press");  // button text, or empty for Escape
    QTest::addColumn<int>("answer");
    QTest::newRow("oui") << "&Oui" << int(MessageAnswer::Yes);
    QTest::newRow("non") << "&Non" << int(MessageAnswer::No);
    QTest::newRow("annuler") << "Annuler" << int(MessageAnswer::Cancel);
    QTest::newRow("escape") << "" << int(MessageAnswer::Cancel);
  }
  void questionOffersOuiNonAnnuler() {
    QFETCH(QString, press);
    QFETCH(int, answer);
    QString text;
    QString caption;
    QStringList buttons;
    WhenModal([&](QWidget* modal) {
      auto* box = qobject_cast<QMessageBox*>(modal);
      if (!box) return false;
      text = box->text();
      caption = box->windowTitle();
      for (QAbstractButton* button : box->buttons()) buttons << button->text();
      if (press.isEmpty()) {
        QTest::keyClick(box, Qt::Key_Escape);
        return true;
      }
      for (QAbstractButton* button : box->buttons()) {
        if (button->text() == press) button->click();
      }
      return true;
    });
    const MessageAnswer got = DesktopPlatform().ShowMessage(nullptr, QStringLiteral("  Question ?  "),
                                                            QStringLiteral("Quorla 1.0"), MessageButtons::YesNoCancel,
                                                            MessageIcon::Warning);
    QCOMPARE(int(got), answer);
    QCOMPARE(text, QStringLiteral("  Question ?  "));  // blanks kept
    QCOMPARE(caption, QStringLiteral("Quorla 1.0"));
    buttons.sort();
    QCOMPARE(buttons, (QStringList{"&Non", "&Oui", "Annuler"}));
  }
  void yesNoQuestionOffersOuiNonAndClosingAnswersYes_data() {
    QTest::addColumn<bool>("escape");
    QTest::addColumn<int>("answer");
    QTest::newRow("Non") << false << int(MessageAnswer::No);
    QTest::newRow("closed") << true << int(MessageAnswer::Yes);
  }
  void yesNoQuestionOffersOuiNonAndClosingAnswersYes() {
    QFETCH(bool, escape);
    QFETCH(int, answer);
    QStringList buttons;
    WhenModal([&](QWidget* modal) {
      auto* box = qobject_cast<QMessageBox*>(modal);
      if (!box) return false;
      for (QAbstractButton* button : box->buttons()) buttons << button->text();
      if (escape) {
        QTest::keyClick(box, Qt::Key_Escape);
        return true;
      }
      for (QAbstractButton* button : box->buttons()) {
        if (button->text() == QStringLiteral("&Non")) button->click();
      }
      return true;
    });
    const MessageAnswer got = DesktopPlatform().ShowMessage(nullptr, QStringLiteral("Effacer ?"), QStringLiteral("Quorla 1.0"),
                                                            MessageButtons::YesNo, MessageIcon::Information);
    QCOMPARE(int(got), answer);
    buttons.sort();
    QCOMPARE(buttons, (QStringList{"&Non", "&Oui"}));
  }

  // A notice neither blocks nor takes the keyboard, and closing by its words takes back only
  // the notices that say them.
  void noticesCloseByWhatTheySay() {
    QWidget owner;
    owner.show();
    PlatformServices& desktop = DesktopPlatform();
    desktop.ShowNotice(&owner, QStringLiteral("sans serveur"), QStringLiteral("Quorla 1.0"));
    desktop.ShowNotice(&owner, QStringLiteral("port absent"), QStringLiteral("Quorla 1.0"));
    auto visibleNotices = [&owner] {
      QStringList texts;
      for (QMessageBox* box : owner.findChildren<QMessageBox*>())
        if (box->isVisible()) texts << box->text();
      texts.sort();
      return texts;
    };
    QCOMPARE(visibleNotices(), (QStringList{"port absent", "sans serveur"}));
    QVERIFY(QApplication::activeModalWidget() == nullptr);
    desktop.CloseNotices(QStringLiteral("sans serveur"));
    QCOMPARE(visibleNotices(), QStringList{"port absent"});
    desktop.CloseNotices(QStringLiteral("port absent"));
    QVERIFY(visibleNotices().isEmpty());
  }
};

QTEST_MAIN(PlatformServicesTest)
#include "platform_services_test.moc"
