// The checks a downloaded archive passes before it replaces an earlier one.
#include "archive.h"

#include <gtest/gtest.h>

#include "files.h"
#include "vorkap_under_test.h"

namespace {

TEST(IsCompleteZip, WantsTheEndRecordAtTheEnd) {
  testsupport::TempDir dir;
  const std::string zip = make_zip("a.txt", std::string(1000, 'a'));
  const std::string empty_zip = std::string("PK\x05\x06", 4) + std::string(18, '\0');
  std::string with_comment = zip;
  with_comment[with_comment.size() - 2] = 5;
  with_comment += "hello";
  struct Case {
    const char* name;
    std::string bytes;
    bool complete;
  } cases[] = {
      {"an archive", zip, true},
      {"an empty archive", empty_zip, true},
      {"an archive with a comment", with_comment, true},
      {"cut in the end record", zip.substr(0, zip.size() - 1), false},
      {"cut in half", zip.substr(0, zip.size() / 2), false},
      {"bytes after the end record", zip + "x", false},
      {"a comment longer than the file", with_comment.substr(0, with_comment.size() - 1), false},
      {"an HTML page", "<html><body>Not found</body></html>", false},
      {"an empty file", "", false},
      {"a record whose directory lies beyond it",
       std::string("PK\x05\x06", 4) + std::string(8, '\0') +
           std::string("\x10\0\0\0\x10\0\0\0", 8) + std::string(2, '\0'),
       false},
  };
  for (const auto& c : cases) {
    testsupport::write_file(dir / "f", c.bytes);
    EXPECT_EQ(is_complete_zip((dir / "f").string()), c.complete) << c.name;
  }
  EXPECT_FALSE(is_complete_zip((dir / "missing").string()));
}

TEST(IsCompleteZip, FindsTheRecordOfALargeArchive) {
  testsupport::TempDir dir;
  const std::string zip = make_zip("big", std::string(300000, 'b'));
  testsupport::write_file(dir / "f", zip);
  EXPECT_TRUE(is_complete_zip((dir / "f").string()));
}

TEST(Checksum, ParsesEightHexDigitsOnly) {
  std::uint32_t crc = 0;
  EXPECT_TRUE(parse_checksum("deadBEEF", crc));
  EXPECT_EQ(crc, 0xDEADBEEFu);
  EXPECT_TRUE(parse_checksum("00000000", crc));
  EXPECT_EQ(crc, 0u);
  for (const char* bad : {"", "deadbee", "deadbeef0", "deadbeeg", " deadbee", "0xdeadbe"})
    EXPECT_FALSE(parse_checksum(bad, crc)) << "'" << bad << "'";
}

TEST(Checksum, OfAFileIsZipsCrc32) {
  testsupport::TempDir dir;
  const std::string bytes = make_zip("x", std::string(200000, 'x'));
  testsupport::write_file(dir / "f", bytes);
  std::uint32_t crc = 0;
  ASSERT_TRUE(crc32_of_file((dir / "f").string(), crc));
  std::uint32_t expected = 0;
  ASSERT_TRUE(parse_checksum(crc_hex(bytes), expected));
  EXPECT_EQ(crc, expected);
  EXPECT_FALSE(crc32_of_file((dir / "missing").string(), crc));
}

}  // namespace
