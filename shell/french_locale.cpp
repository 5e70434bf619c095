#include "shell/french_locale.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>
#include <clocale>

#include "shell/qt_text_supplement.h"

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

void InstallFrenchTexts(QCoreApplication& application) {
  // QCoreApplication set the C library's locale from the environment; the numbers it prints
  // and reads stay in the C form whatever the language.
  std::setlocale(LC_NUMERIC, "C");
  // Installed first, asked last: it answers only what Qt's catalogue leaves out.
  application.installTranslator(new QtTextSupplement(&application));
  auto* qtTexts = new QTranslator(&application);
  if (qtTexts->load(QLocale(QLocale::French), QStringLiteral("qtbase"), QStringLiteral("_"),
                    QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
    application.installTranslator(qtTexts);
  }
}
