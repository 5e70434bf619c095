#pragma once
// Choosing the items of an open menu by a letter while their texts stay exactly as written (an
// '&' would underline a letter of them).
class QAction;
class QChar;
class QMenu;

// A letter pressed in `menu` picks the items whose text, past its leading blanks, starts with
// it (case and accents aside). When one item does, the letter chooses it as Enter would (a
// submenu opens); when several do, each press moves to the next of them and Enter chooses.
// Grayed, hidden and separator items are passed over, and items that carry a mnemonic of their
// own (the numbered windows and recent files) are left to it.
void ChooseItemsByLetter(QMenu* menu);

// The letter `action` is chosen by, or a null character when it has none.
QChar ItemLetter(const QAction* action);
