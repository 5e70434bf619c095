#pragma once
// The start after a crash: the songs that programs which ended without saving left in the
// recovery folder are offered back, one question each.
#include <QString>
#include <string>

class MainFrame;
class RecoveryWriter;

// "Quorla s'est arrêté sans enregistrer « NOM ». Récupérer les modifications ?"
QString RecoveryQuestionText(const QString& songName);

// Scans `folder`: bad files are moved aside with a log line and never asked about; a file whose
// program still runs is left alone. For each other file, newest first, the question is asked
// (Oui, Non, Plus tard) until a song is recovered:
//   Oui  — the song is loaded, modified, with its file name (Enregistrer writes it to its place),
//          and its windows open; its file goes once `writer` (may be null) holds the song.
//   Non  — the file is removed.
//   Plus tard — the file stays for the next start.
// Files after a recovered song stay for the next start too (one song is open at a time).
// Returns 1 when a song was recovered.
int OfferRecoveredSongs(MainFrame& frame, const std::string& folder, RecoveryWriter* writer);
