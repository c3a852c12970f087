// TANDEL's system services on Linux and other POSIX systems.
//
// A FreeDOS tree copied to a Linux disk may hold its metadata folder as APPINFO, appinfo or
// both, and its files in either case; DOS would see one folder and find them all. So the
// search takes every folder whose name matches the pattern's last folder without regard to
// case, and every file in it whose name matches "*.LSM" the same way.

#include <dirent.h>
#include <fcntl.h>
#include <fnmatch.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "system.h"

extern char** environ;

namespace sys {

const char directory_separator = '/';

namespace {

struct Search {
  std::string logical_prefix;            // the pattern up to its last "/", as the core writes it
  std::string mask;                      // "*.LSM"
  std::vector<std::string> directories;  // the real folders behind logical_prefix
  std::size_t next_directory = 0;
  DIR* directory = nullptr;
  std::string current_directory;
  std::string current_name;
};

// The search whose last found file the core is about to open.
Search* current_search = nullptr;

bool same_ignoring_case(const char* a, const char* b) {
  for (; *a != 0 && *b != 0; ++a, ++b) {
    unsigned char x = static_cast<unsigned char>(*a), y = static_cast<unsigned char>(*b);
    if (x >= 'a' && x <= 'z') x = static_cast<unsigned char>(x - 32);
    if (y >= 'a' && y <= 'z') y = static_cast<unsigned char>(y - 32);
    if (x != y) return false;
  }
  return *a == *b;
}

bool is_directory(const std::string& path, struct stat& info) {
  return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// The folders whose name is `last` without regard to case, each real folder once (a link
// appinfo -> APPINFO is the same folder), in the order `parent` lists them.
std::vector<std::string> matching_directories(const std::string& parent, const std::string& last) {
  std::vector<std::string> found;
  std::vector<std::pair<dev_t, ino_t>> seen;
  std::string base =
      parent == "/" || parent.empty() || parent.back() == '/' ? parent : parent + "/";
  if (last.empty() || last == "." || last == "..") {
    struct stat info {};
    if (is_directory(base + last, info)) found.push_back(base + last);
    return found;
  }
  DIR* listing = opendir(parent.empty() ? "." : parent.c_str());
  if (listing == nullptr) return found;
  while (dirent* entry = readdir(listing)) {
    if (!same_ignoring_case(entry->d_name, last.c_str())) continue;
    std::string path = base + entry->d_name;
    struct stat info {};
    if (!is_directory(path, info)) continue;
    std::pair<dev_t, ino_t> identity{info.st_dev, info.st_ino};
    bool repeated = false;
    for (const auto& other : seen) repeated = repeated || other == identity;
    if (repeated) continue;
    seen.push_back(identity);
    found.push_back(path);
  }
  closedir(listing);
  return found;
}

// A name the list can carry: DOS would never return one with a comma or a control byte,
// and either would break the NAME,version line it becomes.
bool fits_in_list(const char* name) {
  for (const char* at = name; *at != 0; ++at) {
    unsigned char byte = static_cast<unsigned char>(*at);
    if (byte < 32 || byte == ',') return false;
  }
  return true;
}

bool is_ordinary_file(const std::string& directory, const dirent* entry) {
  if (entry->d_type == DT_REG) return true;
  if (entry->d_type != DT_LNK && entry->d_type != DT_UNKNOWN) return false;
  struct stat info {};
  std::string path = directory + "/" + entry->d_name;
  return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

bool advance(Search& search, SearchRecord& record) {
  for (;;) {
    if (search.directory == nullptr) {
      if (search.next_directory == search.directories.size()) return false;
      search.current_directory = search.directories[search.next_directory++];
      search.directory = opendir(search.current_directory.c_str());
      continue;
    }
    dirent* entry = readdir(search.directory);
    if (entry == nullptr) {
      closedir(search.directory);
      search.directory = nullptr;
      continue;
    }
    const char* name = entry->d_name;
    if (name[0] == '.' || !fits_in_list(name)) continue;
    if (fnmatch(search.mask.c_str(), name, FNM_CASEFOLD | FNM_PERIOD) != 0) continue;
    if (!is_ordinary_file(search.current_directory, entry)) continue;
    search.current_name = name;
    record.name = search.current_name.c_str();
    return true;
  }
}

void end_search(SearchRecord& record) {
  auto* search = static_cast<Search*>(record.state);
  if (search == nullptr) return;
  if (search->directory != nullptr) closedir(search->directory);
  if (current_search == search) current_search = nullptr;
  delete search;
  record.state = nullptr;
}

int open_retrying(const char* path, int flags, mode_t mode = 0) {
  int fd;
  do fd = open(path, flags | O_CLOEXEC, mode);
  while (fd < 0 && errno == EINTR);
  return fd;
}

void write_all(int fd, const unsigned char* bytes, unsigned long count) {
  while (count != 0) {
    ssize_t written = write(fd, bytes, count);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return;
    bytes += written;
    count -= static_cast<unsigned long>(written);
  }
}

// The read position of the one metadata file open at a time, kept here so that a seek and
// the reads after it cost a pread each rather than an lseek more per file.
struct ReadPosition {
  int fd = -1;
  off_t offset = 0;
};
ReadPosition read_position;

// UTF-8 for the bytes 128 to 255 of code page 852.
const char* const cp852_upper_half[128] = {
    "\xc3\x87",     "\xc3\xbc",     "\xc3\xa9",     "\xc3\xa2",     "\xc3\xa4",     "\xc5\xaf",
    "\xc4\x87",     "\xc3\xa7",     "\xc5\x82",     "\xc3\xab",     "\xc5\x90",     "\xc5\x91",
    "\xc3\xae",     "\xc5\xb9",     "\xc3\x84",     "\xc4\x86",     "\xc3\x89",     "\xc4\xb9",
    "\xc4\xba",     "\xc3\xb4",     "\xc3\xb6",     "\xc4\xbd",     "\xc4\xbe",     "\xc5\x9a",
    "\xc5\x9b",     "\xc3\x96",     "\xc3\x9c",     "\xc5\xa4",     "\xc5\xa5",     "\xc5\x81",
    "\xc3\x97",     "\xc4\x8d",     "\xc3\xa1",     "\xc3\xad",     "\xc3\xb3",     "\xc3\xba",
    "\xc4\x84",     "\xc4\x85",     "\xc5\xbd",     "\xc5\xbe",     "\xc4\x98",     "\xc4\x99",
    "\xc2\xac",     "\xc5\xba",     "\xc4\x8c",     "\xc5\x9f",     "\xc2\xab",     "\xc2\xbb",
    "\xe2\x96\x91", "\xe2\x96\x92", "\xe2\x96\x93", "\xe2\x94\x82", "\xe2\x94\xa4", "\xc3\x81",
    "\xc3\x82",     "\xc4\x9a",     "\xc5\x9e",     "\xe2\x95\xa3", "\xe2\x95\x91", "\xe2\x95\x97",
    "\xe2\x95\x9d", "\xc5\xbb",     "\xc5\xbc",     "\xe2\x94\x90", "\xe2\x94\x94", "\xe2\x94\xb4",
    "\xe2\x94\xac", "\xe2\x94\x9c", "\xe2\x94\x80", "\xe2\x94\xbc", "\xc4\x82",     "\xc4\x83",
    "\xe2\x95\x9a", "\xe2\x95\x94", "\xe2\x95\xa9", "\xe2\x95\xa6", "\xe2\x95\xa0", "\xe2\x95\x90",
    "\xe2\x95\xac", "\xc2\xa4",     "\xc4\x91",     "\xc4\x90",     "\xc4\x8e",     "\xc3\x8b",
    "\xc4\x8f",     "\xc5\x87",     "\xc3\x8d",     "\xc3\x8e",     "\xc4\x9b",     "\xe2\x94\x98",
    "\xe2\x94\x8c", "\xe2\x96\x88", "\xe2\x96\x84", "\xc5\xa2",     "\xc5\xae",     "\xe2\x96\x80",
    "\xc3\x93",     "\xc3\x9f",     "\xc3\x94",     "\xc5\x83",     "\xc5\x84",     "\xc5\x88",
    "\xc5\xa0",     "\xc5\xa1",     "\xc5\x94",     "\xc3\x9a",     "\xc5\x95",     "\xc5\xb0",
    "\xc3\xbd",     "\xc3\x9d",     "\xc5\xa3",     "\xc2\xb4",     "\xc2\xad",     "\xcb\x9d",
    "\xcb\x9b",     "\xcb\x87",     "\xcb\x98",     "\xc2\xa7",     "\xc3\xb7",     "\xc2\xb8",
    "\xc2\xb0",     "\xc2\xa8",     "\xcb\x99",     "\xc5\xb1",     "\xc5\x98",     "\xc5\x99",
    "\xe2\x96\xa0", "\xc2\xa0",
};

}  // namespace

char reported_switch_character() {
  return 0;
}

const char* environment_value(const char* name) {
  const char* loose_match = nullptr;
  std::size_t length = std::strlen(name);
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const char* eq = std::strchr(*entry, '=');
    if (eq == nullptr || static_cast<std::size_t>(eq - *entry) != length) continue;
    if (std::strncmp(*entry, name, length) == 0) return eq + 1;
    std::string entry_name(*entry, length);
    if (loose_match == nullptr && same_ignoring_case(entry_name.c_str(), name))
      loose_match = eq + 1;
  }
  return loose_match;
}

void* allocate(unsigned long size) {
  return std::malloc(size == 0 ? 1 : size);
}
void release(void* block) {
  std::free(block);
}

const char* message_bytes(const char* cp852) {
  // The messages are few and fixed: each is converted once and kept to the end.
  static std::pair<const char*, char*> converted[16];
  for (const auto& [from, to] : converted)
    if (from == cp852) return to;
  std::string utf8;
  for (const char* at = cp852; *at != 0; ++at) {
    unsigned char byte = static_cast<unsigned char>(*at);
    if (byte < 128)
      utf8 += static_cast<char>(byte);
    else
      utf8 += cp852_upper_half[byte - 128];
  }
  char* kept = static_cast<char*>(std::malloc(utf8.size() + 1));
  if (kept == nullptr) return cp852;
  std::memcpy(kept, utf8.c_str(), utf8.size() + 1);
  for (auto& slot : converted) {
    if (slot.first != nullptr) continue;
    slot = {cp852, kept};
    break;
  }
  return kept;
}

File create_file(const char* path) {
  int fd = open_retrying(path, O_WRONLY | O_CREAT | O_TRUNC, 0666);
  return fd < 0 ? no_file : fd;
}

File open_file(const char* path) {
  std::string real_path = path;
  if (current_search != nullptr &&
      real_path == current_search->logical_prefix + current_search->current_name)
    real_path = current_search->current_directory + "/" + current_search->current_name;
  // O_NONBLOCK: a file swapped for a FIFO since the search must not hang the scan.
  int fd = open_retrying(real_path.c_str(), O_RDONLY | O_NONBLOCK);
  return fd < 0 ? no_file : fd;
}

void seek_file(File file, unsigned long offset) {
  read_position.fd = static_cast<int>(file);
  read_position.offset = static_cast<off_t>(offset);
}

long read_file(File file, unsigned char* buffer, unsigned long size) {
  int fd = static_cast<int>(file);
  bool positioned = fd == read_position.fd;
  ssize_t got;
  do got = positioned ? pread(fd, buffer, size, read_position.offset) : read(fd, buffer, size);
  while (got < 0 && errno == EINTR);
  if (positioned && got > 0) read_position.offset += got;
  return static_cast<long>(got);
}

void write_file(File file, const unsigned char* bytes, unsigned long count) {
  write_all(static_cast<int>(file), bytes, count);
}

void close_file(File file) {
  close(static_cast<int>(file));
}

void write_standard_error(const unsigned char* bytes, unsigned long count) {
  write_all(STDERR_FILENO, bytes, count);
}

bool find_first(const char* pattern, SearchRecord& record) {
  std::string text = pattern;
  std::size_t slash = text.rfind('/');
  auto* search = new Search;
  record.state = search;
  if (slash == std::string::npos) {
    search->mask = text;
    search->directories.push_back(".");
  } else {
    search->logical_prefix = text.substr(0, slash + 1);
    search->mask = text.substr(slash + 1);
    std::string folder = text.substr(0, slash);
    std::size_t parent_end = folder.rfind('/');
    if (folder.empty())
      search->directories.push_back("/");
    else if (parent_end == std::string::npos)
      search->directories = matching_directories("", folder);
    else
      search->directories = matching_directories(
          parent_end == 0 ? "/" : folder.substr(0, parent_end), folder.substr(parent_end + 1));
  }
  current_search = search;
  if (advance(*search, record)) return true;
  end_search(record);
  return false;
}

bool find_next(SearchRecord& record) {
  auto* search = static_cast<Search*>(record.state);
  if (search == nullptr) return false;
  current_search = search;
  if (advance(*search, record)) return true;
  end_search(record);
  return false;
}

void exit_process(int status) {
  std::exit(status);
}

}  // namespace sys

int main(int argc, char** argv) {
  return tandel_main(argc - 1, argv + 1);
}
