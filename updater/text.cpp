// SPDX-License-Identifier: GPL-2.0-or-later
#include "text.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <iterator>
#include <memory>
#include <utility>
#include <vector>

#include "../codepage/ascii.h"
#include "system_console.h"
#include "system_files.h"
#include "system_start.h"

Position text_length(const std::string& s) {
  return static_cast<Position>(s.size());
}

int compare_text(std::string_view a, std::string_view b) {
  size_t common = std::min(a.size(), b.size());
  int bytes = common == 0 ? 0 : std::memcmp(a.data(), b.data(), common);
  if (bytes != 0) return bytes < 0 ? -1 : 1;
  if (a.size() == b.size()) return 0;
  return a.size() < b.size() ? -1 : 1;
}

std::string_view trim_blanks(std::string_view s) {
  size_t first = s.find_first_not_of(' ');
  if (first == std::string_view::npos) return {};
  size_t last = s.find_last_not_of(' ');
  return s.substr(first, last - first + 1);
}

std::string to_upper(std::string s) {
  for (char& c : s) c = ascii_upper(c);
  return s;
}

std::string to_lower(std::string s) {
  lower_in_place(s.data(), s.size());
  return s;
}

void lower_in_place(char* bytes, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) bytes[i] = ascii_lower(bytes[i]);
}

std::string left_text(const std::string& s, Position n) {
  if (n <= 0) return {};
  return s.substr(0, static_cast<size_t>(std::min(n, text_length(s))));
}

std::string right_text(const std::string& s, Position n) {
  if (n <= 0) return {};
  Position length = text_length(s);
  if (n >= length) return s;
  return s.substr(static_cast<size_t>(length - n));
}

std::string mid_text(const std::string& s, Position start, Position n) {
  Position length = text_length(s);
  if (start < 1 || start > length || n == 0) return {};
  Position available = length - start + 1;
  Position count = n < 0 ? available : std::min(n, available);
  return s.substr(static_cast<size_t>(start - 1), static_cast<size_t>(count));
}

Position find_text(Position start, const std::string& s, const std::string& p) {
  if (s.empty() || p.empty() || start < 1 || start > text_length(s) || p.size() > s.size())
    return 0;
  size_t found = s.find(p, static_cast<size_t>(start - 1));
  return found == std::string::npos ? 0 : static_cast<Position>(found) + 1;
}

