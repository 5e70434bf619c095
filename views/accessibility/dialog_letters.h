#pragma once
// Alt+letter for every control of a dialog: each button, switch and choice gets a letter of its
// own text, and each field the letter of the label tied to it (so the letter brings the focus to
// the field), marked with '&' in the text as Qt's mnemonics are, and announced by a screen
// reader as the control's key. Letters are the first of a word where one is free, else any other
// of the text, never twice in a dialog; a letter already given (by a '&' in the text) is kept.
// Texts are otherwise unchanged, so what a reader says and how wide a text is stay the same.
class QWidget;

void GiveDialogLetters(QWidget* dialog);
// Keeps the letters while the dialog lives: a label whose text a choice changes ("Valeur :",
// "Graine :" ...) gets a letter again after the change.
void KeepDialogLetters(QWidget* dialog);
