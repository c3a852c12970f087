// SPDX-License-Identifier: GPL-2.0-or-later
// The least work VORKAP's archive run needs: the same wget fetch of the index and of every
// archive, each into NAME.TMP, read with one read, each member inflated with zlib into a
// 256 KB buffer and its CRC-32 compared, and the file renamed to NAME.zip. It knows only the
// benchmark's data (small deflated archives with their sizes in the local headers, names
// one a line) and prints a line only for an archive it refuses. Timed against VORKAP to show
// how far VORKAP's check is from what the machine must do.
//
//     archive_floor WGET URL NAMES DOWNLOAD_DIR   (URL ending in "/")
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

extern char** environ;

namespace {

bool fetch(const char* wget, const std::string& url, const std::string& file) {
  const std::string output = "-O" + file;
  char* args[] = {const_cast<char*>(wget), const_cast<char*>(url.c_str()), const_cast<char*>("-q"),
                  const_cast<char*>(output.c_str()), nullptr};
  pid_t child = 0;
  int status = 0;
  return posix_spawn(&child, wget, nullptr, nullptr, args, environ) == 0 &&
         waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

std::uint32_t little_endian(const unsigned char* bytes, int count) {
  std::uint32_t value = 0;
  for (int i = count - 1; i >= 0; --i) value = (value << 8) | bytes[i];
  return value;
}

std::vector<unsigned char> file_bytes(1 << 20);
std::unique_ptr<unsigned char[]> out(new unsigned char[256 << 10]);

// Every local entry's data inflates to its header's CRC-32.
bool members_inflate(const unsigned char* at, const unsigned char* end, z_stream& z) {
  while (end - at >= 30 && little_endian(at, 4) == 0x04034b50) {
    const std::uint32_t crc = little_endian(at + 14, 4), packed = little_endian(at + 18, 4);
    at += 30 + little_endian(at + 26, 2) + little_endian(at + 28, 2);
    if (static_cast<std::uint32_t>(end - at) < packed || inflateReset(&z) != Z_OK) return false;
    z.next_in = const_cast<unsigned char*>(at);
    z.avail_in = packed;
    uLong sum = crc32(0, nullptr, 0);
    int status = Z_OK;
    while (status == Z_OK) {
      z.next_out = out.get();
      z.avail_out = 256 << 10;
      status = inflate(&z, Z_NO_FLUSH);
      sum = crc32(sum, out.get(), static_cast<uInt>((256 << 10) - z.avail_out));
    }
    if (status != Z_STREAM_END || sum != crc) return false;
    at += packed;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 5) return 2;
  const char* wget = argv[1];
  const std::string url = argv[2], folder = std::string(argv[4]) + "/";
  if (!fetch(wget, url + "index.lst", "index.lst")) std::printf("no index\n");
  z_stream z{};
  if (inflateInit2(&z, -MAX_WBITS) != Z_OK) return 1;
  std::ifstream names(argv[3]);
  for (std::string name; std::getline(names, name);) {
    const std::string temporary = folder + name + ".TMP";
    bool sound = fetch(wget, url + name + ".zip", temporary);
    const int fd = sound ? open(temporary.c_str(), O_RDONLY) : -1;
    const ssize_t size = fd < 0 ? -1 : read(fd, file_bytes.data(), file_bytes.size());
    if (fd >= 0) close(fd);
    sound = size > 0 && members_inflate(file_bytes.data(), file_bytes.data() + size, z) &&
            rename(temporary.c_str(), (folder + name + ".zip").c_str()) == 0;
    if (!sound) std::printf("refused %s\n", name.c_str());
  }
  unlink("index.lst");
  return 0;
}
