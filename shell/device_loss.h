#pragma once
// Telling the user, once, that a MIDI device went away (its server shut down). The engine only
// publishes the count of losses; the frame's polling timer calls this.
class CMidiEngine;
class QWidget;

// The message shown when the output or the input was lost.
extern const char* const kMidiDeviceLostText;

// Checks the engine's devices and shows one message for each new loss since `seen` (which it
// brings up to date). Returns 1 when a message was shown.
int ReportLostMidiDevices(QWidget* owner, CMidiEngine& engine, unsigned& seen);
