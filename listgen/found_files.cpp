// SPDX-License-Identifier: GPL-2.0-or-later
#include "found_files.h"

#include "../codepage/ascii.h"

#include <cstring>
#include <new>

namespace {

// A record: the place and the mark in 4 bytes, then the name and its zero.
constexpr std::size_t block_size = 1 << 16;
constexpr std::size_t header_size = 4;
// The mark is the top bit of the record's 4-byte header, which leaves the place the 31 bits below
// it.
constexpr std::uint32_t left_out_mark = 0x80000000u;
constexpr FoundFile no_file = 0xFFFFFFFFu;  // no record can start at the last offset

bool ends_package_name(unsigned char c) {
  return c == 0 || c == '.';
}

// The names agree up to their first "." (or their end) without regard to ASCII case.
bool same_package_name(const char* a, const char* b) {
  for (;; ++a, ++b) {
    const auto x = static_cast<unsigned char>(*a), y = static_cast<unsigned char>(*b);
    // An end in one name counts only when the other ends at the same position: "fdisk.lsm" and
    // "FDISK" agree, "two.lsm" and "twofold.lsm" do not.
    if (ends_package_name(x) || ends_package_name(y))
      return ends_package_name(x) && ends_package_name(y);
    if (ascii_upper(x) != ascii_upper(y)) return false;
  }
}

// This must stop at the same characters and fold case the same way as same_package_name, or files
// of one name could start at different slots and both be kept.
std::size_t package_name_hash(const char* name) {
  std::uint64_t hash = 14695981039346656037u;
  for (const char* at = name; !ends_package_name(static_cast<unsigned char>(*at)); ++at)
    hash = (hash ^ ascii_upper(static_cast<unsigned char>(*at))) * 1099511628211u;
  // The table uses only the low bits, so the high half is mixed into them.
  return static_cast<std::size_t>(hash ^ hash >> 32);
}

unsigned char* record(const FoundFiles& found, FoundFile file) {
  return found.blocks[file >> 16].get() + (file & 0xFFFF);
}

std::uint32_t header_of(const FoundFiles& found, FoundFile file) {
  std::uint32_t header;
  // Records follow one another without padding, so a header can lie at any address; memcpy reads
  // it without needing alignment.
  std::memcpy(&header, record(found, file), sizeof header);
  return header;
}

void mark_left_out(FoundFiles& found, FoundFile file) {
  const std::uint32_t header = header_of(found, file) | left_out_mark;
  std::memcpy(record(found, file), &header, sizeof header);
}

bool left_out(const FoundFiles& found, FoundFile file) {
  return (header_of(found, file) & left_out_mark) != 0;
}

bool at_end(const FoundFiles& found, FoundFile file) {
  return (file >> 16) >= found.blocks.size();
}

FoundFile next_file(const FoundFiles& found, FoundFile file) {
  const std::size_t block = file >> 16;
  const std::size_t next = (file & 0xFFFF) + header_size + std::strlen(name_of(found, file)) + 1;
  if (next < found.block_used[block]) return static_cast<FoundFile>(block << 16 | next);
  // After the last record of block 2 this gives 0x00030000: the first record of block 3, or the
  // end when there are only three blocks.
  return static_cast<FoundFile>((block + 1) << 16);
}

}  // namespace

void add_found_file(FoundFiles& found, const char* name, std::uint32_t place) {
  const std::size_t size = header_size + std::strlen(name) + 1;
  // Names are at most a few hundred bytes on every platform, and 65,536 blocks hold 4 GB.
  if (size >= block_size || place >= left_out_mark) throw std::bad_alloc();
  // The used count must fit 16 bits, so it may reach 65,535 at most; a record that would fill the
  // block completely starts a new one.
  if (found.blocks.empty() || found.block_used.back() + size >= block_size) {
    if (found.blocks.size() == block_size) throw std::bad_alloc();
    found.blocks.push_back(std::make_unique_for_overwrite<unsigned char[]>(block_size));
    found.block_used.push_back(0);
  }
  unsigned char* at = found.blocks.back().get() + found.block_used.back();
  std::memcpy(at, &place, sizeof place);
  std::memcpy(at + header_size, name, size - header_size);
  found.block_used.back() = static_cast<std::uint16_t>(found.block_used.back() + size);
  ++found.count;
}

const char* name_of(const FoundFiles& found, FoundFile file) {
  return reinterpret_cast<const char*>(record(found, file) + header_size);
}

std::uint32_t place_of(const FoundFiles& found, FoundFile file) {
  return header_of(found, file) & ~left_out_mark;
}

void keep_newest_of_each_name(FoundFiles& found, ModifiedTime modified_time, const void* platform) {
  // An open-addressed table of the files kept so far, by package name, at most two thirds
  // full.
  std::size_t size = 16;
  while (size < found.count + found.count / 2) size *= 2;
  // The size is a power of two for the mask below and at least one and a half times the count, so
  // a search always meets a free slot: 20 files give 32 slots.
  std::vector<FoundFile> slots(size, no_file);
  for (FoundFile file = 0; !at_end(found, file); file = next_file(found, file)) {
    const char* name = name_of(found, file);
    for (std::size_t slot = package_name_hash(name) & (size - 1);; slot = (slot + 1) & (size - 1)) {
      if (slots[slot] == no_file) {
        slots[slot] = file;
        break;
      }
      const FoundFile kept = slots[slot];
      if (!same_package_name(name_of(found, kept), name)) continue;
      if (modified_time(platform, found, file) > modified_time(platform, found, kept)) {
        mark_left_out(found, kept);
        // The newer file takes over the slot, so later files of the name are compared with it. A
        // slot is never emptied, which would cut searches short.
        slots[slot] = file;
      } else {
        mark_left_out(found, file);
      }
      break;
    }
  }
}

bool settle_on_listed_file(FoundFiles& found) {
  while (!at_end(found, found.current) && left_out(found, found.current))
    found.current = next_file(found, found.current);
  return !at_end(found, found.current);
}

// This reads the current record's name to find the next, so settle_on_listed_file must have
// returned true before. The next file may be a left-out one, so settle again before using it.
void step_past_current_file(FoundFiles& found) {
  found.current = next_file(found, found.current);
}
