// The dotted frame a view lays over what its keyboard cursor is on (a note, a sequence, a lane,
// a strip). It takes no mouse and no focus and draws nothing else, so the view under it looks
// and answers the mouse as without it.
#pragma once

#include <QWidget>

class FocusFrame final : public QWidget {
public:
  // Two-tone shows on any colour; one tone where the view's own colours are known.
  enum class Look { kTwoTone, kBlack, kWhite };

  FocusFrame(QWidget* parent, Look look);

protected:
  void paintEvent(QPaintEvent* event) override;

private:
  Look look;
};
