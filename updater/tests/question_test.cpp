// SPDX-License-Identifier: GPL-2.0-or-later
// The D/N question, answered from redirected input and typed at a terminal.
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <csignal>

#include "vorkap_under_test.h"

namespace {

using testsupport::read_file;

class QuestionTest : public VorkapTest {
 protected:
  void SetUp() override {
    VorkapTest::SetUp();
    write_config({"r1"});
  }
};

TEST_F(QuestionTest, AnswersFromTheInput) {
  write_index("r1", {"foo\t1.0a"});
  const std::string zip = publish("r1", "foo");
  write_list("FOO,1.0\r\n");
  const std::string q = question("foo", "1.0a", "1.0");
  const std::string yes = q + fetching("foo");
  struct Case {
    const char* input;
    std::string out;
    bool downloaded;
  } cases[] = {
      {"d\n", yes, true},        {"D\r\n", yes, true},
      {"  d,rest\n", yes, true}, {"\"D\"\n", yes, true},
      {"n\n", q, false},         {"\t N\n", q, false},
      {"x,D\n", q + yes, true},  {"d \nda\nyes\n\nN\n", q + q + q + q + q, false},
  };
  for (const auto& c : cases) {
    std::filesystem::remove(dl() / "foo.zip");
    auto result = run(c.input);
    EXPECT_EQ(shown(result), fetching_indexes() + c.out) << c.input;
    EXPECT_EQ(result.exit_status, 0) << c.input;
    EXPECT_EQ(std::filesystem::exists(dl() / "foo.zip"), c.downloaded) << c.input;
  }
}

TEST_F(QuestionTest, TheEndOfTheInputAnswersNo) {
  write_index("r1", {"foo\t1.0a", "bar\t2013-06-15", "baz\t2.0"});
  publish("r1", "baz");
  write_list("FOO,1.0\r\nBAR,1.0\r\nBAZ,1.0\r\n");
  for (const char* input : {"", "x"}) {
    auto result = run(input);
    std::string asked = std::string(input).empty() ? "" : question("foo", "1.0a", "1.0");
    EXPECT_EQ(shown(result), fetching_indexes() + asked + question("foo", "1.0a", "1.0") +
                                 line_end() + question("bar", "2013-06-15", "1.0") + line_end() +
                                 fetching("baz"))
        << "input '" << input << "'";
    EXPECT_EQ(result.exit_status, 0);
    EXPECT_EQ(dl_files(), std::vector<std::string>{"baz.zip"});
  }
}

TEST_F(QuestionTest, WhichPairsAreAskedAbout) {
  // Blanks around either version are no part of it, in the question too. Two equal texts
  // of neither kind are no update either (h).
  write_index("r1", {"a\t1.0a", "b\t2013-06-15", "c\t1.0", "d\t1.10", "e\t2013-06-15", "f\t1.0 ",
                     "g\t 1.0a ", "h\t1.0a"});
  write_list(
      "A,1.0\r\nB,1.0\r\nC,\t1.0\r\nD,1.9\r\nE,2013-06-16\r\nF,  1.0\r\nG, 1.0  \r\nH, 1.0a \r\n");
  auto result = run("n\nn\nn\nn\nn\n");
  EXPECT_EQ(shown(result),
            fetching_indexes() + question("a", "1.0a", "1.0") + question("b", "2013-06-15", "1.0") +
                question("c", "1.0", "\t1.0") + fetching("d") + unavailable("d") +
                wget_failed(8, repo_url("r1") + "d.zip") + question("g", "1.0a", "1.0"));
  EXPECT_EQ(result.exit_status, 2);
}

TEST_F(QuestionTest, ControlBytesOfAnIndexVersionAreShownAsQuestionMarks) {
  write_index("r1", {"foo\t1.0\x1B[2J\x07\tbeta"});
  write_list("FOO,1.0\r\n");
  auto result = run("n\n");
  EXPECT_EQ(shown(result), fetching_indexes() + question("foo", "1.0?[2J?", "1.0"));
}

}  // namespace

// Typed answers: VORKAP reads a line of the terminal, and the terminal echoes it.

