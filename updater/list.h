// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// The installed-package list: one package a line, its name, a comma and its version. It is
// opened once, before anything is downloaded, and read once, line by line.

#include <string>
#include <string_view>

struct PackageList {
  int file = 0;  // its text file number; 0 while it is not open
  bool at_first_line = true;
};

// One line of the list.
struct ListedPackage {
  std::string line;  // as read, its name lower-cased in place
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
void close_package_list(PackageList& list);
