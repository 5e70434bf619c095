#pragma once
// What the user and the log are told when a song file could not be written or read.
#include <QString>

#include "files/file_failure.h"

// The message box text of a failed Save or Save As, and of a failed export: the file and the
// reason, e.g. "Le fichier « /home/a/chant.qrl » n'a pas pu être enregistré : disque plein."
QString SaveFailedText(const QString& path, FileFailure why);
QString ExportFailedText(const QString& path, FileFailure why);

// One line on stderr: "Quorla : <action> « <path> » : <reason>." (action e.g. "ouverture de").
void LogFileFailure(const char* action, const QString& path, FileFailure why);
