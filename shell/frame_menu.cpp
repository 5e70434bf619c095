/*
 * Builds the frame's menu bar from constant tables. BuildFrameMenu first creates the pop-ups in
 * FramePopup order, then walks the item table to make one action per row, and last gives the file
 * and help commands their program-wide keys. The returned FrameMenu only points at pop-ups and
 * actions that Qt parents to the bar, so it must not be used once the bar is gone. Choosing an
 * action passes its identifier to the one callback given by the caller.
 */
#include "shell/frame_menu.h"

#include <QAction>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>

#include "ui/commands.h"
#include "shell/menu_letter_keys.h"

namespace {

// How an item starts. The values exclude each other, so a row cannot start both grayed and
// checked.
enum ItemState { kEnabled, kGrayed, kChecked };

// One row of the menu: popup is an index into FrameMenu::popups and id the key in
// FrameMenu::commands. A row that leaves out state starts enabled.
struct MenuItem {
  int popup;
  int id;
  const char* text;
  ItemState state = kEnabled;
};

// Indexed by FramePopup, as is the table below, so both must keep the order of that enum. Trimmed,
// these texts become the pop-ups' object names.
constexpr const char* kPopupTexts[kPopupCount] = {" Fichier ", " Edition ", " Options ",
                                                  " Vue ", " Fenêtre ", " Aide "};
// The same titles with the letter that Alt opens them by (Fenêtre's F is Fichier's).
constexpr const char* kPopupMnemonics[kPopupCount] = {" &Fichier ", " &Edition ", " &Options ",
                                                      " &Vue ", " Fe&nêtre ", " &Aide "};

// Menu order; the texts keep their blanks.
const MenuItem kItems[] = {
    {kPopupFile, kCommandNew, " Nouveau"},
    {kPopupFile, kCommandOpen, " Ouvrir"},
    {kPopupFile, kCommandSave, " Enregistrer "},
    {kPopupFile, kCommandSaveAs, " Enregistrer sous ..."},
    {kPopupFile, kCommandCloseProject, " Fermer projet"},
    {kPopupFile, kCommandImport, " Importer"},
    {kPopupFile, kCommandExportMidi, " Exporter en fichier MIDI "},
    {kPopupFile, kCommandConvertToWave, " Convertir en temps réel en fichier WAVE  "},
    {kPopupFile, kCommandExportAudio, " Exporter en fichier audio... "},
    {kPopupFile, kCommandQuit, " Quitter "},
    {kPopupEdit, kCommandUndo, " Annuler ", kGrayed},
    {kPopupEdit, kCommandRedo, " Répéter ", kGrayed},
    {kPopupEdit, kCommandSelectAll, " Séléctionner tout "},
    {kPopupEdit, kCommandCut, " Couper "},
    {kPopupEdit, kCommandCopy, " Copier "},
    {kPopupEdit, kCommandPaste, " Coller "},
    {kPopupEdit, kCommandDelete, " Supprimer "},
    {kPopupEdit, kCommandQuantise, " Quantiser... "},
    {kPopupEdit, kCommandTransform, " Transformer... "},
    {kPopupEdit, kCommandSplitAtPointer, " Diviser au pointeur "},
    {kPopupOptions, kCommandTimeSignature, " Changement signature "},
    {kPopupOptions, kCommandTempoEditor, " Réglage tempo "},
    {kPopupOptions, kCommandMetronome, " Réglage métronome "},
    {kPopupOptions, kCommandInsertTrack, " Inserer une piste ", kGrayed},
    {kPopupOptions, kCommandDeleteTrack, " Supprimer piste ", kGrayed},
    {kPopupOptions, kCommandSequenceInfo, " Informations séquence "},
    {kPopupOptions, kCommandMidiDevices, " Périphériques MIDI "},
    {kPopupOptions, kCommandRecordingOptions, " Options d'enregistrement "},
    {kPopupView, kCommandShowGrid, " Afficher grille ", kChecked},
    {kPopupView, kCommandWhiteBackground, " Fond blanc "},
    {kPopupView, kCommandObjectColour, " Couleur objet "},
    {kPopupView, kCommandFollowPlayback, " Suivre la lecture ", kChecked},
    {kPopupView, kCommandZoomToFit, " Afficher tout le morceau "},
    {kPopupWindow, kCommandOpenArrangement, " Ouvrir fenêtre arrangement "},
    {kPopupWindow, kCommandOpenCommandBlock, " Ouvrir bloc de commande "},
    {kPopupWindow, kCommandOpenEventList, " Ouvrir fenêtre liste d'évenement  "},
    {kPopupWindow, kCommandOpenMatrix, " Ouvrir fenêtre matricielle "},
    {kPopupWindow, kCommandOpenMixer, " Ouvrir fenêtre mixeur "},
    {kPopupHelp, kCommandHelp, " Rubrique d'aide "},
    {kPopupHelp, kCommandAbout, " A propos de ... "},
};

// A key for an item of kItems. An id without a row there makes the at() in BuildFrameMenu throw.
struct MenuShortcut {
  int id;
  QKeyCombination keys;
};

// Shown beside their items by the menu; they work from every window of the program.
const MenuShortcut kShortcuts[] = {
    {kCommandNew, Qt::CTRL | Qt::Key_N},
    {kCommandOpen, Qt::CTRL | Qt::Key_O},
    {kCommandSave, Qt::CTRL | Qt::Key_S},
    {kCommandSaveAs, Qt::CTRL | Qt::SHIFT | Qt::Key_S},
    {kCommandImport, Qt::CTRL | Qt::Key_I},
    {kCommandExportMidi, Qt::CTRL | Qt::Key_E},
    {kCommandQuit, Qt::CTRL | Qt::Key_Q},
    {kCommandHelp, Qt::Key_F1},
};

// Menu texts are shown as they are: an '&' would otherwise mark a shortcut letter.
QString MenuText(const char* text) {
  // "A & B" becomes "A && B", which Qt draws with one '&'. The pop-up titles do not pass through
  // here, since their '&' has to stay a mnemonic.
  return QString::fromUtf8(text).replace(QLatin1Char('&'), QStringLiteral("&&"));
}

// The keys of the " Edition " items; the texts stay as they are.
QList<QKeySequence> Shortcuts(int id) {
  // Also holds the key of one " Vue " item, kCommandZoomToFit. Identifiers without a case get an
  // empty list, which leaves the action without a key.
  switch (id) {
    case kCommandUndo: return {QKeySequence(Qt::CTRL | Qt::Key_Z)};
    // Both keys work; the menu shows the first of the list.
    case kCommandRedo: return {QKeySequence(Qt::CTRL | Qt::Key_Y), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z)};
    case kCommandSelectAll: return {QKeySequence(Qt::CTRL | Qt::Key_A)};
    case kCommandCut: return {QKeySequence(Qt::CTRL | Qt::Key_X)};
    case kCommandCopy: return {QKeySequence(Qt::CTRL | Qt::Key_C)};
    case kCommandPaste: return {QKeySequence(Qt::CTRL | Qt::Key_V)};
    case kCommandDelete: return {QKeySequence(Qt::Key_Delete)};
    case kCommandSplitAtPointer: return {QKeySequence(Qt::CTRL | Qt::Key_K)};
    case kCommandZoomToFit: return {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_F)};
    default: return {};
  }
}

}  // namespace

