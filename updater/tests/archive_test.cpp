// SPDX-License-Identifier: GPL-2.0-or-later
// The checks a downloaded archive passes before it replaces an earlier one.
#include "archive.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <future>

#include "files.h"
#include "process.h"
#include "zip_archive.h"

namespace {

using testsupport::set16;
using testsupport::set32;
using testsupport::zip_archive;
using testsupport::ZipArchive;
using testsupport::ZipMember;

// The verdict on a file as archive_verdicts prints it.
std::string verdict(const std::string& path) {
  const ArchiveCheck check = check_archive(path);
  char line[32];
  // The format must stay the same as the one archive_verdicts prints, as the two outputs are
  // compared as text. The buffer holds the longest int, eight hex digits, two spaces and the final
  // zero with room to spare.
  std::snprintf(line, sizeof line, "%d %08x ", static_cast<int>(check.verdict),
                check.complete() ? check.crc : 0u);
  // The member name has no fixed longest length, so it is appended as a string and not formatted
  // into the buffer.
  return line + check.member + "\n";
}

// Every file judged here and by the check over the other inflater: zlib's when this suite
// runs over the own one, the own one's when it runs over zlib.
void expect_the_other_inflater_agrees(const std::vector<std::string>& paths) {
  // The macro gives the program to run, and the paths follow as its arguments. Both outputs list
  // the files in the order of `paths`, so they can be compared as whole strings.
  std::vector<std::string> command = {OTHER_INFLATER_VERDICTS};
  std::string ours;
  for (const std::string& path : paths) {
    command.push_back(path);
    ours += verdict(path);
  }
  const testsupport::RunResult other = testsupport::run_process(command);
  // A failed ASSERT returns from this helper alone; the test that called it goes on.
  ASSERT_EQ(other.exit_status, 0);
  EXPECT_EQ(other.out, ours);
  // Equal outputs alone would not show that every path got a line. One newline a path does, as
  // long as no member name holds a newline.
  EXPECT_EQ(std::count(ours.begin(), ours.end(), '\n'), static_cast<long>(paths.size()));
}

// Fixture whose tests judge one file, "f", in a directory of their own, rewriting it for each
// case. complete() writes the file and judges it; sound() judges whatever was written there last,
// so a test must write "f" before calling it.
class ArchiveTest : public ::testing::Test {
 protected:
  bool complete(const std::string& bytes) {
    testsupport::write_file(dir_ / "f", bytes);
    return check_archive((dir_ / "f").string()).complete();
  }
  std::string path() const { return (dir_ / "f").string(); }
  bool sound(const std::string& checksum) const {
    return check_downloaded_archive(path(), checksum).complete();
  }

