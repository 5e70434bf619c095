#pragma once
// Small tests and pieces of file paths used by the command line and the title.
#include <QString>

// 1 when the text from the path's last dot to its end equals extension (given with its dot,
// ".mid"), letter case ignored; 0 when either is empty or the path holds no dot. The last dot
// is searched in the whole path, so a dot in a folder name counts.
int HasExtension(const QString& path, const QString& extension);

// 1 when path names a Standard MIDI File: ".mid", ".midi", ".kar" or ".rmi", any case.
int IsMidiFilePath(const QString& path);

// The part of path after its last '/', or the whole path when it has none.
QString FileNameOf(const QString& path);
