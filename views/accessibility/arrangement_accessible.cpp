/*
 * Presents the arrangement box as a list of parts: three markers with the fixed keys 1 to 3, then
 * one item for each sequence whose rectangle touches the box, keyed by the sequence's address. A
 * question about a part arrives with its key; PartIndex looks it up in the list that Shown()
 * keeps, and only a key found there may be turned back into a CSequence. Texts, states and
 * rectangles are worked out from the song, the engine and the cursor at each call, so the list of
 * addresses is the only thing cached here.
 */
#include "views/accessibility/arrangement_accessible.h"


#include "engine/midi_engine.h"
#include "model/song.h"
#include "ui/text_encoding.h"
#include "views/accessibility/accessible_parts.h"
#include "views/arrangement/arr_editor_box.h"
#include "views/arrangement/arrangement_cursor.h"
#include "views/arrangement/arrangement_window.h"

namespace {

// The markers come first under keys no sequence address can take.
constexpr quintptr kPointerPart = 1;
constexpr quintptr kLeftLocatorPart = 2;
constexpr quintptr kRightLocatorPart = 3;
constexpr int kMarkerCount = 3;
constexpr int kLaneInset = 3;  // as the box draws its sequences

// The inset comes off the top only, so the rectangle ends where the next lane begins. With a
// scroll of 0, lanes 40 high and track 2, the top is 0 + 80 + 3 = 83 and the height 37, which ends
// at 120.
QRect SequenceRect(const ArrEditorBox& box, const CSequence& sequence) {
  const CSong& song = box.Context().song;
  const int left = box.TickToX(sequence.startTick);
  const int right = box.TickToX(sequence.endTick);
  const int top = song.GetScrollY() + song.GetTrackHeight() * sequence.track + kLaneInset;
  return QRect(left, top, right - left, song.GetTrackHeight() - kLaneInset);
}

QString Position(const CSong& song, int tick) {
  char text[32] = {};
  song.FormatPosition(tick, text);
  return QString::fromLatin1(text);
}

class ArrangementAccessible final : public PartsAccessible {
public:
  explicit ArrangementAccessible(ArrEditorBox* box)
      : PartsAccessible(box, QAccessible::List, QStringLiteral("Arrangement")) {
    listsChildWidgets = false;
  }

  ArrEditorBox* Box() const { return static_cast<ArrEditorBox*>(widget()); }

  // The sequences shown, gathered again after each turn of the event loop or input.
  const std::vector<const CSequence*>& Shown() const {
    // Gathered() must follow the new list at once: it marks the list as current and lets the
    // objects of lost parts be dropped later. Without the regathering, an address kept here could
    // outlive its sequence.
    if (GatherAgain()) {
      shown = VisibleSequences(Box());
      Gathered();
    }
    return shown;
  }

  int PartCount() const override { return kMarkerCount + static_cast<int>(Shown().size()); }
  // Index 0 gives key 1, and index 3 gives the address of the first sequence shown. PartIndex is
  // the exact inverse, so the two must change together.
  quintptr PartKey(int index) const override {
    if (index < kMarkerCount) return kPointerPart + static_cast<quintptr>(index);
    return KeyOfShown(Shown(), index - kMarkerCount);
  }
  int PartIndex(quintptr key) const override {
    if (key >= kPointerPart && key <= kRightLocatorPart) return static_cast<int>(key - kPointerPart);
    const int index = IndexOfShown(Shown(), key);
    return index < 0 ? -1 : kMarkerCount + index;
  }

  // Also true of 0, the answer of KeyOfShown outside the list, so a null address is not read as a
  // sequence.
  static bool IsMarker(quintptr key) { return key <= kRightLocatorPart; }
  // Only called for a key PartIndex found, so the sequence is still in the song.
  static const CSequence& SequenceOf(quintptr key) { return *reinterpret_cast<const CSequence*>(key); }

  int MarkerTick(quintptr key) const {
    if (key == kPointerPart) return static_cast<int>(Box()->Context().engine.positionTick.load());
    return key == kLeftLocatorPart ? Box()->Context().song.GetLocatorStart() : Box()->Context().song.GetLocatorEnd();
  }

