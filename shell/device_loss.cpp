/*
 * Compares the engine's loss count with the caller's last seen count and shows one warning box
 * when they differ.
 */
#include "shell/device_loss.h"

#include <QString>

#include "engine/midi_engine.h"
#include "ui/platform_services.h"

const char* const kMidiDeviceLostText =
    "Le périphérique MIDI a été perdu : son serveur s'est arrêté. La lecture est arrêtée.";

int ReportLostMidiDevices(QWidget* owner, CMidiEngine& engine, unsigned& seen) {
  // Guards against the timer firing again while the box is up.
  static bool showing = false;
  // Leaves `seen` untouched, so a count that rises meanwhile is picked up by a later call.
  if (showing) return 0;
  engine.CheckDevices();
  const unsigned lost = engine.devicesLost.load();
  if (lost == seen) return 0;
  seen = lost;
  showing = true;
  ShowProgramMessage(owner, QString::fromUtf8(kMidiDeviceLostText), MessageButtons::Ok, MessageIcon::Warning);
  showing = false;
  return 1;
}
