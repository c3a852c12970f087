// The version decision where it needs no question.
#include "version.h"

#include <gtest/gtest.h>

namespace {

TEST(VersionKinds, DottedAndDated) {
  struct Case {
    std::string text;
    bool dotted, dated;
  } cases[] = {
      {"1.2.3", true, false},      {"", true, false},
      {"..", true, false},         {"2013-06-15", false, true},
      {"1234567890", true, true},  {"----------", false, true},
      {"2013-06-1", false, false}, {"2013-06-155", false, false},
      {"1.0a", false, false},      {" 1.0", false, false},
      {"1.0\t", false, false},     {"2013/06/15", false, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(is_dotted_version(c.text), c.dotted) << "'" << c.text << "'";
    EXPECT_EQ(is_dated_version(c.text), c.dated) << "'" << c.text << "'";
  }
}

TEST(CompareDottedVersions, PartByPartAsNumbers) {
  struct Case {
    std::string a, b;
    int expected;
  } cases[] = {
      {"1.10", "1.9", 1},
      {"10", "9", 1},
      {"1.0", "1", 0},
      {"1.05", "1.5", 0},
      {"1.0.1", "1.0", 1},
      {"1.0.0.0", "1", 0},
      {"1..2", "1.0.2", 0},
      {"", "0", 0},
      {"", "1.0", -1},
      {"007", "7", 0},
      {"123456789012345678901234567890", "123456789012345678901234567889", 1},
      {"99999999999999999999", "100000000000000000000", -1},
      {"2.0", "10.0", -1},
      {"1.2.", "1.2", 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(compare_dotted_versions(c.a, c.b), c.expected) << c.a << " against " << c.b;
    EXPECT_EQ(compare_dotted_versions(c.b, c.a), -c.expected) << c.b << " against " << c.a;
  }
}

TEST(IsUpdate, DecidesWithoutAskingWhenBothAreOfOneKind) {
  struct Case {
    std::string offered, installed;
    bool expected;
  } cases[] = {
      {"1.10", "1.9", true},
      {"1.9", "1.10", false},
      {"1.0.1", "1.0", true},
      {"10", "9", true},
      {"1.0", "1", false},
      {"1.05", "1.5", false},
      {"2013-06-15", "2013-06-01", true},
      {"2013-06-01", "2013-06-15", false},
      {"1.0", "1.0   ", false},
      {"  1.1 ", " 1.0", true},
      {"1.0", "", true},
      {"", "1.0", false},
      {"", "", false},
      {"1.0a", "1.0a", false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(is_update("foo", c.offered, c.installed), c.expected)
        << "'" << c.offered << "' over '" << c.installed << "'";
}

TEST(PrintableVersion, ControlBytesButTabBecomeQuestionMarks) {
  EXPECT_EQ(printable_version("1.0\x1B[31m"), "1.0?[31m");
  EXPECT_EQ(printable_version("a\tb\rc\x7F\x01"), "a\tb?c??");
  EXPECT_EQ(printable_version("2.0\x9F"), "2.0\x9F");
}

}  // namespace
