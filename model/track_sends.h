#pragma once
// The mixer's effect sends: a track's reverb and chorus level. Each is kept as the track's own
// controller event at tick 0, beside its volume and pan, so the song file, the export and the
// start of playback carry it without a layout of their own, and a track whose send was never
// turned has no such event and sends nothing.
class CSong;

constexpr int kReverbSendController = 91;
constexpr int kChorusSendController = 93;

// The send's value (0–127) from the track's event at tick 0; -1 when it has none, or for a
// track outside 0–15 or a controller that is not a send.
int GetTrackSend(const CSong& song, int track, int controller);
// Turns the send by delta from its value (0 when it had none), kept in 0–127, and asks playback
// to send the new value at once. Marks the song modified. 1 when it was set.
bool ChangeTrackSend(CSong& song, int track, int controller, int delta);
