#pragma once
// Choices of the " Vue " menu that belong to the user rather than to a song, kept in the
// settings file under their own readable keys:
//   [View]
//   FollowPlayback=1|0    the arrangement and the matrix editor turn the page during playback
#include <QString>

#include "ui/settings_file.h"

struct ViewOptions {
  int followPlayback = 1;
};

// The program's view options, read by the views on their timers.
ViewOptions& TheViewOptions();

// Replaces the options with the file's keys; a missing or unreadable key leaves its value.
// 1 when every key was read.
int LoadViewOptions(ViewOptions& options, const QString& path = SettingsFilePath());
// Writes every key, keeping every other line of the file. 1 when written.
int SaveViewOptions(const ViewOptions& options, const QString& path = SettingsFilePath());

// Whether the views turn the page to follow the playing position.
bool FollowsPlayback();
