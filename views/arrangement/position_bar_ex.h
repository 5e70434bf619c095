#pragma once
// The matrix editor's position bar (child 152): bar and beat marks over the note grid and the
// extent of the edited sequence. It reads the editor's view state live through pointers, so the
// editor passes its own record: new MatrixPositionBar(this, context, matrixView) with any record
// that has the fields sequence, offsetX and pixelsPerQuarter. It takes no input; the editor
// repaints it with update() after zooming and scrolling.
#include <QFrame>
#include <cstdint>

#include "ui/window_context.h"

class CSong;
class CSequence;

// Where the bar reads the edited sequence, the horizontal origin and the zoom.
struct PositionBarExView {
  CSequence* const* sequence = nullptr;
  const int32_t* offsetX = nullptr;
  const int32_t* pixelsPerQuarter = nullptr;
};

class MatrixPositionBar : public QFrame {
  Q_OBJECT
public:
  static constexpr int kChildId = 152;

  // The bar of context's song, coloured with its handles' light blue.
  MatrixPositionBar(QWidget* parent, const WindowContext& context, PositionBarExView view);
  template <class MatrixViewRecord>
  MatrixPositionBar(QWidget* parent, const WindowContext& context, const MatrixViewRecord* record)
      : MatrixPositionBar(parent, context,
                           PositionBarExView{&record->sequence, &record->offsetX, &record->pixelsPerQuarter}) {}

  // x of a tick in client coordinates: offsetX + pixelsPerQuarter * tick / ticksPerQuarter + 10.
  int TickToX(int32_t tick) const;
  QPoint ClientOrigin() const { return contentsRect().topLeft(); }

protected:
  void paintEvent(QPaintEvent* event) override;

private:
  const CSong& song;
  PositionBarExView view;
};