// Looks up without inserting, so an unknown id leaves the map as it was. MainFrame uses the result
// without a null check, so the identifiers it asks for must keep their rows in kItems.
QAction* FrameMenu::Command(int id) const {
  const auto found = commands.find(id);
  return found == commands.end() ? nullptr : found->second;
}

FrameMenu BuildFrameMenu(QMenuBar* bar, std::function<void(int)> onCommand) {
  FrameMenu menu;
  // Appending in index order is what makes popups[kPopupEdit] the " Edition " pop-up in the loop
  // below.
  for (int i = 0; i < kPopupCount; ++i) {
    QMenu* popup = bar->addMenu(QString::fromUtf8(kPopupMnemonics[i]));
    popup->setObjectName(QString::fromUtf8(kPopupTexts[i]).trimmed());
    // The item texts carry no mnemonic, so this filter is what lets a typed letter choose an item.
    ChooseItemsByLetter(popup);
    menu.popups.append(popup);
  }
  for (const MenuItem& item : kItems) {
    // Splits " Edition " into three groups, which begin at " Annuler ", " Couper " and "
    // Quantiser... ".
    if (item.id == kCommandCut || item.id == kCommandQuantise) menu.popups[item.popup]->addSeparator();
    QAction* action = menu.popups[item.popup]->addAction(MenuText(item.text));
    action->setData(item.id);
    action->setObjectName(QString::number(item.id));
    // 40030 and 40031 are checkable and offered only while the arrangement window is active.
    const bool viewItem = item.id == kCommandShowGrid || item.id == kCommandWhiteBackground;
    action->setCheckable(viewItem);
    action->setChecked(item.state == kChecked);
    // The two view items start disabled whatever their state says; MainFrame::SetViewItemsEnabled
    // turns them on. A kGrayed row such as " Annuler " starts disabled too.
    action->setEnabled(item.state != kGrayed && !viewItem);
    // Checkable like the view items, but not tied to the active child, so it stays enabled.
    if (item.id == kCommandFollowPlayback) action->setCheckable(true);
    // Acts on the arrangement too, so it is offered with 40030 and 40031.
    if (item.id == kCommandZoomToFit) action->setEnabled(false);
    // Qt emits triggered when an item is chosen, not on setChecked, so updating the checks from
    // the song does not run a command.
    QObject::connect(action, &QAction::triggered, action, [onCommand, id = item.id] { onCommand(id); });
    action->setShortcuts(Shortcuts(item.id));
    // The arrangement, the editors and the tempo editor take Delete themselves, each for what
    // it shows: the item shows the key and leaves it to them.
    if (item.id == kCommandDelete) action->setShortcutContext(Qt::WidgetShortcut);
    // Identifiers must be unique in kItems: a second row with the same one would take the first
    // one's place here.
    menu.commands[item.id] = action;
  }
  // Runs after the items exist, since it finds them by identifier. setShortcut replaces all
  // earlier keys of an action, so an identifier should have keys either here or in Shortcuts().
  for (const MenuShortcut& shortcut : kShortcuts) {
    QAction* action = menu.commands.at(shortcut.id);
    action->setShortcut(QKeySequence(shortcut.keys));
    action->setShortcutContext(Qt::ApplicationShortcut);
  }
  return menu;
}
