#include "shell/file_dialogs.h"

namespace {
FileDialogRequest Request(FileDialogKind kind, const char* title, const char* description,
                          const char* pattern, const char* extension) {
  return {kind, QString::fromUtf8(title), QString::fromUtf8(description), QString::fromUtf8(pattern),
          QString::fromUtf8(extension)};
}
}  // namespace

FileDialogRequest SequenceToOpenRequest() {
  return Request(FileDialogKind::Open, "Ouvrir un fichier Sequence Quorla...",
                 "Fichier Sequence Quorla (*.qrl)", "*.qrl", "qrl");
}
FileDialogRequest MidiToImportRequest() {
  return Request(FileDialogKind::Open, "Importer un fichier Midi...", "Fichier Midi (*.mid)", "*.mid", "mid");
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
  return Request(FileDialogKind::Save, "Exporter en fichier audio sous...",
                 "Fichier Wave (*.wav);;Fichier FLAC (*.flac);;Fichier Ogg Vorbis (*.ogg)", "*.wav *.flac *.ogg", "wav");
}

QString ChooseSequenceToOpen(QWidget* owner) { return Platform().ChooseFile(owner, SequenceToOpenRequest()); }
QString ChooseMidiToImport(QWidget* owner) { return Platform().ChooseFile(owner, MidiToImportRequest()); }
QString ChooseSequenceToSave(QWidget* owner) { return Platform().ChooseFile(owner, SequenceToSaveRequest()); }
QString ChooseMidiToExport(QWidget* owner) { return Platform().ChooseFile(owner, MidiToExportRequest()); }
QString ChooseWaveFile(QWidget* owner) { return Platform().ChooseFile(owner, WaveFileRequest()); }
QString ChooseAudioFile(QWidget* owner) { return Platform().ChooseFile(owner, AudioFileRequest()); }
