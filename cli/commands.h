#pragma once

// Every command of quorla-cli: argv[0] is the command's own name, its arguments follow.
// Exit codes: 0 success, 1 a file could not be read or written, 2 a usage error.
constexpr int kExitOk = 0;
constexpr int kExitFileError = 1;
constexpr int kExitUsage = 2;

int RunConvertCommand(int argc, char** argv);
int RunDumpCommand(int argc, char** argv);
int RunPortsCommand(int argc, char** argv);
int RunPlayCommand(int argc, char** argv);
int RunRenderCommand(int argc, char** argv);
