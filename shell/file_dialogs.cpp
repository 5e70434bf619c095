/*
 * Builds a request for each file dialog and runs it through the platform service, so titles,
 * filters and extensions stay apart from the asking. Every Choose function passes its request to
 * the shared Choose, which sets the start folder, shows the dialog and remembers where the user
 * went. That remembered folder is the only state kept here, and it serves when the song has no
 * usable folder of its own.
 */
#include "shell/file_dialogs.h"

#include <QDir>
#include <QFileInfo>

#include "shell/song_files.h"

namespace {
// Empty until first set and kept for the life of the process; the reference lets
// SetLastDialogFolder assign through it.
QString& LastFolder() {
  static QString folder;
  return folder;
}

QString Choose(QWidget* owner, FileDialogRequest request) {
  request.folder = DialogStartFolder();
  const QString path = Platform().ChooseFile(owner, request);
  // Cancelling keeps the remembered folder. Choosing /home/a/chant.qrl stores /home/a.
  if (!path.isEmpty()) SetLastDialogFolder(QFileInfo(path).absolutePath());
  return path;
}

// The texts are UTF-8 literals, hence fromUtf8. The last two members start empty: Choose sets the
// folder, and some requests add further filters.
FileDialogRequest Request(FileDialogKind kind, const char* title, const char* description,
                          const char* pattern, const char* extension) {
  return {kind, QString::fromUtf8(title), QString::fromUtf8(description), QString::fromUtf8(pattern),
          QString::fromUtf8(extension), {}, {}};
}
}  // namespace

FileDialogRequest SequenceToOpenRequest() {
  FileDialogRequest request = Request(FileDialogKind::Open, "Ouvrir un fichier Sequence Quorla...",
                                      "Fichier Sequence Quorla (*.qrl)", "*.qrl", "qrl");
  // A Standard MIDI File chosen here opens as a new song of its own.
  request.moreFilters << QStringLiteral("Fichiers MIDI (*.mid *.midi *.kar *.rmi)");
  return request;
}
FileDialogRequest MidiToImportRequest() {
  FileDialogRequest request =
      Request(FileDialogKind::Open, "Importer un fichier Midi...", "Fichier Midi (*.mid)", "*.mid", "mid");
  request.moreFilters << QStringLiteral("Fichiers MIDI (*.mid *.midi *.kar *.rmi)");
  return request;
}
FileDialogRequest SequenceToSaveRequest() {
  return Request(FileDialogKind::Save, "Enregistrer sous...", "Fichier Sequence Quorla (*.qrl)", "*.qrl", "qrl");
}
FileDialogRequest MidiToExportRequest() {
  return Request(FileDialogKind::Save, "Exporter en fichier MIDI sous...", "Fichier Midi (*.mid)", "*.mid", "mid");
}
FileDialogRequest WaveFileRequest() {
  return Request(FileDialogKind::Save, "Convertir sous...", "Fichier Wave (*.wav)", "*.wav", "wav");
}
FileDialogRequest AudioFileRequest() {
  // One description carries three filters, parted by ";;", while the pattern lists all three
  // endings; wav is the default extension.
  return Request(FileDialogKind::Save, "Exporter en fichier audio sous...",
                 "Fichier Wave (*.wav);;Fichier FLAC (*.flac);;Fichier Ogg Vorbis (*.ogg)", "*.wav *.flac *.ogg", "wav");
}

QString DialogStartFolder() {
  // The song's own file comes before its import source. A path whose folder has been deleted or
  // unmounted is passed over, so the next candidate is tried.
  for (const QString& path : {SongFilePath(), SongImportPath()}) {
    if (path.isEmpty()) continue;
    const QString folder = QFileInfo(path).absolutePath();
    if (QDir(folder).exists()) return folder;
  }
  return LastFolder();
}

void SetLastDialogFolder(const QString& folder) { LastFolder() = folder; }

QString ChooseSequenceToOpen(QWidget* owner) { return Choose(owner, SequenceToOpenRequest()); }
QString ChooseMidiToImport(QWidget* owner) { return Choose(owner, MidiToImportRequest()); }
QString ChooseSequenceToSave(QWidget* owner) { return Choose(owner, SequenceToSaveRequest()); }
QString ChooseMidiToExport(QWidget* owner) { return Choose(owner, MidiToExportRequest()); }
QString ChooseWaveFile(QWidget* owner) { return Choose(owner, WaveFileRequest()); }
QString ChooseAudioFile(QWidget* owner) { return Choose(owner, AudioFileRequest()); }
