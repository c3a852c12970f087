// SPDX-License-Identifier: GPL-2.0-or-later
// TANDEL's command line, DOSDIR checks and output file.

#include <gtest/gtest.h>

#include "tandel_under_test.h"

namespace tandel_test {
namespace {

using testsupport::run_process;
using testsupport::RunOptions;
using testsupport::RunResult;

using testsupport::tandel::message;
using testsupport::tandel::message_part;

void expect_failure(const RunResult& result, const std::string& message_name,
                    const std::string& tail = "") {
  EXPECT_EQ(result.exit_status, 1);
  EXPECT_EQ(result.err, message(message_name, tail));
  EXPECT_EQ(result.out, "");
}

// The failure and, under it, the system's reason.
void expect_failure_for(const RunResult& result, const std::string& message_name,
                        const std::string& cause) {
  EXPECT_EQ(result.exit_status, 1);
  EXPECT_EQ(result.err, testsupport::tandel::message_with_cause(message_name, "", cause));
  EXPECT_EQ(result.out, "");
}

// A run over `tree`, from its root, with nothing to read.
RunOptions run_in(const Installation& tree) {
  RunOptions options;
  options.set_env["DOSDIR"] = tree.dosdir().string();
  options.working_dir = tree.root().string();
  options.stdin_from_dev_null = true;
  return options;
}

// Names each parameterised case after its `what`.
struct CaseName {
  // A template, so one functor serves the three case structs; a struct used with it needs a `what`
  // member. GoogleTest takes the result as part of the test's name, so `what` must be unique
  // within its suite and keep to letters, digits and underscores.
  template <class Case>
  std::string operator()(const testing::TestParamInfo<Case>& test) const {
    return test.param.what;
  }
};

// One wrong command line: `arguments` holds only the words after the program's own command.
struct UsageCase {
  const char* what;
  std::vector<std::string> arguments;
};
// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of the
// struct. Without it a failing case would be printed as raw bytes.
void PrintTo(const UsageCase& row, std::ostream* out) {
  *out << row.what;
}

class Usage : public testing::TestWithParam<UsageCase> {};

// The argument check comes before DOSDIR, so these run without it.
TEST_P(Usage, ShowsTheUsageTextAndFails) {
  testsupport::TempDir work;
  RunOptions options;
  // With DOSDIR unset, a program that looked at it first would report dosdir_not_set and not the
  // usage text, so this line is what tests the order of the checks.
  options.unset_env = {"DOSDIR"};
  options.working_dir = work.str();
  options.stdin_from_dev_null = true;
  expect_failure(run_process(tandel_command(GetParam().arguments), options), "usage");
  // The rows name files such as a.lst relative to this folder, so an output opened too early would
  // show up here.
  EXPECT_TRUE(testsupport::list_dir(work.path()).empty());
}

// One path is the valid count, so "none" has too few and "two" too many. "/?x.lst" is a single
// word, which shows that its first two characters are enough to bring up the usage text.
INSTANTIATE_TEST_SUITE_P(Arguments, Usage,
                         testing::Values(UsageCase{"none", {}},
                                         UsageCase{"two", {"a.lst", "b.lst"}},
                                         UsageCase{"question", {"/?"}},
                                         UsageCase{"question_and_more", {"/?x.lst"}},
                                         UsageCase{"question_and_second_word", {"/?", "a.lst"}}),
                         CaseName());

// One refused value of DOSDIR and the message it must lead to.
struct DosdirCase {
  const char* what;
  const char* value;    // null: not set
  const char* message;  // its name in the table of messages
};
void PrintTo(const DosdirCase& row, std::ostream* out) {
  *out << row.what;
}

class Dosdir : public testing::TestWithParam<DosdirCase> {};

TEST_P(Dosdir, IsRefusedBeforeTheOutputIsOpened) {
  testsupport::TempDir work;
  RunOptions options;
  // The variable is also found under a lower-case name (see AcceptedDosdir), so a spelling left
  // over from the caller's environment could stand in for the missing one.
  options.unset_env = {"DOSDIR", "dosdir", "DosDir"};
  // Rows with a value have DOSDIR in both unset_env and set_env and rely on the set value winning.
  // Null leaves it unset, which differs from setting it to an empty string.
  if (GetParam().value != nullptr) options.set_env["DOSDIR"] = GetParam().value;
  options.working_dir = work.str();
  options.stdin_from_dev_null = true;
  // A single valid argument gets the run past the usage check, so DOSDIR is the only thing left to
  // refuse.
  expect_failure(run_process(tandel_command({"out.lst"}), options), GetParam().message);
  EXPECT_TRUE(testsupport::list_dir(work.path()).empty());
}

const char* const ends_with_backslash = "dosdir_ends_with_backslash";

// Only the last character matters to these rows: a drive root, a folder and a lone backslash all
// get the same message. They run on both platforms, so the backslash is refused on POSIX too.
INSTANTIATE_TEST_SUITE_P(Values, Dosdir,
                         testing::Values(DosdirCase{"unset", nullptr, "dosdir_not_set"},
                                         DosdirCase{"drive_root", "C:\\", ends_with_backslash},
                                         DosdirCase{"folder", "C:\\FDOS\\", ends_with_backslash},
                                         DosdirCase{"backslash_alone", "\\", ends_with_backslash}),
                         CaseName());

// Varies the variable's name as well as its value, since the program has to find it in lower case
// too.
struct AcceptedDosdirCase {
  const char* what;
  std::string name;   // of the environment variable
  std::string value;  // relative to the working folder
};
void PrintTo(const AcceptedDosdirCase& row, std::ostream* out) {
  *out << row.what;
}

class AcceptedDosdir : public testing::TestWithParam<AcceptedDosdirCase> {};

// Values that pass the checks and lead to an APPINFO folder (a missing one fails:
// Faults.MetadataFoldersThatCannotBeRead).
TEST_P(AcceptedDosdir, WritesTheList) {
  testsupport::TempDir work;
  testsupport::write_file(work / "FDOS" / "APPINFO" / "ONE.LSM", "Begin3\nVersion: 1.0\n");
  RunOptions options;
  // Removes the usual spelling, so in the "dosdir" row the lower-case variable is the only one the
  // program can find.
  options.unset_env = {"DOSDIR"};
  options.set_env[GetParam().name] = GetParam().value;
  // The value FDOS is relative, so it leads to the tree written above only when the program starts
  // in this folder.
  options.working_dir = work.str();
  options.stdin_from_dev_null = true;
  RunResult result = run_process(tandel_command({"out.lst"}), options);
  EXPECT_EQ(result.exit_status, 0);
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(result.out, "");
  // The record is the file's name without its extension, a comma and the version. It ends in CR LF
  // although the LSM file itself uses bare line feeds.
  EXPECT_EQ(testsupport::read_file(work / "out.lst"), "ONE,1.0\r\n");
}

// A trailing "/" is accepted here, while the Dosdir suite shows a trailing backslash refused.
INSTANTIATE_TEST_SUITE_P(Values, AcceptedDosdir,
                         testing::Values(AcceptedDosdirCase{"relative", "DOSDIR", "FDOS"},
                                         AcceptedDosdirCase{"name_in_lower_case", "dosdir", "FDOS"},
                                         AcceptedDosdirCase{"trailing_separator", "DOSDIR",
                                                            "FDOS/"}),
                         CaseName());

// An empty DOSDIR passes both checks: the search then looks in the root folder, which here
// holds no APPINFO.
TEST(Startup, EmptyDosdirIsAccepted) {
  // With such a folder the search could succeed, and the failure expected below would not come.
  if (std::filesystem::exists("/APPINFO")) GTEST_SKIP() << "this machine has a /APPINFO";
  Installation tree;
  RunOptions options;
  options.set_env["DOSDIR"] = "";
  options.stdin_from_dev_null = true;
  RunResult result = run_process(tandel_command({tree.list().string()}), options);
  EXPECT_EQ(result.exit_status, 1);
  // The path in the message is the empty value, the separator and the folder name: "/APPINFO" on
  // POSIX, "\APPINFO" on Win32.
  EXPECT_EQ(result.err,
            testsupport::tandel::message("cannot_read_folder", separator() + "APPINFO"));
  // A run that fails on the metadata folder must leave no list behind.
  EXPECT_FALSE(std::filesystem::exists(tree.list()));
}

// A failure is one line whatever the path or word it names: the control bytes of a DOSDIR
// and of a refused option (a line feed, a carriage return, an escape) show as "?", a tab as
// itself.
TEST(Startup, ControlBytesInAMessageShowAsQuestionMarks) {
  testsupport::TempDir work;
  const std::string dosdir = work.str() + "/A\nB\rC\x1b[7m\tD";
  const std::string shown = work.str() + "/A?B?C?[7m\tD";
  RunOptions options;
  options.set_env["DOSDIR"] = dosdir;
  options.stdin_from_dev_null = true;
  expect_failure(run_process(tandel_command({(work / "out.lst").string()}), options),
                 "cannot_read_folder", shown + separator() + "APPINFO");
  if (!testsupport::takes_posix_options()) return;
  expect_failure(run_process(tandel_command({"-x\ny"}), options), "unknown_option_start",
                 "-x?y" + message_part("unknown_option_end"));
}

// Only "/" followed by "?" asks for help; "-?" is a file name like any other, where the
// platform takes no POSIX options, and after -- where it does.
TEST(Startup, OtherSwitchesAreOutputPaths) {
  Installation tree;
  tree.add("ONE.LSM", "Begin3\nVersion: 1.0\n");
  RunOptions options = run_in(tree);
  std::vector<std::string> arguments = {"-?"};
  if (testsupport::takes_posix_options()) arguments.insert(arguments.begin(), "--");
  RunResult result = run_process(tandel_command(arguments), options);
  if (!question_mark_allowed_in_names()) {
    expect_failure(result, "cannot_open_output");
    return;
  }
  EXPECT_EQ(result.exit_status, 0);
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(testsupport::read_file(tree.root() / "-?"), "ONE,1.0\r\n");
}

// A command line of options and what the run shows and ends with.
struct OptionCase {
  std::vector<std::string> arguments;
  std::string out;
  std::string err;
  int status;
};

// Each case run without DOSDIR in a folder of its own, which it leaves empty.
void expect_option_cases(const std::vector<OptionCase>& cases) {
  for (const auto& c : cases) {
    testsupport::TempDir work;
    RunOptions options;
    options.unset_env = {"DOSDIR"};
    options.working_dir = work.str();
    options.stdin_from_dev_null = true;
    RunResult result = run_process(tandel_command(c.arguments), options);
    EXPECT_EQ(result.out, c.out) << c.arguments[0];
    EXPECT_EQ(result.err, c.err) << c.arguments[0];
    EXPECT_EQ(result.exit_status, c.status) << c.arguments[0];
    EXPECT_TRUE(testsupport::list_dir(work.path()).empty()) << c.arguments[0];
  }
}

// --help, -h and --version wherever they stand, before DOSDIR is looked at; any other
// option is refused in one line, and no file of its name is made.
TEST(Startup, PosixOptions) {
  if (!testsupport::takes_posix_options()) GTEST_SKIP() << "no POSIX options on this platform";
  const std::string usage_shown = message("usage");
  auto refused = [](const std::string& option) {
    return message("unknown_option_start", option + message_part("unknown_option_end"));
  };
  expect_option_cases({
      {{"--help"}, usage_shown, "", 0},
      {{"-h", "a.lst"}, usage_shown, "", 0},
      {{"a.lst", "--help"}, usage_shown, "", 0},
      {{"--version"}, message("version_name", PROJECT_VERSION_TEXT), "", 0},
      {{"-x"}, "", refused("-x"), 1},
      {{"a.lst", "--list", "-h"}, "", refused("--list"), 1},
      {{"--"}, "", message("usage"), 1},
      {{"--", "a.lst", "b.lst"}, "", message("usage"), 1},
  });
}

// Where the platform takes no POSIX options (Win32), --help, -h and --version still do what
// they do on Linux, wherever they stand, before DOSDIR is looked at; every other word keeps
// its meaning: "-x" names the list to write, and "--" counts as a word.
TEST(Startup, HelpOptionsWithoutPosixOptions) {
  if (testsupport::takes_posix_options()) GTEST_SKIP() << "POSIX options on this platform";
  const std::string usage_shown = message("usage");
  expect_option_cases({
      {{"--help"}, usage_shown, "", 0},
      {{"-h", "a.lst"}, usage_shown, "", 0},
      {{"a.lst", "--version"}, message("version_name", PROJECT_VERSION_TEXT), "", 0},
      {{"/?", "--help"}, usage_shown, "", 0},
  });

  Installation tree;
  tree.add("ONE.LSM", "Begin3\nVersion: 1.0\n");
  RunOptions options = run_in(tree);
  for (const std::string word : {"-x", "--", "-H"}) {
    RunResult result = run_process(tandel_command({word}), options);
    EXPECT_EQ(result.exit_status, 0) << word;
    EXPECT_EQ(result.err, "") << word;
    EXPECT_EQ(testsupport::read_file(tree.root() / word), "ONE,1.0\r\n") << word;
  }
  expect_failure(run_process(tandel_command({"--", "a.lst"}), options), "usage");
}

// On a terminal the letters read right (Win32: through the console's wide output, whatever
// its code page); redirected, the platform's bytes stay as they are (every other test).
TEST(Startup, ATerminalShowsTheLettersRight) {
  Installation tree;
  RunOptions options;
  options.set_env["DOSDIR"] = tree.dosdir().string();
  options.set_env["LC_ALL"] = "C.UTF-8";  // the terminal's character set, for Wine
  options.stdin_from_dev_null = true;
  options.output_to_terminal = true;
  RunResult result = run_process(tandel_command({(tree.root() / "missing" / "out.lst").string()}),
                                 platform_options(options));
  EXPECT_EQ(testsupport::terminal_text(result.out),
            testsupport::tandel::message_text("cannot_open_output") + "\n  " +
                testsupport::tandel::message_text("path_not_found") +
                (testsupport::tandel_messages_end_lines() ? "\n" : ""));
  EXPECT_EQ(result.exit_status, 1);
  EXPECT_FALSE(result.timed_out);
}

TEST(Startup, OutputThatCannotBeOpenedFails) {
  Installation tree;
  tree.add("ONE.LSM", "Begin3\nVersion: 1.0\n");
  const struct {
    std::string path;
    std::string cause;
  } cases[] = {
      {"", "path_not_found"},
      {(tree.root() / "missing" / "out.lst").string(), "path_not_found"},
      {tree.appinfo().string(), "access_denied"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("output path \"" + c.path + "\"");
    RunOptions options;
    options.set_env["DOSDIR"] = tree.dosdir().string();
    options.stdin_from_dev_null = true;
    expect_failure_for(run_process(tandel_command({c.path}), options), "cannot_open_output",
                       c.cause);
  }
  EXPECT_FALSE(std::filesystem::exists(tree.root() / "missing"));
}

TEST(Startup, ExistingOutputIsEmptiedFirst) {
  Installation tree;
  // 39 bytes, against 9 for the new record "NEW,1.0" with its CR LF. If the file were overwritten
  // without being emptied, the second old line would survive behind the new record.
  const std::string old_list = "OLD,9.9\r\nLONGER,LIST THAN THE NEW ONE\r\n";
  testsupport::write_file(tree.list(), old_list);
  RunResult result = tree.run();
  EXPECT_EQ(result.exit_status, 0);
  // An APPINFO folder without LSM files is no error: the run succeeds and the list is empty.
  EXPECT_EQ(testsupport::read_file(tree.list()), "");

  // Put back, because the run above emptied the file and the second half needs old content to
  // replace.
  testsupport::write_file(tree.list(), old_list);
  tree.add("NEW.LSM", "Begin3\nVersion: 1.0\n");
  result = tree.run();
  EXPECT_EQ(result.exit_status, 0);
  EXPECT_EQ(testsupport::read_file(tree.list()), "NEW,1.0\r\n");
}

}  // namespace
}  // namespace tandel_test
