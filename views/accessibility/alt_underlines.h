#pragma once
// The letters that Alt+letter reaches in a dialog (the '&' of its labels and buttons) are
// underlined only while Alt is held, so a mouse user sees the texts plain and a keyboard user sees
// the letters the moment they would use them.
class QApplication;

// Wraps the application's style so that it underlines a dialog's letters only while Alt is held,
// and repaints the dialogs' texts when Alt goes down or up, or the program loses the
// keyboard (an Alt released in another program's window leaves no underline behind).
void UnderlineLettersWhileAltHeld(QApplication& application);
