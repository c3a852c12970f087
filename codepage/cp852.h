// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// Code page 852, the bytes every message of both programs is stored as, and the one way
// their texts get there: written as readable UTF-8 in each program's own table of texts,
// and turned into code page 852 and packed by the compiler. Both programs include this
// header by its path; nothing is linked between them. It is freestanding (no library header,
// nothing left to run), so that TANDEL's core, which links no run-time library on DOS, takes it.

namespace cp852 {

using Size = decltype(sizeof 0);

// The Unicode code points of the bytes 128 to 255; the bytes below 128 are ASCII.
inline constexpr char32_t upper_half[128] = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x016F, 0x0107, 0x00E7, 0x0142, 0x00EB, 0x0150, 0x0151,
    0x00EE, 0x0179, 0x00C4, 0x0106, 0x00C9, 0x0139, 0x013A, 0x00F4, 0x00F6, 0x013D, 0x013E, 0x015A,
    0x015B, 0x00D6, 0x00DC, 0x0164, 0x0165, 0x0141, 0x00D7, 0x010D, 0x00E1, 0x00ED, 0x00F3, 0x00FA,
    0x0104, 0x0105, 0x017D, 0x017E, 0x0118, 0x0119, 0x00AC, 0x017A, 0x010C, 0x015F, 0x00AB, 0x00BB,
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x00C1, 0x00C2, 0x011A, 0x015E, 0x2563, 0x2551, 0x2557,
    0x255D, 0x017B, 0x017C, 0x2510, 0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x0102, 0x0103,
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x00A4, 0x0111, 0x0110, 0x010E, 0x00CB,
    0x010F, 0x0147, 0x00CD, 0x00CE, 0x011B, 0x2518, 0x250C, 0x2588, 0x2584, 0x0162, 0x016E, 0x2580,
    0x00D3, 0x00DF, 0x00D4, 0x0143, 0x0144, 0x0148, 0x0160, 0x0161, 0x0154, 0x00DA, 0x0155, 0x0170,
    0x00FD, 0x00DD, 0x0163, 0x00B4, 0x00AD, 0x02DD, 0x02DB, 0x02C7, 0x02D8, 0x00A7, 0x00F7, 0x00B8,
    0x00B0, 0x00A8, 0x02D9, 0x0171, 0x0158, 0x0159, 0x25A0, 0x00A0,
};

// Called where a text cannot be turned into code page 852: no constant expression may call
// it, so the build stops there, naming it and why. It is never defined, as nothing calls it
// at run time.
void text_cannot_be_cp852(const char* why);

// Decodes the UTF-8 sequence at `at` of `text` (`length` bytes) and moves past it.
constexpr char32_t decode_utf8(const char8_t* text, Size length, Size& at) {
  const unsigned lead = text[at];
  const Size extra = lead < 0x80 ? 0 : lead < 0xE0 ? 1 : lead < 0xF0 ? 2 : 3;
  if (lead >= 0x80 && lead < 0xC0) text_cannot_be_cp852("not UTF-8");
  if (at + extra >= length) text_cannot_be_cp852("a cut UTF-8 sequence");
  char32_t code = extra == 0 ? lead : lead & (0x3Fu >> extra);
  for (Size n = 1; n <= extra; ++n) {
    if ((text[at + n] & 0xC0u) != 0x80u) text_cannot_be_cp852("not UTF-8");
    code = (code << 6) | (text[at + n] & 0x3Fu);
  }
  at += extra + 1;
  return code;
}

// The character of a code page 852 byte.
constexpr char32_t code_point(unsigned char byte) {
  return byte < 0x80 ? char32_t{byte} : upper_half[byte - 0x80];
}

// The code page 852 byte of a character; 0 where the code page lacks it (and for U+0000).
constexpr char byte_of(char32_t code) {
  if (code < 0x80) return static_cast<char>(code);
  for (unsigned byte = 0; byte < 128; ++byte)
    if (upper_half[byte] == code) return static_cast<char>(0x80 + byte);
  return 0;
}

