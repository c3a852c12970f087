// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// The installed-package list: one package a line, its name, a comma and its version. It is
// opened once, before anything is downloaded, and read once, line by line.

#include <cstddef>
#include <string>
#include <string_view>

#include "text.h"

struct PackageList {
  int file = 0;  // its text file number; 0 while it is not open
  bool at_first_line = true;
  // The list's text once hold_package_list has read it into memory; its lines then come
  // from here.
  bool is_held = false;
  TextBlock held;
  std::size_t held_at = 0;
};

// One line of the list.
struct ListedPackage {
  // The line, where the file's buffer does not hold it whole; else empty, as for a held
  // list, whose text holds it.
  std::string line;
  // Views into the line, the file's buffer or the held list's text; the name lower-cased in
  // place. Those into the file's buffer last until its next read that is not of a line
  // already in it (listed_package_waiting).
  std::string_view name;
  std::string_view installed_version;
};

// Opens the list at `path` as text file `number`; false when it cannot be opened.
bool open_package_list(PackageList& list, int number, const std::string& path);
// Reads the list's next line into `package`; false, with `package` as it was, at the end.
bool read_listed_package(PackageList& list, ListedPackage& package);
// True when the next line is already read from the file, so that read_listed_package takes
// it without waiting on a pipe for what its writer has not sent yet.
bool listed_package_waiting(const PackageList& list);
// Reads the rest of the list into memory and closes its file, so that its lines can be read
// more than once: rewind_package_list starts them again from the first.
void hold_package_list(PackageList& list);
void rewind_package_list(PackageList& list);
// The most lines the held list can give: its line feeds, and one more for a last line without
// one; counted without reading the lines.
std::size_t most_held_lines(const PackageList& list);
void close_package_list(PackageList& list);
