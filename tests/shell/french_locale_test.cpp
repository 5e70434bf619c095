// Qt's own dialogs in French even when the environment asks for another language: the file
// dialog's columns (type, size, date) as its model gives them, and the C library's numbers
// left in the C form for the files the program writes.
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileSystemModel>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>
#include <clocale>
#include <cstdio>
#include <cwchar>
#include <langinfo.h>
#include <locale.h>

#include "shell/french_locale.h"

class FrenchLocaleTest : public QObject {
  Q_OBJECT

private slots:
  void fileDialogColumnsAreFrench() {
    QTemporaryDir folder;
    QVERIFY(QDir(folder.path()).mkdir(QStringLiteral("Morceaux")));
    QFile big(folder.filePath(QStringLiteral("grand.bin")));
    QVERIFY(big.open(QIODevice::WriteOnly) && big.resize(2500000));
    big.close();
    QFile small(folder.filePath(QStringLiteral("petit.txt")));
    QVERIFY(small.open(QIODevice::WriteOnly) && small.write(QByteArray(184, 'x')) == 184);
    small.close();

    QFileSystemModel model;
    QSignalSpy loaded(&model, &QFileSystemModel::directoryLoaded);
    const QModelIndex root = model.setRootPath(folder.path());
    QVERIFY(loaded.wait(10000));
    QTRY_COMPARE(model.rowCount(root), 3);
    const auto cell = [&](const char* name, int column) {
      return model.index(folder.filePath(QString::fromLatin1(name)), column).data().toString();
    };
    QCOMPARE(cell("Morceaux", 2), QStringLiteral("Dossier"));
    QCOMPARE(cell("grand.bin", 1), QStringLiteral("2,38 Mio"));
    QCOMPARE(cell("petit.txt", 1), QStringLiteral("184 octets"));
    const QString date = cell("petit.txt", 3);
    QVERIFY2(QRegularExpression(QStringLiteral("^\\d\\d/\\d\\d/\\d{4} \\d\\d:\\d\\d$")).match(date).hasMatch(),
             qPrintable(date));
    QCOMPARE(model.headerData(3, Qt::Horizontal).toString(), QStringLiteral("Dernière modification"));
    QCOMPARE(QLocale::system().name(), QStringLiteral("fr_FR"));
  }

  // Whatever the environment names, installed or not, the C library's character set is UTF-8
  // (window titles reach the window system through it), and the French words and number forms
  // come from the program's own tables.
  void charactersAreUtf8AndFrenchNeedsNoInstalledLocale_data() {
    QTest::addColumn<QByteArray>("userCharacters");
    QTest::newRow("plain C") << QByteArray("C");
    QTest::newRow("French, installed or not") << QByteArray("fr_FR.UTF-8");
    QTest::newRow("never installed") << QByteArray("xx_YY.UTF-8");
    QTest::newRow("Latin-1") << QByteArray("fr_FR.ISO-8859-1");
    QTest::newRow("C.UTF-8") << QByteArray("C.UTF-8");
  }
  void charactersAreUtf8AndFrenchNeedsNoInstalledLocale() {
    QFETCH(QByteArray, userCharacters);
    const QByteArray before = qgetenv("LC_CTYPE");
    qputenv("LC_CTYPE", userCharacters);
    UseUtf8Characters();
    qputenv("LC_CTYPE", before);
    QCOMPARE(QByteArray(nl_langinfo(CODESET)).toUpper().replace("-", ""), QByteArray("UTF8"));
    // "é" in UTF-8 is one character to the C library, as Xlib converts titles with it.
    std::mbstate_t state{};
    wchar_t character = 0;
    QCOMPARE(std::mbrtowc(&character, "\xC3\xA9", 2, &state), size_t(2));
    QCOMPARE(int(character), 0xE9);
    QCOMPARE(QLocale().toString(1.5), QStringLiteral("1,5"));
    QCOMPARE(QLocale().monthName(1), QStringLiteral("janvier"));
    char text[16];
    std::snprintf(text, sizeof text, "%.1f", 1.5);
    QCOMPARE(QByteArray(text), QByteArray("1.5"));
  }

  void numbersOfTheCLibraryKeepTheirPoint() {
    // Only a C library that knows French would print a decimal comma.
    if (locale_t french = newlocale(LC_NUMERIC_MASK, "fr_FR.UTF-8", nullptr)) {
      freelocale(french);
    } else {
      QSKIP("the C library has no fr_FR.UTF-8 locale here");
    }
    char text[16];
    std::snprintf(text, sizeof text, "%.1f", 1.5);
    QCOMPARE(QByteArray(text), QByteArray("1.5"));
  }
};

int main(int argc, char* argv[]) {
  // A user whose environment says English.
  qputenv("LC_ALL", "en_US.UTF-8");
  qputenv("LANG", "en_US.UTF-8");
  UseFrenchLocale();
  QApplication application(argc, argv);
  InstallFrenchTexts(application);
  FrenchLocaleTest test;
  return QTest::qExec(&test, argc, argv);
}
#include "french_locale_test.moc"