// The code page 852 byte of a character of a text the compiler converts.
constexpr char encode(char32_t code) {
  const char byte = byte_of(code);
  if (byte == 0 && code != 0) text_cannot_be_cp852("a letter that code page 852 does not have");
  return byte;
}

// Converts the `length` bytes of UTF-8 at `utf8` into at most `capacity` bytes at `out`;
// gives the number of bytes written.
constexpr Size convert(const char8_t* utf8, Size length, char* out, Size capacity) {
  Size size = 0;
  for (Size at = 0; at < length;) {
    const char32_t code = decode_utf8(utf8, length, at);
    if (size == capacity) text_cannot_be_cp852("a text longer than its room");
    out[size++] = encode(code);
  }
  return size;
}

// --- A program's table of texts, the one way both programs store theirs. Each row names
// its text (`message`, a value of the program's enum, the rows in its order) and gives it as
// readable UTF-8 (`text`, a Row), turned into code page 852 by the compiler: a letter that
// code page 852 lacks, or a text too long for its row, stops the build. So no escape
// sequence can run into the letter after it, and the table reads as the user sees it. The
// rows, each as long as the longest text, are read only by the compiler; the program keeps
// the texts packed back to back (pack).

template <Size Longest>
struct Row {
  char bytes[Longest] = {};
  Size size = 0;

  template <Size N>
  consteval Row(const char8_t (&utf8)[N])  // NOLINT: converts on purpose
      : size(convert(utf8, N - 1, bytes, Longest)) {}
};

// Whether the table has one row for each value of its enum below `count`, in their order.
template <typename TableRow, Size Count>
consteval bool rows_follow_the_enum(const TableRow (&table)[Count], Size count) {
  for (Size n = 0; n < Count; ++n) {
    if (static_cast<Size>(table[n].message) != n) return false;
  }
  return Count == count;
}

// The bytes of a table's texts back to back, each followed by `Gap` zero bytes (1 where the
// program takes its texts zero-terminated), and where each one ends.
template <Size Bytes, Size Count, Size Gap>
struct Packed {
  char bytes[Bytes] = {};
  unsigned short ends[Count] = {};

  constexpr Size start(Size n) const { return n == 0 ? 0 : ends[n - 1] + Gap; }
};

template <Size Gap, typename TableRow, Size Count>
consteval Size packed_size(const TableRow (&table)[Count]) {
  Size size = 0;
  for (const TableRow& row : table) size += row.text.size + Gap;
  return size;
}

template <Size Bytes, Size Gap, typename TableRow, Size Count>
consteval Packed<Bytes, Count, Gap> pack(const TableRow (&table)[Count]) {
  Packed<Bytes, Count, Gap> packed;
  Size end = 0;
  for (Size n = 0; n < Count; ++n) {
    for (Size at = 0; at < table[n].text.size; ++at) packed.bytes[end++] = table[n].text.bytes[at];
    packed.ends[n] = static_cast<unsigned short>(end);
    end += Gap;
  }
  return packed;
}

// Writes the UTF-8 bytes of a code point of the table (all below 0x10000, so at most 3)
// to `out`; gives their number.
constexpr Size encode_utf8(char32_t code, char* out) {
  if (code < 0x80) {
    out[0] = static_cast<char>(code);
    return 1;
  }
  if (code < 0x800) {
    out[0] = static_cast<char>(0xC0 | code >> 6);
    out[1] = static_cast<char>(0x80 | (code & 0x3F));
    return 2;
  }
  out[0] = static_cast<char>(0xE0 | code >> 12);
  out[1] = static_cast<char>(0x80 | (code >> 6 & 0x3F));
  out[2] = static_cast<char>(0x80 | (code & 0x3F));
  return 3;
}

}  // namespace cp852
