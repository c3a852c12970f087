// SPDX-License-Identifier: GPL-2.0-or-later
// The item rules of answers, read by ask_line from this process's own standard input:
// a file standing in for redirected input, a pseudo-terminal for a typed line.
#include "answer.h"

#include <fcntl.h>
#include <pty.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "files.h"
#include "system_files.h"

namespace {

// Owns the terminal's master side and closes it when the test is done with it, or after a
// few seconds: a read that a broken rule leaves waiting for more keys then sees the terminal
// hung up and ends, and the case fails at once rather than at the suite's time-out.
class HangUpLater {
 public:
  explicit HangUpLater(int master)
      : watch_([this, master] {
          std::unique_lock lock(mutex_);
          hung_up_ =
              !done_changed_.wait_for(lock, std::chrono::seconds(5), [this] { return done_; });
          close(master);
        }) {}
  ~HangUpLater() {
    {
      std::lock_guard lock(mutex_);
      done_ = true;
    }
    done_changed_.notify_one();
    watch_.join();
    EXPECT_FALSE(hung_up_) << "no answer within 5 seconds";
  }

 private:
  std::mutex mutex_;
  std::condition_variable done_changed_;
  bool done_ = false;
  bool hung_up_ = false;
  std::thread watch_;
};

class AnswerInput : public ::testing::Test {
 protected:
  void SetUp() override { saved_stdin_ = dup(STDIN_FILENO); }
  void TearDown() override {
    dup2(saved_stdin_, STDIN_FILENO);
    close(saved_stdin_);
    reset_answer_input();
  }

  // Puts the descriptor in place of the standard input, as a fresh run would find it.
  void use_as_stdin(int fd) {
    ASSERT_GE(fd, 0);
    dup2(fd, STDIN_FILENO);
    close(fd);
    reset_answer_input();
  }

  // The answers a redirected input of these bytes gives before it reports its end.
  std::vector<std::string> answers_from_file(const std::string& bytes) {
    testsupport::write_file(tmp_ / "answers", bytes);
    use_as_stdin(open((tmp_ / "answers").c_str(), O_RDONLY));
    std::vector<std::string> answers;
    for (size_t n = 0; n <= bytes.size(); ++n) {
      Answer answer = ask_line();
      if (answer.input_ended) {
        EXPECT_EQ(answer.text, "");
        EXPECT_TRUE(ask_line().input_ended) << "the end of the input is kept";
        return answers;
      }
      answers.push_back(answer.text);
    }
    ADD_FAILURE() << "more answers than bytes";
    return answers;
  }

  testsupport::TempDir tmp_;
  int saved_stdin_ = -1;
};

TEST_F(AnswerInput, RedirectedInputFollowsTheItemRules) {
  struct Case {
    const char* name;
    std::string input;
    std::vector<std::string> answers;
  } cases[] = {
      {"empty input ends at once", "", {}},
      {"one line", "d\n", {"d"}},
      {"CR LF is one line end", "d\r\nn\r\n", {"d", "n"}},
      {"a lone CR ends a line", "d\rn", {"d", "n"}},
      {"a comma ends an item", "x,D\n", {"x", "D"}},
      {"blanks before are skipped, after are kept", "  \td  ,n", {"d  ", "n"}},
      {"an empty line is an empty answer", "\n\nd", {"", "", "d"}},
      {"quotes keep commas and blanks", "\" d, n \"\n", {" d, n "}},
      {"after the quote a comma is consumed", "\"D\" ,N\n", {"D", "N"}},
      {"an unclosed quote ends at the line end", "\"D\nN", {"D", "N"}},
      {"a quote inside an item is a byte", "d\"x\n", {"d\"x"}},
      {"byte 26 ends the input", "d\n\x1An\n", {"d"}},
      {"byte 26 ends an item too", "dx\x1An\n", {"dx"}},
      {"blanks only before the end", "d\n   ", {"d"}},
      {"a CR as the last byte is dropped, as a text file's", "d,\r", {"d"}},
  };
  for (const auto& c : cases) EXPECT_EQ(answers_from_file(c.input), c.answers) << c.name;
}

TEST_F(AnswerInput, AnItemKeepsAtMost4096Bytes) {
  // Longer than one read of the reader, so the cap holds across its refills too.
  EXPECT_EQ(answers_from_file(std::string(10000, 'x') + ",d\n"),
            (std::vector<std::string>{std::string(4096, 'x'), "d"}));
  // A long line is read a piece at a time. Here its CR is the last byte of the first read,
  // and its LF the first of the next: still one line end, and no empty answer between.
  const std::string line(sys::read_block_size - 1, 'x');
  EXPECT_EQ(answers_from_file(line + "\r\nd\n"),
            (std::vector<std::string>{std::string(4096, 'x'), "d"}));
}

TEST_F(AnswerInput, ATypedLineGivesItsFirstItem) {
  struct Case {
    std::string typed, answer;
  } cases[] = {
      {"d  \n", "d  "},
      {"d,n\n", "d"},
      {"\"D\"\n", "D"},
      {"\n", ""},
      {"  n\n", "n"},
      {"\"d, n\n", "d, n"},
      // Only the bytes 32 to 255 enter the line.
      {"d\x01\x1B[A\n", "d[A"},
  };
  for (const auto& c : cases) {
    int master = -1, slave = -1;
    ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
    use_as_stdin(slave);
    HangUpLater hang_up(master);
    ASSERT_EQ(write(master, c.typed.data(), c.typed.size()), static_cast<ssize_t>(c.typed.size()));
    Answer answer = ask_line();
    // An input that ended is a terminal hung up: the cases after it would wait as long.
    ASSERT_FALSE(answer.input_ended) << c.typed;
    EXPECT_EQ(answer.text, c.answer) << c.typed;
  }
}

}  // namespace
