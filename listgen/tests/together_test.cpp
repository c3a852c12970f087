// SPDX-License-Identifier: GPL-2.0-or-later
// TANDEL and VORKAP one after the other, as a user runs them: the list TANDEL writes from a
// FreeDOS tree tells VORKAP which archives to fetch from the repositories on 127.0.0.1.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include "http_server.h"
#include "tandel_under_test.h"
#include "vorkap_messages.h"

namespace tandel_test {
namespace {

using testsupport::RunOptions;
using testsupport::RunResult;

// An empty but complete zip archive whose comment tells the archives apart.
std::string zip_named(const std::string& name) {
  // The explicit length makes this exactly the four signature bytes of a zip's end record. Sixteen
  // zero bytes follow for the disk numbers, entry counts, size and offset, all zero in an archive
  // without entries.
  std::string archive("PK\x05\x06", 4);
  archive += std::string(16, '\0');
  // Low byte of the two-byte comment length; the high byte is zero, so a name must stay below 256
  // bytes. "one/fdisk" gives 9 and an archive of 31 bytes.
  archive += static_cast<char>(name.size());
  archive += '\0';
  return archive + name;
}

std::string test_wget() {
  const char* wget = std::getenv("TEST_WGET");
  return wget != nullptr && *wget != 0 ? wget : "/usr/bin/wget";
}

TEST(Together, TheListFromTheInstallationDrivesTheDownloads) {
  Installation tree;
  // The five files differ in line endings, letter case, a tab before the version and spaces after
  // it, and NOVER has no version at all.
  tree.add("FDISK.LSM", "Begin3\r\nTitle:   FDISK\r\nVersion: 1.3.4\r\nEnd\r\n");
  tree.add("edit.lsm", "Begin3\nVersion: 0.9\n");
  tree.add("KERNEL.LSM", "Begin3\r\nVersion:\t2.41  \r\n");
  tree.add("LOCAL.LSM", "Begin3\nVersion: 1.0\n");
  tree.add("NOVER.LSM", "Begin3\nTitle: no version here\n");

  const std::filesystem::path served = tree.root() / "srv";
  // Against the installed versions, fdisk is newer here (1.3.5 over 1.3.4) and edit is the same.
  // LOCAL is in neither index.
  testsupport::write_file(served / "one" / "index.lst",
                          "FD-REPOv1\nfdisk\t1.3.5\nedit\t0.9\nnover\t5.0\n");
  // Offers a still higher fdisk, to show that the repository named first in vorkap.cfg supplies
  // it.
  testsupport::write_file(served / "two" / "index.lst", "FD-REPOv1\nkernel\t2.43\nfdisk\t9.9\n");
  // Archives that must not be fetched exist as well, so a wrong request would succeed and be
  // noticed.
  for (const char* archive : {"one/fdisk", "one/edit", "one/nover", "two/kernel", "two/fdisk"})
    testsupport::write_file(served / (std::string(archive) + ".zip"), zip_named(archive));
  testsupport::HttpServer server(served.string());

  const std::filesystem::path work = tree.root() / "work";
  const std::filesystem::path downloads = tree.root() / "dl";
  std::filesystem::create_directories(downloads);
  // Written after the server has started, since the addresses come from it, and before VORKAP runs
  // in this folder.
  testsupport::write_file(work / "vorkap.cfg", "REPO=" + server.url("one/") +
                                                   "\nREPO=" + server.url("two/") +
                                                   "\nWGET=" + test_wget() + "\n");

  RunOptions options;
  options.set_env["DOSDIR"] = tree.dosdir().string();
  options.set_env["TEMP"] = tree.root().string();
  // wget obeys these variables, and a proxy would keep its requests from reaching the local server
  // directly.
  options.unset_env = {"http_proxy", "HTTP_PROXY", "https_proxy", "HTTPS_PROXY", "all_proxy"};
  options.working_dir = work.string();
  options.stdin_from_dev_null = true;

  RunResult listed = testsupport::run_process(tandel_command({"installed.lst"}), options);
  // Stops the test here, as VORKAP has nothing to work on without the list.
  ASSERT_EQ(listed.exit_status, 0) << listed.err;
  // KERNEL loses the tab before its version but keeps the two spaces after it, and NOVER yields no
  // record. Sorting is by byte, so lower-case "edit" comes last.
  EXPECT_EQ(sorted_records(testsupport::read_file(work / "installed.lst")),
            (std::vector<std::string>{"FDISK,1.3.4", "KERNEL,2.41  ", "LOCAL,1.0", "edit,0.9"}));

  RunResult updated = testsupport::run_process(
      command_under_test("VORKAP_UNDER_TEST", VORKAP_PATH, {"installed.lst", downloads.string()}),
      platform_options(options));
  EXPECT_EQ(updated.exit_status, 0) << updated.out << updated.err;
  // Just the two packages with a newer version: edit is up to date, LOCAL is not offered, and
  // nover never got into the list.
  EXPECT_EQ(testsupport::list_dir(downloads), (std::vector<std::string>{"fdisk.zip", "kernel.zip"}))
      << updated.out;
  // The zip comment names the source, so this tells the fdisk of the first repository from that of
  // the second.
  EXPECT_EQ(testsupport::read_file(downloads / "fdisk.zip"), zip_named("one/fdisk"));
  EXPECT_EQ(testsupport::read_file(downloads / "kernel.zip"), zip_named("two/kernel"));
  for (const char* name : {"fdisk", "kernel"})
    EXPECT_NE(updated.out.find(testsupport::vorkap_line("fetching_package", name)),
              std::string::npos)
        << updated.out;
  // The server's own log also shows an archive that was requested but not kept, which the folder's
  // contents could not reveal.
  std::vector<std::string> requests = server.requests();
  for (const char* never : {"/two/fdisk.zip", "/one/edit.zip", "/one/nover.zip"})
    EXPECT_EQ(std::count(requests.begin(), requests.end(), never), 0) << never;
}

}  // namespace
}  // namespace tandel_test
