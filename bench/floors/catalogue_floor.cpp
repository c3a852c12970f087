// SPDX-License-Identifier: GPL-2.0-or-later
// The least work VORKAP's catalogue run needs: the same wget fetch of every index, each read
// with one read onto the end of one block of all their texts; an open-addressing hash, sized
// once from the rows the headers count and at most two thirds full, from each name to where
// its version begins in that block (the first repository's row wins), in slots of 12 bytes;
// and the same check of the installed-package list, each record's lower-cased name looked
// up and its version compared. It knows only the benchmark's data (names of 1 to 8 bytes,
// LF-ended rows, headers that count their rows, less than 4 GiB of indexes, every package
// up to date), and prints a line only for a package that is not. Timed against VORKAP to
// show how far VORKAP is from what the machine must do.
//
//     catalogue_floor WGET LIST URL...   (each URL ending in "/")
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

extern char** environ;

namespace {

// Names are at most 8 bytes in the benchmark's data, so a name is its 8 bytes, zero-padded,
// kept as two 4-byte halves so that a slot takes 12 bytes.
struct Slot {
  std::uint32_t name_low;  // 0 in both halves: a free slot
  std::uint32_t name_high;
  std::uint32_t version;  // where the row's version begins in `texts`
};
Slot* slots = nullptr;
std::size_t capacity = 0;

std::uint64_t key_of(const char* name, std::size_t length) {
  std::uint64_t key = 0;
  std::memcpy(&key, name, length);
  return key;
}

std::uint64_t name_of(const Slot& slot) {
  return std::uint64_t{slot.name_high} << 32 | slot.name_low;
}

std::size_t place_of(std::uint64_t name) {
  const auto high = static_cast<std::uint32_t>((name * 0x9E3779B97F4A7C15u) >> 32);
  return static_cast<std::size_t>((static_cast<std::uint64_t>(high) * capacity) >> 32);
}

Slot& slot_for(std::uint64_t name) {
  for (std::size_t at = place_of(name);; at = at + 1 == capacity ? 0 : at + 1)
    if (name_of(slots[at]) == 0 || name_of(slots[at]) == name) return slots[at];
}

// All the indexes' texts, one after the other; realloc moves a block this large by
// remapping its pages, not by copying them.
char* texts = nullptr;
std::size_t texts_size = 0;

// Reads the file onto the end of `texts`; where its bytes begin.
std::size_t append_file(const char* path) {
  const int fd = open(path, O_RDONLY);
  struct stat info {};
  if (fd < 0 || fstat(fd, &info) != 0) std::exit(1);
  const auto size = static_cast<std::size_t>(info.st_size);
  texts = static_cast<char*>(std::realloc(texts, texts_size + size));
  if (texts == nullptr || read(fd, texts + texts_size, size) != static_cast<ssize_t>(size))
    std::exit(1);
  close(fd);
  const std::size_t at = texts_size;
  texts_size += size;
  return at;
}

bool fetch(const char* wget, const std::string& url) {
  std::string output = "-Ovorkap.tmp";
  char* args[] = {const_cast<char*>(wget), const_cast<char*>(url.c_str()), const_cast<char*>("-q"),
                  output.data(), nullptr};
  pid_t child = 0;
  int status = 0;
  return posix_spawn(&child, wget, nullptr, nullptr, args, environ) == 0 &&
         waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// The row count that a header gives as its fourth field.
std::size_t counted_rows(const char* header, const char* end) {
  for (int tabs = 0; tabs < 3; ++tabs)
    header = static_cast<const char*>(
                 std::memchr(header, '\t', static_cast<std::size_t>(end - header))) +
             1;
  return std::strtoull(header, nullptr, 10);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) return 2;
  struct Rows {
    std::size_t begin, end;  // in `texts`, after the header
  };
  std::vector<Rows> rows;
  std::size_t count = 0;
  for (int repo = 3; repo < argc; ++repo) {
    if (!fetch(argv[1], std::string(argv[repo]) + "index.lst")) {
      std::printf("no index from %s\n", argv[repo]);
      continue;
    }
    const std::size_t at = append_file("vorkap.tmp");
    const char* text = texts + at;
    const char* end = texts + texts_size;
    if (texts_size - at < 9 || std::memcmp(text, "FD-REPOv1", 9) != 0) return 1;
    const char* lf = static_cast<const char*>(std::memchr(text, '\n', texts_size - at));
    count += counted_rows(text, lf);
    rows.push_back(
        {static_cast<std::size_t>(lf + 1 - texts), static_cast<std::size_t>(end - texts)});
  }
  unlink("vorkap.tmp");
  capacity = count + count / 2 + 1;
  slots = static_cast<Slot*>(std::calloc(capacity, sizeof(Slot)));
  if (slots == nullptr) return 1;
  // Each row's slot is asked for 16 rows ahead of its insertion, so the waits for memory
  // overlap; the rows still go in in their order.
  struct Pending {
    std::uint64_t name;
    std::uint32_t version;
  };
  constexpr std::size_t ahead = 16;
  Pending pending[ahead];
  std::size_t queued = 0;
  auto insert = [](const Pending& row) {
    Slot& slot = slot_for(row.name);
    if (name_of(slot) == 0)
      slot = {static_cast<std::uint32_t>(row.name), static_cast<std::uint32_t>(row.name >> 32),
              row.version};
  };
  for (const Rows& index : rows) {
    const char* at = texts + index.begin;
    const char* end = texts + index.end;
    for (; at < end; ++queued) {
      const char* lf =
          static_cast<const char*>(std::memchr(at, '\n', static_cast<std::size_t>(end - at)));
      const char* tab =
          static_cast<const char*>(std::memchr(at, '\t', static_cast<std::size_t>(lf - at)));
      Pending& next = pending[queued % ahead];
      if (queued >= ahead) insert(next);
      next = {key_of(at, static_cast<std::size_t>(tab - at)),
              static_cast<std::uint32_t>(tab + 1 - texts)};
      __builtin_prefetch(&slots[place_of(next.name)]);
      at = lf + 1;
    }
  }
  const std::size_t oldest = queued < ahead ? 0 : queued;
  for (std::size_t n = 0; n < std::min(queued, ahead); ++n) insert(pending[(oldest + n) % ahead]);

  const std::size_t list_at = append_file(argv[2]);
  const char* at = texts + list_at;
  const char* end = texts + texts_size;
  char name[8];
  while (at < end) {
    const char* lf =
        static_cast<const char*>(std::memchr(at, '\n', static_cast<std::size_t>(end - at)));
    if (lf == nullptr) lf = end;
    const char* line_end = lf > at && lf[-1] == '\r' ? lf - 1 : lf;
    const char* comma =
        static_cast<const char*>(std::memchr(at, ',', static_cast<std::size_t>(line_end - at)));
    if (comma != nullptr && comma - at <= 8) {
      const auto length = static_cast<std::size_t>(comma - at);
      for (std::size_t i = 0; i < length; ++i)
        name[i] = at[i] >= 'A' && at[i] <= 'Z' ? static_cast<char>(at[i] - 'A' + 'a') : at[i];
      const Slot& slot = slot_for(key_of(name, length));
      const std::string_view installed(comma + 1, static_cast<std::size_t>(line_end - comma - 1));
      if (name_of(slot) == 0) {
        std::printf("missing %.*s\n", static_cast<int>(length), name);
      } else {
        const char* version = texts + slot.version;
        std::size_t length_of_version = 0;
        while (version[length_of_version] != '\t' && version[length_of_version] != '\n')
          ++length_of_version;
        if (std::string_view(version, length_of_version) != installed)
          std::printf("fetch %.*s\n", static_cast<int>(length), name);
      }
    }
    at = lf + 1;
  }
  return 0;
}
