// SPDX-License-Identifier: GPL-2.0-or-later
// The least work VORKAP's archive run needs: the same wget fetch of the index and of every
// archive, each into NAME.TMP; the file mapped; its CRC-32 taken whole; the end record and
// the central directory read, and each entry held to its local header (signature, method,
// sizes, CRC-32 and name), the local entries running without a gap up to the directory;
// each member inflated with zlib's Z_FINISH into one 256 KiB output block (one call for a
// member of at most 256 KiB), its CRC-32 and size compared; and the rename to NAME.zip. It
// knows only the benchmark's data (deflated members with their sizes in the local headers,
// the directory in the members' order, no comment, names one a line) and prints a line only
// for an archive it refuses. Timed against VORKAP to show how far VORKAP's check is from
// what the machine must do.
//
//     archive_floor WGET URL NAMES DOWNLOAD_DIR   (URL ending in "/")
#include <fcntl.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <unordered_map>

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

constexpr uInt out_size = 256 << 10;
const std::unique_ptr<unsigned char[]> out(new unsigned char[out_size]);

// One member's deflated data inflates to `size` bytes of CRC-32 `crc`.
bool member_inflates(const unsigned char* data, std::uint32_t packed, std::uint32_t size,
                     std::uint32_t crc, z_stream& z) {
  if (inflateReset(&z) != Z_OK) return false;
  z.next_in = const_cast<unsigned char*>(data);
  z.avail_in = packed;
  uLong sum = crc32(0, nullptr, 0);
  int status = Z_OK;
  while (status == Z_OK) {
    z.next_out = out.get();
    z.avail_out = out_size;
    status = inflate(&z, Z_FINISH);
    if (status == Z_BUF_ERROR && z.avail_out == 0) status = Z_OK;  // the block is full
    sum = crc32(sum, out.get(), out_size - z.avail_out);
  }
  return status == Z_STREAM_END && z.avail_in == 0 && z.total_out == size && sum == crc;
}

// The end record, the central directory, and each member as its entry gives it.
bool archive_sound(const unsigned char* file, std::size_t size, z_stream& z) {
  if (size < 22) return false;
  const unsigned char* end = file + size - 22;
  if (little_endian(end, 4) != 0x06054b50) return false;
  const std::uint32_t count = little_endian(end + 10, 2), directory = little_endian(end + 16, 4);
  if (directory + little_endian(end + 12, 4) != size - 22) return false;
  const unsigned char* entry = file + directory;
  std::uint32_t next_local = 0;
  for (std::uint32_t n = 0; n < count; ++n) {
    if (entry + 46 > end || little_endian(entry, 4) != 0x02014b50) return false;
    const std::uint32_t crc = little_endian(entry + 16, 4), packed = little_endian(entry + 20, 4),
                        unpacked = little_endian(entry + 24, 4),
                        name_length = little_endian(entry + 28, 2),
                        local = little_endian(entry + 42, 4);
    const unsigned char* header = file + local;
    if (local != next_local || local + 30 > directory || little_endian(header, 4) != 0x04034b50 ||
        little_endian(header + 8, 2) != 8 || little_endian(header + 14, 4) != crc ||
        little_endian(header + 18, 4) != packed || little_endian(header + 22, 4) != unpacked ||
        little_endian(header + 26, 2) != name_length ||
        std::memcmp(header + 30, entry + 46, name_length) != 0)
      return false;
    const std::uint32_t data = local + 30 + name_length + little_endian(header + 28, 2);
    if (data + packed > directory || !member_inflates(file + data, packed, unpacked, crc, z))
      return false;
    next_local = data + packed;
    entry += 46 + name_length + little_endian(entry + 30, 2) + little_endian(entry + 32, 2);
  }
  return next_local == directory && entry == end;
}

// The file's bytes, mapped, its CRC-32 compared and the archive checked.
bool file_sound(const std::string& path, std::uint32_t crc, z_stream& z) {
  const int fd = open(path.c_str(), O_RDONLY);
  struct stat info {};
  if (fd < 0 || fstat(fd, &info) != 0 || info.st_size <= 0) return false;
  const auto size = static_cast<std::size_t>(info.st_size);
  void* mapped = mmap(nullptr, size, PROT_READ, MAP_PRIVATE | MAP_POPULATE, fd, 0);
  close(fd);
  if (mapped == MAP_FAILED) return false;
  const auto* bytes = static_cast<const unsigned char*>(mapped);
  const bool sound =
      crc32(0, bytes, static_cast<uInt>(size)) == crc && archive_sound(bytes, size, z);
  munmap(mapped, size);
  return sound;
}

// Each package's CRC-32 from the index's rows: name TAB version TAB description TAB CRC-32.
std::unordered_map<std::string, std::uint32_t> index_checksums(const char* path) {
  std::unordered_map<std::string, std::uint32_t> checksums;
  std::ifstream index(path);
  std::string line;
  std::getline(index, line);  // the header
  while (std::getline(index, line)) {
    const std::size_t tab = line.find('\t'), last = line.rfind('\t');
    checksums[line.substr(0, tab)] =
        static_cast<std::uint32_t>(std::stoul(line.substr(last + 1), nullptr, 16));
  }
  return checksums;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 5) return 2;
  const char* wget = argv[1];
  const std::string url = argv[2], folder = std::string(argv[4]) + "/";
  if (!fetch(wget, url + "index.lst", "index.lst")) std::printf("no index\n");
  const auto checksums = index_checksums("index.lst");
  z_stream z{};
  if (inflateInit2(&z, -MAX_WBITS) != Z_OK) return 1;
  std::ifstream names(argv[3]);
  for (std::string name; std::getline(names, name);) {
    const std::string temporary = folder + name + ".TMP";
    const auto crc = checksums.find(name);
    const bool sound = crc != checksums.end() && fetch(wget, url + name + ".zip", temporary) &&
                       file_sound(temporary, crc->second, z) &&
                       rename(temporary.c_str(), (folder + name + ".zip").c_str()) == 0;
    if (!sound) std::printf("refused %s\n", name.c_str());
  }
  unlink("index.lst");
  return 0;
}
