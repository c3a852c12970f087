// The item rules of answers, from redirected input and from a typed line.
#include "answer.h"

#include <gtest/gtest.h>

namespace {

struct StreamCase {
  const char* name;
  std::string input;
  std::vector<std::string> answers;  // before the end of the input is reported
};

TEST(AnswersFromStream, FollowTheItemRules) {
  const StreamCase cases[] = {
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
      {"blanks only before the end", "d\n   ", {"d"}},
  };
  for (const auto& c : cases) {
    std::vector<Answer> got = answers_from_stream(c.input);
    ASSERT_FALSE(got.empty()) << c.name;
    EXPECT_TRUE(got.back().input_ended) << c.name;
    EXPECT_EQ(got.back().text, "") << c.name;
    std::vector<std::string> texts;
    for (size_t i = 0; i + 1 < got.size(); ++i) {
      EXPECT_FALSE(got[i].input_ended) << c.name;
      texts.push_back(got[i].text);
    }
    EXPECT_EQ(texts, c.answers) << c.name;
  }
}

TEST(AnswersFromStream, TakeAtMost4096Bytes) {
  std::vector<Answer> got = answers_from_stream(std::string(5000, 'x') + ",d\n");
  ASSERT_EQ(got.size(), 3u);
  EXPECT_EQ(got[0].text, std::string(4096, 'x'));
  EXPECT_EQ(got[1].text, "d");
}

TEST(AnswerFromConsoleLine, TakesTheFirstItem) {
  struct Case {
    std::string line, answer;
  } cases[] = {
      {"d  ", "d  "}, {"d,n", "d"},       {"\"D\"", "D"},     {"", ""},
      {"  n", "n"},   {"\"d, n", "d, n"}, {"d\x1B[A", "d[A"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(answer_from_console_line(c.line), c.answer) << "'" << c.line << "'";
}

}  // namespace
