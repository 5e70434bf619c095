#pragma once

// Every command of quorla-cli: argv[0] is the command's own name, its arguments follow.
// Exit codes: 0 success, 1 a file could not be read or written, 2 a usage error, 128 + the
// signal's number when a signal ended the command (130 for Ctrl-C).
constexpr int kExitOk = 0;
constexpr int kExitFileError = 1;
constexpr int kExitUsage = 2;
constexpr int kExitSignalBase = 128;

// Set by quorla-cli --verbose for quorla-cli-engine: its log shows the detail lines too.
constexpr const char* kVerboseVariable = "QUORLA_VERBOSE";

int RunConvertCommand(int argc, char** argv);
int RunDumpCommand(int argc, char** argv);
int RunRecoverCommand(int argc, char** argv);
// In quorla-cli-engine:
int RunPortsCommand(int argc, char** argv);
int RunPlayCommand(int argc, char** argv);
int RunPanicCommand(int argc, char** argv);
int RunRenderCommand(int argc, char** argv);
// In quorla-cli: runs an engine command (argv[0]) in quorla-cli-engine. Returns only on failure.
int RunEngineCommand(int argc, char** argv);
