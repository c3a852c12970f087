// SPDX-License-Identifier: GPL-2.0-or-later
// The least work VORKAP's catalogue run needs: the same wget fetch of every index, each read
// with one read, an open-addressing hash from each name to views of its name and version in
// the text (the first repository's row wins), and the same check of the installed-package
// list, each record's lower-cased name looked up and its version compared. It knows only the
// benchmark's data (names of 1 to 8 bytes, LF-ended rows, every package up to date), and
// prints a line only for a package that is not. Timed against VORKAP to show how far VORKAP
// is from what the machine must do.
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
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

extern char** environ;

namespace {

// Names are at most 8 bytes in the benchmark's data, so a name is its 8 bytes, zero-padded.
struct Slot {
  std::uint64_t name;  // 0: a free slot
  const char* version;
  std::uint32_t version_length;
};
std::vector<Slot> slots;

std::uint64_t key_of(const char* name, std::size_t length) {
  std::uint64_t key = 0;
  std::memcpy(&key, name, length);
  return key;
}

// The table is sized once for every row, counted beforehand at the speed of memory.
std::size_t place_of(std::uint64_t name) {
  const auto high = static_cast<std::uint32_t>((name * 0x9E3779B97F4A7C15u) >> 32);
  return static_cast<std::size_t>((static_cast<std::uint64_t>(high) * slots.size()) >> 32);
}

Slot& slot_for(std::uint64_t name) {
  for (std::size_t at = place_of(name);; at = at + 1 == slots.size() ? 0 : at + 1)
    if (slots[at].name == 0 || slots[at].name == name) return slots[at];
}

std::unique_ptr<char[]> read_whole(const char* path, std::size_t& size) {
  const int fd = open(path, O_RDONLY);
  struct stat info {};
  if (fd < 0 || fstat(fd, &info) != 0) std::exit(1);
  size = static_cast<std::size_t>(info.st_size);
  std::unique_ptr<char[]> bytes(new char[size]);
  if (read(fd, bytes.get(), size) != static_cast<ssize_t>(size)) std::exit(1);
  close(fd);
  return bytes;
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

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) return 2;
  std::vector<std::unique_ptr<char[]>> texts;
  std::vector<std::string_view> rows;  // each index's rows, after its header
  for (int repo = 3; repo < argc; ++repo) {
    if (!fetch(argv[1], std::string(argv[repo]) + "index.lst")) {
      std::printf("no index from %s\n", argv[repo]);
      continue;
    }
    std::size_t size = 0;
    texts.push_back(read_whole("vorkap.tmp", size));
    const char* text = texts.back().get();
    if (size < 9 || std::memcmp(text, "FD-REPOv1", 9) != 0) return 1;
    const char* first = static_cast<const char*>(std::memchr(text, '\n', size)) + 1;
    rows.emplace_back(first, static_cast<std::size_t>(text + size - first));
  }
  unlink("vorkap.tmp");
  std::size_t count = 0;
  for (std::string_view text : rows)
    count += static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
  slots.assign(count + count / 2 + 1, Slot{});
  // Each row's slot is asked for 16 rows ahead of its insertion, so the waits for memory
  // overlap; the rows still go in in their order.
  constexpr std::size_t ahead = 16;
  Slot pending[ahead];
  std::size_t queued = 0;
  auto insert = [](const Slot& row) {
    Slot& slot = slot_for(row.name);
    if (slot.name == 0) slot = row;
  };
  for (std::string_view text : rows) {
    const char* at = text.data();
    const char* end = at + text.size();
    for (; at < end; ++queued) {
      const char* lf =
          static_cast<const char*>(std::memchr(at, '\n', static_cast<std::size_t>(end - at)));
      const char* tab =
          static_cast<const char*>(std::memchr(at, '\t', static_cast<std::size_t>(lf - at)));
      const char* version_end = static_cast<const char*>(
          std::memchr(tab + 1, '\t', static_cast<std::size_t>(lf - tab - 1)));
      if (version_end == nullptr) version_end = lf;
      Slot& next = pending[queued % ahead];
      if (queued >= ahead) insert(next);
      next = {key_of(at, static_cast<std::size_t>(tab - at)), tab + 1,
              static_cast<std::uint32_t>(version_end - tab - 1)};
      __builtin_prefetch(&slots[place_of(next.name)]);
      at = lf + 1;
    }
  }
  const std::size_t oldest = queued < ahead ? 0 : queued;
  for (std::size_t n = 0; n < std::min(queued, ahead); ++n) insert(pending[(oldest + n) % ahead]);

  std::size_t size = 0;
  const std::unique_ptr<char[]> list = read_whole(argv[2], size);
  const char* at = list.get();
  const char* end = at + size;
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
      if (slot.name == 0)
        std::printf("missing %.*s\n", static_cast<int>(length), name);
      else if (std::string_view(slot.version, slot.version_length) != installed)
        std::printf("fetch %.*s\n", static_cast<int>(length), name);
    }
    at = lf + 1;
  }
  return 0;
}
