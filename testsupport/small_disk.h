// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// A small file system of its own (a tmpfs of a chosen size mounted on a fresh folder), to
// show what a program does when a disk fills up. Mounting needs root; where it is refused,
// mounted() is false and reason() says why, so that a test can skip with that reason.

#include <filesystem>
#include <string>

namespace testsupport {

class SmallDisk {
 public:
  SmallDisk(const std::filesystem::path& mount_point, unsigned long size_kib);
  ~SmallDisk();
  SmallDisk(const SmallDisk&) = delete;
  SmallDisk& operator=(const SmallDisk&) = delete;

  bool mounted() const { return mounted_; }
  const std::string& reason() const { return reason_; }
  const std::filesystem::path& path() const { return path_; }
  // Writes files until the disk refuses a byte more.
  void fill();

 private:
  std::filesystem::path path_;
  bool mounted_ = false;
  std::string reason_;
};

}  // namespace testsupport
