// Start-up: the usage screen, the TEMP and vorkap.cfg tests, the installed-package list test.
#include "vorkap_under_test.h"

namespace {

using testsupport::write_file;

std::string usage_screen() {
  return lines({"VORKAP - preveri in prenesi posodobitve FreeDOS paketov",
                "Del projekta VORKAP in TANDEL; opis v datoteki README.md", "Verzija 1",
                "Pogoji uporabe so v datoteki README.md", "",
                "Uporaba: VORKAP seznamPaketov potPrenosov",
                "  seznamPaketov  Datoteka s seznamom paketov; ustvari jo TANDEL",
                "  potPrenosov    Pot, kamor se prenesejo paketi"});
}

using StartupTest = VorkapTest;

TEST_F(StartupTest, UsageScreenWhenAskedOrAnArgumentIsMissing) {
  const std::vector<std::vector<std::string>> calls = {
      {}, {"list.lst"}, {"/?"}, {"/?", "dl"}, {"list.lst", ""}, {"", ""},
  };
  for (const auto& args : calls) {
    testsupport::RunOptions no_temp = options();
    no_temp.set_env.erase("TEMP");
    no_temp.unset_env.push_back("TEMP");
    auto result = run_with(args, no_temp);
    std::string shown = args.empty() ? "none" : args[0] + " " + (args.size() > 1 ? args[1] : "");
    EXPECT_EQ(result.out, usage_screen()) << shown;
    EXPECT_EQ(result.err, "") << shown;
    EXPECT_EQ(result.exit_status, 0) << shown;
    EXPECT_TRUE(work_files().empty()) << shown;
  }
}

TEST_F(StartupTest, TempIsTestedFirst) {
  for (const char* value : {"unset", ""}) {
    testsupport::RunOptions run_options = options();
    run_options.set_env.erase("TEMP");
    if (std::string(value) == "unset")
      run_options.unset_env.push_back("TEMP");
    else
      run_options.set_env["TEMP"] = "";
    auto result = run_with({"list.lst", dl().string()}, run_options);
    EXPECT_EQ(result.out, lines({"TEMP mora biti nastavljen"})) << value;
    EXPECT_EQ(result.exit_status, 1) << value;
  }
}

TEST_F(StartupTest, ConfigurationMustBeAFileInTheCurrentFolder) {
  write_list("FOO,1.0\r\n");
  auto missing = run();
  EXPECT_EQ(missing.out, lines({msg("vorkap.cfg ni mogoče najti")}));
  EXPECT_EQ(missing.exit_status, 1);

  std::filesystem::create_directory(work() / "vorkap.cfg");
  auto folder = run();
  EXPECT_EQ(folder.out, lines({msg("vorkap.cfg ni mogoče najti")}));
  EXPECT_EQ(folder.exit_status, 1);
}

TEST_F(StartupTest, HelpIsOnlyTheFirstArgument) {
  // "/?" as the download folder is an ordinary path: start-up goes on to its checks.
  auto result = run_with({"list.lst", "/?"}, options());
  EXPECT_EQ(result.out, lines({msg("vorkap.cfg ni mogoče najti")}));
  EXPECT_EQ(result.exit_status, 1);
}

TEST_F(StartupTest, AnUnopenableListIsFatalBeforeAnyDownload) {
  write_index("r1", {"foo\t1.0"});
  write_config({"r1"});
  std::filesystem::create_directory(work() / "folder.lst");
  for (const char* list : {"missing.lst", "folder.lst"}) {
    auto result = run_with({list, dl().string()}, options());
    EXPECT_EQ(result.out, lines({msg("Seznama paketov ni mogoče odpreti ") + list})) << list;
    EXPECT_EQ(result.exit_status, 1) << list;
  }
  EXPECT_TRUE(server().requests().empty());
}

TEST_F(StartupTest, NothingGoesToStandardErrorAndTheListCanBeAnywhere) {
  write_index("r1", {"foo\t1.0"});
  write_config({"r1"});
  write_file(tmp_ / "lists" / "my list.lst", "FOO,1.0\r\n");
  auto result = run_with({(tmp_ / "lists" / "my list.lst").string(), dl().string()}, options());
  EXPECT_EQ(result.out, fetching_indexes());
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(result.exit_status, 0);
}

}  // namespace
