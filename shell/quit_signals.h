#pragma once
// Termination requests from outside the window system.

class QObject;

// Makes SIGINT, SIGTERM and SIGHUP end the event loops instead of killing the process, so the
// normal end of the run follows: playback stopped with every sounding note released, the
// engine shut down and the settings written. The first such signal restores the default
// action, so a second one ends a program that no longer responds. The notifier lives under
// `parent`; call once, after the application object exists.
void EndLoopOnQuitSignals(QObject* parent);
