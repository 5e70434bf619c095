#pragma once
// The settings record in its file: section "Options", key "General", the 64 bytes as hexadecimal
// digits with checksum, kept in $XDG_CONFIG_HOME/quorla/quorla.ini (~/.config/quorla/quorla.ini).
#include <QString>
#include <string>
#include <vector>

struct Settings;
struct TransportOptions;

// Where the settings file lives.
QString SettingsFilePath();

// Replaces settings with the file's record when the file holds a valid one; otherwise leaves
// them as they are. Only a regular file is read (a pipe or device leaves the defaults), and
// only up to kLargestSettingsFile. Nothing is reported. 1 when the record was read.
int LoadSettings(Settings& settings, const QString& path = SettingsFilePath());

// Writes the record into the file, keeping its other lines, creating the file and its folder
// when needed. 1 when written; otherwise the old file stays and stderr says why.
int SaveSettings(const Settings& settings, const QString& path = SettingsFilePath());

// The largest settings file read or rewritten; a larger one is left alone.
constexpr size_t kLargestSettingsFile = size_t(16) << 20;

// One value of the settings file.
struct ProfileEntry {
  std::string section;
  std::string key;
  std::string value;
};

// Sets every entry in the file and keeps every other section, key, comment and line as it
// was. The new text replaces the file only once it is completely written (through a symbolic
// link to its target), so a full disk keeps the old file. A file that exists but cannot be
// read whole (not a regular file, too large, unreadable) is not overwritten. 1 when written;
// otherwise stderr says why.
int UpdateProfileFile(const QString& path, const std::vector<ProfileEntry>& entries);

// The transport options, each under a readable key of its own in the same section
// ("CountInBars", "MidiClockOut"), outside the checksummed record. A missing or unreadable key
// leaves its value as it is; a value out of range is brought into it. 1 when both were read.
int LoadTransportOptions(TransportOptions& options, const QString& path = SettingsFilePath());

// Writes both keys, keeping every other line, through UpdateProfileFile. 1 when written.
int SaveTransportOptions(const TransportOptions& options, const QString& path = SettingsFilePath());
