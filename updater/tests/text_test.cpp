// SPDX-License-Identifier: GPL-2.0-or-later
// The text operations and line input from text files.
#include "text.h"

#include <gtest/gtest.h>

#include "files.h"

namespace {

// Every line the file gives while it is not at its end, the way the readers loop.
std::vector<std::string> read_remaining_lines_and_close(int file) {
  std::vector<std::string> lines;
  std::string line;
  // The end is tested before each read, so an empty file gives an empty vector and not one empty
  // line. A slot with no open file also reports its end, so the loop is then skipped.
  while (!end_of_file(file)) {
    read_line(file, line);
    lines.push_back(line);
  }
  // Closing frees the slot, because an open on a slot still in use fails and the tests below open
  // slot 1 again.
  close_file(file);
  return lines;
}

// Versions are plain text here: "1.10" comes before "1.9" because '1' is below '9' at the third
// byte. 'z' (0x7A) comes before 0x9F only if bytes are unsigned, as a signed 0x9F would be
// negative. The NUL cases give their length of 3, since without it both strings would end at "a"
// and compare equal.
TEST(CompareText, OrdersBytesUnsignedAndTheShorterFirst) {
  struct Case {
    std::string a, b;
    int expected;
  } cases[] = {
      {"1.10", "1.9", -1}, {"10", "9", -1},
      {"abc", "ab", 1},    {"ab", "abc", -1},
      {"", "", 0},         {"", "a", -1},
      {"z", "\x9F", -1},   {"abc", "abc", 0},
      {"B", "a", -1},      {std::string("a\0b", 3), std::string("a\0c", 3), -1},
  };
  for (const auto& c : cases)
    EXPECT_EQ(compare_text(c.a, c.b), c.expected) << "'" << c.a << "' against '" << c.b << "'";
}

TEST(TextOperations, EdgeCases) {
  EXPECT_EQ(trim_blanks("  1.0  "), "1.0");
  EXPECT_EQ(trim_blanks("\t1.0"), "\t1.0");
  EXPECT_EQ(trim_blanks("1.0\t "), "1.0\t");
  EXPECT_EQ(trim_blanks("   "), "");
  // Only the ASCII letters change case. The bytes just outside the two ranges ('`' and '{', '@'
  // and '[') and the bytes above 127 must come back as they were.
  EXPECT_EQ(to_upper("d"), "D");
  EXPECT_EQ(to_upper("aZ\x9F{`"), "AZ\x9F{`");
  EXPECT_EQ(to_lower("FREECOM@[\xAC"), "freecom@[\xAC");
  EXPECT_EQ(left_text("abc", 0), "");
  EXPECT_EQ(left_text("abc", -1), "");
  EXPECT_EQ(left_text("abc", 2), "ab");
  EXPECT_EQ(left_text("abc", 9), "abc");
  EXPECT_EQ(right_text("abc", 5), "abc");
  EXPECT_EQ(right_text("abc", 1), "c");
  EXPECT_EQ(right_text("", 1), "");
  // The second argument is a position counted from 1, the third a length, where -1 takes all that
  // is left. Position 0 or one past the end gives an empty text, not an error.
  EXPECT_EQ(mid_text("abc", 2, -1), "bc");
  EXPECT_EQ(mid_text("abc", 2, 5), "bc");
  EXPECT_EQ(mid_text("abc", 2, 1), "b");
  EXPECT_EQ(mid_text("abc", 4, 1), "");
  EXPECT_EQ(mid_text("abc", 0, 2), "");
  EXPECT_EQ(mid_text("abc", 1, 0), "");
  // The result is counted from 1 in the whole text, not from the starting position: a search from
  // 3 in "a,b," gives 4. Zero means not found, and is also the answer to an empty search text or a
  // start of 0.
  EXPECT_EQ(find_text(1, "REPO=x", "="), 5);
  EXPECT_EQ(find_text(4, "a,b", ","), 0);
  EXPECT_EQ(find_text(1, "abc", ""), 0);
  EXPECT_EQ(find_text(0, "a,b", ","), 0);
  EXPECT_EQ(find_text(3, "a,b,", ","), 4);
  EXPECT_EQ(find_text(1, "ab", "abc"), 0);
  EXPECT_EQ(text_length(std::string("a\0b", 3)), 3);
}

// "0\r\n1\r\n..." up to count - 1, more than one read buffer for 20,000 of them.
std::string numbered_lines(int count) {
  std::string text;
  for (int n = 0; n < count; ++n) text += std::to_string(n) + "\r\n";
  return text;
}

std::vector<std::string> numbered_line_list(int count) {
  std::vector<std::string> lines;
  for (int n = 0; n < count; ++n) lines.push_back(std::to_string(n));
  return lines;
}

struct FileCase {
  const char* name;
  std::string bytes;
  std::vector<std::string> lines;
};

const FileCase file_cases[] = {
    {"CR LF ends a line, the last needs none", "a\r\nb", {"a", "b"}},
    {"a final line end adds no line", "a\n\n", {"a", ""}},
    {"a lone CR is a byte of the line", "a\rb\n", {"a\rb"}},
    {"a CR as the last byte is dropped", "abc\r", {"abc"}},
    {"CR CR LF keeps one CR", "a\r\r\nb\n", {"a\r", "b"}},
    {"byte 26 ends the text",
     "a\nb\x1A"
     "c\nd\n",
     {"a", "b"}},
    {"byte 26 at a line start",
     "a\n\x1A"
     "b\n",
     {"a"}},
    {"an empty file has no line", "", {}},
    {"a NUL is an ordinary byte", std::string("a\0b\n", 4), {std::string("a\0b", 3)}},
    {"lines across the buffers' ends", numbered_lines(20000), numbered_line_list(20000)},
};

// The lines of what is left of the file, read whole and split as the catalogue splits it.
std::vector<std::string> lines_of_rest_and_close(int file) {
  TextBlock text;
  EXPECT_TRUE(read_rest_of_text(file, text));
  close_file(file);
  std::vector<std::string> lines;
  // The loop ends only because next_text_line moves at past the line and its line end. Each line
  // is stored as a string of its own, so the result does not depend on text, which ends with this
  // function.
  for (std::size_t at = 0; at < text.size;) lines.emplace_back(next_text_line(text.view(), at));
  return lines;
}

// The whole lines of each buffer split in place, and a line that no buffer ends read whole,
// the way the DOS catalogue reads an index.
std::vector<std::string> lines_by_buffer_and_close(int file) {
  std::vector<std::string> lines;
  std::string store;
  for (std::string_view text; !(text = buffered_text(file)).empty();) {
    const std::size_t whole = text.rfind('\n') + 1;  // 0 when no line end is there
    for (std::size_t at = 0; at < whole;) lines.emplace_back(next_text_line(text, at));
    take_buffered_text(file, whole);
    if (whole != 0) continue;
    std::string_view line;
    read_line(file, line, store);
    lines.emplace_back(line);
  }
  close_file(file);
  return lines;
}

// Line by line, read whole then split, and a buffer's whole lines at a time: the same lines
// every way.
TEST(ReadLine, DeliversTheLinesOfEachFile) {
  testsupport::TempDir dir;
  for (const auto& c : file_cases) {
    testsupport::write_file(dir / "f", c.bytes);
    ASSERT_TRUE(open_text_file(1, (dir / "f").string())) << c.name;
    EXPECT_EQ(read_remaining_lines_and_close(1), c.lines) << c.name;
    ASSERT_TRUE(open_text_file(1, (dir / "f").string())) << c.name;
    EXPECT_EQ(lines_of_rest_and_close(1), c.lines) << c.name << ", read whole";
    ASSERT_TRUE(open_text_file(1, (dir / "f").string())) << c.name;
    EXPECT_EQ(lines_by_buffer_and_close(1), c.lines) << c.name << ", by buffers";
  }
}

// The file has 70006 bytes when opened and ends in "c". The second write keeps those bytes the
// same, so the rest must still end in "c" and not in "cd". It begins at "b", where read_line
// stopped.
TEST(ReadRestOfText, TakesOverFromReadLineAndKeepsToTheSizeNotedAtOpen) {
  testsupport::TempDir dir;
  const std::string first(70000, 'a');  // more than one buffer, so the rest spans two
  testsupport::write_file(dir / "f", first + "\r\nb\r\nc");
  ASSERT_TRUE(open_text_file(1, (dir / "f").string()));
  testsupport::write_file(dir / "f", first + "\r\nb\r\ncd\nlater\n");  // after the open
  std::string line;
  read_line(1, line);
  EXPECT_EQ(line, first);
  EXPECT_EQ(lines_of_rest_and_close(1), (std::vector<std::string>{"b", "c"}));

  // A device counts as a file of size 0, so reading its rest succeeds with no lines, whereas the
  // slot just closed makes the same call fail.
  ASSERT_TRUE(open_text_file(1, "/dev/zero"));
  EXPECT_EQ(lines_of_rest_and_close(1), std::vector<std::string>{});
  TextBlock text;
  EXPECT_FALSE(read_rest_of_text(1, text)) << "a free slot";
}

TEST(ReadLine, LongLinesAcrossBuffersComeWhole) {
  testsupport::TempDir dir;
  std::string long_line(200000, 'x');
  long_line[65535] = '\r';  // a CR right at a buffer's end, before the LF of the next
  testsupport::write_file(dir / "f", long_line + "\r\n" + std::string(10000, 'y'));
  ASSERT_TRUE(open_text_file(1, (dir / "f").string()));
  std::string line;
  read_line(1, line);
  // The CR at index 65535 is followed by an 'x', so it belongs to the line. Only the CR LF after
  // the 200000 bytes is taken off.
  EXPECT_EQ(line, long_line);
  read_line(1, line);
  EXPECT_EQ(line, std::string(10000, 'y'));
  EXPECT_TRUE(end_of_file(1));
  // Reading an open file at its end empties the line; with no file open, the line keeps its old
  // value, as the "kept" check below shows.
  read_line(1, line);
  EXPECT_EQ(line, "");
  close_file(1);
}

TEST(ReadLine, TheTextIsTheSizeNotedAtOpen) {
  testsupport::TempDir dir;
  testsupport::write_file(dir / "f", "a\nb");
  ASSERT_TRUE(open_text_file(1, (dir / "f").string()));
  testsupport::write_file(dir / "f", "a\nbcd\nlater\n");  // written after the open
  EXPECT_EQ(read_remaining_lines_and_close(1), (std::vector<std::string>{"a", "b"}));

  // A device has no size: one that never ends must not be read for ever.
  ASSERT_TRUE(open_text_file(1, "/dev/zero"));
  EXPECT_TRUE(end_of_file(1));
  close_file(1);
}

TEST(TextFiles, SlotsAndFailedOpens) {
  testsupport::TempDir dir;
  testsupport::write_file(dir / "a", "first\nsecond\n");
  std::string line = "kept";
  EXPECT_FALSE(open_text_file(1, (dir / "missing").string()));
  EXPECT_TRUE(end_of_file(1));
  read_line(1, line);
  EXPECT_EQ(line, "kept");
  close_file(1);

  EXPECT_FALSE(open_text_file(1, dir.str())) << "a directory is no text file";
  // The file exists, so it is the slot number alone that makes these two opens fail.
  EXPECT_FALSE(open_text_file(0, (dir / "a").string()));
  EXPECT_FALSE(open_text_file(256, (dir / "a").string()));

  ASSERT_TRUE(open_text_file(1, (dir / "a").string()));
  read_line(1, line);
  EXPECT_FALSE(open_text_file(1, (dir / "a").string())) << "the slot is open";
  read_line(1, line);
  EXPECT_EQ(line, "second") << "the failed open moved nothing";
  close_all_files();
  EXPECT_TRUE(end_of_file(1));
}

TEST(Files, ExistenceAndDeletion) {
  testsupport::TempDir dir;
  testsupport::write_file(dir / "a", "x");
  EXPECT_TRUE(file_exists((dir / "a").string()));
  EXPECT_FALSE(file_exists(dir.str()));
  EXPECT_FALSE(file_exists(""));
  EXPECT_FALSE(file_exists((dir / "b").string()));
  EXPECT_TRUE(delete_file((dir / "a").string()));
  EXPECT_FALSE(delete_file((dir / "a").string()));
  EXPECT_FALSE(delete_file(""));
}

}  // namespace
