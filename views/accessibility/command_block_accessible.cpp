/*
 * Maps the painted command block to thirteen parts in reading order, each keyed by its control
 * number. Names and shortcuts come from fixed tables, while values, lights and switches are read
 * from the block or its song when asked. Most actions become a mouse click at the control's
 * centre, but tempo and signature open their edit field instead. The two functions at the end
 * carry changes the other way, from the window to the reader.
 */
#include "views/accessibility/command_block_accessible.h"

#include <QLineEdit>

#include "model/song.h"
#include "views/arrangement/command_block.h"

namespace {

// The two locator displays have no hit rectangle of their own.
constexpr int kStartPositionPart = kControlCount;
// Numbered on from kControlCount, so that these two displays share one range of keys with the
// controls without taking a control's number.
constexpr int kEndPositionPart = kControlCount + 1;

// Reading order: the transport from left to right, the switches, then the displays.
constexpr int kPartOrder[] = {kControlGoToStart, kControlRewind, kControlStop,   kControlPlay,
                              kControlForward,   kControlRecord, kControlLoop,   kControlClick,
                              kControlPlayPosition, kControlTempo, kControlSignature,
                              kStartPositionPart, kEndPositionPart};
// Taken from the array, so a part added to the order is counted without another change; it also
// needs its name in PartName and its kind in IsSwitch or IsDisplay, or it is a nameless button.
constexpr int kPartCount = sizeof kPartOrder / sizeof kPartOrder[0];

bool IsSwitch(int part) { return part == kControlLoop || part == kControlClick; }
bool IsDisplay(int part) {
  return part == kControlPlayPosition || part == kControlTempo || part == kControlSignature ||
         part == kStartPositionPart || part == kEndPositionPart;
}

QString PartName(int part) {
  switch (part) {
    case kControlGoToStart: return QStringLiteral("Début");
    case kControlRewind: return QStringLiteral("Retour rapide");
    case kControlStop: return QStringLiteral("Stop");
    case kControlPlay: return QStringLiteral("Lecture");
    case kControlForward: return QStringLiteral("Avance rapide");
    case kControlRecord: return QStringLiteral("Enregistrement");
    case kControlLoop: return QStringLiteral("Boucle");
    case kControlClick: return QStringLiteral("Clic");
    case kControlPlayPosition: return QStringLiteral("Position de lecture");
    case kControlTempo: return QStringLiteral("Tempo");
    case kControlSignature: return QStringLiteral("Signature");
    case kStartPositionPart: return QStringLiteral("Position de départ");
    case kEndPositionPart: return QStringLiteral("Fin du morceau");
    default: return QString();
  }
}

// The keys that do the same from the frame.
QString PartKeys(int part) {
  switch (part) {
    case kControlGoToStart: return QStringLiteral("Origine");
    case kControlPlay: return QStringLiteral("Espace");
    case kControlStop: return QStringLiteral("Espace");
    case kControlRecord: return QStringLiteral("R");
    case kControlLoop: return QStringLiteral("L");
    case kControlForward: return QStringLiteral("Ctrl+Droite");
    case kControlRewind: return QStringLiteral("Ctrl+Gauche");
    case kControlTempo: return QStringLiteral("T");
    default: return QString();
  }
}

class CommandBlockAccessible final : public PartsAccessible {
public:
  explicit CommandBlockAccessible(CommandBlockWindow* window)
      : PartsAccessible(window, QAccessible::ToolBar, QStringLiteral("Bloc de Commande")) {}

  CommandBlockWindow* Window() const { return static_cast<CommandBlockWindow*>(widget()); }
  CCommandBlock& Block() const { return Window()->Block(); }

  int PartCount() const override { return kPartCount; }
  // The key is the control's number and not its place, so the reading order can change while the
  // keys stay the same. The index is used unchecked and must lie between 0 and 12.
  quintptr PartKey(int index) const override { return static_cast<quintptr>(kPartOrder[index]); }
  // A control number that is not in the reading order gives -1, which AnnounceCommandBlockControl
  // relies on to stay silent about it.
  int PartIndex(quintptr key) const override {
    for (int i = 0; i < kPartCount; ++i) {
      if (kPartOrder[i] == static_cast<int>(key)) return i;
    }
    return -1;
  }

  QAccessible::Role PartRole(quintptr key) const override {
    const int part = static_cast<int>(key);
    if (IsSwitch(part)) return QAccessible::CheckBox;
    if (IsDisplay(part)) return QAccessible::StaticText;
    return QAccessible::Button;
  }