namespace {

struct ConsoleRun {
  std::string out;
  std::string terminal;  // what the terminal showed: the echo, and what VORKAP wrote on it
  int exit_status = -1;
  int signal = 0;
  termios terminal_after{};  // the terminal's settings once the command has ended
  bool stalled = false;      // killed when a step took longer than step_limit
};

// How long one step of a run on a terminal may take: the terminal's settings put in place,
// or the next output after the last. A broken rule that leaves the run waiting fails the
// case then, not at the suite's time-out. Under Wine a step starts a Windows program or two
// (VORKAP, its Wget), a second or more each, and several seconds while the stage runs
// fifteen tests at once.
const auto step_limit = std::chrono::seconds(testsupport::on_win32() ? 20 : 5);

// How an earlier program may have left the terminal.
enum class LeftBy { default_settings, stty_minus_icrnl, raw_mode };

termios terminal_left_by(int terminal, LeftBy left_by) {
  termios settings{};
  tcgetattr(terminal, &settings);
  if (left_by == LeftBy::stty_minus_icrnl) settings.c_iflag &= ~static_cast<tcflag_t>(ICRNL);
  if (left_by == LeftBy::raw_mode) cfmakeraw(&settings);
  return settings;
}

// In a forked child: the command in `folder`, with the options' environment.
[[noreturn]] void exec_in_folder(const std::vector<std::string>& command, const std::string& folder,
                                 const testsupport::RunOptions& options) {
  if (chdir(folder.c_str()) != 0) _exit(126);
  for (const auto& name : options.unset_env) unsetenv(name.c_str());
  for (const auto& [name, value] : options.set_env) setenv(name.c_str(), value.c_str(), 1);
  std::vector<char*> argv;
  for (const auto& word : command) argv.push_back(const_cast<char*>(word.c_str()));
  argv.push_back(nullptr);
  execv(argv[0], argv.data());
  _exit(127);
}

// Runs the command with a pseudo-terminal as its standard input and controlling terminal,
// typing `typed` into it, and its standard output into a pipe.
ConsoleRun run_on_console(const std::vector<std::string>& command, const std::string& folder,
                          const testsupport::RunOptions& options, const std::string& typed,
                          LeftBy left_by = LeftBy::default_settings) {
  int master = -1, slave = -1;
  if (openpty(&master, &slave, nullptr, nullptr, nullptr) != 0) return {};
  // Wine's console reads the terminal raw; keys typed before it starts must stay raw too.
  if (on_win32()) left_by = LeftBy::raw_mode;
  const termios settings = terminal_left_by(slave, left_by);
  tcsetattr(slave, TCSANOW, &settings);
  int out_pipe[2];
  if (pipe(out_pipe) != 0) return {};
  pid_t pid = fork();
  if (pid == 0) {
    setsid();
    ioctl(slave, TIOCSCTTY, 0);
    dup2(slave, 0);
    dup2(out_pipe[1], 1);
    dup2(slave, 2);  // as at a terminal; Wine's console also shows itself there
    close(master);
    close(slave);
    close(out_pipe[0]);
    close(out_pipe[1]);
    exec_in_folder(command, folder, options);
  }
  close(slave);
  close(out_pipe[1]);
  auto deadline = std::chrono::steady_clock::now() + step_limit;
  // The terminal takes keys by the settings in force when they arrive, and a user types
  // after the question: so keys for a terminal left changed wait until VORKAP has set its
  // own settings for the answer.
  for (termios now = settings; left_by != LeftBy::default_settings && !on_win32() &&
                               now.c_iflag == settings.c_iflag && now.c_lflag == settings.c_lflag &&
                               std::chrono::steady_clock::now() < deadline;) {
    usleep(10000);
    tcgetattr(master, &now);
  }
  if (write(master, typed.data(), typed.size()) != static_cast<ssize_t>(typed.size())) return {};
  deadline = std::chrono::steady_clock::now() + step_limit;
  ConsoleRun result;
  char buffer[4096];
  for (;;) {
    pollfd fds[2] = {{out_pipe[0], POLLIN, 0}, {master, POLLIN, 0}};
    if (std::chrono::steady_clock::now() > deadline) {
      kill(pid, SIGKILL);
      result.stalled = true;
      break;
    }
    if (poll(fds, 2, 100) <= 0) continue;
    const auto step_ended = std::chrono::steady_clock::now() + step_limit;
    if (fds[1].revents & POLLIN) {
      const ssize_t n = read(master, buffer, sizeof buffer);
      if (n <= 0) {
        fds[1].fd = -1;
      } else {
        result.terminal.append(buffer, static_cast<size_t>(n));
        deadline = step_ended;
      }
    }
    if (fds[0].revents & (POLLIN | POLLHUP)) {
      ssize_t n = read(out_pipe[0], buffer, sizeof buffer);
      if (n <= 0) break;
      result.out.append(buffer, static_cast<size_t>(n));
      deadline = step_ended;
    }
  }
  close(out_pipe[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  tcgetattr(master, &result.terminal_after);  // the master reports the terminal's settings
  close(master);
  if (WIFEXITED(status)) result.exit_status = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) result.signal = WTERMSIG(status);
  return result;
}

// What happens to a run that waits at the question, as a job of a shell.
enum class AtQuestion { stop_and_continue, terminate, hang_up };

bool has_answer_settings(int master) {
  termios now{};
  tcgetattr(master, &now);
  return (now.c_lflag & (ICANON | ISIG)) == (ICANON | ISIG) && (now.c_iflag & ICRNL) != 0;
}

// Waits up to step_limit for `done`, reading the echo and the output on the way.
template <typename Done>
bool wait_for(int master, int out, std::string& output, Done done) {
  const auto deadline = std::chrono::steady_clock::now() + step_limit;
  char buffer[4096];
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    pollfd fds[2] = {{out, POLLIN, 0}, {master, POLLIN, 0}};
    if (poll(fds, 2, 20) <= 0) continue;
    if ((fds[1].revents & POLLIN) && read(master, buffer, sizeof buffer) < 0) return false;
    if (fds[0].revents & (POLLIN | POLLHUP)) {
      const ssize_t n = read(out, buffer, sizeof buffer);
      if (n <= 0) return done();
      output.append(buffer, static_cast<size_t>(n));
    }
  }
  return true;
}

// Sends the signal to the terminal's foreground job. A terminal that no longer has one (its
// shell has ended) reports 0, and kill(-0) would end this test's own process group: the
// test runner with it.
void signal_foreground_job(int master, int signal) {
  const pid_t job = tcgetpgrp(master);
  if (job > 0) kill(-job, signal);
}

// Whether the process ends within step_limit; `status` then holds how.
bool exited_within_step(pid_t pid, int& status) {
  const auto deadline = std::chrono::steady_clock::now() + step_limit;
  while (waitpid(pid, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    usleep(10000);
  }
  return true;
}

// Runs the command as a shell runs a job, on a pseudo-terminal left raw: a parent leads the
// session and puts the command into a process group of its own in the foreground. When the
// command waits at the question with its own settings on the terminal, the test stops it
// with Ctrl-Z, and the parent, as a shell does, takes the terminal back and puts its own
// settings (the raw ones) on it, then puts the job in the foreground again and continues it
// (`fg`), after which "d" and Enter are typed; or the test sends SIGTERM or SIGHUP.
ConsoleRun run_as_job(const std::vector<std::string>& command, const std::string& folder,
                      const testsupport::RunOptions& options, AtQuestion at_question) {
  int master = -1, slave = -1;
  if (openpty(&master, &slave, nullptr, nullptr, nullptr) != 0) return {};
  const termios raw = terminal_left_by(slave, LeftBy::raw_mode);
  tcsetattr(slave, TCSANOW, &raw);
  int out_pipe[2], to_shell[2], from_shell[2];
  if (pipe(out_pipe) != 0 || pipe(to_shell) != 0 || pipe(from_shell) != 0) return {};
  const pid_t shell = fork();
  if (shell == 0) {
    setsid();
    ioctl(slave, TIOCSCTTY, 0);
    signal(SIGTTOU, SIG_IGN);  // a shell sets the terminal from the background too
    const pid_t job = fork();
    if (job == 0) {
      setpgid(0, 0);
      tcsetpgrp(slave, getpid());
      signal(SIGTTOU, SIG_DFL);
      dup2(slave, 0);
      dup2(out_pipe[1], 1);
      for (int fd : {master, slave, out_pipe[0], out_pipe[1], to_shell[0], to_shell[1],
                     from_shell[0], from_shell[1]})
        close(fd);
      exec_in_folder(command, folder, options);
    }
    setpgid(job, job);
    tcsetpgrp(slave, job);
    for (;;) {
      int status = 0;
      if (waitpid(job, &status, WUNTRACED) < 0) _exit(125);
      if (WIFSTOPPED(status)) {
        tcsetpgrp(slave, getpgrp());
        tcsetattr(slave, TCSADRAIN, &raw);
        char go = 0;
        if (write(from_shell[1], "S", 1) != 1 || read(to_shell[0], &go, 1) != 1) _exit(125);
        tcsetpgrp(slave, job);
        kill(-job, SIGCONT);
        continue;
      }
      _exit(WIFSIGNALED(status) ? 128 + WTERMSIG(status) : WEXITSTATUS(status));
    }
  }
  close(slave);
  close(out_pipe[1]);
  close(to_shell[0]);
  close(from_shell[1]);
  ConsoleRun result;
  const auto question_waits = [&] {
    return result.out.find("(D/N)") != std::string::npos && has_answer_settings(master);
  };
  const auto stopped = [&] {
    pollfd fd = {from_shell[0], POLLIN, 0};
    return poll(&fd, 1, 0) > 0;
  };
  bool went_on = wait_for(master, out_pipe[0], result.out, question_waits);
  if (went_on && at_question == AtQuestion::stop_and_continue) {
    went_on = write(master, "\x1a", 1) == 1 && wait_for(master, out_pipe[0], result.out, stopped) &&
              write(to_shell[1], "g", 1) == 1;
    // The shell put its raw settings on the terminal; the run must set its own again.
    usleep(100000);
    went_on =
        went_on &&
        wait_for(master, out_pipe[0], result.out, [&] { return has_answer_settings(master); }) &&
        write(master, "d\r", 2) == 2;
  } else if (went_on) {
    // The job's process group is the terminal's foreground group, whose number it reports.
    signal_foreground_job(master, at_question == AtQuestion::terminate ? SIGTERM : SIGHUP);
  }
  if (!went_on) {
    signal_foreground_job(master, SIGKILL);
    result.stalled = true;
  }
  wait_for(master, out_pipe[0], result.out, [] { return false; });
  close(out_pipe[0]);
  int status = 0;
  if (!exited_within_step(shell, status)) {
    // The run still waits, so that its shell does: both are ended.
    signal_foreground_job(master, SIGKILL);
    kill(shell, SIGKILL);
    waitpid(shell, &status, 0);
    result.stalled = true;
  }
  tcgetattr(master, &result.terminal_after);
  close(master);
  close(to_shell[1]);
  close(from_shell[0]);
  const int code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  result.exit_status = code > 128 ? -1 : code;
  result.signal = code > 128 ? code - 128 : 0;
  return result;
}

// One question, about foo, whose D answer downloads foo.zip.
class TypedAnswerTest : public QuestionTest {
 protected:
  void SetUp() override {
    QuestionTest::SetUp();
    write_index("r1", {"foo\t1.0a"});
    publish("r1", "foo");
    write_list("FOO,1.0\r\n");
  }
  const std::string q = question("foo", "1.0a", "1.0");
  // The question as the output (a pipe here) holds it once answered: the echo of the typed
  // line end reaches the terminal alone, so VORKAP ends the line in the output itself.
  const std::string answered = q + line_end();

  ConsoleRun type(const std::string& keys, LeftBy left_by = LeftBy::default_settings) {
    std::filesystem::remove(dl() / "foo.zip");
    auto command = vorkap_command();
    command.push_back("list.lst");
    command.push_back(dl().string());
    return run_on_console(command, work().string(), platform_options(options()), keys, left_by);
  }
};

TEST_F(TypedAnswerTest, TypedAnswersTakeTheFirstItemOfEachLine) {
  struct Case {
    const char* typed;
    std::string out;
    bool downloaded;
  } cases[] = {
      {"d,n\n", answered + fetching("foo"), true},
      {"d  \n\"N\"\n", answered + answered, false},
      // Ctrl-D at the start of a line (Ctrl-Z, Enter on Win32) ends the input: exactly one
      // line end follows the question, whether the terminal echoed one (the Win32 console
      // echoes the Enter) or not (a POSIX terminal echoes none for Ctrl-D).
      {"x\n\x04", answered + answered, false},
      // A POSIX line ended by Ctrl-D in place of Enter has no line end echoed either; a
      // Win32 console line always ends with the Enter (the case then repeats the first).
      {on_win32() ? "d,n\n" : "d\x04\x04", answered + fetching("foo"), true},
  };
  for (const auto& c : cases) {
    auto result = type(console_keys(c.typed));
    ASSERT_FALSE(result.stalled) << c.typed;
    EXPECT_EQ(result.out, fetching_indexes() + c.out) << c.typed;
    EXPECT_EQ(result.exit_status, 0) << c.typed;
    EXPECT_EQ(std::filesystem::exists(dl() / "foo.zip"), c.downloaded) << c.typed;
  }
}

// The answer is typed at the terminal, and the output goes to a pipe (or a file): the question
// shows on the terminal too, or the run would wait there for an answer to a question the
// user never saw. The output holds it too, its line ended. Where the terminal echoes no
// line end after the answer (POSIX: Ctrl-D ends the input, or the line in place of Enter),
// the line end that VORKAP writes reaches the terminal as well as the output.
TEST_F(TypedAnswerTest, TheQuestionShowsOnTheTerminalWhereTheAnswerIsTyped) {
  testsupport::RunOptions run_options = options();
  run_options.set_env["LC_ALL"] = "C.UTF-8";  // the terminal's character set, for Wine
  auto command = vorkap_command();
  command.push_back("list.lst");
  command.push_back(dl().string());
  // The question in the terminal's characters, beside the echo of the keys as they were typed.
  std::string asked = "foo" + testsupport::vorkap_text("question_is") + "1.0a" +
                      testsupport::vorkap_text("question_newer_than") + "1.0" +
                      testsupport::vorkap_text("question_choice");
  struct Case {
    const char* typed;
    std::string echo;  // what the terminal shows of the keys, typed ahead or after the question
    std::string out;
    std::string terminal;  // besides the echo
    bool downloaded;
  };
  std::vector<Case> cases = {{"d\n", "d\n", answered + fetching("foo"), asked, true}};
  if (!on_win32()) {
    cases.push_back({"d\x04\x04", "d", answered + fetching("foo"), asked + "\n", true});
    cases.push_back({"\x04", "", answered, asked + "\n", false});
  }
  for (const auto& c : cases) {
    std::filesystem::remove(dl() / "foo.zip");
    auto result = run_on_console(command, work().string(), platform_options(run_options),
                                 console_keys(c.typed));
    ASSERT_FALSE(result.stalled) << c.typed;
    EXPECT_EQ(result.out, fetching_indexes() + c.out) << c.typed;
    EXPECT_EQ(result.exit_status, 0) << c.typed;
    EXPECT_EQ(std::filesystem::exists(dl() / "foo.zip"), c.downloaded) << c.typed;
    std::string shown = testsupport::terminal_text(result.terminal);
    if (shown.starts_with(c.echo))
      shown.erase(0, c.echo.size());
    else if (shown.find(asked + c.echo) != std::string::npos)
      shown.erase(shown.find(asked + c.echo) + asked.size(), c.echo.size());
    EXPECT_EQ(shown, c.terminal) << c.typed;
  }
}

// The list is the standard input, and the terminal answers: the question is answered from
// it, and no byte of the list is taken for an answer.
TEST_F(TypedAnswerTest, AListOnStandardInputIsAnsweredFromTheTerminal) {
  if (on_win32()) GTEST_SKIP() << "a POSIX controlling terminal beside a redirected input";
  write_list("FOO,1.0\r\nD\r\n");
  std::vector<std::string> command = {"/bin/sh", "-c", "exec \"$@\" <list.lst", "sh"};
  for (const auto& word : vorkap_command()) command.push_back(word);
  command.push_back("/dev/stdin");
  command.push_back(dl().string());
  struct Case {
    const char* typed;
    std::string out;
    bool downloaded;
  } cases[] = {
      {"d\n", answered + fetching("foo") + not_found("d"), true},
      {"n\n", answered + not_found("d"), false},
  };
  for (const auto& c : cases) {
    std::filesystem::remove(dl() / "foo.zip");
    auto result = run_on_console(command, work().string(), platform_options(options()),
                                 console_keys(c.typed));
    ASSERT_FALSE(result.stalled) << c.typed;
    EXPECT_EQ(result.out, fetching_indexes() + c.out) << c.typed;
    EXPECT_EQ(result.exit_status, 0) << c.typed;
    EXPECT_EQ(std::filesystem::exists(dl() / "foo.zip"), c.downloaded) << c.typed;
  }
}

// Terminal jobs at the question, on a terminal an earlier program left raw: after Ctrl-Z
// and `fg` the shell's own settings are on the terminal, so Enter and Ctrl-C would do
// nothing, unless the run sets the question's settings again; SIGTERM and SIGHUP end the
// run as the signal does, and the terminal is left as it was found.
TEST_F(TypedAnswerTest, TerminalJobsAtTheQuestion) {
  if (on_win32()) GTEST_SKIP() << "POSIX job control";
  struct Case {
    const char* name;
    AtQuestion at_question;
    std::string out;
    int signal;
  } cases[] = {
      {"Ctrl-Z, fg, d Enter", AtQuestion::stop_and_continue, answered + fetching("foo"), 0},
      {"SIGTERM", AtQuestion::terminate, q, SIGTERM},
      {"SIGHUP", AtQuestion::hang_up, q, SIGHUP},
  };
  std::vector<std::string> command = vorkap_command();
  command.push_back("list.lst");
  command.push_back(dl().string());
  for (const auto& c : cases) {
    std::filesystem::remove(dl() / "foo.zip");
    auto result = run_as_job(command, work().string(), options(), c.at_question);
    ASSERT_FALSE(result.stalled) << c.name;
    EXPECT_EQ(result.out, fetching_indexes() + c.out) << c.name;
    EXPECT_EQ(result.signal, c.signal) << c.name;
    EXPECT_EQ(result.exit_status, c.signal == 0 ? 0 : -1) << c.name;
    EXPECT_EQ(std::filesystem::exists(dl() / "foo.zip"), c.signal == 0) << c.name;
    int master = -1, slave = -1;
    ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
    const termios found = terminal_left_by(slave, LeftBy::raw_mode);
    close(master);
    close(slave);
    EXPECT_EQ(result.terminal_after.c_iflag, found.c_iflag) << c.name;
    EXPECT_EQ(result.terminal_after.c_lflag, found.c_lflag) << c.name;
  }
}

// A terminal that an earlier program left without ICRNL (Enter sends CR and ends no line)
// or raw (Ctrl-C sends a byte and interrupts nothing): while the question waits, Enter
// ends the answer and Ctrl-C ends the run, and the terminal is left as it was found.
TEST_F(TypedAnswerTest, TypedAnswersWorkWhateverTheTerminalWasLeftIn) {
  if (on_win32()) GTEST_SKIP() << "POSIX terminal settings";
  struct Case {
    const char* name;
    LeftBy left_by;
    const char* typed;
    std::string out;
    int signal;
  } cases[] = {
      {"-icrnl, Enter", LeftBy::stty_minus_icrnl, "d\r", answered + fetching("foo"), 0},
      {"raw, Enter", LeftBy::raw_mode, "n\r", answered, 0},
      {"raw, Ctrl-C", LeftBy::raw_mode, "\x03", q, SIGINT},
      {"-icrnl, Ctrl-C", LeftBy::stty_minus_icrnl, "\x03", q, SIGINT},
  };
  for (const auto& c : cases) {
    auto result = type(c.typed, c.left_by);
    ASSERT_FALSE(result.stalled) << c.name;
    EXPECT_EQ(result.out, fetching_indexes() + c.out) << c.name;
    EXPECT_EQ(result.signal, c.signal) << c.name;
    EXPECT_EQ(result.exit_status, c.signal == 0 ? 0 : -1) << c.name;
    int master = -1, slave = -1;
    ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
    const termios found = terminal_left_by(slave, c.left_by);
    close(master);
    close(slave);
    EXPECT_EQ(result.terminal_after.c_iflag, found.c_iflag) << c.name;
    EXPECT_EQ(result.terminal_after.c_oflag, found.c_oflag) << c.name;
    EXPECT_EQ(result.terminal_after.c_lflag, found.c_lflag) << c.name;
  }
}

}  // namespace
