// SPDX-License-Identifier: GPL-2.0-or-later
// The version decision where it needs no question.
#include "version.h"

#include <gtest/gtest.h>

#include "printable.h"

namespace {

// Dotted means nothing but digits and dots, so the empty text and ".." qualify. Dated means
// exactly ten characters, each a digit or a hyphen, wherever the hyphens stand; ten digits are
// therefore both kinds. Blanks are not skipped here.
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

// A part that is absent or empty counts as zero, so "1..2" equals "1.0.2" and "" equals "0". The
// long numbers do not fit in 64 bits, so converting parts to such an integer would fail these
// cases.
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
    // Swapping the two must turn the sign round.
    EXPECT_EQ(compare_dotted_versions(c.b, c.a), -c.expected) << c.b << " against " << c.a;
  }
}

// Blanks around a version are ignored, and an empty installed version is below 1.0. "1.0a" is of
// neither kind, but against the same text there is nothing to ask.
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

// The Linux build writes UTF-8, where C1 controls are commands too; under Wine the
// black-box suite shows the code page 852 side, where those bytes are letters.
TEST(PrintableText, ControlBytesButTabBecomeQuestionMarks) {
  // A byte from 80 to 9F is a control on its own or after C2, but not inside a valid longer
  // character: C4 9B and E2 82 9B stay. In the incomplete E2 9B and the overlong C0 9B the lead
  // byte stays and the 9B becomes "?".
  struct Case {
    std::string text, shown;
  } cases[] = {
      {"1.0\x1B[31m", "1.0?[31m"},
      {"a\tb\rc\x7F\x01", "a\tb?c??"},
      {"2.0\x9F", "2.0?"},
      {"\x80\x9B"
       "2J",
       "??2J"},
      {"\xC2\x9B"
       "2J",
       "?2J"},
      {"\xC2\x80\xC2\x9F", "??"},
      {"\xC2\xA0\xC2", "\xC2\xA0\xC2"},
      {"\xC4\x8D"
       "rka \xC4\x9B \xE2\x82\xAC",
       "\xC4\x8D"
       "rka \xC4\x9B \xE2\x82\xAC"},
      {"\xE2\x82\x9B \xE2\x9B", "\xE2\x82\x9B \xE2?"},
      {"\xC0\x9B \xE0\x82\x9B", "\xC0? \xE0??"},
      {"\xA0\xFF", "\xA0\xFF"},
  };
  for (const auto& c : cases) EXPECT_EQ(printable_text(c.text), c.shown) << c.text;
}

}  // namespace
