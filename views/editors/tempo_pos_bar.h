#pragma once
// The tempo editor's ruler (objectName "TempoPosBarBoxClass32"): bar lines with their numbers
// and, when zoomed in, beat marks, over the same columns as the tempo box. It only paints.
#include <QWidget>

#include "ui/window_context.h"

struct TempoView;

class TempoPosBar final : public QWidget {
  Q_OBJECT
public:
  explicit TempoPosBar(const TempoView& view, QWidget* parent, const WindowContext& context);

  // Whether bar number bar carries its number at zoom: every 16th bar at zoom 1, every 4th
  // from 2 to 6, every bar from 7 on.
  static bool NumbersBar(int bar, int zoom);

protected:
  void paintEvent(QPaintEvent* event) override;

private:
  const TempoView& view;
  const CSong& song;
};
