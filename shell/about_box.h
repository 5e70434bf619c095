#pragma once
class QWidget;

// The About box: the program's name and version with an OK button.
void ShowAbout(QWidget* owner);