  testsupport::TempDir dir_;
};

// A package as zip programs make one: deflated files, and the sources as a stored inner
// zip, last.
ZipArchive package_with_inner_zip() {
  // In these member lists the third field asks for deflate and the fourth for a data descriptor.
  // Here FOO.C is deflated and FOO.H stored.
  const std::string inner =
      zip_archive({{"FOO.C", std::string(5000, 'c'), true}, {"FOO.H", "int foo(void);\n"}}).bytes;
  // The inner zip is stored, so its bytes, end record included, stand unchanged in the outer file
  // right before the outer directory. The test that cuts there depends on this member being the
  // last.
  return zip_archive({{"APPINFO/FOO.LSM", "Begin3\r\nVersion: 2.0\r\nEnd\r\n", true},
                      {"BIN/FOO.EXE", testsupport::junk_bytes(3000, 1), true},
                      {"SOURCE/FOO/SOURCES.ZIP", inner}});
}

// The archive with its directory's entries in the order given, of their places in the file.
std::string with_directory_order(const ZipArchive& zip, const std::vector<std::size_t>& order) {
  // The members stay where they are, so the local header offsets inside the moved entries still
  // hold. With each entry listed once in `order`, the directory keeps its size and place too, and
  // the end record needs no change.
  std::string bytes = zip.bytes.substr(0, zip.directory);
  for (std::size_t n : order) {
    // An entry has no fixed length, since its name follows its fixed part; it ends where the next
    // one in the file starts, or at the end record for the last.
    const std::size_t end =
        n + 1 < zip.directory_entries.size() ? zip.directory_entries[n + 1] : zip.end_record;
    bytes += zip.bytes.substr(zip.directory_entries[n], end - zip.directory_entries[n]);
  }
  return bytes + zip.bytes.substr(zip.end_record);
}

// Every member unpacks, so each of these is complete.
TEST_F(ArchiveTest, SoundArchivesAreComplete) {
  const std::string text(100000, 't');
  struct Case {
    const char* name;
    std::string bytes;
  } cases[] = {
      {"one stored member", zip_archive({{"A.TXT", "stored"}}).bytes},
      {"one deflated member", zip_archive({{"A.TXT", text, true}}).bytes},
      {"stored and deflated members, with a comment",
       zip_archive({{"A/", ""}, {"A/B.TXT", text, true}, {"C.BIN", "ccc"}}, "a comment").bytes},
      {"deflated members with data descriptors",
       zip_archive({{"A.TXT", text, true, true}, {"B.TXT", "", true, true}}).bytes},
      {"a stored inner zip", package_with_inner_zip().bytes},
      {"junk that deflate cannot shrink, across many reads",
       zip_archive({{"J.BIN", testsupport::junk_bytes(300000, 2), true}}).bytes},
      {"an empty archive", zip_archive({}).bytes},
      // Its end record and comment fill the last 65,557 bytes, more than a read buffer holds.
      {"a comment of 65,535 bytes, the longest zip holds",
       zip_archive({{"A.TXT", text, true}}, std::string(65535, 'c')).bytes},
      {"a directory that lists the members in another order than the file",
       with_directory_order(zip_archive({{"A", "a"},
                                         {"B", "b", true},
                                         {"C", ""},
                                         {"D", "d"},
                                         {"E", text, true},
                                         {"F", "f"},
                                         {"G", "g"}}),
                            {4, 6, 0, 2, 5, 1, 3})},
  };
  for (const auto& c : cases) EXPECT_TRUE(complete(c.bytes)) << c.name;
}

TEST_F(ArchiveTest, EveryCutIsRefused) {
  // One deflated member, one stored member and a comment, so that the cuts fall in local headers,
  // both kinds of data, the directory, the end record and the comment.
  const std::string zip =
      zip_archive({{"A.TXT", std::string(300, 'a'), true}, {"B.TXT", "bbb"}}, "note").bytes;
  for (std::size_t size = 0; size < zip.size(); ++size) {
    testsupport::write_file(dir_ / "f", zip.substr(0, size));
    // Less than a local header's signature is no archive at all.
    EXPECT_EQ(check_archive(path()).verdict,
              size < 4 ? ArchiveVerdict::not_zip : ArchiveVerdict::cut_short)
        << "cut to " << size << " bytes";
  }
  // The whole file passes, so the refusals above come from the cut and not from the archive
  // itself.
  EXPECT_TRUE(complete(zip));
}

// The inner archive's end record ends the file, which makes it look whole from the back.
TEST_F(ArchiveTest, ACutRightAfterAStoredInnerZipIsRefused) {
  const ZipArchive zip = package_with_inner_zip();
  // Cut at the directory's start, the file ends with the inner zip's own end record. A search from
  // the back finds that record, but what it says does not fit the outer file.
  EXPECT_FALSE(complete(zip.bytes.substr(0, zip.directory)));
  // Twenty bytes more end inside the outer directory's first entry, whose fixed part alone takes
  // 46 bytes.
  EXPECT_FALSE(complete(zip.bytes.substr(0, zip.directory + 20)));
}

// Four bytes that give `prefix` followed by them the CRC-32 `target`: the CRC-32 of the
// whole is the CRC-32 with four zero bytes, changed by a linear map of the four bytes.
std::string crc_forcing_bytes(const std::string& prefix, std::uint32_t target) {
  // Appends the four bytes lowest first, the same order in which the result is written at the end;
  // the two must agree.
  auto crc_with = [&prefix](std::uint32_t bytes) {
    std::string s = prefix;
    for (int n = 0; n < 4; ++n) s += static_cast<char>(bytes >> (8 * n) & 0xFF);
    return testsupport::crc32_of(s);
  };
  // The CRC-32 with zero bytes is the constant part of the map. XORing it away leaves the linear
  // part, so the effects of several changed bits can be combined by XOR.
  const std::uint32_t zeros = crc_with(0);
  std::uint32_t change[32], bytes_of[32];
  for (int n = 0; n < 32; ++n) {
    // Row n starts as input bit n and the CRC-32 bits it changes. From here on, change[n] stays
    // the effect of the input bits in bytes_of[n], so each step is done to both arrays alike.
    bytes_of[n] = 1u << n;
    change[n] = crc_with(bytes_of[n]) ^ zeros;
  }
  // Gaussian elimination: each row ends with one bit of change, the bit its index says.
  for (int bit = 0; bit < 32; ++bit) {
    // The search needs no bound: different values of the last four bytes give different CRC-32s,
    // so the 32 rows are independent and one at or after `bit` has this bit set.
    int pivot = bit;
    while ((change[pivot] >> bit & 1) == 0) ++pivot;
    std::swap(change[pivot], change[bit]);
    std::swap(bytes_of[pivot], bytes_of[bit]);
    for (int row = 0; row < 32; ++row)
      if (row != bit && (change[row] >> bit & 1) != 0) {
        // Clears the bit from every other row, those above included, so no back substitution is
        // needed afterwards.
        change[row] ^= change[bit];
        bytes_of[row] ^= bytes_of[bit];
      }
  }
  // Row `bit` now changes that one CRC-32 bit and no other. Combining the rows for the bits in
  // which target and `zeros` differ gives the four bytes.
  std::uint32_t bytes = 0;
  for (int bit = 0; bit < 32; ++bit)
    if (((target ^ zeros) >> bit & 1) != 0) bytes ^= bytes_of[bit];
  std::string out = prefix;
  for (int n = 0; n < 4; ++n) out += static_cast<char>(bytes >> (8 * n) & 0xFF);
  return out;
}

TEST_F(ArchiveTest, ArchivesThatDoNotHoldTogetherAreRefused) {
  // The base of most cases: member 0 is deflated and member 1 is stored, so a case picks its kind
  // of data by index. There is no comment, so the end record's last two bytes are the comment
  // length, 0.
  const ZipArchive two = zip_archive({{"A.TXT", std::string(2000, 'a'), true}, {"B.TXT", "bb"}});
  const std::size_t end = two.end_record;
  // Changes a copy, so that no case carries over the change of another.
  auto changed = [&two](auto change) {
    std::string bytes = two.bytes;
    change(bytes);
    return bytes;
  };
  // A field of both headers of the first member.
  auto both = [&two](std::size_t local_at, std::size_t directory_at, std::uint32_t value,
                     bool wide) {
    // The same field lies at different offsets in the two headers, for example the CRC-32 at 14 in
    // the local one and at 16 in the directory's. Setting both keeps the headers in agreement, so
    // the refusal must come from the value itself and not from a difference between them.
    std::string bytes = two.bytes;
    // `wide` picks a four-byte field over a two-byte one. The choice compiles because both setters
    // have the same signature.
    auto set = wide ? set32 : set16;
    set(bytes, two.local_headers[0] + local_at, value);
    set(bytes, two.directory_entries[0] + directory_at, value);
    return bytes;
  };
  // Stored data has no end mark of its own, unlike a deflate stream, so with its sizes put off to
  // a descriptor a reader going forward cannot tell where it ends.
  std::string descriptor_stored = zip_archive({{"A.TXT", "aaa", false, true}}).bytes;
  // Each refused for the first rule it breaks, and the member that breaks it, if one does.
  struct Case {
    const char* name;
    std::string bytes;
    ArchiveVerdict verdict;
    // Stays empty for verdicts on the archive as a whole, which name no member.
    std::string member = "";
  } cases[] = {
      {"a wrong member CRC-32 in both headers", both(14, 16, 0x12345678, true),
       ArchiveVerdict::member_damaged, "A.TXT"},
      {"a changed byte of deflated data", changed([&](std::string& b) { b[two.data[0] + 5] ^= 1; }),
       ArchiveVerdict::member_damaged, "A.TXT"},
      {"a changed byte of stored data", changed([&](std::string& b) { b[two.data[1]] ^= 1; }),
       ArchiveVerdict::member_damaged, "B.TXT"},
      {"a smaller size in both headers (the data inflates to more)", both(22, 24, 1000, true),
       ArchiveVerdict::member_damaged, "A.TXT"},
      {"a larger size in both headers", both(22, 24, 3000, true), ArchiveVerdict::member_damaged,
       "A.TXT"},
      {"a huge compressed size in both headers", both(18, 20, 0xFFFFFFF0, true),
       ArchiveVerdict::member_damaged, "A.TXT"},
      {"zip64 sizes in both headers", both(18, 20, 0xFFFFFFFF, true),
       ArchiveVerdict::member_damaged, "A.TXT"},
      {"a method other than store and deflate", both(8, 10, 12, false),
       ArchiveVerdict::member_unreadable, "A.TXT"},
      {"encrypted", both(6, 8, 1, false), ArchiveVerdict::member_encrypted, "A.TXT"},
      {"stored with a data descriptor", descriptor_stored, ArchiveVerdict::member_unreadable,
       "A.TXT"},
      {"the directory's offset one byte off", changed([&](std::string& b) {
         // The end record holds the directory's offset at 16 and its size at 12. The next case
         // changes the size in the same way.
         set32(b, end + 16, static_cast<std::uint32_t>(two.directory + 1));
       }),
       ArchiveVerdict::cut_short},
      {"the directory's size one byte off", changed([&](std::string& b) {
         set32(b, end + 12, static_cast<std::uint32_t>(end - two.directory - 1));
       }),
       ArchiveVerdict::cut_short},
      {"one entry fewer counted", changed([&](std::string& b) { set16(b, end + 10, 1); }),
       ArchiveVerdict::damaged},
      {"a local name unlike the directory's",
       changed([&](std::string& b) { b[two.local_headers[0] + 30] = 'X'; }),
       ArchiveVerdict::member_damaged, "A.TXT"},
      {"a directory name unlike the local one",
       changed([&](std::string& b) { b[two.directory_entries[1] + 46] = 'X'; }),
       ArchiveVerdict::member_damaged, "X.TXT"},
      {"a local name of the same length and CRC-32 as the directory's",
       changed([&](std::string& b) {
         // "E" and four forced bytes make five, as long as "A.TXT" and with its CRC-32, but with
         // another first letter. Comparing names by length and checksum would take them as equal.
         const std::string lookalike = crc_forcing_bytes("E", testsupport::crc32_of("A.TXT"));
         b.replace(two.local_headers[0] + 30, 5, lookalike);
       }),
       ArchiveVerdict::member_damaged, "A.TXT"},
      {"encrypted in the directory only",
       changed([&](std::string& b) { set16(b, two.directory_entries[1] + 8, 1); }),
       ArchiveVerdict::member_encrypted, "B.TXT"},
      {"a directory entry needing zip 6.3",
       changed([&](std::string& b) { set16(b, two.directory_entries[1] + 6, 63); }),
       ArchiveVerdict::member_unreadable, "B.TXT"},
      {"a local header needing zip 6.3",
       changed([&](std::string& b) { set16(b, two.local_headers[1] + 4, 63); }),
       ArchiveVerdict::member_unreadable, "B.TXT"},
      {"a name marked UTF-8 in the local header only",
       changed([&](std::string& b) { set16(b, two.local_headers[1] + 6, 0x800); }),
       ArchiveVerdict::member_damaged, "B.TXT"},
      {"a directory entry whose method differs",
       changed([&](std::string& b) { set16(b, two.directory_entries[1] + 10, 8); }),
       ArchiveVerdict::member_damaged, "B.TXT"},
      {"two directory entries naming one member",
       [] {
         // Both members have the same name and content, so the second entry agrees in every field
         // with the first member's local header. Nothing but the shared offset, set to 0 here,
         // shows that two entries name one member.
         ZipArchive twins = zip_archive({{"A.TXT", "same"}, {"A.TXT", "same"}});
         set32(twins.bytes, twins.directory_entries[1] + 42, 0);
         return twins.bytes;
       }(),
       ArchiveVerdict::damaged},
      {"a directory entry naming the middle of a member",
       changed([&](std::string& b) { set32(b, two.directory_entries[1] + 42, 10); }),
       ArchiveVerdict::damaged},
      {"a directory entry on another disk",
       changed([&](std::string& b) { set16(b, two.directory_entries[1] + 34, 1); }),
       ArchiveVerdict::damaged},
      {"an end record of a split archive", changed([&](std::string& b) { set16(b, end + 4, 1); }),
       ArchiveVerdict::damaged},
      {"bytes before the first member", "MZ" + two.bytes, ArchiveVerdict::not_zip},
      {"a stray byte after the end record", two.bytes + "\n", ArchiveVerdict::bytes_after},
      {"a comment longer than what follows",
       changed([](std::string& b) { set16(b, b.size() - 2, 1); }), ArchiveVerdict::cut_short},
      {"an end record alone, counting one entry", changed([&](std::string& b) {
         // With all before it erased, the end record starts the file, and its entry count is found
         // at 10 instead of `end + 10`.
         b.erase(0, end);
         set16(b, 10, 1);
       }),
       ArchiveVerdict::not_zip},
      {"an HTML page", "<html><body>Not found</body></html>", ArchiveVerdict::not_zip},
      {"an empty file", "", ArchiveVerdict::not_zip},
      {"binary junk", testsupport::junk_bytes(100000, 3), ArchiveVerdict::not_zip},
  };
  // The unchanged archive passes, so each refusal of a copy of it comes from the one change made.
  EXPECT_TRUE(complete(two.bytes));
  for (const auto& c : cases) {
    testsupport::write_file(dir_ / "f", c.bytes);
    const ArchiveCheck check = check_archive(path());
    // The exact verdict is compared, not just the refusal, so reordering the rules inside the
    // check can fail cases here even when the same archives are still refused.
    EXPECT_EQ(check.verdict, c.verdict) << c.name;
    EXPECT_EQ(check.member, c.member) << c.name;
  }
  // A path with no file is reported as a verdict like any other, the same one as for an empty
  // file.
  EXPECT_EQ(check_archive((dir_ / "missing").string()).verdict, ArchiveVerdict::not_zip);
}

// Deflate streams written bit by bit.
class DeflateBits {
 public:
  // Huffman codes go out from their highest bit, everything else from the lowest.
  DeflateBits& put(std::uint32_t value, int length, bool code = false) {
    // Each bit goes to the lowest free place of the current byte; `code` changes just which end of
    // `value` is taken first. On a byte boundary, put(0x30, 8, true) sends 0, 0, 1, 1, 0, 0, 0, 0
    // and so makes the byte 0x0C.
    for (int n = 0; n < length; ++n) {
      bits_ |= std::uint64_t{value >> (code ? length - 1 - n : n) & 1} << count_++;
      // A full byte moves to out_ at once, so between calls fewer than eight bits wait in bits_.
      if (count_ == 8) {
        out_ += static_cast<char>(bits_);
        bits_ = 0;
        count_ = 0;
      }
    }
    return *this;
  }
  // Fills the last partial byte up with zero bits. It changes no state, so more bits may still be
  // put afterwards.
  std::string bytes() const { return count_ == 0 ? out_ : out_ + static_cast<char>(bits_); }

