// Windows-1252 text at the interface boundary, and the path tests of the command line and title.
#include <QtTest>

#include "shell/path_text.h"
#include "ui/text_encoding.h"

// Calls the conversion and path functions directly with fixed inputs, so no frame, song or
// settings file is involved. Qt Test runs a slot that has a `_data` twin once per row of that
// table, and the slot fetches the row's columns by name.
class TextAndPathsTest : public QObject {
  Q_OBJECT
private slots:
  void everyByteSurvivesARoundTrip() {
    QByteArray all;
    // Starts at 1 because the bytes are passed on as a zero-terminated string, which a zero would
    // end at once; 1 to 255 gives the 255 characters expected below.
    for (int b = 1; b < 256; ++b) all.append(static_cast<char>(b));
    const QString text = FromWindows1252(all.constData());
    QCOMPARE(text.size(), 255);
    QCOMPARE(ToWindows1252(text), all);
  }

  void codePageCharacters_data() {
    QTest::addColumn<int>("byte");
    QTest::addColumn<int>("unicode");
    QTest::newRow("e acute") << 0xE9 << 0xE9;
    QTest::newRow("euro") << 0x80 << 0x20AC;
    QTest::newRow("oe ligature") << 0x9C << 0x0153;
    QTest::newRow("right quote") << 0x92 << 0x2019;
    QTest::newRow("Y diaeresis") << 0x9F << 0x0178;
    // The code page has no character at 0x81, so the byte becomes the code point of the same
    // value; without that the round trip of all bytes would lose it.
    QTest::newRow("unassigned 0x81") << 0x81 << 0x81;
    QTest::newRow("ascii") << 0x41 << 0x41;
  }
  void codePageCharacters() {
    QFETCH(int, byte);
    QFETCH(int, unicode);
    const char bytes[2] = {static_cast<char>(byte), 0};
    QCOMPARE(FromWindows1252(bytes), QString(QChar(unicode)));
    QCOMPARE(ToWindows1252(QString(QChar(unicode))), QByteArray(bytes));
  }

  void lengthsAndBuffers() {
    // The literal is split after the first \xE9 because a hex escape would also swallow the "a"
    // that follows. The length 12 reaches into "tail", yet only the 8 characters before the zero
    // come back.
    QCOMPARE(FromWindows1252("R\xE9" "alis\xE9 \0tail", 12), QStringLiteral("Réalisé "));  // stops at a zero
    QCOMPARE(FromWindows1252("abcdef", 3), QStringLiteral("abc"));
    QCOMPARE(FromWindows1252(nullptr), QString());
    QCOMPARE(ToWindows1252(QStringLiteral("日x")), QByteArray("?x"));
    // The note sign takes two UTF-16 units in a QString, so a conversion working unit by unit
    // would give two question marks.
    QCOMPARE(ToWindows1252(QString::fromUcs4(U"\U0001F3B5!")), QByteArray("?!"));  // one '?' per character
    char buffer[5];
    // Five bytes hold four characters and the closing zero, so the text is cut after "Séqu".
    ToWindows1252(QStringLiteral("Séquence"), buffer, sizeof buffer);
    QCOMPARE(QByteArray(buffer), QByteArray("S\xE9qu"));
  }

  void hasExtension_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("extension");
    QTest::addColumn<int>("expected");
    QTest::newRow("upper case file") << "/home/me/Demo.MID" << ".mid" << 1;
    QTest::newRow("mixed case extension") << "/home/me/demo.mid" << ".MiD" << 1;
    QTest::newRow("native file") << "/x/song.qrl" << ".qrl" << 1;
    QTest::newRow("other kind") << "/x/song.qrl" << ".mid" << 0;
    // The last dot of the whole path stands before the last slash, so it belongs to a folder and
    // the file has no extension.
    QTest::newRow("dot only in a folder") << "/home/me/v1.2/demo" << ".mid" << 0;
    QTest::newRow("folder named like the extension") << "/home/x.mid/demo" << ".mid" << 0;
    QTest::newRow("no dot") << "/home/me/demo" << ".mid" << 0;
    QTest::newRow("longer ending") << "/x/a.midi" << ".mid" << 0;
    QTest::newRow("last dot counts") << "/x/a.mid.qrl" << ".mid" << 0;
    QTest::newRow("empty path") << "" << ".mid" << 0;
    QTest::newRow("empty extension") << "/x/a.mid" << "" << 0;
  }
  void hasExtension() {
    QFETCH(QString, path);
    QFETCH(QString, extension);
    QFETCH(int, expected);
    QCOMPARE(HasExtension(path, extension), expected);
  }

  void fileNameOf_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("name");
    QTest::newRow("full path") << "/home/me/demo.qrl" << "demo.qrl";
    QTest::newRow("bare name") << "demo.qrl" << "demo.qrl";
    QTest::newRow("trailing slash") << "/home/me/" << "";
    QTest::newRow("blanks kept") << "/a b/my song .mid" << "my song .mid";
  }
  void fileNameOf() {
    QFETCH(QString, path);
    QFETCH(QString, name);
    QCOMPARE(FileNameOf(path), name);
  }
};

QTEST_GUILESS_MAIN(TextAndPathsTest)
#include "text_and_paths_test.moc"
