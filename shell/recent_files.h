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
