// SPDX-License-Identifier: GPL-2.0-or-later
#include "list.h"

#include "fields.h"
#include "text.h"

bool open_package_list(PackageList& list, int number, const std::string& path) {
  if (!open_text_file(number, path)) return false;
  list.file = number;
  list.at_first_line = true;
  return true;
}

bool read_listed_package(PackageList& list, ListedPackage& package) {
  if (end_of_file(list.file)) return false;
  read_line(list.file, package.line);
  if (list.at_first_line) {
    list.at_first_line = false;
    // A list of nothing but the mark is an empty list.
    if (drop_byte_order_mark(package.line) && package.line.empty() && end_of_file(list.file))
      return false;
  }
  std::size_t at = 0;
  package.name = split_field(package.line, ',', at);
  lower_in_place(package.line.data(), package.name.size());
  package.installed_version = split_field(package.line, ',', at);
  return true;
}

bool listed_package_waiting(const PackageList& list) {
  return line_in_buffer(list.file);
}

void close_package_list(PackageList& list) {
  close_file(list.file);
  list.file = 0;
}
