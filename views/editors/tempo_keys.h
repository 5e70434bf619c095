#pragma once
// The tempo editor's box from the keyboard: Left and Right select the previous and next tempo
// change alone, Up and Down raise and lower the selected one by one beat per minute (Page Up
// and Page Down by ten), each change one undo step ("Tempo"); Suppr deletes as before.
#include <QObject>

class TempoEditorBox;

class TempoKeys final : public QObject {
  Q_OBJECT
public:
  // Made as a child of box, whose keys it watches.
  explicit TempoKeys(TempoEditorBox* box);

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  TempoEditorBox* box;
};
