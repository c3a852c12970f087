// SPDX-License-Identifier: GPL-2.0-or-later
#include "text.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

#include "system.h"

Position text_length(const std::string& s) {
  return static_cast<Position>(s.size());
}

int compare_text(const std::string& a, const std::string& b) {
  size_t common = std::min(a.size(), b.size());
  int bytes = common == 0 ? 0 : std::memcmp(a.data(), b.data(), common);
  if (bytes != 0) return bytes < 0 ? -1 : 1;
  if (a.size() == b.size()) return 0;
  return a.size() < b.size() ? -1 : 1;
}

std::string trim_blanks(const std::string& s) {
  size_t first = s.find_first_not_of(' ');
  if (first == std::string::npos) return {};
  size_t last = s.find_last_not_of(' ');
  return s.substr(first, last - first + 1);
}

std::string to_upper(std::string s) {
  for (char& c : s) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return s;
}

std::string to_lower(std::string s) {
  lower_in_place(s.data(), s.size());
  return s;
}

void lower_in_place(char* bytes, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) {
    if (bytes[i] >= 'A' && bytes[i] <= 'Z') bytes[i] = static_cast<char>(bytes[i] - 'A' + 'a');
  }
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
const auto buffer_size = static_cast<std::int64_t>(sys::read_block_size);

struct FileSlot {
  sys::File file = sys::no_file;
  std::unique_ptr<unsigned char[]> buffer;
  std::int64_t next = 0;    // first unread byte of the buffer
  std::int64_t filled = 0;  // bytes in the buffer
  // Bytes of the size noted at open not yet read; sys::stream_size for a pipe, read to its end.
  std::int64_t unread = 0;
  bool text_ended = false;  // the end of the file, a read error or a byte 26 was met
};

std::array<FileSlot, 256> slots;  // slot 0 is never used

FileSlot* find_open_slot(int number) {
  if (number < 1 || number > 255) return nullptr;
  FileSlot& slot = slots[static_cast<size_t>(number)];
  return slot.file == sys::no_file ? nullptr : &slot;
}

// Reads the next bytes of the file into `buffer`: no more than the size noted at open, and
// nothing from a device without a size (one that never ends, such as /dev/zero, reads as an
// empty file). Marks the end of the text when nothing came.
std::int64_t read_more(FileSlot& slot, unsigned char* buffer, std::int64_t wanted) {
  const std::int64_t allowed =
      slot.unread == sys::stream_size ? wanted : std::min(wanted, slot.unread);
  const std::int64_t got = allowed <= 0 ? 0 : sys::read_file(slot.file, buffer, allowed);
  if (got <= 0) {
    slot.text_ended = true;
    return 0;
  }
  if (slot.unread != sys::stream_size) slot.unread -= got;
  return got;
}

// True when at least one byte of text is waiting in the buffer.
bool text_waiting(FileSlot& slot) {
  if (slot.text_ended) return false;
  if (slot.next == slot.filled) {
    slot.next = 0;
    slot.filled = read_more(slot, slot.buffer.get(), buffer_size);
    if (slot.filled == 0) return false;
  }
  if (slot.buffer[static_cast<size_t>(slot.next)] == end_of_text_byte) {
    slot.text_ended = true;
    return false;
  }
  return true;
}

void drop_final_cr(std::string& line) {
  if (!line.empty() && line.back() == '\r') line.pop_back();
}

}  // namespace

bool open_text_file(int number, const std::string& path) {
  if (number < 1 || number > 255 || find_open_slot(number) != nullptr) return false;
  sys::File file = sys::open_file(path);
  if (file == sys::no_file) return false;
  FileSlot& slot = slots[static_cast<size_t>(number)];
  slot.file = file;
  if (!slot.buffer)
    slot.buffer = std::make_unique<unsigned char[]>(static_cast<size_t>(buffer_size));
  slot.next = slot.filled = 0;
  slot.unread = sys::file_size(file);
  slot.text_ended = false;
  return true;
}

void read_line(int number, std::string& line) {
  FileSlot* slot = find_open_slot(number);
  if (slot == nullptr) return;
  line.clear();
  while (text_waiting(*slot)) {
    const unsigned char* start = slot->buffer.get() + slot->next;
    auto available = static_cast<size_t>(slot->filled - slot->next);
    const auto* lf = static_cast<const unsigned char*>(std::memchr(start, '\n', available));
    // Only the bytes up to the line end are searched, so that a line costs its own length.
    size_t stop = lf != nullptr ? static_cast<size_t>(lf - start) : available;
    const auto* eot = static_cast<const unsigned char*>(std::memchr(start, end_of_text_byte, stop));
    if (eot != nullptr) stop = static_cast<size_t>(eot - start);
    line.append(reinterpret_cast<const char*>(start), stop);
    slot->next += static_cast<std::int64_t>(stop);
    if (lf != nullptr && eot == nullptr) {
      ++slot->next;  // the LF itself
      drop_final_cr(line);
      return;
    }
  }
  // The text ended without a line end: a CR as its last byte is dropped too.
  drop_final_cr(line);
}

bool end_of_file(int number) {
  FileSlot* slot = find_open_slot(number);
  return slot == nullptr || !text_waiting(*slot);
}

bool line_in_buffer(int number) {
  FileSlot* slot = find_open_slot(number);
  if (slot == nullptr || slot->text_ended) return false;
  const unsigned char* start = slot->buffer.get() + slot->next;
  return std::memchr(start, '\n', static_cast<size_t>(slot->filled - slot->next)) != nullptr;
}

bool read_rest_of_text(int number, TextBlock& text) {
  text = TextBlock{};
  FileSlot* slot = find_open_slot(number);
  if (slot == nullptr) return false;
  if (!slot->text_ended) {
    const auto buffered = static_cast<size_t>(slot->filled - slot->next);
    // The whole rest in one read when its size is known, straight into its final place.
    size_t capacity = buffered + static_cast<size_t>(std::max<std::int64_t>(slot->unread, 0));
    if (slot->unread == sys::stream_size)
      capacity = std::max<size_t>(2 * buffered, static_cast<size_t>(buffer_size));
    text.bytes.reset(new char[capacity]);
    std::memcpy(text.bytes.get(), slot->buffer.get() + slot->next, buffered);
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
          read_more(*slot, into, static_cast<std::int64_t>(capacity - text.size)));
    }
  }
  const void* end = std::memchr(text.bytes.get(), end_of_text_byte, text.size);
  if (end != nullptr)
    text.size = static_cast<size_t>(static_cast<const char*>(end) - text.bytes.get());
  slot->text_ended = true;
  return true;
}

std::string_view next_text_line(std::string_view text, size_t& at) {
  const size_t lf = text.find('\n', at);
  const size_t end = lf == std::string_view::npos ? text.size() : lf;
  std::string_view line = text.substr(at, end - at);
  at = lf == std::string_view::npos ? text.size() : lf + 1;
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  return line;
}

void close_file(int number) {
  FileSlot* slot = find_open_slot(number);
  if (slot == nullptr) return;
  sys::close_file(slot->file);
  slot->file = sys::no_file;
}

void close_all_files() {
  for (int number = 1; number <= 255; ++number) close_file(number);
}

bool drop_byte_order_mark(std::string& first_line) {
  if (first_line.compare(0, 3, "\xEF\xBB\xBF") != 0) return false;
  first_line.erase(0, 3);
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
