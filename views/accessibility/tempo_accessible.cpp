/*
 * Presents the tempos visible in the tempo box to a screen reader as a flat list of items, each
 * with a value. A part's key is the address of its tempo object, so text, state and rectangle are
 * read live from the song, and only the list of which tempos show is cached. Every index lookup
 * goes through that cache, which is refilled from the song's linked list when the base class asks
 * for it.
 */
#include "views/accessibility/tempo_accessible.h"

#include <algorithm>
#include <vector>

#include "model/events.h"
#include "model/song.h"
#include "views/accessibility/accessible_parts.h"
#include "views/editors/tempo_editor_box.h"

namespace {

// The list's next pointer has a more general type; the cast holds because the tempo list is walked
// with it from tempoHead only.
const CObjectMetaEventTempo* NextTempo(const CObjectMetaEventTempo* tempo) {
  return static_cast<const CObjectMetaEventTempo*>(tempo->next);
}

class TempoAccessible final : public PartsAccessible {
public:
  explicit TempoAccessible(TempoEditorBox* box) : PartsAccessible(box, QAccessible::List, QStringLiteral("Tempos")) {}

  TempoEditorBox* Box() const { return static_cast<TempoEditorBox*>(widget()); }

  // One pixel of height stands for one unit of bpm: a tempo of 120 gives a bar 120 pixels high
  // whose top lies 120 above the baseline. The max keeps the tick conversion from receiving a
  // resolution of zero.
  QRect BarOf(const CObjectMetaEventTempo& tempo) const {
    const TempoView& view = Box()->View();
    const int ppq = std::max(1, Box()->Context().song.GetTicksPerQuarter());
    return QRect(view.TickToX(tempo.tick, ppq), view.Baseline() - tempo.bpm, TempoView::kBarWidth, tempo.bpm);
  }

  // The tempos shown, gathered again after each turn of the event loop or input.
  const std::vector<const CObjectMetaEventTempo*>& Shown() const {
    if (GatherAgain()) {
      shown.clear();
      const QRect area = Box()->rect();
      for (const CObjectMetaEventTempo* t = Box()->Context().song.GetLists()->tempoHead; t != nullptr; t = NextTempo(t)) {
        if (BarOf(*t).intersects(area)) shown.push_back(t);
      }
      Gathered();
    }
    return shown;
  }

  int PartCount() const override { return static_cast<int>(Shown().size()); }
  quintptr PartKey(int index) const override { return KeyOfShown(Shown(), index); }
  int PartIndex(quintptr key) const override { return IndexOfShown(Shown(), key); }
  // Nothing is checked here: the key must be the address of a tempo that still exists.
  static const CObjectMetaEventTempo& TempoOf(quintptr key) { return *reinterpret_cast<const CObjectMetaEventTempo*>(key); }

  QAccessible::Role PartRole(quintptr) const override { return QAccessible::ListItem; }
  QString PartText(quintptr key, QAccessible::Text kind) const override {
    const CObjectMetaEventTempo& tempo = TempoOf(key);
    if (kind == QAccessible::Name) {
      char position[32] = {};
      Box()->Context().song.FormatPosition(tempo.tick, position);
      // Both values go into one arg call, so a percent sign in the position text is not taken for
      // a placeholder.
      return QStringLiteral("Tempo %1, %2").arg(QString::number(tempo.bpm), QString::fromLatin1(position));
    }
    if (kind == QAccessible::Description) return tempo.selected ? QStringLiteral("sélectionné") : QString();
    return QString();
  }
  QAccessible::State PartState(quintptr key) const override {
    QAccessible::State state;
    state.selectable = true;
    state.multiSelectable = true;
    state.selected = TempoOf(key).selected != 0;
    return state;
  }
  QRect PartRect(quintptr key) const override { return BarOf(TempoOf(key)); }
  QStringList PartActions(quintptr) const override { return {QAccessibleActionInterface::pressAction()}; }
  // Pressing a tempo selects it alone.
  void DoPartAction(quintptr key, const QString&) override {
    // Walks the song's whole list rather than the shown tempos, so that tempos scrolled out of
    // view lose their selection too.
    for (const CObjectMetaEventTempo* t = Box()->Context().song.GetLists()->tempoHead; t != nullptr; t = NextTempo(t)) {
      const_cast<CObjectMetaEventTempo*>(t)->selected = reinterpret_cast<quintptr>(t) == key ? 1 : 0;
    }
    Box()->update();
    AnnounceSelection(key);
  }
  bool PartHasValue(quintptr) const override { return true; }
  int PartValue(quintptr key) const override { return TempoOf(key).bpm; }
  // The range told to the reader; PartValue returns the stored bpm without clamping it to 30..250.
  int PartMinimum(quintptr) const override { return 30; }
  int PartMaximum(quintptr) const override { return 250; }

private:
  mutable std::vector<const CObjectMetaEventTempo*> shown;
};

}  // namespace

QAccessibleInterface* MakeTempoAccessible(TempoEditorBox* box) { return new TempoAccessible(box); }
