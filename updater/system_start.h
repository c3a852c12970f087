// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// What VORKAP asks of the operating system, one header per concept: this one, the start-up,
// the arguments, the environment and the end of the process; system_files.h, files, folders
// and their locks; system_console.h, the console and the terminal; system_child.h, child
// programs. Each is implemented once per platform, in system_<platform>_<concept>.cpp, chosen
// by CMake. Nothing above these headers includes an OS header; no type here comes from one.
//
// Texts are byte strings; paths, arguments and environment values pass through unchanged.

#include <string>

namespace sys {

// Records the argument vector and sets up the console: standard output written as raw
// bytes (no newline translation), and the console interrupt ending the process at once.
void start_up(int argc, char** argv);

// Whether the command line takes the options a POSIX user expects: --help, -h, --version,
// and -- to end the options; any other word that starts with "-" is then a usage error.
extern const bool takes_posix_options;

// Whether --help, -h and --version show the usage screen and the version, and end the run,
// wherever they stand: where the platform takes POSIX options, and on Win32, whose users of
// command-line tools type them too; there no other word is an option. Not on DOS, where "/?"
// is the one way to ask.
extern const bool takes_help_options;

// Whether TEMP must be set: on Win32 it names the folder for the system's temporary files;
// POSIX programs do without it.
extern const bool needs_temp;

// Where the platform's release puts its read-me and its licence, for the usage screen: the
// FreeDOS package's DOC\VORKAP\ on DOS, beside the programs in the Windows zip, the Debian
// package's documentation folder on POSIX.
extern const char* const readme_path;
extern const char* const licence_path;

// Argument n of the process (0: the program's own path); empty beyond the last one.
std::string argument(int n);
// The number of arguments after the program's own path.
int argument_count();
// The value of the environment variable; empty when it is not set.
std::string environment_value(const std::string& name);

[[noreturn]] void exit_process(int status);

// Has an exception that nothing catches call `end`, which does not return, in place of the
// C++ library's abort. A build without exceptions (DOS) has nothing to set: its run-time
// ends the run itself wherever the library would throw.
void on_uncaught_exception(void (*end)());

}  // namespace sys
