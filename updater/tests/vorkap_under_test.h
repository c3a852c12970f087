// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// What the black-box suites share: the command that runs VORKAP, the wget it is given,
// the expectations that differ by platform, and a fixture with a repository server.

#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "files.h"
#include "http_server.h"
#include "platform.h"
#include "process.h"
#include "vorkap_messages.h"

using testsupport::line_end;
using testsupport::on_win32;
using testsupport::platform_text;
using testsupport::shown;
using testsupport::Shown;
using testsupport::vorkap_cause;
using testsupport::vorkap_line;
using testsupport::vorkap_message;
using testsupport::vorkap_problem;

// VORKAP_UNDER_TEST: a command prefix, words separated by ";" (for instance
// "wine;/path/vorkap.exe"); by default the Linux build's vorkap.
std::vector<std::string> vorkap_command();
// TEST_WGET, by default /usr/bin/wget.
std::string test_wget();
// A download tool of the test's own in `folder`: the shell commands `body`, run with the
// tool's arguments, whose exit status VORKAP sees. Gives the path for vorkap.cfg's WGET.
// Under Wine it is a copy of the test wget bridge that runs `body` in place of wget.
std::string write_tool(const std::filesystem::path& folder, const std::string& name,
                       const std::string& body);
// The test wget copied into `folder` as `name` (under Wine, the bridge as NAME.exe and its
// script as NAME.sh); gives the path for vorkap.cfg's WGET.
std::string copy_of_test_wget(const std::filesystem::path& folder, const std::string& name);
// Keys typed at a POSIX terminal (LF ends a line, Ctrl-D at its start ends the input) as
// the platform's console takes them: under Wine, CR and Ctrl-Z with CR.
std::string console_keys(const std::string& typed);
// The Windows path of a Linux path, on Wine's drive Z:, which is the Linux root.
std::string windows_path(const std::filesystem::path& unix);
// Shell commands with which a tool interrupts VORKAP as Ctrl-C at the console would, and
// the signal that then ends VORKAP (0 under Wine, where the console's handler exits).
std::string console_interrupt_command();
int console_interrupt_signal();
// A download folder as given on the command line, and the folder VORKAP makes of it: the
// platform's separator appended unless it ends in one already.
struct FolderSpelling {
  std::string given;
  std::string used;
};
std::vector<FolderSpelling> download_folder_spellings();
char separator();
// The options of a run as the platform needs them to reach VORKAP (under Wine, TEMP
// travels as WINETEMP: testsupport::wine_environment).
testsupport::RunOptions platform_options(testsupport::RunOptions options);
// The lines, each followed by the line end.
std::string lines(std::initializer_list<std::string> each);

// A zip archive holding one stored file.
std::string make_zip(const std::string& file_name, const std::string& content);
// The CRC-32 of the bytes as 8 hexadecimal digits.
std::string crc_hex(const std::string& bytes, bool upper = false);

// A test folder with the current folder work/, the download folder dl/, and srv/ served
// on 127.0.0.1: repositories are folders of srv/.
class VorkapTest : public ::testing::Test {
 protected:
  void SetUp() override;
  // Stops the server, and with it every handler still answering, before a fixture's own
  // members that its handlers read are destroyed.
  void TearDown() override { server_.reset(); }

  std::filesystem::path work() const { return tmp_ / "work"; }
  std::filesystem::path dl() const { return tmp_ / "dl"; }
  std::filesystem::path srv() const { return tmp_ / "srv"; }
  std::string repo_url(const std::string& repo) const { return server_->url(repo + "/"); }
  testsupport::HttpServer& server() { return *server_; }

  // Writes srv/<repo>/index.lst: the header, then the rows as given.
  void write_index(const std::string& repo, const std::vector<std::string>& rows,
                   const std::string& header = "FD-REPOv1");
  // Serves srv/<repo>/<name>.zip and returns its bytes.
  std::string publish(const std::string& repo, const std::string& name);
  // vorkap.cfg with a REPO line per repository and the WGET line.
  void write_config(std::initializer_list<std::string> repos);
  void write_list(const std::string& bytes);

  // Runs VORKAP in work/ with the list and the download folder as arguments.
  testsupport::RunResult run(const std::string& input = "");
  // The options of every run: work/ as the current folder, TEMP set, no proxy.
  testsupport::RunOptions options(const std::string& input = "") const;
  testsupport::RunResult run_with(const std::vector<std::string>& args,
                                  const testsupport::RunOptions& options);

  std::vector<std::string> work_files() const { return testsupport::list_dir(work()); }
  std::vector<std::string> dl_files() const { return testsupport::list_dir(dl()); }

  testsupport::TempDir tmp_;
  std::unique_ptr<testsupport::HttpServer> server_;
};

// VORKAP's lines as the platform writes them, line ends included; a failure's on its stream.
// The start of every run that reads its configuration.
std::string fetching_indexes();
std::string fetching(const std::string& name);
Shown unavailable(const std::string& name);
std::string not_found(const std::string& name);
Shown no_index(const std::string& url);
// The fatal line of an index without its header, and the cause line under it.
Shown malformed(const std::string& url);
// The cause line under a failed download: Wget's status, in words when Wget documents it,
// or -1 for a Wget that could not be started; and the URL asked for.
Shown wget_failed(int status, const std::string& url);
// The cause line under an archive the check refused for its CRC-32: the file's, the index's.
Shown crc_differs(std::uint32_t file_crc, std::uint32_t index_crc);
// What VORKAP shows when the download tool may write to the shared standard error too: its
// lines on the standard output exactly, and its own failure lines at the end of the standard
// error, after whatever the tool said.
void expect_shown_beside_tool(const testsupport::RunResult& result, const Shown& expected,
                              const std::string& label = "");
// The D/N question, without a line end.
std::string question(const std::string& name, const std::string& offered,
                     const std::string& installed);