namespace {

constexpr unsigned char end_of_text_byte = 26;
const auto buffer_size = static_cast<sys::FileOffset>(sys::read_block_size);

// Where text is read from, a block at a time: the file of a slot, or the standard input.
struct TextSource {
  sys::File file = sys::no_file;
  std::unique_ptr<unsigned char[]> buffer;
  std::size_t next = 0;    // first unread byte of the buffer
  std::size_t filled = 0;  // bytes of text in the buffer
  // Bytes of the size noted at open not yet read; sys::stream_size for a pipe, read to its end.
  sys::FileOffset unread = sys::stream_size;
  bool text_ended = false;  // nothing more is read: the end, a read error or a byte 26 came
};

// An open file's slot, with its buffer; none for a number that is not open, as a run opens
// only a few at a time, and on DOS all its memory is 64 KiB.
std::array<std::unique_ptr<TextSource>, 256> slots;  // slot 0 is never used
// Its buffer is made when the first answer is read.
TextSource standard_input;

TextSource* find_open_slot(int number) {
  if (number < 1 || number > 255) return nullptr;
  return slots[static_cast<size_t>(number)].get();
}

// Reads the next bytes of the source's text into `into`: no more than the size noted at
// open, nothing from a device without a size (one that never ends, such as /dev/zero, reads
// as an empty file), and nothing from the first byte 26 on. Marks the end of the text when
// nothing more is to come.
sys::FileOffset read_more(TextSource& source, unsigned char* into, sys::FileOffset wanted) {
  const sys::FileOffset allowed =
      source.unread == sys::stream_size ? wanted : std::min(wanted, source.unread);
  sys::FileOffset got = 0;
  if (allowed > 0)
    got = &source == &standard_input ? sys::read_standard_input(into, allowed)
                                     : sys::read_file(source.file, into, allowed);
  if (got <= 0) {
    source.text_ended = true;
    return 0;
  }
  if (source.unread != sys::stream_size) source.unread -= got;
  const void* end = std::memchr(into, end_of_text_byte, static_cast<size_t>(got));
  if (end != nullptr) {
    got = static_cast<const unsigned char*>(end) - into;
    source.text_ended = true;
  }
  return got;
}

// True when at least one byte of text is waiting in the buffer.
bool text_waiting(TextSource& source) {
  if (source.next < source.filled) return true;
  if (source.text_ended) return false;
  if (!source.buffer)
    source.buffer =
        std::make_unique_for_overwrite<unsigned char[]>(static_cast<size_t>(buffer_size));
  source.next = 0;
  source.filled = static_cast<std::size_t>(read_more(source, source.buffer.get(), buffer_size));
  return source.filled > 0;
}

// The line without a CR at its end: a CR before the LF that ends a line, or as the last
// byte of the text, is not part of the line.
std::string_view without_final_cr(std::string_view line) {
  return !line.empty() && line.back() == '\r' ? std::string_view(line.data(), line.size() - 1)
                                              : line;
}

// The source's next line as `line`: a view into the buffer when its line end is there
// already, else the bytes gathered into `store`. The view lasts until the next read of the
// source or change of `store`. Of a line longer than `most` (at least 2) bytes, only its next
// `most` bytes, the rest following in the next pieces.
LinePiece take_line(TextSource& source, std::string_view& line, std::string& store, size_t most) {
  store.clear();
  while (text_waiting(source)) {
    const char* start = reinterpret_cast<const char*>(source.buffer.get()) + source.next;
    const size_t available = source.filled - source.next;
    const auto* lf = static_cast<const char*>(std::memchr(start, '\n', available));
    const size_t stop = lf != nullptr ? static_cast<size_t>(lf - start) : available;
    const size_t room = most - store.size();
    if (stop > room || (lf == nullptr && stop == room)) {
      size_t taken = room;
      // A CR that may stand before the LF goes to the next piece, which then knows.
      if (start[taken - 1] == '\r' && store.size() + taken > 1) --taken;
      store.append(start, taken);
      source.next += taken;
      line = store;
      return LinePiece::more_follows;
    }
    source.next += stop;
    if (lf != nullptr) {
      ++source.next;  // the LF itself
      if (!store.empty()) {
        store.append(start, stop);
        line = without_final_cr(store);
      } else {
        line = without_final_cr(std::string_view(start, stop));
      }
      return LinePiece::ended_by_lf;
    }
    store.append(start, stop);
  }
  line = without_final_cr(store);
  return LinePiece::ended_by_text_end;
}

LinePiece take_line(TextSource& source, std::string& line, size_t most) {
  std::string_view view;
  const LinePiece end = take_line(source, view, line, most);
  if (view.data() != line.data()) line.assign(view);
  line.erase(view.size());  // the view is all of it, or all of it but a final CR
  return end;
}

}  // namespace

bool open_text_file(int number, const std::string& path) {
  if (number < 1 || number > 255 || find_open_slot(number) != nullptr) return false;
  sys::File file = sys::open_file(path);
  if (file == sys::no_file) return false;
  auto slot = std::make_unique<TextSource>();
  slot->file = file;
  slot->unread = sys::file_size(file);
  slots[static_cast<size_t>(number)] = std::move(slot);
  return true;
}

bool read_line(int number, std::string& line) {
  TextSource* slot = find_open_slot(number);
  return slot != nullptr && take_line(*slot, line, std::string::npos) == LinePiece::ended_by_lf;
}

bool read_line(int number, std::string_view& line, std::string& store) {
  TextSource* slot = find_open_slot(number);
  return slot != nullptr &&
         take_line(*slot, line, store, std::string::npos) == LinePiece::ended_by_lf;
}

bool end_of_file(int number) {
  TextSource* slot = find_open_slot(number);
  return slot == nullptr || !text_waiting(*slot);
}

bool line_in_buffer(int number) {
  TextSource* slot = find_open_slot(number);
  if (slot == nullptr || slot->next == slot->filled) return false;
  const unsigned char* start = slot->buffer.get() + slot->next;
  return std::memchr(start, '\n', slot->filled - slot->next) != nullptr;
}

std::string_view buffered_text(int number) {
  TextSource* slot = find_open_slot(number);
  if (slot == nullptr) return {};
  TextSource& source = *slot;
  // The line that the buffer's end cut, moved to the front, comes whole in the next buffer:
  // the DOS catalogue then reads no line through read_line (bench/dosbox: 1.4 ms of a run).
  if (source.next != 0 && source.next < source.filled && !source.text_ended) {
    const std::size_t kept = source.filled - source.next;
    std::memmove(source.buffer.get(), source.buffer.get() + source.next, kept);
    source.next = 0;
    source.filled = kept + static_cast<std::size_t>(
                               read_more(source, source.buffer.get() + kept,
                                         buffer_size - static_cast<sys::FileOffset>(kept)));
  } else if (!text_waiting(source)) {
    return {};
  }
  return {reinterpret_cast<const char*>(source.buffer.get()) + source.next,
          source.filled - source.next};
}

