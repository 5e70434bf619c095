#pragma once
// The letters that Alt+letter reaches (the '&' of the dialogs' labels and buttons, of the menu
// bar's titles) are underlined only while Alt is held, so a mouse user sees the texts plain and a
// keyboard user sees the letters the moment they would use them.
class QApplication;

// Wraps the application's style so that it underlines letters only while Alt is held, and
// repaints the texts that carry letters when Alt goes down or up, or the program loses the
// keyboard (an Alt released in another program's window leaves no underline behind).
void UnderlineLettersWhileAltHeld(QApplication& application);
