// SPDX-License-Identifier: GPL-2.0-or-later
#include "tandel_under_test.h"

#include <gtest/gtest.h>
#include <sys/xattr.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <utility>

#include "platform.h"
#include "wine.h"

namespace tandel_test {

using testsupport::on_win32;

namespace {

// Builds the command lines, file attributes and temporary trees that the black-box tests use, and
// turns the resulting list into records that can be compared. A command prefix comes from an
// environment variable, where an empty value counts as unset and gives way to the default path. An
// Installation creates its folders when constructed, so files are added first and run() then
// starts the program on that tree. Platform differences all hang on on_win32().
std::string environment(const char* name, const std::string& fallback) {
  const char* value = std::getenv(name);
  return value != nullptr && *value != 0 ? value : fallback;
}

}  // namespace

std::vector<std::string> tandel_command(const std::vector<std::string>& arguments) {
  return command_under_test("TANDEL_UNDER_TEST", TANDEL_PATH, arguments);
}

std::vector<std::string> command_under_test(const char* variable, const std::string& default_path,
                                            const std::vector<std::string>& arguments) {
  std::vector<std::string> command;
  std::stringstream prefix(environment(variable, default_path));
  // Empty words are dropped, so "wine;;a.exe" gives two words; a default path is split at ";" as
  // well.
  for (std::string word; std::getline(prefix, word, ';');)
    if (!word.empty()) command.push_back(word);
  command.insert(command.end(), arguments.begin(), arguments.end());
  return command;
}

std::string separator() {
  return on_win32() ? "\\" : "/";
}

testsupport::RunOptions platform_options(testsupport::RunOptions options) {
  return on_win32() ? testsupport::wine_environment(std::move(options)) : options;
}

// Wine keeps a file's DOS attributes in the extended attribute user.DOSATTRIB, as Samba
// does.
bool set_dos_attributes(const std::filesystem::path& file, unsigned attributes) {
  // Without DOS attributes, only a request for none can count as met.
  if (!on_win32()) return attributes == 0;
  char value[16];
  const int length = std::snprintf(value, sizeof value, "0x%x", attributes);
  // The length leaves out the terminating zero: attributes 33 are stored as the four bytes "0x21".
  return setxattr(file.c_str(), "user.DOSATTRIB", value, static_cast<std::size_t>(length), 0) == 0;
}

bool question_mark_allowed_in_names() {
  return !on_win32();
}

bool names_a_device(const std::string& file_name) {
  if (!on_win32()) return false;
  // Without a dot, find gives npos and the whole name is kept; "nul.txt" becomes "NUL" after the
  // loop below.
  std::string base = file_name.substr(0, file_name.find('.'));
  for (char& c : base) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  static const char* const fixed[] = {"CON", "PRN", "AUX", "NUL"};
  for (const char* name : fixed)
    if (base == name) return true;
  // The size test comes first, so base[3] exists; "COM10" fails on it and "COM0" on the digit
  // range.
  return base.size() == 4 && (base.rfind("COM", 0) == 0 || base.rfind("LPT", 0) == 0) &&
         base[3] >= '1' && base[3] <= '9';
}

Installation::Installation(const std::string& appinfo_name) : appinfo_name_(appinfo_name) {
  std::filesystem::create_directories(appinfo());
}

Installation::Installation(const std::string& appinfo_name, const std::filesystem::path& parent)
    : temp_(parent), appinfo_name_(appinfo_name) {
  std::filesystem::create_directories(appinfo());
}

void Installation::add(const std::string& name, const std::string& bytes) const {
  testsupport::write_file(appinfo() / name, bytes);
}

testsupport::RunResult Installation::run() const {
  testsupport::RunOptions options;
  options.set_env["DOSDIR"] = dosdir().string();
  options.stdin_from_dev_null = true;
  return testsupport::run_process(tandel_command({list().string()}), options);
}

std::vector<std::string> sorted_records(const std::string& list) {
  std::vector<std::string> records;
  std::size_t start = 0;
  for (std::size_t end = list.find("\r\n"); end != std::string::npos;
       end = list.find("\r\n", start)) {
    records.push_back(list.substr(start, end - start));
    start = end + 2;
  }
  // For "a\r\nb\r\n" start moves 0, 3, 6 and matches the size. An empty list passes with no
  // records. The check does not stop the function, and an unterminated tail is left out of the
  // result.
  EXPECT_EQ(start, list.size()) << "the list does not end with CR LF: " << list;
  std::sort(records.begin(), records.end());
  return records;
}

}  // namespace tandel_test
