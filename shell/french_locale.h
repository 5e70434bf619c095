#pragma once
// French all the way through, whatever the user's environment: Qt's own dialogs (file dialogs,
// message boxes) show French dates, sizes, file types and texts.

class QCoreApplication;

// Before the application object exists: French for Qt's system and default locales. The
// user's character set is kept, and the C library goes on reading and writing numbers with a
// decimal point once InstallFrenchTexts has run.
void UseFrenchLocale();

// Once the application object exists: Qt's French catalogue (when the system has it) and the
// few texts it lacks; the C library's numbers back to the C form and its character set UTF-8
// (UseUtf8Characters). Nothing here needs a French locale of the C library.
void InstallFrenchTexts(QCoreApplication& application);

// The C library's character set: the user's when it is UTF-8, else C.UTF-8.
void UseUtf8Characters();
