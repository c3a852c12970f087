// SPDX-License-Identifier: GPL-2.0-or-later
// Two runs at once: a scheduled run beside a manual one, or two terminals. Runs that share
// the current folder (vorkap.tmp) or the download folder (NAME.TMP) must not swap each
// other's files; the later one says so and stops before it downloads anything.
#include <httplib.h>

#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "vorkap_under_test.h"

namespace {

namespace fs = std::filesystem;
using testsupport::read_file;
using testsupport::write_file;

// The pairs of each case run in shards of a few, each shard a test of its own, so that the
// shards run side by side (a pair under Wine takes about a second).
constexpr int pairs = 20;
constexpr int pairs_per_shard = 5;

// Holds every index request until the other run has asked for its index too, or has ended:
// so the two runs of a pair overlap whatever the timing, and a run that stops early never
// keeps the other waiting.
class IndexGate {
 public:
  void arrive() {
    std::unique_lock<std::mutex> lock(mutex_);
    ++arrived_;
    changed_.notify_all();
    changed_.wait_for(lock, std::chrono::seconds(20), [this] { return arrived_ >= 2 || open_; });
  }
  void open() {
    std::lock_guard<std::mutex> lock(mutex_);
    open_ = true;
    changed_.notify_all();
  }
  void reset() {
    std::lock_guard<std::mutex> lock(mutex_);
    arrived_ = 0;
    open_ = false;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  int arrived_ = 0;
  bool open_ = false;
};

class ConcurrentRunsTest : public VorkapTest {
 protected:
  void SetUp() override {
    VorkapTest::SetUp();
    // Big enough that Wget writes it in many pieces, served slowly so that the downloads of
    // two runs overlap as well.
    archive_ = make_zip("big.bin", testsupport::junk_bytes(2 << 20, 7));
    index_ = "FD-REPOv1\nbig\t2.0\tBig\t" + crc_hex(archive_) + "\n";
    server().on_get("/r1/index.lst", [this](const httplib::Request&, httplib::Response& response) {
      gate_.arrive();
      response.set_content(index_, "text/plain");
    });
    server().on_get("/r1/big.zip", [this](const httplib::Request&, httplib::Response& response) {
      response.set_content_provider(archive_.size(), "application/zip",
                                    [this](size_t offset, size_t length, httplib::DataSink& sink) {
                                      std::this_thread::sleep_for(std::chrono::milliseconds(2));
                                      sink.write(archive_.data() + offset,
                                                 std::min<size_t>(length, 64 << 10));
                                      return true;
                                    });
    });
  }

  // A current folder of its own: vorkap.cfg and the list.
  void make_work_folder(const fs::path& folder) {
    fs::create_directories(folder);
    write_file(folder / "vorkap.cfg",
               "REPO=" + repo_url("r1") + "\r\nWGET=" + test_wget() + "\r\n");
    write_file(folder / "list.lst", "BIG,1.0\r\n");
  }

  struct Run {
    fs::path work, download_folder;
  };

  // Starts both runs at once and waits for both.
  std::pair<testsupport::RunResult, testsupport::RunResult> run_pair(const Run& a, const Run& b) {
    gate_.reset();
    testsupport::RunResult result_a, result_b;
    auto start = [this](const Run& run, testsupport::RunResult& result) {
      return std::thread([this, &run, &result] {
        testsupport::RunOptions run_options = options();
        run_options.working_dir = run.work.string();
        std::vector<std::string> command = run_as_;
        for (const auto& word : vorkap_command()) command.push_back(word);
        command.push_back("list.lst");
        command.push_back(run.download_folder.string());
        result = testsupport::run_process(command, platform_options(run_options));
        gate_.open();
      });
    };
    std::thread first = start(a, result_a), second = start(b, result_b);
    first.join();
    second.join();
    return {result_a, result_b};
  }

  std::string complete_output() { return fetching_indexes() + fetching("big"); }
  Shown busy_output(const std::string& folder) { return vorkap_problem("folder_in_use", folder); }