 private:
  std::string out_;
  std::uint64_t bits_ = 0;
  int count_ = 0;
};

// A deflate stream of `size` zero bytes, plus or minus a match, made quickly: one fixed
// Huffman block of a literal zero and then matches of 258 bytes one back.
std::string zeros_deflated(std::uint64_t size) {
  DeflateBits out;
  out.put(1, 1).put(1, 2);  // the last block, of fixed codes
  out.put(0x30, 8, true);   // the literal 0
  // `made` counts the bytes produced so far. For a size of 1000 it runs 1, 259, 517, 775, so four
  // matches give 1 + 4 * 258 = 1033 bytes: at least the size asked for, and at most 257 more when
  // that is not 0.
  for (std::uint64_t made = 1; made < size; made += 258)
    out.put(0xC5, 8, true).put(0, 5, true);  // length 258, distance 1
  out.put(0, 7, true);                       // end of block
  return out.bytes();
}

// Each limit holds without reading, inflating or keeping more than the archive's own size.
TEST_F(ArchiveTest, HostileArchivesEndQuickly) {
  // The data really inflates to 20 MB while both headers say 1000 bytes, so the check has to stop
  // once the recorded size is passed.
  ZipArchive bomb = zip_archive({{"ZERO.BIN", std::string(20 << 20, '\0'), true}});
  set32(bomb.bytes, bomb.local_headers[0] + 22, 1000);
  set32(bomb.bytes, bomb.directory_entries[0] + 24, 1000);
  // Behind a data descriptor, the local header gives no size: the directory's counts.
  ZipArchive described = zip_archive({{"ZERO.BIN", "", true, true}});
  {
    // The size is computed in 64 bits because 4000 << 20 is more than an int holds. At 13 bits for
    // each match of 258 bytes, the stream itself takes about 26 MB.
    const std::string zeros = zeros_deflated(std::uint64_t{4000} << 20);
    // Everything behind the data moves by this much. The positions below are therefore the old
    // ones plus `grown`, except the descriptor's, which is counted from the data's start.
    const std::size_t grown = zeros.size() - 2;  // "" deflates to 2 bytes
    std::string& b = described.bytes;
    b.replace(described.data[0], 2, zeros);
    const std::size_t descriptor = described.data[0] + zeros.size();
    const std::size_t entry = described.directory_entries[0] + grown;
    // The descriptor starts with a signature and the CRC-32, which puts the compressed size at 8
    // and the full size at 12. The compressed sizes are set to the truth here and in the directory
    // entry, so the recorded 1000 bytes are what the inflated data runs past.
    set32(b, descriptor + 8, static_cast<std::uint32_t>(zeros.size()));
    set32(b, descriptor + 12, 1000);
    set32(b, entry + 20, static_cast<std::uint32_t>(zeros.size()));
    set32(b, entry + 24, 1000);
    // The directory has moved but kept its length, so of the end record's fields only the offset
    // is updated. Without this the archive would be refused for its layout before any data was
    // inflated.
    set32(b, described.end_record + grown + 16,
          static_cast<std::uint32_t>(described.directory + grown));
  }
  // All the members share one name and the archive is still complete: names may repeat as long as
  // each entry has a member of its own. Comparing every pair of so many entries would take some
  // two thousand million steps, which the time limit is there to catch.
  std::vector<ZipMember> most(0xFFFF, ZipMember{"E", ""});
  // One more than the end record's 16-bit count can hold.
  std::vector<ZipMember> too_many(0x10000, ZipMember{"E", ""});
  struct Case {
    const char* name;
    std::string bytes;
    bool complete;
  } cases[] = {
      {"20 MB of zeros recorded as 1000 bytes", bomb.bytes, false},
      {"4000 MB of zeros behind a descriptor, recorded as 1000 bytes", described.bytes, false},
      {"65535 entries, as many as an end record counts", zip_archive(most).bytes, true},
      {"65536 entries", zip_archive(too_many).bytes, false},
  };
  for (const auto& c : cases) {
    // The time includes writing the file, since complete() does both.
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(complete(c.bytes), c.complete) << c.name;
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2)) << c.name;
  }
}

