// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// How the black-box suite reaches TANDEL, and the few expectations that differ by platform.
//
// TANDEL_UNDER_TEST: the command prefix, words separated by ";" (for instance
// "wine;/path/tandel.exe"); the Linux build's binary by default.
// TEST_PLATFORM: "posix" (default) or "win32" (testsupport/platform.h).

#include <filesystem>
#include <string>
#include <vector>

#include "files.h"
#include "platform.h"
#include "process.h"
#include "tandel_messages.h"

namespace tandel_test {

std::vector<std::string> tandel_command(const std::vector<std::string>& arguments);
// The same for any program: the prefix from `variable`, else the program at `default_path`.
std::vector<std::string> command_under_test(const char* variable, const std::string& default_path,
                                            const std::vector<std::string>& arguments);

using testsupport::on_win32;
// The folder separator TANDEL puts into the paths it builds.
std::string separator();
// The options of a run as the platform needs them to reach the program (under Wine, TEMP
// travels as WINETEMP: testsupport::wine_environment).
testsupport::RunOptions platform_options(testsupport::RunOptions options);
// Gives a file the DOS attributes (1 read-only, 2 hidden, 4 system, 32 archive) that the
// platform's directory search sees; false where files carry no such attributes.
bool set_dos_attributes(const std::filesystem::path& file, unsigned attributes);
// Whether a file name may hold a question mark: not on Win32, as on DOS.
bool question_mark_allowed_in_names();
// Whether a file of this name is a device rather than a file: on Win32, as on DOS, the
// names CON, PRN, AUX, NUL, COM1 to COM9 and LPT1 to LPT9, whatever their extension.
bool names_a_device(const std::string& file_name);

// A FreeDOS tree in a temporary folder (in the system's, or in `parent`): DOSDIR is its FDOS
// folder.
class Installation {
 public:
  explicit Installation(const std::string& appinfo_name = "APPINFO");
  Installation(const std::string& appinfo_name, const std::filesystem::path& parent);

  std::filesystem::path root() const { return temp_.path(); }
  std::filesystem::path dosdir() const { return temp_.path() / "FDOS"; }
  std::filesystem::path appinfo() const { return dosdir() / appinfo_name_; }
  std::filesystem::path list() const { return temp_.path() / "installed.lst"; }

  void add(const std::string& name, const std::string& bytes) const;

  // Runs TANDEL with DOSDIR set to the tree and the list path as its argument.
  testsupport::RunResult run() const;

 private:
  testsupport::TempDir temp_;
  std::string appinfo_name_;
};

// The records of a list, each without its CR LF, sorted; fails the test on a list that
// does not end in CR LF.
std::vector<std::string> sorted_records(const std::string& list);

}  // namespace tandel_test
