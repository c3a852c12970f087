// SPDX-License-Identifier: GPL-2.0-or-later
// The update run: the installed-package list, the downloads, and what the download folder
// holds afterwards.
#include <httplib.h>

#include <algorithm>
#include <cstdlib>

#include "request_line_server.h"
#include "update.h"
#include "vorkap_under_test.h"
#include "zip_archive.h"

namespace {

using testsupport::read_file;
using testsupport::write_file;

// Every test starts with two repositories, r1 before r2, and an index for r2 that lists nothing; a
// test writes r2's index again when it needs entries there. This is why the request counts below
// read 2u plus the number of archives: the two index files are always asked for first.
class UpdateTest : public VorkapTest {
 protected:
  void SetUp() override {
    VorkapTest::SetUp();
    write_config({"r1", "r2"});
    write_index("r2", {});
  }
  // The name is given as the run shows it, not as the list has it: "../EVIL" is expected as
  // "../evil", and "E" followed by byte 1 as "e?".
  Shown invalid(const std::string& name) { return vorkap_problem("package_name_invalid", name); }
};

// FDISK 1.2 is installed, r1 offers 1.2 and r2 offers 1.3, yet nothing is fetched or shown for it:
// the first repository that lists a package decides. FREECOM is only in r2, so its archive must
// come from there. MISSING is in neither index, which is reported but leaves the exit status at 0.
TEST_F(UpdateTest, FetchesTheNewerArchiveFromItsRepository) {
  write_index("r1", {"fdisk\t1.2"});
  write_index("r2", {"freecom\t0.85\tThe shell", "fdisk\t1.3"});
  const std::string freecom = publish("r2", "freecom");
  write_list("FREECOM,0.84\r\nFDISK,1.2\r\nMISSING,1.0\r\n");
  auto result = run();
  EXPECT_EQ(shown(result), fetching_indexes() + fetching("freecom") + not_found("missing"));
  EXPECT_EQ(result.exit_status, 0);
  EXPECT_EQ(dl_files(), std::vector<std::string>{"freecom.zip"});
  EXPECT_EQ(read_file(dl() / "freecom.zip"), freecom);
  EXPECT_EQ(work_files(), (std::vector<std::string>{"list.lst", "vorkap.cfg"}));
  EXPECT_EQ(server().requests(),
            (std::vector<std::string>{"/r1/index.lst", "/r2/index.lst", "/r2/freecom.zip"}));
}

// As texts, "1.10" is below "1.9" and "9" above "10", so a text comparison would skip fdapm and
// fetch edit. Edit is published all the same, so that a wrong decision would leave an archive in
// the folder. For mem, 1.0 equals 1, and for sort, 05 equals 5, so neither is an update.
TEST_F(UpdateTest, NumbersNotTextsDecideDottedVersions) {
  write_index("r1", {"fdapm\t1.10", "edit\t9", "mem\t1.0", "sort\t1.05", "xcopy\t1.9"});
  publish("r1", "fdapm");
  publish("r1", "edit");
  write_list("FDAPM,1.9\r\nEDIT,10\r\nMEM,1\r\nSORT,1.5\r\nXCOPY,1.10\r\n");
  auto result = run();
  EXPECT_EQ(shown(result), fetching_indexes() + fetching("fdapm"));
  EXPECT_EQ(dl_files(), std::vector<std::string>{"fdapm.zip"});
}

TEST_F(UpdateTest, ListLinesOfEveryShape) {
  // The 3.0 on the EXTRA line is above the 2.0 offered here, so reading it as the installed
  // version would stop that download.
  write_index("r1", {"nocomma\t1.0", "twice\t2.0", "extra\t2.0"});
  publish("r1", "nocomma");
  publish("r1", "twice");
  publish("r1", "extra");
  // No comma: an empty installed version; a line twice: two downloads; a third field is
  // not read; an empty line: a package with an empty name.
  write_list("NOCOMMA\r\nTWICE,1.0\r\nTwice,1.0\nEXTRA,1.0,3.0\r\n\r\n");
  auto result = run();
  EXPECT_EQ(shown(result), fetching_indexes() + fetching("nocomma") + fetching("twice") +
                               fetching("twice") + fetching("extra") + not_found(""));
  EXPECT_EQ(result.exit_status, 0);
  EXPECT_EQ(dl_files(), (std::vector<std::string>{"extra.zip", "nocomma.zip", "twice.zip"}));
  // Two index files and four archives: twice.zip is asked for once for each of its lines, and the
  // empty name causes no request.
  EXPECT_EQ(server().requests().size(), 2u + 4u);
}

TEST_F(UpdateTest, AnEmptyListDoesNothing) {
  write_index("r1", {"foo\t2.0"});
  write_list("");
  auto result = run();
  EXPECT_EQ(shown(result), fetching_indexes());
  EXPECT_EQ(result.exit_status, 0);
}

TEST_F(UpdateTest, AFailedDownloadLeavesTheEarlierArchiveAsItWas) {
  write_index("r1", {"gone\t2.0", "next\t2.0"});
  publish("r1", "next");
  write_file(dl() / "gone.zip", "the archive of an earlier run");
  write_list("GONE,1.0\r\nNEXT,1.0\r\n");
  auto result = run();
  EXPECT_EQ(shown(result), fetching_indexes() + fetching("gone") + unavailable("gone") +
                               wget_failed(8, repo_url("r1") + "gone.zip") + fetching("next"));
  EXPECT_EQ(result.exit_status, 2);
  EXPECT_EQ(read_file(dl() / "gone.zip"), "the archive of an earlier run");
  EXPECT_EQ(dl_files(), (std::vector<std::string>{"gone.zip", "next.zip"}));
}

// A checked archive that cannot take the earlier one's place (a folder of that name): the
// cause says which archive could not be kept, and nothing of the download is left.
TEST_F(UpdateTest, AnArchiveThatCannotBeKeptSaysSo) {
  write_index("r1", {"foo\t2.0"});
  publish("r1", "foo");
  std::filesystem::create_directory(dl() / "foo.zip");
  write_list("FOO,1.0\r\n");
  auto result = run();
  EXPECT_EQ(shown(result), fetching_indexes() + fetching("foo") + unavailable("foo") +
                               vorkap_cause("archive_not_kept", "foo.zip"));
  EXPECT_EQ(result.exit_status, 2);
  EXPECT_EQ(dl_files(), std::vector<std::string>{"foo.zip/"});
}

TEST_F(UpdateTest, ServerErrorsAndCutConnectionsLeaveNoArchive) {
  const std::string zip = make_zip("big.bin", std::string(100000, 'z'));
  server().on_get("/r1/error.zip", [](const httplib::Request&, httplib::Response& response) {
    response.status = 500;
    response.set_content("oops", "text/plain");
  });
  server().on_get("/r1/cut.zip", [zip](const httplib::Request&, httplib::Response& response) {
    // No Content-Length, and the connection closes halfway: wget reports success.
    response.set_content_provider("application/zip", [zip](size_t, httplib::DataSink& sink) {
      sink.write(zip.data(), zip.size() / 2);
      return false;
    });
  });
  server().on_get("/r1/page.zip", [](const httplib::Request&, httplib::Response& response) {
    response.set_content("<html>Moved elsewhere</html>", "text/html");
  });
  write_index("r1", {"error\t2.0", "cut\t2.0", "page\t2.0"});
  write_file(dl() / "cut.zip", "earlier cut");
  write_list("ERROR,1.0\r\nCUT,1.0\r\nPAGE,1.0\r\n");
  auto result = run();
  EXPECT_EQ(shown(result), fetching_indexes() + fetching("error") + unavailable("error") +
                               wget_failed(8, repo_url("r1") + "error.zip") + fetching("cut") +
                               unavailable("cut") + vorkap_cause("archive_cut_short") +
                               fetching("page") + unavailable("page") +
                               vorkap_cause("archive_not_zip"));
  EXPECT_EQ(result.exit_status, 2);
  EXPECT_EQ(dl_files(), std::vector<std::string>{"cut.zip"});
  EXPECT_EQ(read_file(dl() / "cut.zip"), "earlier cut");
}

// Each archive that Wget fetched whole and the check refused: the failure's line, and under
// it the check's verdict, naming the member it is about.
TEST_F(UpdateTest, ARefusedArchiveSaysWhy) {
  using testsupport::set16;
  using testsupport::zip_archive;
  const testsupport::ZipArchive two =
      zip_archive({{"DOC/A.TXT", std::string(500, 'a'), true}, {"B.TXT", "bb"}});
  std::string damaged = two.bytes;
  damaged[two.data[1]] ^= 1;
  std::string encrypted = two.bytes;
  set16(encrypted, two.local_headers[1] + 6, 1);
  set16(encrypted, two.directory_entries[1] + 8, 1);
  std::string unreadable = two.bytes;
  set16(unreadable, two.local_headers[0] + 8, 12);
  set16(unreadable, two.directory_entries[0] + 10, 12);
  std::string fewer = two.bytes;
  set16(fewer, two.end_record + 10, 1);
  // A name of the archive's own reaches the terminal as text.
  const testsupport::ZipArchive control = zip_archive({{"X\x1b[2J.TXT", "x"}});
  std::string control_damaged = control.bytes;
  control_damaged[control.data[0]] ^= 1;
  const struct {
    std::string name;
    std::string bytes;
    Shown cause;
  } cases[] = {
      {"damaged", damaged, vorkap_cause("archive_member_damaged", "B.TXT")},
      {"locked", encrypted, vorkap_cause("archive_member_encrypted", "B.TXT")},
      {"packed", unreadable, vorkap_cause("archive_member_unreadable", "DOC/A.TXT")},
      {"fewer", fewer, vorkap_cause("archive_damaged")},
      {"trailed", two.bytes + "\r\n", vorkap_cause("archive_bytes_after")},
      {"control", control_damaged, vorkap_cause("archive_member_damaged", "X?[2J.TXT")},
  };
  std::string index_rows, list;
  Shown expected = fetching_indexes();
  for (const auto& c : cases) {
    write_file(srv() / "r1" / (c.name + ".zip"), c.bytes);
    write_file(dl() / (c.name + ".zip"), "earlier " + c.name);
    list += c.name + ",1.0\r\n";
    expected = expected + fetching(c.name) + unavailable(c.name) + c.cause;
  }
  write_index("r1", {"damaged\t2.0", "locked\t2.0", "packed\t2.0", "fewer\t2.0", "trailed\t2.0",
                     "control\t2.0"});
  write_list(list);
  auto result = run();
  EXPECT_EQ(shown(result), expected);
  EXPECT_EQ(result.exit_status, 2);
  for (const auto& c : cases) EXPECT_EQ(read_file(dl() / (c.name + ".zip")), "earlier " + c.name);
}

TEST_F(UpdateTest, TheIndexChecksumMustMatch) {
  const std::string good = publish("r1", "good");
  const std::string upper = publish("r1", "upper");
  const std::string bad = publish("r1", "bad");
  publish("r1", "odd");
  write_index("r1",
              {"good\t2.0\tGood\t" + crc_hex(good), "upper\t2.0\tUpper\t" + crc_hex(upper, true),
               "bad\t2.0\tBad\t" + crc_hex(good), "odd\t2.0\tOdd\tnot-a-crc"});
  write_file(dl() / "bad.zip", "earlier bad");
  write_list("GOOD,1.0\r\nUPPER,1.0\r\nBAD,1.0\r\nODD,1.0\r\n");
  auto result = run();
  EXPECT_EQ(shown(result),
            fetching_indexes() + fetching("good") + fetching("upper") + fetching("bad") +
                unavailable("bad") +
                crc_differs(testsupport::crc32_of(bad), testsupport::crc32_of(good)) +
                fetching("odd"));
  EXPECT_EQ(result.exit_status, 2);
  EXPECT_EQ(dl_files(), (std::vector<std::string>{"bad.zip", "good.zip", "odd.zip", "upper.zip"}));
  EXPECT_EQ(read_file(dl() / "bad.zip"), "earlier bad");
  EXPECT_EQ(read_file(dl() / "good.zip"), good);
}

// NAME.TMP left by a power cut or an interrupted run goes, whether the new archive arrives
// or not; Wget never continues it, even where its settings say so (the file's bytes would
// then begin the new download).
TEST_F(UpdateTest, AnArchiveReplacesAnEarlierOne) {
  const std::string zip = publish("r1", "foo");
  write_index("r1", {"foo\t2.0", "gone\t2.0"});
  write_list("FOO,1.0\r\nGONE,1.0\r\n");
  for (const char* wgetrc : {"", "continue = on\n"}) {
    write_file(tmp_ / "wgetrc", wgetrc);
    for (std::string name : {"foo", "gone"}) {
      write_file(dl() / (name + ".zip"), "earlier " + name);
      write_file(dl() / (name + ".TMP"), "left by a power cut");
    }
    auto result = run();
    EXPECT_EQ(shown(result), fetching_indexes() + fetching("foo") + fetching("gone") +
                                 unavailable("gone") + wget_failed(8, repo_url("r1") + "gone.zip"))
        << wgetrc;
    EXPECT_EQ(result.exit_status, 2) << wgetrc;
    EXPECT_EQ(dl_files(), (std::vector<std::string>{"foo.zip", "gone.zip"})) << wgetrc;
    EXPECT_EQ(read_file(dl() / "foo.zip"), zip) << wgetrc;
    EXPECT_EQ(read_file(dl() / "gone.zip"), "earlier gone") << wgetrc;
  }
}

// A download folder deeper than the 260 characters that Windows' plain file calls take: the
// archive is checked and put in place there as anywhere, the earlier one replaced, nothing
// left beside it.
TEST_F(UpdateTest, ADownloadFolderDeeperThanThePlainWindowsPathLimit) {
  std::filesystem::path deep = dl();
  while (deep.string().size() < 300) deep /= "abcdefghij";
  std::filesystem::create_directories(deep);
  const std::string zip = publish("r1", "foo");
  write_index("r1", {"foo\t2.0"});
  write_list("FOO,1.0\r\n");
  write_file(deep / "foo.zip", "earlier foo");
  auto result = run_with({"list.lst", deep.string()}, options());
  EXPECT_EQ(shown(result), fetching_indexes() + fetching("foo"));
  EXPECT_EQ(result.exit_status, 0);
  EXPECT_EQ(testsupport::list_dir(deep), std::vector<std::string>{"foo.zip"});
  EXPECT_EQ(read_file(deep / "foo.zip"), zip);
}

// A download folder on another drive than the current folder's, as a drive letter gives it
// (D: here, a folder of the test's own): locked, fetched into and kept as on the current
// drive, the earlier archive replaced and no lock file left.
TEST_F(UpdateTest, ADownloadFolderOnAnotherDrive) {
  if (!on_win32()) GTEST_SKIP() << "drive letters are Windows'";
  const char* prefix = std::getenv("WINEPREFIX");
  if (prefix == nullptr) GTEST_SKIP() << "no WINEPREFIX to map a drive in";
  const std::filesystem::path drive = std::filesystem::path(prefix) / "dosdevices" / "d:";
  if (std::filesystem::exists(std::filesystem::symlink_status(drive)))
    GTEST_SKIP() << "drive D: is mapped already";
  std::filesystem::create_directory_symlink(tmp_.path(), drive);
  const std::string zip = publish("r1", "foo");
  write_index("r1", {"foo\t2.0"});
  write_list("FOO,1.0\r\n");
  write_file(dl() / "foo.zip", "earlier foo");
  for (const char* folder : {"D:\\dl", "D:/dl/"}) {
    auto result = run_with({"list.lst", folder}, options());
    EXPECT_EQ(shown(result), fetching_indexes() + fetching("foo")) << folder;
    EXPECT_EQ(result.exit_status, 0) << folder;
    EXPECT_EQ(dl_files(), std::vector<std::string>{"foo.zip"}) << folder;
    EXPECT_EQ(read_file(dl() / "foo.zip"), zip) << folder;
  }
  std::filesystem::remove(drive);
}

TEST_F(UpdateTest, NamesThatLeaveTheDownloadFolderAreRefused) {
  // The folder has to exist, or "sub/x" would fail for want of it and the test would pass without
  // the name being refused.
  std::filesystem::create_directory(dl() / "sub");
  write_index("r1",
              {"../evil\t2.0", "sub/x\t2.0", "a\\b\t2.0", "c:d\t2.0", "e\x01\t2.0", "ok\t2.0"});
  publish("r1", "ok");
  // This is the file that "/r1/../evil.zip" leads to, so a name let through would find an archive
  // to fetch. It would then be stored beside dl/, which is why the whole temporary folder is
  // listed below.
  write_file(srv() / "evil.zip", make_zip("evil", "evil"));
  write_list("../EVIL,1.0\r\nSUB/X,1.0\r\nA\\B,1.0\r\nC:D,1.0\r\nE\x01,1.0\r\nOK,1.0\r\n");
  auto result = run();
  EXPECT_EQ(shown(result), fetching_indexes() + invalid("../evil") + invalid("sub/x") +
                               invalid("a\\b") + invalid("c:d") + invalid("e?") + fetching("ok"));
  EXPECT_EQ(result.exit_status, 2);
  EXPECT_EQ(testsupport::list_dir(tmp_.path()),
            (std::vector<std::string>{"dl/", "srv/", "wgetrc", "work/"}));
  EXPECT_EQ(dl_files(), (std::vector<std::string>{"ok.zip", "sub/"}));
  EXPECT_TRUE(testsupport::list_dir(dl() / "sub").empty());
  EXPECT_EQ(server().requests().size(), 2u + 1u) << "only ok.zip is fetched";
}

// Windows and FAT disks refuse these bytes in a file name: on Linux the archive was fetched
// under a name that no FAT disk takes, under Wine it failed only after the download.
TEST_F(UpdateTest, NamesThatFatRefusesAreRefusedOnEveryPlatform) {
  const std::vector<std::string> refused = {"a?b", "*", "x<y", "y>z", "p|q", "q\"r"};
  std::string list;
  Shown expected = fetching_indexes();
  for (const auto& name : refused) {
    // Each refused name has an archive on the server, so it is the name and not a failed download
    // that keeps it out of the folder.
    write_file(srv() / "r1" / (name + ".zip"), make_zip("f", name));
    list += name + ",1.0\r\n";
    expected = expected + invalid(name);
  }
  // These entries repeat the names in refused, so the two have to be changed together.
  write_index("r1",
              {"a?b\t2.0", "*\t2.0", "x<y\t2.0", "y>z\t2.0", "p|q\t2.0", "q\"r\t2.0", "ok\t2.0"});
  publish("r1", "ok");
  write_list(list + "OK,1.0\r\n");
  auto result = run();
  EXPECT_EQ(shown(result), expected + fetching("ok"));
  EXPECT_EQ(result.exit_status, 2);
  EXPECT_EQ(dl_files(), std::vector<std::string>{"ok.zip"});
  EXPECT_EQ(server().requests().size(), 2u + 1u) << "only ok.zip is fetched";
}

// Versions have no length limit here (DOS's build, short of memory, refuses those of more
// than 255 bytes: its suite has that case): a long installed or offered version is compared
// whole, with the blanks around a short one no part of it.
TEST_F(UpdateTest, LongVersionsAreComparedWhole) {
  const std::string ones(300, '1');
  const std::string blanks(300, ' ');
  write_index("r1", {"listed\t2.0", "offered\t2." + std::string(24000, '1'), "same\t1." + ones,
                     "padded\t" + blanks + "2.0" + blanks});
  for (const char* name : {"listed", "offered", "padded"}) publish("r1", name);
  write_list("LISTED,1." + ones + "\r\nOFFERED,1.0\r\nSAME,1." + ones + "\r\nPADDED," + blanks +
             "1.0" + blanks + "\r\n");
  auto result = run();
  EXPECT_EQ(shown(result),
            fetching_indexes() + fetching("listed") + fetching("offered") + fetching("padded"));
  EXPECT_EQ(result.exit_status, 0);
  EXPECT_EQ(dl_files(), (std::vector<std::string>{"listed.zip", "offered.zip", "padded.zip"}));
}

// A download folder that is not there, or is a file, ends the run in one line before any
// index or archive is fetched.
TEST_F(UpdateTest, ADownloadFolderThatIsNoFolderStopsTheRunFirst) {
  write_index("r1", {"foo\t2.0"});
  publish("r1", "foo");
  write_list("FOO,1.0\r\n");
  write_file(tmp_ / "a file", "not a folder");
  for (const std::filesystem::path& folder :
       {tmp_ / "nowhere", tmp_ / "nowhere" / "deeper", tmp_ / "a file"}) {
    auto result = run_with({"list.lst", folder.string()}, options());
    EXPECT_EQ(shown(result), vorkap_problem("download_folder_missing", folder.string())) << folder;
    EXPECT_EQ(result.exit_status, 1) << folder;
  }
  // The settings are read first: a line they warn about is told before the folder.
  const std::string settings = read_file(work() / "vorkap.cfg");
  write_file(work() / "vorkap.cfg", settings + "mirror=x\n");
  const auto lines = std::count(settings.begin(), settings.end(), '\n');
  auto result = run_with({"list.lst", (tmp_ / "nowhere").string()}, options());
  EXPECT_EQ(shown(result),
            vorkap_problem("unknown_setting", "MIRROR") +
                vorkap_cause("setting_line", std::to_string(lines + 1)) +
                vorkap_problem("download_folder_missing", (tmp_ / "nowhere").string()));
  EXPECT_EQ(result.exit_status, 1);
  EXPECT_FALSE(std::filesystem::exists(tmp_ / "nowhere"));
  EXPECT_EQ(read_file(tmp_ / "a file"), "not a folder");
  EXPECT_TRUE(server().requests().empty());
}

// Under Wine a device name hung the run (aux, con: Wget wrote to a serial port or waited at
// the console) or left NAME.TMP behind (nul); FAT disks take them for devices too.
TEST_F(UpdateTest, DeviceNamesAreRefusedOnEveryPlatform) {
  // A device name is refused in any letter case, with one or more extensions ("con.x", "lpt9.a.b")
  // and with a space after it ("prn "). The last three entries only resemble devices and must be
  // fetched, so they are the ones published.
  write_index("r1", {"aux\t2.0", "con.x\t2.0", "nul\t2.0", "com1\t2.0", "lpt9.a.b\t2.0",
                     "clock$\t2.0", "prn \t2.0", "com10\t2.0", "console\t2.0", "lpt0\t2.0"});
  for (const char* name : {"com10", "console", "lpt0"}) publish("r1", name);
  write_list(
      "AUX,1.0\r\nCon.X,1.0\r\nnul,1.0\r\nCOM1,1.0\r\nLpt9.A.B,1.0\r\nCLOCK$,1.0\r\n"
      "PRN ,1.0\r\nCOM10,1.0\r\nCONSOLE,1.0\r\nLPT0,1.0\r\n");
  auto result = run();
  EXPECT_FALSE(result.timed_out);
  EXPECT_EQ(shown(result), fetching_indexes() + invalid("aux") + invalid("con.x") + invalid("nul") +
                               invalid("com1") + invalid("lpt9.a.b") + invalid("clock$") +
                               invalid("prn ") + fetching("com10") + fetching("console") +
                               fetching("lpt0"));
  EXPECT_EQ(result.exit_status, 2);
  EXPECT_EQ(dl_files(), (std::vector<std::string>{"com10.zip", "console.zip", "lpt0.zip"}));
  EXPECT_EQ(server().requests().size(), 2u + 3u);
}

// "h#x" once reached the server as "/h", and its answer was stored as h#x.zip.
TEST_F(UpdateTest, NamesAreEscapedInTheUrlAndKeptInTheFileName) {
  // This server keeps the request target as it was sent. The fixture's own server gives the path
  // decoded, as the next test shows, and would hide whether a name was escaped.
  testsupport::RequestLineServer raw;
  struct Name {
    // The percent sign is itself escaped, so that "50%" cannot begin an escape of its own.
    // Letters, digits and "-", ".", "_" and "~" go unchanged, as the last name shows.
    std::string listed, requested;
  } names[] = {
      {"h#x", "h%23x"},       {"a b", "a%20b"}, {"50%", "50%25"},   {"c++", "c%2B%2B"},
      {"x=y&z", "x%3Dy%26z"}, {"q;r", "q%3Br"}, {"[b]", "%5Bb%5D"}, {"t~_-1.2", "t~_-1.2"},
  };
  std::string index = "FD-REPOv1\n", list;
  std::vector<std::string> expected_targets = {"/r/index.lst"}, expected_files;
  std::string expected_out = fetching_indexes();
  for (const auto& name : names) {
    index += name.listed + "\t2.0\n";
    list += name.listed + ",1.0\r\n";
    raw.serve("/r/" + name.requested + ".zip", make_zip("f", name.listed));
    expected_targets.push_back("/r/" + name.requested + ".zip");
    expected_files.push_back(name.listed + ".zip");
    expected_out += fetching(name.listed);
  }
  raw.serve("/r/index.lst", index);
  // This replaces the configuration from SetUp, so r1 and r2 are not asked and only one index
  // request is expected.
  write_file(work() / "vorkap.cfg", "REPO=" + raw.url("r/") + "\nWGET=" + test_wget() + "\n");
  write_list(list);
  auto result = run();
  EXPECT_EQ(shown(result), expected_out);
  EXPECT_EQ(result.exit_status, 0);
  EXPECT_EQ(raw.targets(), expected_targets);
  // Requests come in the order of the list, but the folder listing is sorted, so only the expected
  // file names are sorted.
  std::sort(expected_files.begin(), expected_files.end());
  EXPECT_EQ(dl_files(), expected_files);
  for (const auto& name : names)
    EXPECT_EQ(read_file(dl() / (name.listed + ".zip")), make_zip("f", name.listed)) << name.listed;
}

// Names and versions come from files: what the terminal would obey as a command is shown as
// "?". Where the console takes UTF-8, C1 controls are commands too; in code page 852 those
// bytes are letters.
TEST_F(UpdateTest, TextsFromFilesReachTheTerminalAsText) {
  const bool utf8 = !on_win32();
  // In UTF-8 the two bytes C2 9B are one control character and become a single "?", as does a lone
  // 9B. In code page 852 the bytes are expected unchanged.
  auto c1 = [utf8](const std::string& bytes) { return utf8 ? std::string("?") : bytes; };
  write_index("r1", {"q\x9Bz\t2.0",
                     "ask\t2.0\xC2\x9B"
                     "1"});
  publish("r1", "q\x9Bz");
  write_list(
      "A\x1B[2J\xC2\x9B"
      "1m\x07,1.0\r\nQ\x9BZ,1.0\r\nASK,1.0\x1B]0;x\x07\r\n");
  // The answer is for ASK: neither of its versions is dotted or dated, so the run has to ask. With
  // "n" nothing is fetched for it, and the archive of "q" stays the last request.
  auto result = run("n\n");
  EXPECT_EQ(shown(result), fetching_indexes() + not_found("a?[2j" + c1("\xC2\x9B") + "1m?") +
                               fetching("q" + c1("\x9B") + "z") + "ask" +
                               platform_text(": je 2.0") + c1("\xC2\x9B") + "1" +
                               platform_text(" novejša od 1.0?]0;x? (D/N)? "));
  EXPECT_EQ(result.exit_status, 0);
  // The name itself is unchanged in the URL (escaped) and the file.
  EXPECT_EQ(server().requests().back(), "/r1/q\x9Bz.zip");
  if (utf8) {
    EXPECT_EQ(dl_files(), std::vector<std::string>{"q\x9Bz.zip"});
  }
}

TEST_F(UpdateTest, AByteOrderMarkBeginsOnlyTheList) {
  write_index("r1", {"foo\t2.0"});
  publish("r1", "foo");
  const std::string mark = "\xEF\xBB\xBF";
  // Case by case, foo is fetched again although foo.zip may be there from before: the version in
  // the list decides, not what the folder holds. A mark that is not at the start stays part of the
  // name, so that package is not found.
  struct Case {
    const char* name;
    std::string list, out;
  } cases[] = {
      {"a mark before the first line", mark + "FOO,1.0\r\n", fetching("foo")},
      {"a mark further on is a byte of a name", "BAR,1.0\r\n" + mark + "FOO,1.0\r\n",
       not_found("bar") + not_found(mark + "foo")},
      {"a list of the mark alone is empty", mark, ""},
      {"a mark and a line end make an empty line", mark + "\r\nFOO,1.0\r\n",
       not_found("") + fetching("foo")},
  };
  for (const auto& c : cases) {
    write_list(c.list);
    auto result = run();
    EXPECT_EQ(shown(result), fetching_indexes() + c.out) << c.name;
  }
}

// The name is judged with ".zip" to follow, so "" and ".." are accepted: they give ".zip" and
// "...zip", which are plain file names. "com0", "com10", "auxx" and "xnul" are near misses of
// device names. Bytes above 127 are letters here, while 7F counts as a control byte.
TEST(PackageNames, SafeOnesStayInTheFolder) {
  for (const char* name : {"foo", "", "..", "a.b", "fo o", "com0", "com10", "auxx", "xnul",
                           "\xAC"
                           "rka"})
    EXPECT_TRUE(is_safe_package_name(name)) << name;
  // Spaces between a device name and its extension do not hide it, as "aux  .x" shows.
  for (const char* name : {"../x", "/abs", "a\\b", "c:", "a\tb", "a\x7F", "\x1B", "con", "Nul.zip",
                           "aux  .x", "com9", "LPT1", "clock$.d", "a?", "*", "<", ">", "|", "\""})
    EXPECT_FALSE(is_safe_package_name(name)) << name;
}

}  // namespace