TEST_F(ArchiveTest, TheCrcIsThatOfTheWholeFile) {
  // Stored junk makes the file larger than its headers by far, and the expected value is taken
  // over all its bytes: headers, data, directory and end record.
  const std::string zip = zip_archive({{"B.BIN", testsupport::junk_bytes(200000, 4)}}).bytes;
  testsupport::write_file(dir_ / "f", zip);
  const ArchiveCheck check = check_archive(path());
  EXPECT_TRUE(check.complete());
  EXPECT_EQ(check.crc, testsupport::crc32_of(zip));
}

TEST_F(ArchiveTest, SoundMeansCompleteWithTheIndexChecksum) {
  const std::string zip = zip_archive({{"A.TXT", "aaa", true}}).bytes;
  char hex[9];
  // Eight digits with leading zeros, and one more byte for the final zero; a shorter number would
  // not parse as a checksum.
  std::snprintf(hex, sizeof hex, "%08X", testsupport::crc32_of(zip));
  const std::string upper = hex, lower = [&] {
    std::string s = hex;
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
  }();
  // Has to differ from the real checksum, so a second value stands ready in case that one is all
  // zeros.
  const std::string other = upper == "00000000" ? "00000001" : "00000000";
  struct Case {
    const char* name;
    std::string bytes;
    // An empty field, or one of seven digits such as upper.substr(1), does not parse as a checksum
    // and is passed over: completeness alone then decides. A field that does parse must match.
    std::string checksum;
    bool sound;
  } cases[] = {
      {"the checksum, lower case", zip, lower, true},
      {"the checksum, upper case", zip, upper, true},
      {"another checksum", zip, other, false},
      {"no checksum field", zip, "", true},
      {"a field that is no checksum", zip, upper.substr(1), true},
      {"a cut archive, with the whole file's checksum", zip.substr(0, zip.size() - 1), upper,
       false},
      {"a cut archive without a checksum", zip.substr(0, zip.size() - 1), "", false},
  };
  for (const auto& c : cases) {
    testsupport::write_file(dir_ / "f", c.bytes);
    EXPECT_EQ(sound(c.checksum), c.sound) << c.name;
  }
}

