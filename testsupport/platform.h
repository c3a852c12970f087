// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// Which platform's build the black-box suites run against, and what its programs write: the
// bytes of a text, the line end, and which stream takes which line. Every expectation that
// differs by platform comes from here.

#include <ostream>
#include <string>
#include <utility>

#include "process.h"

namespace testsupport {

// dos: the DOS build's habits, which the platforms in memory keep too; never under test here.
enum class Platform { posix, win32, dos };

// TEST_PLATFORM: "win32" when the programs under test are the .exe files under Wine,
// "posix" (or unset) otherwise.
Platform platform_under_test();
bool on_win32();

// What ends a line the programs print: LF on POSIX, CR LF on Win32 (and DOS).
std::string line_end();
// Whether the lines that report a failure go to standard error, apart from the progress
// lines: on POSIX; on Win32 (and DOS) everything goes to standard output.
bool problems_on_standard_error();
// Whether the programs take --help, --version and -- (POSIX), and whether VORKAP needs TEMP
// (Win32).
bool takes_posix_options();
bool needs_temp();
// Where the platform's release puts the read-me and the licence that the usage screens name.
std::string readme_path(Platform platform = platform_under_test());
std::string licence_path(Platform platform = platform_under_test());
// Whether TANDEL's messages end with a line end (POSIX); elsewhere they end where their
// text ends.
bool tandel_messages_end_lines();

// A text of the system's (UTF-8) as the platform's programs write it: UTF-8 on POSIX, code
// page 852 on Win32 (and DOS); line feeds become the platform's line end.
std::string platform_text(const std::string& utf8);
// The same text as DOS and Win32 programs write it, whatever the platform under test.
std::string dos_text(const std::string& utf8);

// The text a terminal shows of what it received (RunOptions::output_to_terminal): without
// the control sequences a console draws with (Wine's, in a terminal, hides and shows the
// cursor around each write) and without carriage returns; a move of the cursor to the right
// as the blanks it passes over.
std::string terminal_text(const std::string& received);

// UTF-8 as code page 852 bytes.
std::string cp852_bytes(const std::string& utf8);

// A path or word from the system (UTF-8 here) as the programs' messages show it, redirected:
// its bytes on POSIX; on Win32 code page 852, with "?" for each letter the code page lacks.
std::string shown_text(const std::string& utf8);

// What a run shows on its two streams. A plain text is standard output; problem() puts a
// failure's line where the platform sends it. Joined with +, in the order they are printed.
struct Shown {
  std::string out;
  std::string err;
  Shown() = default;
  Shown(std::string progress) : out(std::move(progress)) {}  // NOLINT: converts on purpose
  Shown(const char* progress) : out(progress) {}             // NOLINT: converts on purpose
  friend Shown operator+(Shown a, const Shown& b) {
    a.out += b.out;
    a.err += b.err;
    return a;
  }
  friend bool operator==(const Shown& a, const Shown& b) {
    return a.out == b.out && a.err == b.err;
  }
};
void PrintTo(const Shown& shown, std::ostream* os);

// A whole line, its line end included, that reports a failure.
Shown problem(const std::string& line);
// The two streams of a finished run.
Shown shown(const RunResult& result);

}  // namespace testsupport
