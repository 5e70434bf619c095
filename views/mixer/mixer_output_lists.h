#pragma once
// The list under each mixer strip that chooses the track's MIDI output (as the track column's
// context menu does): it shows the output the track plays through, missing ones marked, and
// lists the outputs when opened. The lists follow the strips when the mixer scrolls.
#include <QComboBox>
#include <QObject>
#include <QTimer>
#include <array>

class CMidiEngine;
class MixerWindow;

class MixerOutputList final : public QComboBox {
  Q_OBJECT
public:
  MixerOutputList(QWidget* parent, CMidiEngine& engine, int track);
  // Shows the track's output as the only entry (the full list is read when it opens).
  void ShowCurrent();
  void showPopup() override;

private:
  void Fill();
  CMidiEngine& engine;
  int track;
};

class MixerOutputLists final : public QObject {
  Q_OBJECT
public:
  static constexpr int kTop = 507;       // below the odd strips' labels (500), in content coordinates
  static constexpr int kHeight = 22;
  static constexpr int kRefreshMs = 500;  // picks up a choice made in the track column

  MixerOutputLists(MixerWindow& window, CMidiEngine& engine);
  // Moves each list under its strip; a list not wholly inside the client area is hidden.
  void Place();
  MixerOutputList* List(int track) const { return lists[static_cast<size_t>(track)]; }

private:
  MixerWindow& window;
  std::array<MixerOutputList*, 16> lists{};
  QTimer refresh;
};