// Every archive that one bit changed in a small package spoils for unzip -t is refused,
// with and without the index's checksum; the sweep also shows the archives that unzip
// still takes and the check refuses, which may only be the stricter check's own rules. The
// bits are swept in parts, each part a test of its own, so that ctest runs them side by side.
constexpr int bit_flip_parts = 8;

// ArchiveTest already derives from ::testing::Test, so the parameter comes in through
// WithParamInterface; TestWithParam would bring in a second Test base.
class BitFlipTest : public ArchiveTest, public ::testing::WithParamInterface<int> {};

// The range leaves out its end, so the parameters are 0 to 7, and the names count from 1: Part1Of8
// to Part8Of8. GoogleTest allows just letters, digits and underscores in them.
INSTANTIATE_TEST_SUITE_P(Shards, BitFlipTest, ::testing::Range(0, bit_flip_parts),
                         [](const ::testing::TestParamInfo<int>& part) {
                           return "Part" + std::to_string(part.param + 1) + "Of" +
                                  std::to_string(bit_flip_parts);
                         });

TEST_P(BitFlipTest, EveryBitFlipThatUnzipRefusesIsRefused) {
  // Small, since every bit costs an unzip process, yet with a deflated member, a data descriptor,
  // a stored member and a comment for the flips to fall in.
  const std::string zip =
      zip_archive({{"APPINFO/FOO.LSM", "Begin3\r\nVersion: 2.0\r\nEnd\r\n", true, true},
                   {"FOO.TXT", "foo\r\n"}},
                  "c")
          .bytes;
  char checksum[9];
  std::snprintf(checksum, sizeof checksum, "%08x", testsupport::crc32_of(zip));
  const std::size_t bits = zip.size() * 8;
  const auto part = static_cast<std::size_t>(GetParam());
  // Each part ends where the next begins, so no bit is left out or judged twice. With 300 bytes
  // there are 2400 bits: part 0 takes 0 to 299, and part 7 takes 2100 to 2399.
  const std::size_t first = bits * part / bit_flip_parts;
  const std::size_t end = bits * (part + 1) / bit_flip_parts;
  // unzip's verdicts, a few processes at a time, each on a file of its own.
  std::vector<char> unzip_refuses(bits);
  constexpr std::size_t workers = 2;
  std::vector<std::future<void>> running;
  // `worker` is captured by value because the loop changes it while the threads run. The rest is
  // shared by reference and outlives them, as the futures are waited for below.
  for (std::size_t worker = 0; worker < workers; ++worker)
    running.push_back(std::async(std::launch::async, [&, worker] {
      const std::string file = (dir_ / ("u" + std::to_string(worker) + ".zip")).string();
      // The workers take turns: worker 0 has first, first + 2 and so on, worker 1 the bits
      // between, so no element is written by both.
      for (std::size_t bit = first + worker; bit < end; bit += workers) {
        std::string flipped = zip;
        // Bit 19, for example, is bit 3 of byte 2, changed with the mask 8. The loop below must
        // flip in the same way, as it looks up unzip's verdict by the same number.
        flipped[bit / 8] = static_cast<char>(flipped[bit / 8] ^ (1 << (bit % 8)));
        testsupport::write_file(file, flipped);
        testsupport::RunOptions quiet;
        // Whatever unzip tries to read from its input ends at once, instead of waiting on the
        // input of the test.
        quiet.stdin_from_dev_null = true;
        // Any status but 0 counts as a refusal, so archives that unzip merely warns about must be
        // refused by the check as well.
        unzip_refuses[bit] =
            testsupport::run_process({"/usr/bin/unzip", "-tqq", file}, quiet).exit_status != 0;
      }
    }));
  // Waits for the workers and passes on an exception from one of them. unzip_refuses may not be
  // read before this.
  for (auto& r : running) r.get();
  testsupport::write_file(dir_ / "f", zip);
  // The unchanged archive has to pass first; if it did not, every refusal in the sweep would mean
  // nothing.
  ASSERT_TRUE(sound(checksum));
  std::size_t refused_by_unzip = 0, kept = 0, stricter = 0;
  std::vector<std::string> flips;
  for (std::size_t bit = first; bit < end; ++bit) {
    std::string flipped = zip;
    flipped[bit / 8] = static_cast<char>(flipped[bit / 8] ^ (1 << (bit % 8)));
    testsupport::write_file(dir_ / "f", flipped);
    // "f" is overwritten on each turn, but the other inflater judges all the flips in one run at
    // the end, so each is also kept under a name of its own.
    flips.push_back((dir_ / ("flip" + std::to_string(bit))).string());
    testsupport::write_file(flips.back(), flipped);
    // A CRC-32 changes with any single bit, so with the checksum every flip must be refused,
    // wherever it falls.
    EXPECT_FALSE(sound(checksum)) << "bit " << bit << ", with the checksum";
    const bool kept_without_checksum = sound("");
    if (unzip_refuses[bit]) {
      ++refused_by_unzip;
      if (kept_without_checksum) ++kept;
      EXPECT_FALSE(kept_without_checksum)
          << "bit " << bit << " of byte " << bit / 8 << ": unzip refuses it";
    } else if (!kept_without_checksum) {
      // Counted for the printed line and not failed: the check may be stricter than unzip, but not
      // laxer.
      ++stricter;
    }
  }
  std::printf(
      "bits %zu to %zu of %zu: unzip refuses %zu, the check keeps %zu of those and refuses %zu "
      "more\n",
      first, end - 1, bits, refused_by_unzip, kept, stricter);
  expect_the_other_inflater_agrees(flips);
}

