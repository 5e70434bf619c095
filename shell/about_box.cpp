/*
 * Shows a fixed French text in a message box through the platform service, with the body passed
 * before the title and OK as its button.
 */
#include "shell/about_box.h"

#include "ui/platform_services.h"

void ShowAbout(QWidget* owner) {
  Platform().ShowMessage(owner,
                         QStringLiteral("Quorla 1.0\n\nSéquenceur MIDI seize pistes.\n"
                                        "Enregistrement, arrangement, édition des notes,\n"
                                        "fichiers MIDI et conversion en fichier WAVE."),
                         QStringLiteral("A propos de Quorla"), MessageButtons::Ok, MessageIcon::Program);
}
