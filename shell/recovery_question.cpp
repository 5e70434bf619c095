/*
 * Walks through the recovery files found at start and turns the user's answers into loading,
 * keeping or deleting them. An accepted file is read a second time, loaded into the program's
 * song, shown in its windows and then handed to the recovery writer. Each way through the loop
 * leaves a log line, and a file that proves unreadable is renamed where possible, not deleted.
 */
#include "shell/recovery_question.h"

#include <QFile>

#include <vector>

#include "engine/log.h"
#include "files/qrl_file.h"
#include "files/recovery_file.h"
#include "model/song.h"
#include "shell/app_objects.h"
#include "shell/main_frame.h"
#include "shell/path_text.h"
#include "ui/platform_services.h"
#include "shell/recovery_writer.h"

namespace {

void SetAside(const RecoveryEntry& entry, const std::string& problem) {
  std::string aside;
  if (MoveRecoveryFileAside(entry.path, &aside)) {
    qlog::Printf(qlog::Level::Warning, "récupération", "« %s » écarté (%s) : renommé « %s »", entry.path.c_str(),
                 problem.c_str(), aside.c_str());
  } else {
    qlog::Printf(qlog::Level::Warning, "récupération", "« %s » écarté (%s) : ne peut pas être renommé",
                 entry.path.c_str(), problem.c_str());
  }
}

QString SongNameOf(const RecoveryHeader& header) {
  const std::string name = RecoverySongName(header);
  return name.empty() ? QStringLiteral("sans titre") : QFile::decodeName(QByteArray::fromStdString(name));
}

// Loads the recovered song into the open song. 1 on success; on failure the song is new again.
int LoadRecovered(const RecoveryHeader& header, const std::vector<uint8_t>& bytes) {
  // The open song is emptied before the load and again after a failed one, so no half-read song
  // stays; what it held before is lost either way.
  CSong& song = TheSong();
  song.Reset();
  if (!LoadSongBytes(song, bytes.data(), bytes.size(), header.filePath.c_str())) {
    song.Reset();
    return 0;
  }
  // The title falls back on this path when the song has no file of its own.
  song.SetImportPath(header.importPath.c_str());
  // What it holds is not what its file holds: Enregistrer is offered and the save question asked.
  song.SetModified(1);
  return 1;
}

}  // namespace

QString RecoveryQuestionText(const QString& songName) {
  return QStringLiteral("Quorla s'est arrêté sans enregistrer « %1 ». Récupérer les modifications ?").arg(songName);
}

int OfferRecoveredSongs(MainFrame& frame, const std::string& folder, RecoveryWriter* writer) {
  int recovered = 0;
  for (const RecoveryEntry& entry : ScanRecoveryFolder(folder)) {
    if (entry.state == RecoveryState::Bad) {
      SetAside(entry, entry.problem);
      continue;
    }
    if (entry.state == RecoveryState::Running) {
      qlog::Printf(qlog::Level::Info, "récupération", "« %s » : son programme (%d) tourne encore", entry.path.c_str(),
                   static_cast<int>(entry.header.owner.pid));
      continue;
    }
    // Tested after the bad and running cases, so damaged files further down are still set aside
    // once a song has been recovered.
    if (recovered) {
      qlog::Printf(qlog::Level::Info, "récupération", "« %s » gardé pour le prochain démarrage", entry.path.c_str());
      continue;
    }
    const QString name = SongNameOf(entry.header);
    const MessageAnswer answer =
        ShowProgramMessage(&frame, RecoveryQuestionText(name), MessageButtons::YesNoLater, MessageIcon::Warning);
    if (answer == MessageAnswer::No) {
      RemoveRecoveryFile(entry.path);
      qlog::Printf(qlog::Level::Info, "récupération", "« %s » supprimé sans être récupéré", entry.path.c_str());
      continue;
    }
    // Any answer other than Oui and Non keeps the file, so deleting takes an explicit Non.
    if (answer != MessageAnswer::Yes) {
      qlog::Printf(qlog::Level::Info, "récupération", "« %s » gardé pour plus tard", entry.path.c_str());
      continue;
    }
    // Read again, whole and checked: what was scanned may have changed since.
    RecoveryHeader header;
    std::vector<uint8_t> bytes;
    std::string problem;
    // A failure here or in the load does not end the loop, so the next file can still be offered.
    if (!ReadRecoveryFile(entry.path, header, bytes, &problem)) {
      SetAside(entry, problem);
      frame.ShowCannotOpen();
      continue;
    }
    if (!LoadRecovered(header, bytes)) {
      SetAside(entry, "morceau illisible");
      frame.ShowCannotOpen();
      continue;
    }
    frame.OpenProjectWindows(&frame);
    if (writer) {
      // The writer keeps this file until its own copy of the song is written, or until the song is
      // saved, closed or given up, so a crash in between still finds it. Without a writer the file
      // stays in the folder.
      writer->Adopt(entry.path);
    }
    qlog::Printf(qlog::Level::Info, "récupération", "« %s » récupéré (%s)", entry.path.c_str(),
                 header.filePath.empty() ? "sans fichier" : header.filePath.c_str());
    recovered = 1;
  }
  return recovered;
}
