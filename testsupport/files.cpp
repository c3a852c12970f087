// SPDX-License-Identifier: GPL-2.0-or-later
#include "files.h"

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace testsupport {

TempDir::TempDir() : TempDir(std::filesystem::temp_directory_path()) {}

TempDir::TempDir(const std::filesystem::path& parent) {
  // mkdtemp overwrites the six X's in place, so the pattern must be a writable string, and path_
  // is set only once the folder exists.
  std::string pattern = (parent / "fdtest.XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

TempDir::~TempDir() {
  // Every call here reports into this code instead of throwing, since an exception leaving a
  // destructor would end the test program.
  std::error_code ignored;
  // Tests make folders unwritable on purpose; give the rights back so that all can go.
  for (auto it = std::filesystem::recursive_directory_iterator(path_, ignored);
       it != std::filesystem::recursive_directory_iterator(); it.increment(ignored)) {
    // permissions() follows links, so a link is skipped lest a folder outside the tree be changed.
    // The rights come back before the iterator steps into the folder.
    if (it->is_directory(ignored) && !it->is_symlink(ignored))
      std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                   std::filesystem::perm_options::add, ignored);
  }
  std::filesystem::remove_all(path_, ignored);
}

std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path.string());
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void write_file(const std::filesystem::path& path, const std::string& bytes) {
  // A bare file name has an empty parent, which create_directories would reject.
  if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + path.string());
}

std::vector<std::string> list_dir(const std::filesystem::path& path) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(path)) {
    std::string name = entry.path().filename().string();
    // The slash takes part in the sort: "a.txt" comes before "a/".
    if (entry.is_directory()) name += "/";
    names.push_back(name);
  }
  std::sort(names.begin(), names.end());
  return names;
}

std::string junk_bytes(size_t size, unsigned seed, const std::string& unwanted) {
  std::string bytes(size, '\0');
  for (char& c : bytes) {
    seed = seed * 1103515245u + 12345u;
    // Bits 16 to 23 make the byte, as an LCG's low bits repeat soonest; seed 1 gives 0xC6 first.
    c = static_cast<char>(seed >> 16);
    if (unwanted.find(c) != std::string::npos) c = 'x';
  }
  return bytes;
}

}  // namespace testsupport
