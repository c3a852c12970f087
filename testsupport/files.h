// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// Temporary folders that vanish with the test, and whole-file reads and writes.

#include <filesystem>
#include <string>
#include <vector>

namespace testsupport {

class TempDir {
 public:
  // In the system's temporary folder, or in `parent`.
  TempDir();
  explicit TempDir(const std::filesystem::path& parent);
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& path() const { return path_; }
  std::string str() const { return path_.string(); }
  std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

 private:
  std::filesystem::path path_;
};

std::string read_file(const std::filesystem::path& path);
void write_file(const std::filesystem::path& path, const std::string& bytes);
// Names of the entries of a folder, sorted; sub-folders end in "/".
std::vector<std::string> list_dir(const std::filesystem::path& path);
// Bytes of every value, the same for the same seed on every run, except that each byte of
// `unwanted` is changed to 'x'.
std::string junk_bytes(size_t size, unsigned seed, const std::string& unwanted = "");

}  // namespace testsupport