  // One of the two ran whole, the other stopped at once; the archive is the sound one.
  void expect_one_ran(const std::pair<testsupport::RunResult, testsupport::RunResult>& results,
                      const std::string& busy_folder, int pair) {
    const testsupport::RunResult& winner =
        results.first.exit_status == 0 ? results.first : results.second;
    const testsupport::RunResult& loser =
        results.first.exit_status == 0 ? results.second : results.first;
    EXPECT_EQ(shown(winner), complete_output()) << "pair " << pair;
    EXPECT_EQ(winner.exit_status, 0) << "pair " << pair;
    EXPECT_EQ(shown(loser), busy_output(busy_folder)) << "pair " << pair;
    EXPECT_EQ(loser.exit_status, 1) << "pair " << pair;
  }

  void expect_sound_archive_alone(const fs::path& folder, int pair) {
    EXPECT_EQ(testsupport::list_dir(folder), std::vector<std::string>{"big.zip"})
        << "pair " << pair;
    EXPECT_TRUE(read_file(folder / "big.zip") == archive_) << "pair " << pair;
  }

  IndexGate gate_;
  std::string archive_, index_;
  std::vector<std::string> run_as_;  // words before VORKAP's command: another user's run
};

// The pairs of one shard.
class ConcurrentPairsTest : public ConcurrentRunsTest, public ::testing::WithParamInterface<int> {
 protected:
  int first_pair() const { return GetParam() * pairs_per_shard; }
  int end_pair() const { return first_pair() + pairs_per_shard; }
};

// A case of half as many pairs.
class ConcurrentHalfPairsTest : public ConcurrentPairsTest {};

std::string shard_name(const ::testing::TestParamInfo<int>& shard) {
  return "Pairs" + std::to_string(shard.param * pairs_per_shard + 1) + "To" +
         std::to_string((shard.param + 1) * pairs_per_shard);
}

INSTANTIATE_TEST_SUITE_P(Shards, ConcurrentPairsTest, ::testing::Range(0, pairs / pairs_per_shard),
                         shard_name);
INSTANTIATE_TEST_SUITE_P(Shards, ConcurrentHalfPairsTest,
                         ::testing::Range(0, pairs / 2 / pairs_per_shard), shard_name);

TEST_P(ConcurrentPairsTest, RunsSharingTheDownloadFolder) {
  const fs::path work_a = tmp_ / "a", work_b = tmp_ / "b";
  make_work_folder(work_a);
  make_work_folder(work_b);
  for (int pair = first_pair(); pair < end_pair(); ++pair) {
    fs::remove(dl() / "big.zip");
    auto results = run_pair({work_a, dl()}, {work_b, dl()});
    expect_one_ran(results, dl().string() + separator(), pair);
    expect_sound_archive_alone(dl(), pair);
    EXPECT_EQ(testsupport::list_dir(work_a), (std::vector<std::string>{"list.lst", "vorkap.cfg"}));
    EXPECT_EQ(testsupport::list_dir(work_b), (std::vector<std::string>{"list.lst", "vorkap.cfg"}));
  }
}

TEST_P(ConcurrentPairsTest, RunsSharingTheCurrentFolder) {
  make_work_folder(work());
  const fs::path dl_b = tmp_ / "dl2";
  fs::create_directories(dl_b);
  for (int pair = first_pair(); pair < end_pair(); ++pair) {
    fs::remove(dl() / "big.zip");
    fs::remove(dl_b / "big.zip");
    auto results = run_pair({work(), dl()}, {work(), dl_b});
    expect_one_ran(results, ".", pair);
    const fs::path& used = results.first.exit_status == 0 ? dl() : dl_b;
    expect_sound_archive_alone(used, pair);
    EXPECT_TRUE(testsupport::list_dir(used == dl() ? dl_b : dl()).empty()) << "pair " << pair;
    EXPECT_EQ(work_files(), (std::vector<std::string>{"list.lst", "vorkap.cfg"}));
  }
}

// A download folder that may be written to but not read (a drop folder, mode -wx) cannot be
// opened, so it cannot be its own lock; another lock, which the system drops with the
// process too, keeps the second run out all the same. Both run as a user, for whom the
// folder's rights hold.
TEST_P(ConcurrentHalfPairsTest, AFolderThatCanBeWrittenButNotReadIsLocked) {
  if (on_win32()) GTEST_SKIP() << "POSIX rights; Wine runs as root here";
  if (geteuid() == 0)
    run_as_ = {"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"};
  const fs::path work_a = tmp_ / "a", work_b = tmp_ / "b";
  make_work_folder(work_a);
  make_work_folder(work_b);
  for (const fs::path& folder : {tmp_.path(), work_a, work_b})
    fs::permissions(folder, fs::perms::all);
  const auto write_only = fs::perms::owner_write | fs::perms::owner_exec | fs::perms::group_write |
                          fs::perms::group_exec | fs::perms::others_write | fs::perms::others_exec;
  for (int pair = first_pair(); pair < end_pair(); ++pair) {
    fs::permissions(dl(), fs::perms::all);
    fs::remove(dl() / "big.zip");
    fs::permissions(dl(), write_only);
    auto results = run_pair({work_a, dl()}, {work_b, dl()});
    fs::permissions(dl(), fs::perms::all);
    expect_one_ran(results, dl().string() + separator(), pair);
    expect_sound_archive_alone(dl(), pair);
  }
}

// A folder on which no lock of any form can be taken (here: no descriptor left for one) would
// keep no second run out; the run stops before it fetches anything.
TEST_F(ConcurrentRunsTest, AFolderThatTakesNoLockStopsTheRun) {
  if (on_win32()) GTEST_SKIP() << "a POSIX limit on open descriptors";
  make_work_folder(work());
  gate_.open();
  // Standard input, output and error, and the list: nothing more can be opened. Descriptors
  // the test itself was handed are closed first, so that the program can still load.
  std::vector<std::string> command = {
      "/bin/sh", "-c",
      "for fd in 3 4 5 6 7 8 9; do eval \"exec $fd>&-\"; done; ulimit -n 4 && exec \"$@\"", "sh"};
  for (const auto& word : vorkap_command()) command.push_back(word);
  command.push_back("list.lst");
  command.push_back(dl().string());
  auto result = testsupport::run_process(command, platform_options(options()));
  EXPECT_EQ(shown(result), vorkap_problem("folder_not_lockable", "."));
  EXPECT_EQ(result.exit_status, 1);
  EXPECT_TRUE(server().requests().empty());
  EXPECT_TRUE(dl_files().empty());
}

// The current folder is the download folder too, spelled in ways that differ: one run holds
// both and does not stop itself.
TEST_F(ConcurrentRunsTest, OneFolderByTwoSpellingsIsOneLock) {
  make_work_folder(work());
  for (const std::string& folder :
       {std::string("."), work().string(), (work() / ".." / "work").string(), std::string("./")}) {
    fs::remove(work() / "big.zip");
    gate_.open();
    auto result = run_with({"list.lst", folder}, options());
    EXPECT_EQ(shown(result), complete_output()) << folder;
    EXPECT_EQ(result.exit_status, 0) << folder;
    EXPECT_EQ(work_files(), (std::vector<std::string>{"big.zip", "list.lst", "vorkap.cfg"}))
        << folder;
  }
}

// The operating system drops a killed run's locks: the next run goes on without any cleaning.
TEST_F(ConcurrentRunsTest, AKilledRunBlocksNoLaterRun) {
  make_work_folder(work());
  gate_.open();
  std::atomic<int> killed_pid = 0;
  server().on_get("/r1/big.zip", [&killed_pid](const httplib::Request&, httplib::Response&) {
    kill(-killed_pid.load(), SIGKILL);  // VORKAP and Wget with it, in the middle of the download
  });
  testsupport::RunOptions killed_options = options();
  killed_options.on_started = [&killed_pid](int pid) { killed_pid = pid; };
  auto killed = run_with({"list.lst", dl().string()}, killed_options);
  EXPECT_EQ(killed.signal, SIGKILL);

  server().on_get("/r1/big.zip", [this](const httplib::Request&, httplib::Response& response) {
    response.set_content(archive_, "application/zip");
  });
  auto result = run();
  EXPECT_EQ(shown(result), complete_output());
  EXPECT_EQ(result.exit_status, 0);
  expect_sound_archive_alone(dl(), 0);
  EXPECT_EQ(work_files(), (std::vector<std::string>{"list.lst", "vorkap.cfg"}));
}

}  // namespace
