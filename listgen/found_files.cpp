// SPDX-License-Identifier: GPL-2.0-or-later
#include "found_files.h"

#include <cstring>

namespace {

unsigned char ascii_upper(char c) {
  const auto byte = static_cast<unsigned char>(c);
  return byte >= 'a' && byte <= 'z' ? static_cast<unsigned char>(byte - 32) : byte;
}

bool same_stem(const char* a, const char* b, std::size_t length) {
  for (std::size_t i = 0; i < length; ++i)
    if (ascii_upper(a[i]) != ascii_upper(b[i])) return false;
  return true;
}

std::size_t stem_hash(const char* name, std::size_t stem) {
  std::uint64_t hash = 14695981039346656037u;
  for (std::size_t i = 0; i < stem; ++i) hash = (hash ^ ascii_upper(name[i])) * 1099511628211u;
  return static_cast<std::size_t>(hash ^ hash >> 32);
}

}  // namespace

void add_found_file(FoundFiles& found, const char* name, std::size_t place) {
  const std::size_t length = std::strlen(name);
  const char* dot = static_cast<const char*>(std::memchr(name, '.', length));
  const std::size_t stem = dot == nullptr ? length : static_cast<std::size_t>(dot - name);
  found.files.push_back({found.names.size(), stem, place, false});
  found.names.insert(found.names.end(), name, name + length + 1);
}

const char* name_of(const FoundFiles& found, const FoundFile& file) {
  return found.names.data() + file.name;
}

void keep_newest_of_each_name(FoundFiles& found, ModifiedTime modified_time, const void* platform) {
  // An open-addressed table of the files kept so far, by package name.
  std::size_t size = 16;
  while (size < 2 * found.files.size()) size *= 2;
  constexpr std::size_t empty = static_cast<std::size_t>(-1);
  std::vector<std::size_t> slots(size, empty);
  for (std::size_t i = 0; i < found.files.size(); ++i) {
    FoundFile& file = found.files[i];
    const char* name = name_of(found, file);
    std::size_t slot = stem_hash(name, file.stem) & (size - 1);
    for (;; slot = (slot + 1) & (size - 1)) {
      if (slots[slot] == empty) {
        slots[slot] = i;
        break;
      }
      FoundFile& kept = found.files[slots[slot]];
      if (kept.stem != file.stem || !same_stem(name_of(found, kept), name, file.stem)) continue;
      if (modified_time(platform, file) > modified_time(platform, kept)) {
        kept.left_out = true;
        slots[slot] = i;
      } else {
        file.left_out = true;
      }
      break;
    }
  }
}

bool settle_on_listed_file(FoundFiles& found) {
  while (found.current < found.files.size() && found.files[found.current].left_out) ++found.current;
  return found.current < found.files.size();
}
