// SPDX-License-Identifier: GPL-2.0-or-later
// The directory search on Linux and other POSIX systems.
//
// A FreeDOS tree copied to a Linux disk may hold its metadata folder as APPINFO, appinfo or
// both, and its files in either case; DOS would see one folder and find them all. So the
// search takes every folder whose name matches the pattern's last folder without regard to
// case, and every file in it whose extension matches the pattern's the same way. Where two
// files then give one package name (FDISK.LSM and fdisk.lsm, in one folder or in two), DOS
// would hold one file: the one modified last stands for the package (found_files.h).
//
// Every folder is read whole when the search starts, which is also what telling the
// duplicates apart needs; the files are then opened relative to their folder. A folder that
// cannot be opened or read to its end fails the search, as files may have been missed.

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "../codepage/ascii.h"
#include "found_files.h"
#include "startup.h"
#include "system.h"

namespace {

bool same_name_ignoring_case(const char* a, const char* b) {
  std::size_t length = std::strlen(a);
  return length == std::strlen(b) && same_ignoring_ascii_case(a, b, length);
}

}  // namespace

namespace sys {

struct Search {
  std::vector<DIR*> folders;
  std::vector<std::string> prefixes;  // each folder's path as stored and "/"; empty: as named
  FoundFiles found;                   // each file's place is the index of its folder
  std::string extension;              // the pattern's, after "*": ".LSM"
};

}  // namespace sys

