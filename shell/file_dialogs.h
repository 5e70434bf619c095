#pragma once
// The program's five file dialogs. Each returns the chosen full path, or an empty string when
// the user cancelled, and starts in DialogStartFolder(). They run through Platform(), so tests script the answer.
#include <QString>

#include "ui/platform_services.h"

class QWidget;

// The request each dialog makes (title, filter, default extension, open or save).
FileDialogRequest SequenceToOpenRequest();
FileDialogRequest MidiToImportRequest();
FileDialogRequest SequenceToSaveRequest();
FileDialogRequest MidiToExportRequest();
FileDialogRequest WaveFileRequest();
FileDialogRequest AudioFileRequest();

// The folder the dialogs start in: the current song's (its file, else the file it was imported
// from) when it still exists, else the last folder a dialog or an opened file used.
QString DialogStartFolder();
void SetLastDialogFolder(const QString& folder);

QString ChooseSequenceToOpen(QWidget* owner);  // "Ouvrir un fichier Sequence Quorla..."
QString ChooseMidiToImport(QWidget* owner);    // "Importer un fichier Midi..."
QString ChooseSequenceToSave(QWidget* owner);  // "Enregistrer sous..."
QString ChooseMidiToExport(QWidget* owner);    // "Exporter en fichier MIDI sous..."
QString ChooseWaveFile(QWidget* owner);        // "Convertir sous..."
QString ChooseAudioFile(QWidget* owner);       // "Exporter en fichier audio sous..."
