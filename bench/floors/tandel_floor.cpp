// SPDX-License-Identifier: GPL-2.0-or-later
// The least work TANDEL's job needs: every DOSDIR/APPINFO/*.LSM read with one 512-byte read,
// its "Version:" line turned into a NAME,VERSION CR LF record, one buffered writer. It knows
// only the benchmark's files (Version within the first 512 bytes, names with one dot), and is
// timed against TANDEL to show how far TANDEL is from what the machine must do.
//
//     tandel_floor DOSDIR OUTPUT
#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

char output[1 << 16];
std::size_t used = 0;
int out_fd = -1;

void flush() {
  if (used > 0 && write(out_fd, output, used) != static_cast<ssize_t>(used)) std::exit(1);
  used = 0;
}

void put(const char* bytes, std::size_t size) {
  if (used + size > sizeof output) flush();
  std::memcpy(output + used, bytes, size);
  used += size;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) return 2;
  char appinfo[4096];
  if (std::snprintf(appinfo, sizeof appinfo, "%s/APPINFO", argv[1]) >= int{sizeof appinfo})
    return 1;
  DIR* folder = opendir(appinfo);
  out_fd = open(argv[2], O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (folder == nullptr || out_fd < 0) return 1;
  char file[512];
  while (const dirent* entry = readdir(folder)) {
    const std::size_t length = std::strlen(entry->d_name);
    if (length < 5 || strcasecmp(entry->d_name + length - 4, ".LSM") != 0) continue;
    const int fd = openat(dirfd(folder), entry->d_name, O_RDONLY);
    if (fd < 0) return 1;
    const ssize_t got = read(fd, file, sizeof file);
    close(fd);
    if (got <= 0) continue;
    const char* line =
        static_cast<const char*>(memmem(file, static_cast<std::size_t>(got), "\nVersion:", 9));
    if (line == nullptr) continue;
    const char* end = file + got;
    const char* value = line + 9;
    while (value < end && (*value == ' ' || *value == '\t')) ++value;
    const char* stop = value;
    while (stop < end && *stop != '\r' && *stop != '\n') ++stop;
    put(entry->d_name, static_cast<std::size_t>(std::strchr(entry->d_name, '.') - entry->d_name));
    put(",", 1);
    put(value, static_cast<std::size_t>(stop - value));
    put("\r\n", 2);
  }
  flush();
  closedir(folder);
  return close(out_fd) == 0 ? 0 : 1;
}
