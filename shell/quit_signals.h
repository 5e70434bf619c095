#pragma once
// Termination requests from outside the window system.

#include <functional>

class QObject;

// Turns SIGINT, SIGTERM and SIGHUP into a call of `onRequest` on the interface thread instead
// of killing the process, so the program can end the way its own Quit does. The first such
// signal restores the default action, so a second one ends a program that no longer
// responds. The notifier lives under `parent`; call once, after the application object exists.
void HandleQuitSignals(QObject* parent, std::function<void()> onRequest);
