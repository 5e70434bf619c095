#pragma once
// What quorla-cli says when it refuses: one line "SPEAKER : …" on stderr ("quorla-cli",
// "quorla-cli convert") and the same line in the log file (opened here when the command has not
// opened it yet).

void Refuse(const char* speaker, const char* format, ...) __attribute__((format(printf, 2, 3)));