// The fuzz corpus's inputs as they are, and as the content of a deflated member, and that
// member with each byte of its data changed in three ways.
TEST_F(ArchiveTest, BothInflatersJudgeTheFuzzCorpusAlike) {
  std::vector<std::string> paths;
  // Files are numbered by how many came before, c0, c1 and on, since all of them must exist
  // together for the comparison.
  auto keep = [&](const std::string& bytes) {
    paths.push_back((dir_ / ("c" + std::to_string(paths.size()))).string());
    testsupport::write_file(paths.back(), bytes);
  };
  // The order of a directory listing is not fixed. That does no harm here, as both sides get the
  // same list and no result is tied to a position.
  for (const auto& seed : std::filesystem::directory_iterator(ZIP_CORPUS)) {
    const std::string content = testsupport::read_file(seed.path());
    keep(content);
    // Three copies in a row give deflate repeats to code as matches, so the changed bytes also hit
    // lengths and distances and not just literals.
    const ZipArchive zip = zip_archive({{"C.BIN", content + content + content, true}});
    keep(zip.bytes);
    // With one member and no data descriptor, the data reaches right up to the directory. The
    // three changes flip the lowest bit, four bits in the middle and the highest bit.
    for (std::size_t at = zip.data[0]; at < zip.directory; ++at)
      for (int change : {0x01, 0x5A, 0x80}) {
        std::string changed = zip.bytes;
        changed[at] = static_cast<char>(changed[at] ^ change);
        keep(changed);
      }
  }
  // An empty corpus would leave nothing to compare and pass, so a least number of files is asked
  // for.
  ASSERT_GT(paths.size(), 20u);
  expect_the_other_inflater_agrees(paths);
}

// The canonical codes of code lengths, as deflate assigns them.
std::vector<std::uint32_t> canonical_codes(const std::vector<int>& lengths) {
  std::vector<std::uint32_t> codes(lengths.size());
  // Codes count up within a length, in symbol order, and the shift carries the count on to the
  // next length. Lengths {2, 2, 1} give the third symbol 0, then the first two 10 and 11 in
  // binary. Nothing checks that the lengths fit together, which lets the tests build incomplete
  // and over-full codes.
  std::uint32_t code = 0;
  for (int length = 1; length <= 15; ++length) {
    for (std::size_t n = 0; n < lengths.size(); ++n)
      if (lengths[n] == length) codes[n] = code++;
    code <<= 1;
  }
  return codes;
}

