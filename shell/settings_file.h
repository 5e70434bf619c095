#pragma once
// The settings record in its file: section "Options", key "General", the 64 bytes as hexadecimal
// digits with checksum, kept in $XDG_CONFIG_HOME/quorla/quorla.ini (~/.config/quorla/quorla.ini).
#include <QString>

struct Settings;
struct TransportOptions;

// Where the settings file lives.
QString SettingsFilePath();

// Replaces settings with the file's record when the file holds a valid one; otherwise leaves
// them as they are. Nothing is reported. 1 when the record was read.
int LoadSettings(Settings& settings, const QString& path = SettingsFilePath());

// Writes the record into the file, keeping its other lines, creating the file and its folder
// when needed. The new file replaces the old one in one rename, so an interrupted write never
// leaves a damaged file. 1 when written; failures are not reported to the user.
int SaveSettings(const Settings& settings, const QString& path = SettingsFilePath());

// The transport options, each under a readable key of its own in the same section
// ("CountInBars", "MidiClockOut"), outside the checksummed record. A missing or unreadable key
// leaves its value as it is; a value out of range is brought into it. 1 when both were read.
int LoadTransportOptions(TransportOptions& options, const QString& path = SettingsFilePath());

// Writes both keys, keeping every other line, in one rename like SaveSettings. 1 when written.
int SaveTransportOptions(const TransportOptions& options, const QString& path = SettingsFilePath());
