/*
 * Gives each of 16 tracks a combo box that reads and sets its MIDI output in the engine. Closed, a
 * box holds one entry, the current output; opening it fills in the real choices, and choosing one
 * writes it to the engine. A timer compares the closed boxes with the engine, and Place must run
 * after each scroll or resize of the mixer.
 */
#include "views/mixer/mixer_output_lists.h"

#include <QAbstractItemView>
#include <algorithm>

#include "engine/midi_engine.h"
#include "views/arrangement/track_output_menu.h"
#include "views/mixer/mixer_window.h"

namespace {
QString CurrentText(CMidiEngine& engine, int track) {
  const std::string name = engine.TrackOutput(track);
  if (name.empty()) return QString::fromUtf8(kDefaultOutputText);
  QString text = QString::fromStdString(name);
  if (engine.TrackOutputMissing(track)) text += QStringLiteral(" (absente)");
  return text;
}
}  // namespace

MixerOutputList::MixerOutputList(QWidget* parent, CMidiEngine& engineRef, int trackIndex)
    : QComboBox(parent), engine(engineRef), track(trackIndex) {
  setObjectName(QStringLiteral("outputList%1").arg(track));
  setFocusPolicy(Qt::NoFocus);
  // The names are longer than a strip: the open list is as wide as they need.
  view()->setTextElideMode(Qt::ElideNone);
  setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
  ShowCurrent();
  connect(this, &QComboBox::activated, this, [this](int index) {
    const QVariant name = itemData(index);
    if (name.isValid()) engine.SetTrackOutput(track, name.toString().toStdString());
    ShowCurrent();
  });
}

void MixerOutputList::ShowCurrent() {
  // The refresh timer must not empty a list the user has open.
  if (view()->isVisible()) return;
  const QString text = CurrentText(engine, track);
  // Unchanged text leaves the box alone, so the regular refresh costs no rebuild.
  if (count() == 1 && itemText(0) == text) return;
  // A strip is narrower than most names: the tip tells the whole.
  setToolTip(QStringLiteral("Sortie MIDI de la piste %1 : %2").arg(track + 1).arg(text));
  const QSignalBlocker quiet(this);
  clear();
  addItem(text);  // no data: choosing it changes nothing
  setCurrentIndex(0);
}

void MixerOutputList::Fill() {
  const QSignalBlocker quiet(this);
  clear();
  int current = 0;
  for (const TrackOutputChoice& choice : TrackOutputChoices(engine, track)) {
    // count() is the index the choice is about to get.
    if (choice.current) current = count();
    addItem(choice.text, QString::fromStdString(choice.name));
  }
  setCurrentIndex(current);
}

void MixerOutputList::showPopup() {
  Fill();
  // At least as wide as the box, and wide enough for the longest entry plus 24 pixels.
  view()->setMinimumWidth(std::max(width(), view()->sizeHintForColumn(0) + 24));
  QComboBox::showPopup();
}

MixerOutputLists::MixerOutputLists(MixerWindow& windowRef, CMidiEngine& engine) : QObject(&windowRef), window(windowRef) {
  // All 16 are made whatever the number of tracks, owned by the window; Place hides those past the
  // last track.
  for (int t = 0; t < 16; ++t) lists[static_cast<size_t>(t)] = new MixerOutputList(&window, engine, t);
  connect(&refresh, &QTimer::timeout, this, [this] {
    for (MixerOutputList* list : lists) list->ShowCurrent();
  });
  refresh.start(kRefreshMs);
  Place();
}

void MixerOutputLists::Place() {
  const QRect client = window.ClientRect();
  const int count = 16;
  for (int t = 0; t < count; ++t) {
    MixerOutputList* list = lists[static_cast<size_t>(t)];
    const QRect place(window.StripX(t) + 10, window.View().offsetY + kTop, MixerWindow::kStripWidth, kHeight);
    list->setGeometry(place);
    list->setVisible(client.contains(place) && t < window.TrackCount());
  }
}