// A last dynamic block: `literal_lengths` (257 or more) and `distance_lengths` sent with a
// code-length code of 4 bits for each of the lengths 0 to 15 (`length_code` in place of
// that, when given; `sent_lengths` in place of the lengths), then `symbols` of the literal
// code.
std::string dynamic_block(std::vector<int> literal_lengths, std::vector<int> distance_lengths,
                          const std::vector<int>& symbols, std::vector<int> length_code = {},
                          const std::vector<int>& sent_lengths = {}) {
  if (length_code.empty()) {
    // Sixteen codes of 4 bits fill the code exactly. The repeat symbols 16 to 18 get length 0, so
    // a caller that sends one of them has to pass its own length_code.
    length_code.assign(19, 0);
    for (int n = 0; n < 16; ++n) length_code[static_cast<std::size_t>(n)] = 4;
  }
  // Deflate sends the lengths of the code-length code in this fixed order, not by symbol.
  static const int order[19] = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};
  DeflateBits out;
  out.put(1, 1).put(2, 2);
  // The counts go out less their smallest values: 257 literal lengths are sent as 0, and 287 as
  // 30. Fewer than 257 would wrap around. The 15 on the next line stands for 15 + 4 = 19, so all
  // the code-length lengths follow.
  out.put(static_cast<std::uint32_t>(literal_lengths.size() - 257), 5);
  out.put(static_cast<std::uint32_t>(distance_lengths.size() - 1), 5).put(15, 4);
  for (int n : order)
    out.put(static_cast<std::uint32_t>(length_code[static_cast<std::size_t>(n)]), 3);
  const std::vector<std::uint32_t> length_codes = canonical_codes(length_code);
  std::vector<int> lengths = literal_lengths;
  lengths.insert(lengths.end(), distance_lengths.begin(), distance_lengths.end());
  // sent_lengths replaces just what the stream declares; the symbols below are still coded by
  // literal_lengths. A test that passes it must see to it that the two mean the same.
  for (int length : sent_lengths.empty() ? lengths : sent_lengths) {
    out.put(length_codes[static_cast<std::size_t>(length)],
            length_code[static_cast<std::size_t>(length)], true);
    // Extra bits are written for 16 alone, so 17 and 18, which need their own, cannot be used in
    // sent_lengths.
    if (length == 16) out.put(0, 2);  // the length before, 3 times
  }
  const std::vector<std::uint32_t> codes = canonical_codes(literal_lengths);
  // Symbols go out without extra bits or distances, so they should be literals or 256, the end of
  // the block. A symbol of length 0 adds no bits.
  for (int symbol : symbols)
    out.put(codes[static_cast<std::size_t>(symbol)],
            literal_lengths[static_cast<std::size_t>(symbol)], true);
  return out.bytes();
}

// Lengths of 257 literal codes, all 0 but those given.
std::vector<int> literal_lengths(std::initializer_list<std::pair<int, int>> given,
                                 std::size_t count = 257) {
  // The least count, 257, covers the literals 0 to 255 and the end of the block, 256. A given
  // symbol must be below `count`, as the index is not checked.
  std::vector<int> lengths(count, 0);
  for (auto [symbol, length] : given) lengths[static_cast<std::size_t>(symbol)] = length;
  return lengths;
}

