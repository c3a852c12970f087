// The D/N question, answered from redirected input.
#include "vorkap_under_test.h"

namespace {

using testsupport::read_file;

class QuestionTest : public VorkapTest {
 protected:
  void SetUp() override {
    VorkapTest::SetUp();
    write_config({"r1"});
  }
  std::string question(const std::string& name, const std::string& offered,
                       const std::string& installed) {
    return name + ": je " + offered + msg(" novejša od ") + installed + " (D/N)? ";
  }
};

TEST_F(QuestionTest, AnswersFromTheInput) {
  write_index("r1", {"foo\t1.0a"});
  const std::string zip = publish("r1", "foo");
  write_list("FOO,1.0\r\n");
  const std::string q = question("foo", "1.0a", "1.0");
  const std::string yes = q + lines({msg("Prenašam paket foo")});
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
    EXPECT_EQ(result.out, fetching_indexes() + c.out) << c.input;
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
    EXPECT_EQ(result.out, fetching_indexes() + asked + question("foo", "1.0a", "1.0") + "\r\n" +
                              question("bar", "2013-06-15", "1.0") + "\r\n" +
                              lines({msg("Prenašam paket baz")}))
        << "input '" << input << "'";
    EXPECT_EQ(result.exit_status, 0);
    EXPECT_EQ(dl_files(), std::vector<std::string>{"baz.zip"});
  }
}

TEST_F(QuestionTest, WhichPairsAreAskedAbout) {
  write_index("r1", {"a\t1.0a", "b\t2013-06-15", "c\t1.0", "d\t1.10", "e\t2013-06-15", "f\t1.0 "});
  write_list("A,1.0\r\nB,1.0\r\nC,\t1.0\r\nD,1.9\r\nE,2013-06-16\r\nF,  1.0\r\n");
  auto result = run("n\nn\nn\n");
  EXPECT_EQ(result.out, fetching_indexes() + question("a", "1.0a", "1.0") +
                            question("b", "2013-06-15", "1.0") + question("c", "1.0", "\t1.0") +
                            lines({msg("Prenašam paket d")}) +
                            lines({msg("Ni mogoče prenesti paketa d")}));
  EXPECT_EQ(result.exit_status, 2);
}

TEST_F(QuestionTest, ControlBytesOfAnIndexVersionAreShownAsQuestionMarks) {
  write_index("r1", {"foo\t1.0\x1B[2J\x07\tbeta"});
  write_list("FOO,1.0\r\n");
  auto result = run("n\n");
  EXPECT_EQ(result.out, fetching_indexes() + question("foo", "1.0?[2J?", "1.0"));
}

}  // namespace
