// SPDX-License-Identifier: GPL-2.0-or-later
#include "list.h"

#include "fields.h"
#include "text.h"

namespace {

bool list_ended(const PackageList& list) {
  return list.is_held ? list.held_at >= list.held.size : end_of_file(list.file);
}

// The list's next line, as bytes that may be changed in place: in the file's buffer, where
// the line lies whole, else gathered in `package`, or in the held list's text.
std::string_view next_line(PackageList& list, ListedPackage& package) {
  if (!list.is_held) {
    std::string_view line;
    read_line(list.file, line, package.line);
    return line;
  }
  package.line.clear();
  return next_text_line(list.held.view(), list.held_at);
}

}  // namespace

bool open_package_list(PackageList& list, int number, const std::string& path) {
  if (!open_text_file(number, path)) return false;
  list.file = number;
  list.at_first_line = true;
  return true;
}

bool read_listed_package(PackageList& list, ListedPackage& package) {
  if (list_ended(list)) return false;
  std::string_view line = next_line(list, package);
  if (list.at_first_line) {
    list.at_first_line = false;
    // A list of nothing but the mark is an empty list.
    if (drop_byte_order_mark(line) && line.empty() && list_ended(list)) return false;
  }
  std::size_t at = 0;
  package.name = split_field(line, ',', at);
  // The line is the list's own bytes, in its text or in `package`.
  lower_in_place(const_cast<char*>(package.name.data()), package.name.size());
  package.installed_version = split_field(line, ',', at);
  return true;
}

bool listed_package_waiting(const PackageList& list) {
  return list.is_held || line_in_buffer(list.file);
}

void hold_package_list(PackageList& list) {
  if (list.is_held) return;
  read_rest_of_text(list.file, list.held);
  close_file(list.file);
  list.is_held = true;
  list.held_at = 0;
}

void rewind_package_list(PackageList& list) {
  list.held_at = 0;
  list.at_first_line = true;
}

std::size_t most_held_lines(const PackageList& list) {
  const std::string_view text = list.held.view();
  std::size_t count = 1;
  for (std::size_t at = 0; (at = text.find('\n', at)) != std::string_view::npos; ++at) ++count;
  return count;
}

void close_package_list(PackageList& list) {
  if (!list.is_held) close_file(list.file);
  list.file = 0;
  list.is_held = false;
  list.held = TextBlock{};
}
