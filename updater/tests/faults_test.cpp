// SPDX-License-Identifier: GPL-2.0-or-later
// The fault table: servers that fail in every way wget meets, inputs far outside the
// usual shapes, a full disk and the console interrupt, each run end to end against real
// wget and the loopback server. Every case states what the user sees, the exit status, and
// that no archive in the download folder was lost or faked.
#include <httplib.h>
#include <signal.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <thread>

#include "silent_server.h"
#include "small_disk.h"
#include "vorkap_under_test.h"
#include "zip_archive.h"

namespace {

using testsupport::junk_bytes;
using testsupport::read_file;
using testsupport::write_file;
using Clock = std::chrono::steady_clock;

// Answers with the first half of the body, announcing it all, then closes the connection.
void cut_with_length(httplib::Response& response, const std::string& body) {
  response.set_content_provider(body.size(), "application/octet-stream",
                                [body](size_t, size_t, httplib::DataSink& sink) {
                                  sink.write(body.data(), body.size() / 2);
                                  return false;
                                });
}

// The same without a Content-Length: the closed connection is all that ends the body.
void cut_without_length(httplib::Response& response, const std::string& body) {
  response.set_content_provider("application/octet-stream",
                                [body](size_t, httplib::DataSink& sink) {
                                  sink.write(body.data(), body.size() / 2);
                                  return false;
                                });
}

class FaultsTest : public VorkapTest {
 protected:
  void SetUp() override {
    VorkapTest::SetUp();
    // wget's own limits bound every wait on a server: one try, two seconds to connect and
    // two for each read.
    write_file(tmp_ / "wgetrc", "tries = 1\ntimeout = 2\n");
  }

