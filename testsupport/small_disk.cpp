// SPDX-License-Identifier: GPL-2.0-or-later
#include "small_disk.h"

#include <fcntl.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

namespace testsupport {

// Mounts a tmpfs over the given folder for the object's lifetime. A refused mount only sets
// reason_, so a caller must check mounted() before fill(), which would otherwise fill the file
// system underneath.
SmallDisk::SmallDisk(const std::filesystem::path& mount_point, unsigned long size_kib)
    : path_(mount_point) {
  std::filesystem::create_directories(path_);
  std::string options = "size=" + std::to_string(size_kib) + "k,mode=0777";
  if (mount("tmpfs", path_.c_str(), "tmpfs", 0, options.c_str()) == 0) {
    mounted_ = true;
  } else {
    reason_ = std::string("cannot mount a tmpfs (needs root): ") + std::strerror(errno);
  }
}

SmallDisk::~SmallDisk() {
  // MNT_DETACH unmounts even while files there are still open, where a plain unmount would fail
  // with EBUSY.
  if (mounted_) umount2(path_.c_str(), MNT_DETACH);
}

void SmallDisk::fill() {
  std::string name = (path_ / "FILL.BIN").string();
  int fd = open(name.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  if (fd < 0) return;
  // Large blocks first, then single bytes for what is left of the last page.
  std::vector<char> block(65536, 'x');
  for (size_t size : {block.size(), size_t{4096}, size_t{1}}) {
    // A short write ends the round too, and the next smaller size takes up the remaining room.
    while (write(fd, block.data(), size) == static_cast<ssize_t>(size)) {
    }
  }
  close(fd);
}

}  // namespace testsupport
