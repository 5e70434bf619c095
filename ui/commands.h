#pragma once
// Command identifiers of the frame's menu and the ways windows talk to the frame and to each other.
#include <QEvent>
#include <functional>

class QWidget;

enum Command : int {
  kCommandNew = 40001,             // " Nouveau"
  kCommandOpen = 40002,            // " Ouvrir"
  kCommandSave = 40003,            // " Enregistrer "
  kCommandSaveAs = 40004,          // " Enregistrer sous ..."
  kCommandCloseProject = 40005,    // " Fermer projet"
  kCommandImport = 40006,          // " Importer"
  kCommandExportMidi = 40007,      // " Exporter en fichier MIDI "
  kCommandConvertToWave = 40008,   // " Convertir en temps réel en fichier WAVE  "
  kCommandQuit = 40009,            // " Quitter "
  kCommandUndo = 40010,            // " Annuler " (Ctrl+Z), enabled while there is a step to undo
  kCommandRedo = 40011,            // " Répéter " (Ctrl+Y, Ctrl+Shift+Z), enabled while there is one to redo
  kCommandSelectAll = 40012,       // " Séléctionner tout " (Ctrl+A)
  kCommandCut = 40013,             // " Couper " (Ctrl+X): the selected notes or sequences
  kCommandCopy = 40014,            // " Copier " (Ctrl+C)
  kCommandPaste = 40015,           // " Coller " (Ctrl+V) at the position pointer
  kCommandDelete = 40016,          // " Supprimer " (Suppr, the windows' own Delete key)
  kCommandQuantise = 40017,        // " Quantiser... " (Q in the matrix editor)
  kCommandTransform = 40018,       // " Transformer... "
  kCommandSplitAtPointer = 40019,  // " Diviser au pointeur " (Ctrl+K)
  kCommandExportAudio = 40070,     // " Exporter en fichier audio... " (offline render)
  kCommandTimeSignature = 40020,   // " Changement signature ": the signature dialog
  kCommandTempoEditor = 40021,     // " Réglage tempo "
  kCommandMetronome = 40022,       // " Réglage métronome "
  kCommandInsertTrack = 40023,     // " Inserer une piste " (never enabled)
  kCommandDeleteTrack = 40024,     // " Supprimer piste " (never enabled)
  kCommandSequenceInfo = 40025,    // " Informations séquence "
  kCommandMidiDevices = 40026,     // " Périphériques MIDI "
  kCommandRecordingOptions = 40027,  // " Options d'enregistrement "
  kCommandShowGrid = 40030,        // " Afficher grille " (enabled while the arrangement is active)
  kCommandWhiteBackground = 40031, // " Fond blanc " (enabled while the arrangement is active)
  kCommandObjectColour = 40032,    // " Couleur objet " (no action)
  kCommandFollowPlayback = 40033,  // " Suivre la lecture " (checked: the views turn the page while playing)
  kCommandZoomToFit = 40034,       // " Afficher tout le morceau " (Ctrl+Shift+F, while the arrangement is active)
  kCommandOpenArrangement = 40040, // " Ouvrir fenêtre arrangement "
  kCommandOpenCommandBlock = 40041,  // " Ouvrir bloc de commande "
  kCommandOpenEventList = 40042,   // " Ouvrir fenêtre liste d'évenement  "
  kCommandOpenMatrix = 40043,      // " Ouvrir fenêtre matricielle "
  kCommandOpenMixer = 40044,       // " Ouvrir fenêtre mixeur "
  kCommandAbout = 40050,           // " A propos de ... "
  kCommandHelp = 40051,            // " Rubrique d'aide "
  kCommandCloseProjectNow = 41000, // internal: close the project without asking
};

// Sends a command to the frame and returns when it has been carried out (like a menu click).
// Does nothing when no frame exists (tests of single windows).
void SendFrameCommand(int commandId);

// The frame registers its dispatcher here; an empty function unregisters it.
void SetFrameCommandHandler(std::function<void(int commandId)> handler);

// The parameterless refresh request between windows. A window that honours it handles
// events of this type in event(); SendRefresh delivers it at once (nothing when target is null).
inline const QEvent::Type kRefreshEvent = static_cast<QEvent::Type>(QEvent::User);
void SendRefresh(QWidget* target);
