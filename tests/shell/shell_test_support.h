#pragma once
// Helpers shared by the shell's tests: a fresh frame over a reset song with scripted answers,
// and small song files written on the spot.
#include <QByteArray>
#include <QFile>
#include <QString>
#include <QTemporaryDir>
#include <memory>

#include "model/song.h"
#include "shell/app_objects.h"
#include "shell/main_frame.h"
#include "shell/project.h"
#include "ui/scripted_platform_services.h"

// A Standard MIDI File of format 0: one note C4 of a quarter on channel 1.
inline QByteArray OneNoteMidiFile() {
  return QByteArray("MThd\0\0\0\x06\0\0\0\x01\x01\xE0", 14) +
         QByteArray("MTrk\0\0\0\x0D\0\x90\x3C\x64\x83\x60\x80\x3C\0\0\xFF\x2F\0", 21);
}

inline bool WriteBytes(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

// A new frame at first start: no project, the song reset, every modal answer scripted, and a
// settings folder of its own (so no recent files carry over from another test).
struct FrameFixture {
  std::unique_ptr<ScriptedPlatformServices> platform;
  std::unique_ptr<QTemporaryDir> config;
  MainFrame* frame = nullptr;

  void Start() {
    config = std::make_unique<QTemporaryDir>();
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(config->path()));
    platform = std::make_unique<ScriptedPlatformServices>();
    TheSong().Reset();
    frame = new MainFrame;
  }
  void Stop() {
    if (frame && TheSong().GetProjectOpen()) CloseProject();
    delete frame;
    frame = nullptr;
    platform.reset();
    config.reset();
  }
};
