// The update run: the installed-package list, the downloads, and what the download folder
// holds afterwards.
#include <httplib.h>

#include "update.h"
#include "vorkap_under_test.h"

namespace {

using testsupport::read_file;
using testsupport::write_file;

class UpdateTest : public VorkapTest {
 protected:
  void SetUp() override {
    VorkapTest::SetUp();
    write_config({"r1", "r2"});
    write_index("r2", {});
  }
};

TEST_F(UpdateTest, FetchesTheNewerArchiveFromItsRepository) {
  write_index("r1", {"fdisk\t1.2"});
  write_index("r2", {"freecom\t0.85\tThe shell", "fdisk\t1.3"});
  const std::string freecom = publish("r2", "freecom");
  write_list("FREECOM,0.84\r\nFDISK,1.2\r\nMISSING,1.0\r\n");
  auto result = run();
  EXPECT_EQ(result.out, fetching_indexes() + fetching("freecom") + not_found("missing"));
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(result.exit_status, 0);
  EXPECT_EQ(dl_files(), std::vector<std::string>{"freecom.zip"});
  EXPECT_EQ(read_file(dl() / "freecom.zip"), freecom);
  EXPECT_EQ(work_files(), (std::vector<std::string>{"list.lst", "vorkap.cfg"}));
  EXPECT_EQ(server().requests(),
            (std::vector<std::string>{"/r1/index.lst", "/r2/index.lst", "/r2/freecom.zip"}));
}

TEST_F(UpdateTest, NumbersNotTextsDecideDottedVersions) {
  write_index("r1", {"fdapm\t1.10", "edit\t9", "mem\t1.0", "sort\t1.05", "xcopy\t1.9"});
  publish("r1", "fdapm");
  publish("r1", "edit");
  write_list("FDAPM,1.9\r\nEDIT,10\r\nMEM,1\r\nSORT,1.5\r\nXCOPY,1.10\r\n");
  auto result = run();
  EXPECT_EQ(result.out, fetching_indexes() + fetching("fdapm"));
  EXPECT_EQ(dl_files(), std::vector<std::string>{"fdapm.zip"});
}

TEST_F(UpdateTest, ListLinesOfEveryShape) {
  write_index("r1", {"nocomma\t1.0", "twice\t2.0", "extra\t2.0"});
  publish("r1", "nocomma");
  publish("r1", "twice");
  publish("r1", "extra");
  // No comma: an empty installed version; a line twice: two downloads; a third field is
  // not read; an empty line: a package with an empty name.
  write_list("NOCOMMA\r\nTWICE,1.0\r\nTwice,1.0\nEXTRA,1.0,3.0\r\n\r\n");
  auto result = run();
  EXPECT_EQ(result.out, fetching_indexes() + fetching("nocomma") + fetching("twice") +
                            fetching("twice") + fetching("extra") + not_found(""));
  EXPECT_EQ(result.exit_status, 0);
  EXPECT_EQ(dl_files(), (std::vector<std::string>{"extra.zip", "nocomma.zip", "twice.zip"}));
  EXPECT_EQ(server().requests().size(), 2u + 4u);
}

TEST_F(UpdateTest, AnEmptyListDoesNothing) {
  write_index("r1", {"foo\t2.0"});
  write_list("");
  auto result = run();
  EXPECT_EQ(result.out, fetching_indexes());
  EXPECT_EQ(result.exit_status, 0);
}

TEST_F(UpdateTest, AFailedDownloadLeavesTheEarlierArchiveAsItWas) {
  write_index("r1", {"gone\t2.0", "next\t2.0"});
  publish("r1", "next");
  write_file(dl() / "gone.zip", "the archive of an earlier run");
  write_list("GONE,1.0\r\nNEXT,1.0\r\n");
  auto result = run();
  EXPECT_EQ(result.out,
            fetching_indexes() + fetching("gone") + unavailable("gone") + fetching("next"));
  EXPECT_EQ(result.exit_status, 2);
  EXPECT_EQ(read_file(dl() / "gone.zip"), "the archive of an earlier run");
  EXPECT_EQ(dl_files(), (std::vector<std::string>{"gone.zip", "next.zip"}));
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
  EXPECT_EQ(result.out, fetching_indexes() + fetching("error") + unavailable("error") +
                            fetching("cut") + unavailable("cut") + fetching("page") +
                            unavailable("page"));
  EXPECT_EQ(result.exit_status, 2);
  EXPECT_EQ(dl_files(), std::vector<std::string>{"cut.zip"});
  EXPECT_EQ(read_file(dl() / "cut.zip"), "earlier cut");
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
  EXPECT_EQ(result.out, fetching_indexes() + fetching("good") + fetching("upper") +
                            fetching("bad") + unavailable("bad") + fetching("odd"));
  EXPECT_EQ(result.exit_status, 2);
  EXPECT_EQ(dl_files(), (std::vector<std::string>{"bad.zip", "good.zip", "odd.zip", "upper.zip"}));
  EXPECT_EQ(read_file(dl() / "bad.zip"), "earlier bad");
  EXPECT_EQ(read_file(dl() / "good.zip"), good);
}

TEST_F(UpdateTest, AnArchiveReplacesAnEarlierOne) {
  const std::string zip = publish("r1", "foo");
  write_index("r1", {"foo\t2.0"});
  write_file(dl() / "foo.zip", "old");
  write_file(dl() / "foo.TMP", "left by a power cut");
  write_list("FOO,1.0\r\n");
  auto result = run();
  EXPECT_EQ(result.exit_status, 0);
  EXPECT_EQ(dl_files(), std::vector<std::string>{"foo.zip"});
  EXPECT_EQ(read_file(dl() / "foo.zip"), zip);
}

TEST_F(UpdateTest, NamesThatLeaveTheDownloadFolderAreRefused) {
  std::filesystem::create_directory(dl() / "sub");
  write_index("r1",
              {"../evil\t2.0", "sub/x\t2.0", "a\\b\t2.0", "c:d\t2.0", "e\x01\t2.0", "ok\t2.0"});
  publish("r1", "ok");
  write_file(srv() / "evil.zip", make_zip("evil", "evil"));
  write_list("../EVIL,1.0\r\nSUB/X,1.0\r\nA\\B,1.0\r\nC:D,1.0\r\nE\x01,1.0\r\nOK,1.0\r\n");
  auto result = run();
  const std::string invalid = vorkap_message("package_name_invalid");
  EXPECT_EQ(result.out, fetching_indexes() +
                            lines({invalid + "../evil", invalid + "sub/x", invalid + "a\\b",
                                   invalid + "c:d", invalid + "e\x01"}) +
                            fetching("ok"));
  EXPECT_EQ(result.exit_status, 2);
  EXPECT_EQ(testsupport::list_dir(tmp_.path()),
            (std::vector<std::string>{"dl/", "srv/", "wgetrc", "work/"}));
  EXPECT_EQ(dl_files(), (std::vector<std::string>{"ok.zip", "sub/"}));
  EXPECT_TRUE(testsupport::list_dir(dl() / "sub").empty());
  EXPECT_EQ(server().requests().size(), 2u + 1u) << "only ok.zip is fetched";
}

TEST_F(UpdateTest, AMissingDownloadFolderFailsEachPackage) {
  write_index("r1", {"foo\t2.0"});
  publish("r1", "foo");
  write_list("FOO,1.0\r\n");
  auto result = run_with({"list.lst", (tmp_ / "nowhere").string()}, options());
  EXPECT_EQ(result.out, fetching_indexes() + fetching("foo") + unavailable("foo"));
  EXPECT_EQ(result.exit_status, 2);
  EXPECT_FALSE(std::filesystem::exists(tmp_ / "nowhere"));
}

TEST(PackageNames, SafeOnesStayInTheFolder) {
  for (const char* name : {"foo", "", "..", "a.b", "fo o",
                           "\xAC"
                           "rka"})
    EXPECT_TRUE(is_safe_package_name(name)) << name;
  for (const char* name : {"../x", "/abs", "a\\b", "c:", "a\tb", "a\x7F", "\x1B"})
    EXPECT_FALSE(is_safe_package_name(name)) << name;
}

}  // namespace
