#include "shell/french_locale.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>
#include <clocale>
#include <langinfo.h>
#include <strings.h>

#include "shell/qt_text_supplement.h"

namespace {
bool IsUtf8(const char* codeset) {
  return codeset && (strcasecmp(codeset, "UTF-8") == 0 || strcasecmp(codeset, "utf8") == 0);
}
}  // namespace

void UseFrenchLocale() {
  // Qt's file dialogs format with the system locale, which Qt reads from these variables;
  // LC_ALL would override them, so it goes, and LC_CTYPE keeps what it stood for.
  QByteArray characters = qgetenv("LC_ALL");
  if (characters.isEmpty()) characters = qgetenv("LC_CTYPE");
  if (characters.isEmpty()) characters = qgetenv("LANG");
  qunsetenv("LC_ALL");
  if (!characters.isEmpty()) qputenv("LC_CTYPE", characters);
  for (const char* name : {"LC_NUMERIC", "LC_TIME", "LC_MONETARY", "LC_MESSAGES", "LC_MEASUREMENT", "LC_COLLATE"}) {
    qputenv(name, "fr_FR.UTF-8");
  }
  qputenv("LANGUAGE", "fr");
  QLocale::setDefault(QLocale(QLocale::French, QLocale::France));
}

void UseUtf8Characters() {
  // QCoreApplication asked the C library for the whole locale of the environment, which fails
  // as a whole where fr_FR.UTF-8 is not installed and leaves plain ASCII: text handed to the
  // window system through the C library (window titles) then arrives garbled. The character
  // set alone is taken from the user when it is UTF-8, else C.UTF-8, which every system has.
  const char* chosen = std::setlocale(LC_CTYPE, "");
  if (!chosen || !IsUtf8(nl_langinfo(CODESET))) std::setlocale(LC_CTYPE, "C.UTF-8");
}

void InstallFrenchTexts(QCoreApplication& application) {
  UseUtf8Characters();
  // The numbers the C library prints and reads stay in the C form whatever the language; the
  // French ones the user sees come from Qt's own tables (QLocale), installed or not.
  std::setlocale(LC_NUMERIC, "C");
  // Installed first, asked last: it answers only what Qt's catalogue leaves out.
  application.installTranslator(new QtTextSupplement(&application));
  auto* qtTexts = new QTranslator(&application);
  if (qtTexts->load(QLocale(QLocale::French), QStringLiteral("qtbase"), QStringLiteral("_"),
                    QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
    application.installTranslator(qtTexts);
  }
}
