#pragma once
// The songs last opened or saved, newest first, kept in the settings file as readable keys
// (section "Recent", keys "File1" ... "File8", one full path each).
#include <QString>
#include <QStringList>

inline constexpr int kRecentFileCount = 8;

// list with path moved (or added) to the front, each file once, at most kRecentFileCount long.
// A path that the settings file cannot hold on one line is left out.
QStringList WithRecentFile(QStringList list, const QString& path);

// list without path.
QStringList WithoutRecentFile(QStringList list, const QString& path);

// The list stored in the settings file at settingsPath (empty when there is none).
QStringList LoadRecentFiles(const QString& settingsPath);

// Stores list in the settings file, keeping everything else there. 1 when written.
int SaveRecentFiles(const QStringList& list, const QString& settingsPath);

// Why the recent file at path cannot be opened as a song, in words for the user, when the file
// system alone tells: it is gone, or it is a folder, a named pipe, a device or a socket (never
// opened, so a pipe cannot block). Empty when it is a regular file, to be opened and read.
QString RecentFileUnopenableText(const QString& path);