  QString PartText(quintptr key, QAccessible::Text kind) const override {
    const int part = static_cast<int>(key);
    CCommandBlock& block = Block();
    switch (kind) {
      case QAccessible::Name: return PartName(part);
      case QAccessible::Accelerator: return PartKeys(part);
      case QAccessible::Value:
        switch (part) {
          case kControlPlayPosition: return QString::fromLatin1(block.playPositionText);
          // Trimmed so that blanks around the number in the display are not passed to the reader.
          case kControlTempo: return QString::fromLatin1(block.tempoText).trimmed();
          case kControlSignature: return QString::fromLatin1(block.signatureText);
          case kStartPositionPart: return QString::fromLatin1(block.startPositionText);
          case kEndPositionPart: return QString::fromLatin1(block.endPositionText);
          default: return QString();
        }
      case QAccessible::Description:
        if (part == kControlStop) return QStringLiteral("Double-clic : panique");
        if (part == kControlTempo || part == kControlSignature) return QStringLiteral("Modifier pour taper la valeur");
        return QString();
      default: return QString();
    }
  }

  QAccessible::State PartState(quintptr key) const override {
    const int part = static_cast<int>(key);
    QAccessible::State state;
    int32_t* lit = Block().LitFlag(part);
    // Switches are tested before the light, since they report checked and not pressed. For the
    // other parts the pointer itself decides: with a flag the part is pressed while the flag is
    // not 0, and without one it is read-only.
    if (IsSwitch(part)) {
      // The song holds the switches; the light may lag behind a key that flipped one.
      CSong& song = Block().Song();
      state.checkable = true;
      state.checked = (part == kControlLoop ? song.GetTransportOption() : song.GetMetronomeOn()) != 0;
    } else if (lit != nullptr) {
      state.pressed = *lit != 0;
    } else {
      state.readOnly = true;
    }
    return state;
  }

  QRect PartRect(quintptr key) const override {
    const int part = static_cast<int>(key);
    // Fixed places in the window for the two displays that CommandBlockControlRect does not cover:
    // rows 2 to 19 for the start, and 25 to 41 for the end.
    if (part == kStartPositionPart) return QRect(10, 2, 80, 18);
    if (part == kEndPositionPart) return QRect(10, 25, 80, 17);
    return CommandBlockControlRect(part);
  }

  QStringList PartActions(quintptr key) const override {
    const int part = static_cast<int>(key);
    if (IsSwitch(part)) return {QAccessibleActionInterface::toggleAction(), QAccessibleActionInterface::pressAction()};
    // Tempo and signature are displays too, so this test must come before IsDisplay, which would
    // leave them with no action.
    if (part == kControlTempo || part == kControlSignature) return {QAccessibleActionInterface::pressAction()};
    if (IsDisplay(part)) return {};
    return {QAccessibleActionInterface::pressAction()};
  }

  // The action's name is ignored because toggle and press mean the same click here. The signature
  // opens at its numerator. Displays without an action do not offer one in PartActions, so they
  // are not expected here.
  void DoPartAction(quintptr key, const QString&) override {
    const int part = static_cast<int>(key);
    if (part == kControlTempo) {
      Window()->OpenField(kFieldTempo);
    } else if (part == kControlSignature) {
      Window()->OpenField(kFieldNumerator);
    } else {
      ClickWidgetAt(Window(), CommandBlockControlRect(part).center());
    }
  }

  // Tempo is the only part with a number, which is why the three methods below ignore their key.
  // The tempo is changed through its press action, which opens the field; SetPartValue keeps the
  // base's empty body.
  bool PartHasValue(quintptr key) const override { return static_cast<int>(key) == kControlTempo; }
  int PartValue(quintptr) const override { return Block().tempo; }
  int PartMinimum(quintptr) const override { return 30; }
  int PartMaximum(quintptr) const override { return 250; }
  bool PartHasText(quintptr key) const override { return IsDisplay(static_cast<int>(key)); }
};

}  // namespace

QAccessibleInterface* MakeCommandBlockAccessible(CommandBlockWindow* window) { return new CommandBlockAccessible(window); }

// Asks whether a reader listens before anything else, so that repainting a light costs next to
// nothing when none does.
void AnnounceCommandBlockControl(CommandBlockWindow* window, int control) {
  if (!QAccessible::isActive() || window == nullptr) return;
  auto* parts = PartsOf(window);
  if (parts == nullptr || parts->PartIndex(static_cast<quintptr>(control)) < 0) return;
  QAccessible::State changed;
  // The flag marked here must be the one PartState fills for the same part: checked for the two
  // switches, pressed for the rest.
  if (control == kControlLoop || control == kControlClick) {
    changed.checked = true;
  } else {
    changed.pressed = true;
  }
  parts->AnnounceState(static_cast<quintptr>(control), changed);
}

void AnnounceCommandBlockTempo(CommandBlockWindow* window) {
  if (!QAccessible::isActive() || window == nullptr) return;
  // No PartIndex check is needed, as the tempo is always in the reading order.
  if (auto* parts = PartsOf(window)) parts->AnnounceValue(static_cast<quintptr>(kControlTempo));
}
