// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// Texts, line input from numbered text files, console output, the environment, the
// command line, files and the end of the program. Texts are byte strings; positions
// count from 1, and out-of-range positions give the empty text (or 0), never an error.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

using Position = std::int64_t;

Position text_length(const std::string& s);
// -1, 0 or 1, comparing unsigned bytes; a text that begins the other is the smaller.
int compare_text(std::string_view a, std::string_view b);
// Without the blanks (byte 32 only) at both ends.
std::string_view trim_blanks(std::string_view s);
// ASCII letters only; every other byte stays.
std::string to_upper(std::string s);
std::string to_lower(std::string s);
// The same over `count` bytes in place.
void lower_in_place(char* bytes, std::size_t count);
std::string left_text(const std::string& s, Position n);
std::string right_text(const std::string& s, Position n);
// A negative n means up to the end.
std::string mid_text(const std::string& s, Position start, Position n);
// Position of the first p at or after start, 0 when absent.
Position find_text(Position start, const std::string& s, const std::string& p);

// File numbers 1 to 255 name slots for text files read line by line. The text of a file
// ends at its end or at the first byte 26; CR LF counts as LF.
bool open_text_file(int number, const std::string& path);
// Stores the next line, without its line end, into `line`; the empty text when no text is
// left; leaves `line` as it was when the slot is not open. True when a line end ended it.
bool read_line(int number, std::string& line);
// The same line as a view: into the slot's buffer when the line lies whole in it (nothing is
// copied), else into `store`. It lasts until the slot's next read or `store` changes; `line`
// is left as it was when the slot is not open.
bool read_line(int number, std::string_view& line, std::string& store);
bool end_of_file(int number);
// True when the next line's end is already read from the file, so that read_line takes the
// line without waiting on a pipe for more.
bool line_in_buffer(int number);
// The text that the slot's buffer holds from its next byte on, read from the file first when
// nothing is waiting; empty when no text is left. Bytes left there after a line end, a line
// begun but not ended, are first moved to the buffer's start and the buffer filled behind
// them, so that the line comes whole where the buffer holds it. A reader that splits the lines
// there in place makes no call a line, and takes their `count` bytes with take_buffered_text;
// a line that the whole buffer does not end, or the text's last line without an end, comes
// from read_line.
std::string_view buffered_text(int number);
void take_buffered_text(int number, std::size_t count);
// A text read whole into memory.
struct TextBlock {
  std::unique_ptr<char[]> bytes;
  std::size_t size = 0;
  std::string_view view() const { return {bytes.get(), size}; }
};
// Reads all the text left in an open slot (by the same rules: to the size noted at open or
// the end of a pipe, never past a byte 26) into `text`, and leaves the slot at its end.
// False, with `text` empty, when the slot is not open.
bool read_rest_of_text(int number, TextBlock& text);
// The line of `text` that begins at `at`, by read_line's rules; `at` moves past its line end.
std::string_view next_text_line(std::string_view text, std::size_t& at);
void close_file(int number);
void close_all_files();

// The redirected standard input, read as a text file is (to its end, as a pipe: no size is
// noted). Stores its next line into `piece`, false when no text is left: the whole line, or,
// of a line longer than `most` (at least 2) bytes, its next `most` bytes, so that a line
// without end costs no more memory than that. `end` tells how the piece ended; only the
// text's last line may lack an LF.
enum class LinePiece { ended_by_lf, ended_by_text_end, more_follows };
bool read_standard_input_line(std::string& piece, std::size_t most, LinePiece& end);
// Forgets what has been read of the standard input, its end included.
void reset_standard_input_text();

// Removes a UTF-8 byte-order mark (EF BB BF), which Windows editors put at the start of a
// file, from the start of the file's first line; true when there was one.
bool drop_byte_order_mark(std::string_view& first_line);

void print_text(const std::string& s);
// The text and the platform's line end.
void print_line(const std::string& s);
// One whole line that reports a failure: on the standard error where the platform keeps
// failures apart from progress, else on the standard output like every other line.
void print_problem_line(const std::string& s);

// A number in digits of `base` (2 to 16; A to F above 9), at least `least_digits` of them:
// decimal, or a CRC-32 as 8 hexadecimal digits.
std::string number_text(std::uint32_t n, std::uint32_t base = 10, std::ptrdiff_t least_digits = 1);

std::string env_value(const std::string& name);
std::string arg_value(int n);
// The number of arguments after the program's own path.
int arg_count();
bool file_exists(const std::string& path);
bool delete_file(const std::string& path);
// Moves `from` to `to`, replacing a file of that name.
bool replace_file(const std::string& from, const std::string& to);
[[noreturn]] void exit_program(int status);
