#pragma once
// The frame's editing and transport keys beside the menu's: in the matrix editor Q opens
// " Quantiser... " on its selected notes.
class MainFrame;
class QMdiArea;

// Creates the shortcuts on frame; a text field keeps the keys it types, an open menu its own.
void InstallEditingKeys(MainFrame& frame, QMdiArea* client);