namespace {

using sys::Search;

// A folder the pattern names, opened, and its name as stored where that is spelled otherwise
// than in the pattern (empty where it is not).
struct MatchingFolder {
  int descriptor;
  std::string other_spelling;
};

// The folder at `path` opened for reading, or -1. A path longer than the system takes is
// walked folder by folder, as every folder in it may still be reached.
int open_folder(const std::string& path) {
  constexpr int flags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;
  int folder = open(path.empty() ? "." : path.c_str(), flags);
  if (folder >= 0 || errno != ENAMETOOLONG) return folder;
  folder = open(path[0] == '/' ? "/" : ".", flags);
  for (std::size_t at = 0; folder >= 0 && at < path.size();) {
    std::size_t end = path.find('/', at);
    if (end == std::string::npos) end = path.size();
    if (end > at) {
      const int next = openat(folder, path.substr(at, end - at).c_str(), flags);
      close(folder);
      folder = next;
    }
    at = end + 1;
  }
  return folder;
}

// The folders in `parent` whose name is `last` without regard to case, each real folder once
// (a link appinfo -> APPINFO is the same folder), in the order `parent` lists them, opened.
// False when `parent` could not be listed to its end.
bool matching_directories(const std::string& parent, const std::string& last,
                          std::vector<MatchingFolder>& found) {
  if (last.empty() || last == "." || last == "..") {
    const int folder = open_folder(parent.empty() ? last : parent + "/" + last);
    if (folder >= 0) found.push_back({folder, ""});
    return folder >= 0;
  }
  const int listed = open_folder(parent);
  DIR* listing = listed < 0 ? nullptr : fdopendir(listed);
  if (listing == nullptr) {
    if (listed >= 0) close(listed);
    // A folder that may be searched but not listed still holds the name as it is spelled.
    const int folder = open_folder(parent.empty() ? last : parent + "/" + last);
    if (folder >= 0) found.push_back({folder, ""});
    return folder >= 0;
  }
  std::vector<std::pair<dev_t, ino_t>> seen;
  errno = 0;
  while (dirent* entry = readdir(listing)) {
    if (same_name_ignoring_case(entry->d_name, last.c_str())) {
      const int folder = openat(dirfd(listing), entry->d_name, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
      struct stat info {};
      if (folder >= 0 && fstat(folder, &info) == 0) {
        const std::pair<dev_t, ino_t> identity{info.st_dev, info.st_ino};
        bool repeated = false;
        for (const auto& other : seen) repeated = repeated || other == identity;
        if (!repeated) {
          seen.push_back(identity);
          found.push_back({folder, entry->d_name == last ? "" : entry->d_name});
        } else {
          close(folder);
        }
      } else if (folder >= 0) {
        close(folder);
      } else if (errno != ENOTDIR && errno != ENOENT) {
        // A matching folder that cannot be opened may hold metadata files.
        closedir(listing);
        return false;
      }
    }
    errno = 0;
  }
  const bool listed_whole = errno == 0;
  closedir(listing);
  return listed_whole;
}

// The folders the pattern's directory part names; false when one may have been missed.
bool pattern_directories(const std::string& pattern, std::vector<MatchingFolder>& found) {
  std::size_t slash = pattern.rfind('/');
  if (slash == std::string::npos) return matching_directories("", ".", found);
  std::string folder = pattern.substr(0, slash);
  if (folder.empty()) return matching_directories("/", ".", found);
  std::size_t parent_end = folder.rfind('/');
  if (parent_end == std::string::npos) return matching_directories("", folder, found);
  return matching_directories(parent_end == 0 ? "/" : folder.substr(0, parent_end),
                              folder.substr(parent_end + 1), found);
}

// A name the list can carry: DOS would never return one with a comma or a control byte,
// and either would break the NAME,version line it becomes. There is no short name to fall
// back on here, so such a file is left out.
bool fits_in_list(const char* name) {
  for (const char* at = name; *at != 0; ++at) {
    unsigned char byte = static_cast<unsigned char>(*at);
    if (byte < 32 || byte == ',') return false;
  }
  return true;
}

// "*.LSM" without regard to case: a name not hidden by a leading dot that ends in the
// extension.
bool has_extension(const char* name, std::size_t length, const std::string& extension) {
  return name[0] != '.' && length > extension.size() &&
         same_ignoring_ascii_case(name + length - extension.size(), extension.c_str(),
                                  extension.size());
}

bool is_ordinary_file(int folder, const dirent* entry) {
  if (entry->d_type == DT_REG) return true;
  if (entry->d_type != DT_LNK && entry->d_type != DT_UNKNOWN) return false;
  struct stat info {};
  return fstatat(folder, entry->d_name, &info, 0) == 0 && S_ISREG(info.st_mode);
}

// False when the folder could not be read to its end.
bool read_folder(Search& search, std::size_t index) {
  DIR* folder = search.folders[index];
  const int descriptor = dirfd(folder);
  errno = 0;
  while (dirent* entry = readdir(folder)) {
    const char* name = entry->d_name;
    if (has_extension(name, std::strlen(name), search.extension) && fits_in_list(name) &&
        is_ordinary_file(descriptor, entry))
      add_found_file(search.found, name, static_cast<std::uint32_t>(index));
    errno = 0;
  }
  return errno == 0;
}

int folder_of(const Search& search, FoundFile file) {
  return dirfd(search.folders[place_of(search.found, file)]);
}

std::int64_t modified_time(const void* platform, const FoundFiles& found, FoundFile file) {
  const auto& search = *static_cast<const Search*>(platform);
  struct stat info {};
  if (fstatat(folder_of(search, file), name_of(found, file), &info, 0) != 0) return 0;
  return static_cast<std::int64_t>(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec;
}

void end_search(Search* search) {
  for (DIR* folder : search->folders) closedir(folder);
  delete search;
}

bool settle_on_listed_entry(Search* search) {
  if (settle_on_listed_file(search->found)) return true;
  end_search(search);
  return false;
}

Search* start_search(const char* pattern, bool& folder_read) {
  const std::string text = pattern;
  const std::size_t slash = text.rfind('/');
  auto* search = new Search;
  const std::string mask = slash == std::string::npos ? text : text.substr(slash + 1);
  search->extension = mask.rfind('*', 0) == 0 ? mask.substr(1) : mask;
  std::vector<MatchingFolder> matching;
  // No such folder at all is a folder that cannot be read: its name may be mistyped.
  folder_read = pattern_directories(text, matching) && !matching.empty();
  for (const auto& [descriptor, other_spelling] : matching) {
    // A folder that may be listed but not entered names files that cannot be opened.
    DIR* folder =
        faccessat(descriptor, ".", X_OK, AT_EACCESS) == 0 ? fdopendir(descriptor) : nullptr;
    if (folder == nullptr) {
      close(descriptor);
      folder_read = false;
      continue;
    }
    search->folders.push_back(folder);
    // The pattern names a folder other than the root or the working folder here.
    search->prefixes.push_back(other_spelling.empty()
                                   ? ""
                                   : text.substr(0, text.find_last_of('/', slash - 1) + 1) +
                                         other_spelling + "/");
    if (!read_folder(*search, search->folders.size() - 1)) folder_read = false;
  }
  if (!folder_read) {
    end_search(search);
    return nullptr;
  }
  keep_newest_of_each_name(search->found, modified_time, search);
  return settle_on_listed_entry(search) ? search : nullptr;
}

}  // namespace

namespace sys {

Search* find_first(const char* pattern, bool& folder_read) {
  try {
    return start_search(pattern, folder_read);
  } catch (const std::bad_alloc&) {
    tandel_out_of_memory();
  }
}

const char* found_name(const Search* search) {
  return name_of(search->found, search->found.current);
}

File open_found_file(const Search* search) {
  const FoundFile file = search->found.current;
  int fd;
  // O_NONBLOCK: a file swapped for a FIFO since the search must not hang the scan.
  do
    fd = openat(folder_of(*search, file), name_of(search->found, file),
                O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  while (fd < 0 && errno == EINTR);
  return fd < 0 ? no_file : fd;
}

const char* found_prefix(const Search* search, const char* prefix) {
  const std::string& stored = search->prefixes[place_of(search->found, search->found.current)];
  return stored.empty() ? prefix : stored.c_str();
}

bool find_next(Search* search, bool& folder_read) {
  // The folders were read whole when the search started.
  folder_read = true;
  step_past_current_file(search->found);
  return settle_on_listed_entry(search);
}

}  // namespace sys