  // The earlier archive of every package, which no failed download may touch.
  void keep_earlier(std::initializer_list<std::string> names) {
    for (const auto& name : names) write_file(dl() / (name + ".zip"), "earlier " + name);
  }
  void expect_earlier(std::initializer_list<std::string> names, const std::string& row) {
    for (const auto& name : names)
      EXPECT_EQ(read_file(dl() / (name + ".zip")), "earlier " + name) << row;
  }
};

// Each archive fails in its own way in one run; the run reports each and goes on, every
// earlier archive stays byte for byte, and no temporary file is left.
TEST_F(FaultsTest, ArchiveAnswersThatFail) {
  const std::string zip = make_zip("big.bin", junk_bytes(200000, 1));
  const std::string good = publish("r1", "moved");
  server().on_get("/r1/error.zip", [](const httplib::Request&, httplib::Response& response) {
    response.status = 500;
    response.set_content("oops", "text/plain");
  });
  server().on_get("/r1/empty.zip", [](const httplib::Request&, httplib::Response& response) {
    response.set_content("", "application/zip");
  });
  server().on_get("/r1/away.zip", [](const httplib::Request&, httplib::Response& response) {
    response.set_redirect("/r1/nowhere.zip");
  });
  server().on_get("/r1/via.zip", [](const httplib::Request&, httplib::Response& response) {
    response.set_redirect("/r1/moved.zip");
  });
  server().on_get("/r1/short.zip", [zip](const httplib::Request&, httplib::Response& response) {
    cut_with_length(response, zip);
  });
  server().on_get("/r1/cut.zip", [zip](const httplib::Request&, httplib::Response& response) {
    cut_without_length(response, zip);
  });
  // Sent on to a port where nothing listens: the connection is refused.
  const std::string refused =
      "http://127.0.0.1:" + std::to_string(testsupport::closed_port()) + "/refused.zip";
  server().on_get("/r1/refused.zip", [refused](const httplib::Request&, httplib::Response& r) {
    r.set_redirect(refused);
  });
  // Accepts and does not answer until the run is over; wget's read limit gives up first.
  auto released = std::make_shared<std::atomic<bool>>(false);
  server().on_get("/r1/silent.zip", [released](const httplib::Request&, httplib::Response& r) {
    for (int i = 0; i < 200 && !*released; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    r.status = 404;
  });
  write_config({"r1"});
  write_index("r1", {"missing\t2.0", "error\t2.0", "empty\t2.0", "away\t2.0", "via\t2.0",
                     "short\t2.0", "cut\t2.0", "silent\t2.0", "refused\t2.0"});
  keep_earlier({"missing", "error", "empty", "away", "via", "short", "cut", "silent", "refused"});
  write_list(
      "MISSING,1\r\nERROR,1\r\nEMPTY,1\r\nAWAY,1\r\nVIA,1\r\nSHORT,1\r\nCUT,1\r\nSILENT,1\r\n"
      "REFUSED,1\r\n");

  auto result = run();
  *released = true;
  const auto failed = [this](const std::string& name, int wget_status) {
    return fetching(name) + unavailable(name) +
           wget_failed(wget_status, repo_url("r1") + name + ".zip");
  };
  EXPECT_EQ(shown(result),
            fetching_indexes() + failed("missing", 8) + failed("error", 8) + fetching("empty") +
                unavailable("empty") + vorkap_cause("archive_not_zip") + failed("away", 8) +
                fetching("via") + failed("short", 4) + fetching("cut") + unavailable("cut") +
                vorkap_cause("archive_cut_short") + failed("silent", 4) + failed("refused", 4));
  EXPECT_EQ(result.exit_status, 2);
  expect_earlier({"missing", "error", "empty", "away", "short", "cut", "silent", "refused"},
                 "failed downloads");
  EXPECT_EQ(read_file(dl() / "via.zip"), good) << "a redirect to the archive is followed";
  EXPECT_EQ(dl_files(), (std::vector<std::string>{"away.zip", "cut.zip", "empty.zip", "error.zip",
                                                  "missing.zip", "refused.zip", "short.zip",
                                                  "silent.zip", "via.zip"}));
}

// The first repository's index fails; the second one's package is still found and fetched.
TEST_F(FaultsTest, IndexAnswersThatFail) {
  enum class Seen { skipped, read, malformed };
  struct Case {
    const char* name;
    std::function<void(httplib::Response&)> answer;  // null: no handler, so 404
    Seen seen;
    int wget_status = 0;  // of a skipped index
  } cases[] = {
      {"404", nullptr, Seen::skipped, 8},
      {"500",
       [](httplib::Response& r) {
         r.status = 500;
         r.set_content("oops", "text/plain");
       },
       Seen::skipped, 8},
      {"an empty 200", [](httplib::Response& r) { r.set_content("", "text/plain"); },
       Seen::malformed},
      {"a redirect to nowhere", [](httplib::Response& r) { r.set_redirect("/nowhere.lst"); },
       Seen::skipped, 8},
      {"a redirect to an index", [](httplib::Response& r) { r.set_redirect("/moved/index.lst"); },
       Seen::read},
      {"cut short with a Content-Length",
       [](httplib::Response& r) { cut_with_length(r, "FD-REPOv1\n" + std::string(100000, 'x')); },
       Seen::skipped, 4},
      // wget takes the closed connection for the end: the rows before the cut are read.
      {"cut short without a Content-Length",
       [](httplib::Response& r) {
         cut_without_length(r, "FD-REPOv1\nother\t1.0\n" + std::string(100000, 'x'));
       },
       Seen::read},
  };
  write_config({"r1", "r2"});
  write_index("moved", {"other\t1.0"});
  write_index("r2", {"foo\t2.0"});
  const std::string zip = publish("r2", "foo");
  write_list("FOO,1.0\r\n");
  for (const auto& c : cases) {
    std::filesystem::remove(dl() / "foo.zip");
    server().on_get("/r1/index.lst", [&c](const httplib::Request&, httplib::Response& response) {
      if (c.answer)
        c.answer(response);
      else
        response.status = 404;
    });
    auto result = run();
    if (c.seen == Seen::malformed) {
      EXPECT_EQ(shown(result), fetching_indexes() + malformed(repo_url("r1"))) << c.name;
      EXPECT_EQ(result.exit_status, 1) << c.name;
      EXPECT_TRUE(dl_files().empty()) << c.name;
      continue;
    }
    const bool skipped = c.seen == Seen::skipped;
    const Shown failure =
        no_index(repo_url("r1")) + wget_failed(c.wget_status, repo_url("r1") + "index.lst");
    EXPECT_EQ(shown(result), fetching_indexes() + (skipped ? failure : "") + fetching("foo"))
        << c.name;
    EXPECT_EQ(result.exit_status, skipped ? 2 : 0) << c.name;
    EXPECT_EQ(read_file(dl() / "foo.zip"), zip) << c.name;
    EXPECT_EQ(work_files(), (std::vector<std::string>{"list.lst", "vorkap.cfg"})) << c.name;
  }
}

// A refused connection and a server that accepts and never answers: wget's own limits end
// the wait, VORKAP reports the repository and goes on with the next one.
TEST_F(FaultsTest, ServersThatRefuseOrNeverAnswer) {
  testsupport::SilentServer silent;
  const std::string refused =
      "http://127.0.0.1:" + std::to_string(testsupport::closed_port()) + "/";
  write_index("r2", {"foo\t2.0"});
  const std::string zip = publish("r2", "foo");
  write_list("FOO,1.0\r\n");
  for (const std::string& url : {refused, silent.url("repo/")}) {
    write_file(work() / "vorkap.cfg",
               "REPO=" + url + "\nREPO=" + repo_url("r2") + "\nWGET=" + test_wget() + "\n");
    const auto start = Clock::now();
    auto result = run();
    EXPECT_LT(Clock::now() - start, std::chrono::seconds(20)) << url;
    EXPECT_EQ(shown(result), fetching_indexes() + no_index(url) +
                                 wget_failed(4, url + "index.lst") + fetching("foo"))
        << url;
    EXPECT_EQ(result.exit_status, 2) << url;
    EXPECT_EQ(read_file(dl() / "foo.zip"), zip) << url;
  }
}

// Indexes far outside the usual shapes are read whole, with no crash and in bounded time.
TEST_F(FaultsTest, IndexesOfEveryShape) {
  std::string million = "FD-REPOv1\n";
  for (int i = 0; i < 999999; ++i) million += "p" + std::to_string(i) + "\t1.0\n";
  million += "foo\t2.0\n";
  struct Case {
    const char* name;
    std::string index;
    bool header_passes;
    bool foo_listed;
  } cases[] = {
      {"binary junk", junk_bytes(1 << 20, 2), false, false},
      // Without the Ctrl-Z that would end its text before the last row.
      {"binary junk after the header",
       "FD-REPOv1\n" + junk_bytes(1 << 20, 3, "\x1a") + "\nfoo\t2.0\n", true, true},
      {"a 10 MB line", "FD-REPOv1\n" + std::string(10 << 20, 'a') + "\nfoo\t2.0\n", true, true},
      {"1,000,000 rows", million, true, true},
      // With CR alone no line ends: the header line holds everything and no row is read.
      {"CR-only line ends", "FD-REPOv1\rbar\t1.0\rfoo\t2.0\r", true, false},
      {"a byte-order mark before the header",
       "\xEF\xBB\xBF"
       "FD-REPOv1\nfoo\t2.0\n",
       false, false},
  };
  write_config({"r1"});
  const std::string zip = publish("r1", "foo");
  write_list("FOO,1.0\r\n");
  for (const auto& c : cases) {
    std::filesystem::remove(dl() / "foo.zip");
    write_file(srv() / "r1" / "index.lst", c.index);
    auto result = run();
    EXPECT_FALSE(result.timed_out) << c.name;
    if (!c.header_passes) {
      EXPECT_EQ(shown(result), fetching_indexes() + malformed(repo_url("r1"))) << c.name;
      EXPECT_EQ(result.exit_status, 1) << c.name;
      EXPECT_TRUE(dl_files().empty()) << c.name;
    } else if (c.foo_listed) {
      EXPECT_EQ(shown(result), fetching_indexes() + fetching("foo")) << c.name;
      EXPECT_EQ(result.exit_status, 0) << c.name;
      EXPECT_EQ(read_file(dl() / "foo.zip"), zip) << c.name;
    } else {
      EXPECT_EQ(shown(result), fetching_indexes() + not_found("foo")) << c.name;
      EXPECT_EQ(result.exit_status, 0) << c.name;
      EXPECT_TRUE(dl_files().empty()) << c.name;
    }
  }
}

// Installed-package lists and answer input far outside the usual shapes.
TEST_F(FaultsTest, ListsAndAnswersOfEveryShape) {
  write_config({"r1"});
  write_index("r1", {"foo\t2.0", "odd\t2.0"});
  const std::string zip = publish("r1", "foo");
  const std::string long_name(10 << 20, 'A');
  // Junk that stays one line with no comma, so that its whole lower-cased self is the name,
  // and holds no byte that the terminal would obey (those are shown as "?").
  std::string unwanted = ",";
  for (int byte = 0; byte < 256; ++byte)
    if (byte < 32 || (byte >= 127 && byte <= 0x9F)) unwanted += static_cast<char>(byte);
  const std::string one_line = junk_bytes(1 << 16, 4, unwanted);
  std::string lowered = one_line;
  for (char& c : lowered)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  const std::string asked = question("odd", "2.0", "1.0a");
  struct Case {
    const char* name;
    std::string list;
    std::string answers;
    std::string out;
  } cases[] = {
      {"a 10 MB line", long_name + "\r\nFOO,1.0\r\n", "",
       not_found(std::string(10 << 20, 'a')) + fetching("foo")},
      {"one line of binary junk", one_line + "\r\nFOO,1.0\r\n", "",
       not_found(lowered) + fetching("foo")},
      // The answer is one item of 10 MB, kept to its first 4096 bytes and so neither D nor
      // N; then the input has ended, which answers N.
      {"an answer stream of 10 MB without a line end", "ODD,1.0a\r\nFOO,1.0\r\n",
       std::string(10 << 20, 'd'), asked + asked + line_end() + fetching("foo")},
  };
  for (const auto& c : cases) {
    std::filesystem::remove(dl() / "foo.zip");
    write_list(c.list);
    auto result = run(c.answers);
    EXPECT_FALSE(result.timed_out) << c.name;
    EXPECT_EQ(shown(result), fetching_indexes() + c.out) << c.name;
    EXPECT_EQ(result.exit_status, 0) << c.name;
    EXPECT_EQ(dl_files(), std::vector<std::string>{"foo.zip"}) << c.name;
  }

  // Junk of every byte value but Ctrl-Z (which would end it at once): whatever lines it makes, each
  // is a package that is not found, and nothing is downloaded.
  write_list(junk_bytes(1 << 20, 5, "\x1a"));
  std::filesystem::remove(dl() / "foo.zip");
  auto result = run();
  EXPECT_EQ(result.exit_status, 0);
  EXPECT_EQ(result.err, "");
  ASSERT_EQ(result.out.rfind(fetching_indexes(), 0), 0u);
  const std::string start = vorkap_message("package_not_found_start"),
                    end = vorkap_line("package_not_found_end");
  size_t at = fetching_indexes().size(), reports = 0;
  while (at < result.out.size()) {
    ASSERT_EQ(result.out.compare(at, start.size(), start), 0) << "at byte " << at;
    size_t stop = result.out.find(end, at);
    ASSERT_NE(stop, std::string::npos) << "at byte " << at;
    at = stop + end.size();
    ++reports;
  }
  EXPECT_GT(reports, 1000u);
  EXPECT_TRUE(dl_files().empty());
}

// A download folder on a disk with no room left: wget cannot write, the run reports the
// package, and the earlier archive stays.
TEST_F(FaultsTest, FullDownloadFolder) {
  testsupport::SmallDisk disk(tmp_ / "full", 256);
  if (!disk.mounted()) GTEST_SKIP() << disk.reason();
  write_file(disk.path() / "foo.zip", "earlier foo");
  disk.fill();
  write_config({"r1"});
  write_index("r1", {"foo\t2.0"});
  write_file(srv() / "r1" / "foo.zip", make_zip("big.bin", junk_bytes(300000, 6)));
  write_list("FOO,1.0\r\n");
  auto result = run_with({"list.lst", disk.path().string()}, options());
  EXPECT_EQ(shown(result), fetching_indexes() + fetching("foo") + unavailable("foo") +
                               wget_failed(3, repo_url("r1") + "foo.zip"));
  EXPECT_EQ(result.exit_status, 2);
  EXPECT_EQ(read_file(disk.path() / "foo.zip"), "earlier foo");
  EXPECT_EQ(testsupport::list_dir(disk.path()), (std::vector<std::string>{"FILL.BIN", "foo.zip"}));
}

// Ctrl-C (SIGINT to the process group) halfway through a download ends VORKAP and wget at
// once; the archive under its final name is the earlier one, and the next run works.
TEST_F(FaultsTest, InterruptDuringADownload) {
  if (on_win32()) GTEST_SKIP() << "POSIX signals";
  const std::string zip = make_zip("big.bin", junk_bytes(200000, 7));
  std::atomic<int> group{0};
  std::atomic<bool> interrupt{true};
  server().on_get("/r1/foo.zip", [&](const httplib::Request&, httplib::Response& response) {
    if (!interrupt) {
      response.set_content(zip, "application/zip");
      return;
    }
    response.set_content_provider(zip.size(), "application/zip",
                                  [&](size_t offset, size_t, httplib::DataSink& sink) {
                                    if (offset == 0) return sink.write(zip.data(), zip.size() / 2);
                                    if (group > 0) kill(-group.load(), SIGINT);
                                    // Hold the connection until wget has gone, as a slow server
                                    // would.
                                    std::this_thread::sleep_for(std::chrono::milliseconds(200));
                                    return false;
                                  });
  });
  write_config({"r1"});
  write_index("r1", {"foo\t2.0\tFoo\t" + crc_hex(zip)});
  write_file(dl() / "foo.zip", "earlier foo");
  write_list("FOO,1.0\r\n");

  testsupport::RunOptions interrupted = options();
  interrupted.on_started = [&](int pid) { group = pid; };
  auto first = run_with({"list.lst", dl().string()}, interrupted);
  EXPECT_EQ(first.signal, SIGINT);
  EXPECT_EQ(shown(first), fetching_indexes() + fetching("foo"));
  EXPECT_EQ(read_file(dl() / "foo.zip"), "earlier foo");

  interrupt = false;
  auto second = run();
  EXPECT_EQ(shown(second), fetching_indexes() + fetching("foo"));
  EXPECT_EQ(second.exit_status, 0);
  EXPECT_EQ(dl_files(), std::vector<std::string>{"foo.zip"});
  EXPECT_EQ(read_file(dl() / "foo.zip"), zip);
}

// A package whose sources are a stored inner zip, cut by a server that sends no
// Content-Length right after that inner archive's end record: wget reports success and the
// file ends in an end record, but not the archive's own. Without a CRC-32 in the index row,
// only the archive's structure tells it from a whole one.
TEST_F(FaultsTest, ArchiveCutRightAfterAStoredInnerZip) {
  const std::string inner =
      testsupport::zip_archive({{"FOO.C", std::string(20000, 'c'), true}}).bytes;
  const testsupport::ZipArchive package =
      testsupport::zip_archive({{"APPINFO/FOO.LSM", "Begin3\r\nVersion: 2.0\r\nEnd\r\n", true},
                                {"BIN/FOO.EXE", junk_bytes(50000, 8), true},
                                {"SOURCE/FOO/SOURCES.ZIP", inner}});
  const std::string cut = package.bytes.substr(0, package.directory);
  ASSERT_EQ(cut.substr(cut.size() - inner.size()), inner);
  auto whole = std::make_shared<std::atomic<bool>>(false);
  server().on_get("/r1/foo.zip", [&](const httplib::Request&, httplib::Response& response) {
    const std::string& body = *whole ? package.bytes : cut;
    response.set_content_provider("application/zip", [&body](size_t, httplib::DataSink& sink) {
      sink.write(body.data(), body.size());
      return false;
    });
  });
  write_config({"r1"});
  write_list("FOO,1.0\r\n");
  for (const char* row : {"foo\t2.0", "foo\t2.0\tFoo", "foo\t2.0\tFoo\t1234567"}) {
    write_index("r1", {row});
    keep_earlier({"foo"});
    auto result = run();
    EXPECT_EQ(shown(result), fetching_indexes() + fetching("foo") + unavailable("foo") +
                                 vorkap_cause("archive_cut_short"))
        << row;
    EXPECT_EQ(result.exit_status, 2) << row;
    expect_earlier({"foo"}, row);
    EXPECT_EQ(dl_files(), std::vector<std::string>{"foo.zip"}) << row;
  }
  // The same archive sent whole the same way is taken.
  *whole = true;
  auto result = run();
  EXPECT_EQ(shown(result), fetching_indexes() + fetching("foo"));
  EXPECT_EQ(result.exit_status, 0);
  EXPECT_EQ(read_file(dl() / "foo.zip"), package.bytes);
  EXPECT_EQ(dl_files(), std::vector<std::string>{"foo.zip"});
}

}  // namespace