  QAccessible::Role PartRole(quintptr key) const override {
    return IsMarker(key) ? QAccessible::StaticText : QAccessible::ListItem;
  }

  QString PartText(quintptr key, QAccessible::Text kind) const override {
    if (IsMarker(key)) {
      if (kind == QAccessible::Name) {
        if (key == kPointerPart) return QStringLiteral("Pointeur de position");
        return key == kLeftLocatorPart ? QStringLiteral("Locateur gauche") : QStringLiteral("Locateur droit");
      }
      return kind == QAccessible::Value ? Position(Box()->Context().song, MarkerTick(key)) : QString();
    }
    const CSequence& sequence = SequenceOf(key);
    switch (kind) {
      case QAccessible::Name: {
        // The name is stored as Windows-1252 bytes and may be empty, in which case a general word
        // stands in for it. Tracks count from 0 in the song and from 1 in speech. The four texts
        // go to a single arg() call, which replaces them in one pass: a sequence named "%2" is
        // read as it is, where chained calls would fill it in.
        const QString name = FromWindows1252(sequence.name);
        return QStringLiteral("%1, piste %2, de %3 à %4")
            .arg(name.isEmpty() ? QStringLiteral("Séquence") : name, QString::number(sequence.track + 1),
                 Position(Box()->Context().song, sequence.startTick), Position(Box()->Context().song, sequence.endTick));
      }
      case QAccessible::Description: return sequence.selected ? QStringLiteral("sélectionnée") : QString();
      default: return QString();
    }
  }

  QAccessible::State PartState(quintptr key) const override {
    QAccessible::State state;
    if (IsMarker(key)) {
      state.readOnly = true;
      return state;
    }
    state.selectable = true;
    state.multiSelectable = true;
    state.focusable = true;
    state.selected = SequenceOf(key).selected != 0;
    const ArrangementCursor* cursor = CursorOf(Box());
    // Focus needs both the keyboard in the box and the cursor on this very sequence, so at most
    // one item reports it.
    state.focused = cursor != nullptr && Box()->hasFocus() && cursor->Sequence() == &SequenceOf(key);
    return state;
  }

  QRect PartRect(quintptr key) const override {
    // Three pixels centred on the tick and as high as the box: a marker at x 100 covers 99 to 101.
    if (IsMarker(key)) return QRect(Box()->TickToX(MarkerTick(key)) - 1, 0, 3, Box()->height());
    return SequenceRect(*Box(), SequenceOf(key));
  }

  QStringList PartActions(quintptr key) const override {
    if (IsMarker(key)) return {};
    return {QAccessibleActionInterface::pressAction()};
  }

  // Pressing a sequence selects it alone, as a click with the pointer does.
  void DoPartAction(quintptr key, const QString&) override {
    // Walks the whole song rather than Shown(), so that selected sequences outside the box are
    // cleared too. The flags are set before the announcement, since a reader may ask for the state
    // as soon as it hears of it.
    for (CSequence* sequence = Box()->Context().song.GetLists()->sequenceHead; sequence != nullptr; sequence = sequence->next) {
      sequence->selected = reinterpret_cast<quintptr>(sequence) == key ? 1 : 0;
    }
    RefreshArrangementWindow(Box()->Context().handles);
    AnnounceSelection(key);
  }

  bool PartHasText(quintptr key) const override { return IsMarker(key); }

private:
  mutable std::vector<const CSequence*> shown;
};

}  // namespace

// Tests the same rectangle that PartRect reports, so what is listed and where it is said to be
// cannot disagree.
std::vector<const CSequence*> VisibleSequences(const ArrEditorBox* box) {
  std::vector<const CSequence*> shown;
  const QRect area = box->rect();
  for (const CSequence* sequence = box->Context().song.GetLists()->sequenceHead; sequence != nullptr; sequence = sequence->next) {
    if (SequenceRect(*box, *sequence).intersects(area)) shown.push_back(sequence);
  }
  return shown;
}

QAccessibleInterface* MakeArrangementAccessible(ArrEditorBox* box) { return new ArrangementAccessible(box); }