// The rules of deflate's own edges, each judged by both inflaters alike and as zlib does.
TEST_F(ArchiveTest, DeflateEdgesAreJudgedAlike) {
  // Writes the header of a last block of fixed codes; `write` adds the symbols and must also put
  // the end of the block, seven zero bits.
  auto fixed = [](auto write) {
    DeflateBits out;
    out.put(1, 1).put(1, 2);
    write(out);
    return out.bytes();
  };
  // Fixed codes of the literals 0 to 143 are 8 bits long and start at 0x30, so "a" is 0x91.
  const auto a = 0x30 + 'a';  // the fixed code of "a"
  // The lengths 0 to 14 and the repeat symbol 16 have 4 bits each, sixteen codes again. The
  // code-length code is thus complete, and the case using it can be refused for nothing but its
  // repeat.
  std::vector<int> sixteen_and_fifteen(19, 0);
  for (int n = 0; n < 15; ++n) sixteen_and_fifteen[static_cast<std::size_t>(n)] = 4;
  sixteen_and_fifteen[16] = 4;
  struct Case {
    const char* name;
    std::string stream;
    // What the member's headers record as its content, while `stream` is put in as its data. For
    // the streams that break a rule it is mostly what a lenient inflater might make of them, so
    // that size and CRC-32 would not give them away.
    std::string content;
    bool complete;
  } cases[] = {
      {"fixed: a, then 3 bytes from 1 back", fixed([&](DeflateBits& o) {
         // The 7-bit code 1 is the length symbol 257, 3 bytes, and distance code 0 is 1 back. The
         // copy reads bytes it has just written, so "a" becomes "aaaa".
         o.put(a, 8, true).put(1, 7, true).put(0, 5, true).put(0, 7, true);
       }),
       "aaaa", true},
      {"fixed: a, then 3 bytes from 2 back, before the start", fixed([&](DeflateBits& o) {
         // Distance code 1 means 2 back, but a single byte has been made by then.
         o.put(a, 8, true).put(1, 7, true).put(1, 5, true).put(0, 7, true);
       }),
       "aaaa", false},
      {"fixed: the distance code 30", fixed([&](DeflateBits& o) {
         // Distance codes 30 and 31 can be written in 5 bits, but deflate gives them no meaning.
         o.put(a, 8, true).put(1, 7, true).put(30, 5, true).put(0, 7, true);
       }),
       "aaaa", false},
      {"fixed: the length code 286", fixed([&](DeflateBits& o) {
         // 0xC0 is the fixed code of symbol 280, so 0xC6 is 286, which has a code but no length.
         o.put(a, 8, true).put(0xC6, 8, true).put(0, 5, true).put(0, 7, true);
       }),
       "a", false},
      {"block type 3", DeflateBits().put(1, 1).put(3, 2).put(0, 16).bytes(), "", false},
      {"stored, its length check wrong",
       DeflateBits().put(1, 1).put(0, 2).put(0, 5).put(1, 16).put(0xFFFF, 16).put('a', 8).bytes(),
       "a", false},
      {"stored, one byte",
       DeflateBits().put(1, 1).put(0, 2).put(0, 5).put(1, 16).put(0xFFFE, 16).put('a', 8).bytes(),
       "a", true},
      {"dynamic: a, b and the end, one distance code of one bit",
       dynamic_block(literal_lengths({{'a', 2}, {'b', 2}, {256, 1}}), {1}, {'a', 'b', 256}), "ab",
       true},
      {"dynamic: no distance code at all",
       dynamic_block(literal_lengths({{'a', 2}, {'b', 2}, {256, 1}}), {0}, {'b', 256}), "b", true},
      {"dynamic: the end alone, one code of one bit",
       dynamic_block(literal_lengths({{256, 1}}), {0}, {256}), "", true},
      {"dynamic: an incomplete literal code",
       dynamic_block(literal_lengths({{'a', 2}, {256, 1}}), {1}, {'a', 256}), "a", false},
      {"dynamic: an over-full literal code",
       dynamic_block(literal_lengths({{'a', 1}, {'b', 1}, {256, 1}}), {1}, {'a', 256}), "a", false},
      {"dynamic: no code for the end of the block",
       dynamic_block(literal_lengths({{'a', 1}, {'b', 1}}), {1}, {'a'}), "a", false},
      {"dynamic: two distance codes, incomplete",
       dynamic_block(literal_lengths({{'a', 2}, {'b', 2}, {256, 1}}), {1, 2}, {'a', 256}), "a",
       false},
      {"dynamic: 287 literal codes",
       dynamic_block(literal_lengths({{'a', 2}, {'b', 2}, {256, 1}}, 287), {1}, {'a', 256}), "a",
       false},
      {"dynamic: an incomplete code-length code",
       [&] {
         // Fifteen codes of 4 bits leave one of the sixteen places free. The lengths sent are 0, 1
         // and 2, which all have codes, so the gap itself is the one thing wrong.
         std::vector<int> code(19, 0);
         for (int n = 0; n < 15; ++n) code[static_cast<std::size_t>(n)] = 4;
         return dynamic_block(literal_lengths({{'a', 2}, {'b', 2}, {256, 1}}), {1}, {'a', 256},
                              code);
       }(),
       "a", false},
      {"dynamic: a repeat of the length before the first",
       [&] {
         const std::vector<int> lengths = literal_lengths({{'a', 2}, {'b', 2}, {256, 1}});
         // The leading 16 repeats a length three times with none before it. It stands in for the
         // first three lengths, which are 0, so the count still comes to 3 + 254 + 1 = 258. An
         // inflater that took the missing length as 0 would get a correct "a".
         std::vector<int> sent = {16};
         sent.insert(sent.end(), lengths.begin() + 3, lengths.end());
         sent.push_back(1);
         return dynamic_block(lengths, {1}, {'a', 256}, sixteen_and_fifteen, sent);
       }(),
       "a", false},
  };
  std::vector<std::string> paths;
  for (const auto& c : cases) {
    paths.push_back((dir_ / ("d" + std::to_string(paths.size()))).string());
    testsupport::write_file(paths.back(),
                            zip_archive({{"D.TXT", c.content, true, false, c.stream}}).bytes);
    EXPECT_EQ(check_archive(paths.back()).complete(), c.complete) << c.name;
  }
  // A copy from before the member's start may not reach into what the member before it
  // left behind.
  paths.push_back((dir_ / "after").string());
  testsupport::write_file(
      paths.back(),
      zip_archive({{"Q.TXT", std::string(32768, 'q'), true},
                   {"D.TXT", "aqaq", true, false, fixed([&](DeflateBits& o) {
                      // From 2 back, the copy's first byte lies one before the member's start. The
                      // 32768 bytes of "q" before it fill a whole deflate window, so a window not
                      // cleared between members would give "aqaq", just the content recorded, and
                      // size and CRC-32 would match.
                      o.put(a, 8, true).put(1, 7, true).put(1, 5, true).put(0, 7, true);
                    })}})
          .bytes);
  EXPECT_FALSE(check_archive(paths.back()).complete()) << "a copy from before the start";
  expect_the_other_inflater_agrees(paths);
}

TEST(Checksum, ParsesEightHexDigitsOnly) {
  std::uint32_t crc = 0;
  // Upper and lower case digits may be mixed.
  EXPECT_TRUE(parse_checksum("deadBEEF", crc));
  EXPECT_EQ(crc, 0xDEADBEEFu);
  // Zero is a checksum like any other, so success is told by the return value and not by the
  // number. As crc still holds the value parsed before, the next line also shows that it is
  // written anew.
  EXPECT_TRUE(parse_checksum("00000000", crc));
  EXPECT_EQ(crc, 0u);
  // Besides wrong lengths and a letter beyond f, two of these have eight characters that strtoul
  // would accept: one with a leading space and one with a 0x prefix.
  for (const char* bad : {"", "deadbee", "deadbeef0", "deadbeeg", " deadbee", "0xdeadbe"})
    EXPECT_FALSE(parse_checksum(bad, crc)) << "'" << bad << "'";
}

}  // namespace