void take_buffered_text(int number, std::size_t count) {
  TextSource* slot = find_open_slot(number);
  if (slot != nullptr) slot->next += count;
}

bool read_rest_of_text(int number, TextBlock& text) {
  text = TextBlock{};
  TextSource* slot = find_open_slot(number);
  if (slot == nullptr) return false;
  const size_t buffered = slot->filled - slot->next;
  // The whole rest in one read when its size is known, straight into its final place.
  size_t capacity = buffered + static_cast<size_t>(std::max<sys::FileOffset>(slot->unread, 0));
  if (slot->unread == sys::stream_size)
    capacity = std::max<size_t>(2 * buffered, static_cast<size_t>(buffer_size));
  text.bytes.reset(new char[capacity]);
  if (buffered != 0) std::memcpy(text.bytes.get(), slot->buffer.get() + slot->next, buffered);
  text.size = buffered;
  slot->next = slot->filled;
  while (!slot->text_ended) {
    if (text.size == capacity && slot->unread == sys::stream_size) {
      capacity *= 2;
      std::unique_ptr<char[]> larger(new char[capacity]);
      std::memcpy(larger.get(), text.bytes.get(), text.size);
      text.bytes = std::move(larger);
    }
    auto* into = reinterpret_cast<unsigned char*>(text.bytes.get() + text.size);
    text.size += static_cast<size_t>(
        read_more(*slot, into, static_cast<sys::FileOffset>(capacity - text.size)));
  }
  return true;
}

std::string_view next_text_line(std::string_view text, size_t& at) {
  const char* const start = text.data() + at;
  const size_t left = text.size() - at;
  const auto* lf = static_cast<const char*>(std::memchr(start, '\n', left));
  const size_t length = lf != nullptr ? static_cast<size_t>(lf - start) : left;
  at += lf != nullptr ? length + 1 : left;
  return without_final_cr(std::string_view(start, length));
}

bool read_standard_input_line(std::string& piece, std::size_t most, LinePiece& end) {
  if (!text_waiting(standard_input)) return false;
  end = take_line(standard_input, piece, most);
  return true;
}

void reset_standard_input_text() {
  standard_input.next = standard_input.filled = 0;
  standard_input.text_ended = false;
}

void close_file(int number) {
  TextSource* slot = find_open_slot(number);
  if (slot == nullptr) return;
  sys::close_file(slot->file);
  slots[static_cast<size_t>(number)].reset();
}

void close_all_files() {
  for (int number = 1; number <= 255; ++number) close_file(number);
}

bool drop_byte_order_mark(std::string_view& first_line) {
  if (!first_line.starts_with("\xEF\xBB\xBF")) return false;
  first_line.remove_prefix(3);
  return true;
}

void print_text(const std::string& s) {
  if (!s.empty()) sys::write_standard_output(s);
}

void print_line(const std::string& s) {
  sys::write_standard_output(s + sys::line_end);
}

void print_problem_line(const std::string& s) {
  if (sys::problems_on_standard_error)
    sys::write_standard_error(s + sys::line_end);
  else
    print_line(s);
}

std::string number_text(std::uint32_t n, std::uint32_t base, std::ptrdiff_t least_digits) {
  char digits[32];
  char* first = std::end(digits);
  do {
    *--first = "0123456789ABCDEF"[n % base];
    n /= base;
  } while (n != 0 || std::end(digits) - first < least_digits);
  return std::string(first, std::end(digits));
}

std::string env_value(const std::string& name) {
  return sys::environment_value(name);
}
std::string arg_value(int n) {
  return sys::argument(n);
}
int arg_count() {
  return sys::argument_count();
}
bool file_exists(const std::string& path) {
  // Opening is the test: a directory, an unreadable file and the empty path all fail it.
  sys::File file = sys::open_file(path);
  if (file == sys::no_file) return false;
  sys::close_file(file);
  return true;
}
bool delete_file(const std::string& path) {
  return sys::delete_file(path);
}
bool replace_file(const std::string& from, const std::string& to) {
  return sys::replace_file(from, to);
}

void exit_program(int status) {
  close_all_files();
  sys::exit_process(status);
}
