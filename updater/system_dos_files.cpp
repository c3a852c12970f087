// SPDX-License-Identifier: GPL-2.0-or-later
// Files, folders and their locks of VORKAP on DOS, through INT 21h. Every buffer and path
// lies in the data segment, which DS and ES name.
#include <limits>
#include <string>
#include <utility>

#include "../dos/int21.h"
#include "platform_facts.h"
#include "system_dos.h"
#include "system_files.h"

namespace sys {
namespace {

using dos::call_dos;
using dos::offset_of;
using dos::Registers;
using dos_system::clamp_count;
using dos_system::device_information;
using dos_system::is_device;
using dos_system::read_handle;
using dos_system::standard_input;

constexpr unsigned short sharing_violation = 0x20;
constexpr unsigned short access_denied = 0x05;
constexpr unsigned short path_not_found = 0x03;
constexpr unsigned short read_only_or_folder = 0x11;
constexpr unsigned short folder_attribute = 0x10;

unsigned short handle_of(File file) {
  return static_cast<unsigned short>(file);
}

// Moves the file's position (method 0: from the start, 1: from here, 2: from the end); false
// when DOS refuses, else true with the new position, which may lie beyond FileOffset's reach.
bool seek(unsigned short handle, unsigned char method, FileOffset distance,
          std::uint32_t& position) {
  Registers r{static_cast<unsigned short>(0x4200 | method), handle,
              static_cast<unsigned short>(static_cast<std::uint32_t>(distance) >> 16),
              static_cast<unsigned short>(distance)};
  if (!call_dos(r)) return false;
  position = static_cast<std::uint32_t>(r.dx) << 16 | r.ax;
  return true;
}

// Files are read ahead, one at a time, into a block of their own outside the data segment
// (INT 21h 48h), in reads of nearly 64 KiB, and handed out in the pieces the portable code
// asks for: a read costs DOS far more than moving its bytes does (DOSBox charges one by its
// size up to the end of its millisecond). The block is given back when its file is closed or
// another file is read or moved in, and before Wget starts; without the memory for it, files
// are read as asked.
constexpr unsigned short read_ahead_size = 0xFE00;  // 127 sectors
struct ReadAhead {
  unsigned short segment = 0;  // 0: none taken
  unsigned short handle = 0;   // whose bytes [next, filled) are
  unsigned short next = 0;
  unsigned short filled = 0;
};
ReadAhead ahead;

// Gives the block back; the file it read ahead is moved back to the first byte not handed out.
void drop_read_ahead() {
  if (ahead.segment == 0) return;
  std::uint32_t position = 0;
  if (ahead.next != ahead.filled) seek(ahead.handle, 1, ahead.next - ahead.filled, position);
  dos::free_block(ahead.segment);
  ahead = ReadAhead{};
}

// Whether the block reads ahead for this file now, taken for it if need be.
bool read_ahead_for(unsigned short handle) {
  if (ahead.segment != 0 && ahead.handle != handle) drop_read_ahead();
  if (ahead.segment != 0) return true;
  unsigned short ax = 0x4800;
  bool carry;
  asm volatile("int $0x21"
               : "=@ccc"(carry), "+a"(ax)
               : "b"(static_cast<unsigned short>(read_ahead_size / 16))
               : "memory");
  if (carry) return false;
  ahead = ReadAhead{ax, handle, 0, 0};
  return true;
}

// Up to `wanted` of the file's next bytes from the block, which is filled when they are all
// handed out; -1 on a read error.
FileOffset read_ahead(unsigned char* buffer, unsigned short wanted) {
  if (ahead.next == ahead.filled) {
    unsigned short ax = 0x3F00;
    bool carry;
    asm volatile("pushw %%ds\n\tmovw %w[segment], %%ds\n\tint $0x21\n\tpopw %%ds"
                 : "=@ccc"(carry), "+a"(ax)
                 : "b"(ahead.handle), "c"(read_ahead_size), "d"(0), [segment] "S"(ahead.segment)
                 : "memory");
    if (carry) return -1;
    ahead.next = 0;
    ahead.filled = ax;
  }
  unsigned short count = static_cast<unsigned short>(ahead.filled - ahead.next);
  if (wanted < count) count = wanted;
  unsigned long from = ahead.next;
  unsigned long left = count;
  // Four bytes a step, then the rest.
  asm volatile(
      "pushw %%ds\n\t"
      "movw %w[segment], %%ds\n\t"
      "movl %%ecx, %%edx\n\t"
      "shrl $2, %%ecx\n\t"
      "rep movsl\n\t"
      "movl %%edx, %%ecx\n\t"
      "andl $3, %%ecx\n\t"
      "rep movsb\n\t"
      "popw %%ds"
      : "+S"(from), "+D"(buffer), "+c"(left)
      : [segment] "a"(ahead.segment)
      : "edx", "memory");
  ahead.next = static_cast<unsigned short>(ahead.next + count);
  return count;
}

// The full name DOS gives a path (INT 21h 60h), as two spellings of one folder share it.
std::string true_name(const std::string& path) {
  char name[128] = {};
  unsigned short ax = 0x6000;
  bool carry;
  asm volatile("int $0x21"
               : "=@ccc"(carry), "+a"(ax)
               : "S"(offset_of(path.c_str())), "D"(offset_of(name))
               : "memory", "ebx", "ecx", "edx");
  return carry ? path : std::string(name);
}

// The lock files this run holds open, by their full names: a run locks the current folder
// and the download folder, no more.
struct HeldLock {
  std::string path;
  unsigned short handle = 0;
};
constexpr std::size_t most_held_locks = 2;
HeldLock held_locks[most_held_locks];
std::size_t held_lock_count = 0;

// The attributes of what the path names (INT 21h 4300h, which opens nothing); false when
// nothing is there.
bool attributes_of(const std::string& path, unsigned short& attributes) {
  Registers r{0x4300, 0, 0, offset_of(path.c_str())};
  if (!call_dos(r)) return false;
  attributes = r.cx;
  return true;
}

// Whether the path's folder is a file. DOS finds no file in one; DOSBox's FAT drives take
// "FILE\NAME" for the file itself, and would delete it.
bool in_a_file(const std::string& path) {
  const std::size_t end = path.find_last_of("\\/");
  if (end == std::string::npos || end == 0 || path[end - 1] == ':') return false;
  unsigned short attributes = 0;
  return attributes_of(path.substr(0, end), attributes) && (attributes & folder_attribute) == 0;
}

// The size of the file the handle is open for, and its device information word; false for
// a device, which has no size, and when DOS cannot tell. The file's position stays.
bool size_of_file(unsigned short handle, unsigned short& information, std::uint32_t& size) {
  if (!device_information(handle, information) || (information & is_device) != 0) return false;
  std::uint32_t here = 0;
  const bool measured = seek(handle, 1, 0, here) && seek(handle, 2, 0, size);
  seek(handle, 0, static_cast<FileOffset>(here), here);
  return measured;
}

}  // namespace

const std::size_t read_block_size = 2048;
const char directory_separator = platform_facts::dos.directory_separator;

// A drive, its backslash and the 64 bytes of folders DOS takes, counted in the folder's full
// name (a file's in it, less the file's one byte): "DL\" below a deep current folder is as
// deep as that.
bool download_folder_too_long(const std::string& folder) {
  constexpr std::size_t longest_download_folder = 3 + 64;
  return folder.size() > longest_download_folder ||
         true_name(folder + "X").size() - 1 > longest_download_folder;
}

std::string path_from_text(const std::string& text) {
  return text;
}

File open_file(const std::string& path) {
  if (path.empty()) return no_file;
  Registers r{0x3D00, 0, 0, offset_of(path.c_str())};
  if (!call_dos(r)) return no_file;
  return r.ax;
}

FileOffset read_file(File file, unsigned char* buffer, FileOffset size) {
  const unsigned short wanted = clamp_count(size);
  if (!read_ahead_for(handle_of(file))) return read_handle(handle_of(file), buffer, wanted);
  return read_ahead(buffer, wanted);
}

bool seek_file(File file, FileOffset offset) {
  if (ahead.handle == handle_of(file)) drop_read_ahead();
  std::uint32_t position = 0;
  return seek(handle_of(file), 0, offset, position) &&
         position == static_cast<std::uint32_t>(offset);
}

FileOffset file_size(File file) {
  unsigned short information = 0;
  std::uint32_t end = 0;
  if (!size_of_file(handle_of(file), information, end)) return 0;
  // A file of 2 GiB or more, past what FileOffset holds, is read to its end as a pipe is.
  return end > static_cast<std::uint32_t>(std::numeric_limits<FileOffset>::max())
             ? stream_size
             : static_cast<FileOffset>(end);
}

void close_file(File file) {
  if (file == no_file) return;
  if (ahead.handle == handle_of(file)) drop_read_ahead();
  Registers r{0x3E00, handle_of(file), 0, 0};
  call_dos(r);
}

// The bytes DOS refuses in a short name, beside the controls and the blank.
bool takes_package_file_name(const std::string& name) {
  static constexpr char refused[] = "\"*+,./:;<=>?[\\]|";
  if (name.empty() || name.size() > 8) return false;
  for (char c : name) {
    if (static_cast<unsigned char>(c) <= ' ' || c == 127) return false;
    for (const char* r = refused; *r != 0; ++r)
      if (c == *r) return false;
  }
  return true;
}

bool delete_file(const std::string& path) {
  if (path.empty() || in_a_file(path)) return false;
  Registers r{0x4100, 0, 0, offset_of(path.c_str())};
  return call_dos(r);
}

// DOS renames only to a name that is free: the earlier file goes first, and only now, after
// the new one has passed every check. A Ctrl-C meanwhile waits until the new file has the
// name, so that the earlier one is never lost alone.
bool replace_file(const std::string& from, const std::string& to) {
  dos_system::defer_interrupt();
  delete_file(to);
  unsigned short ax = 0x5600;
  bool carry;
  asm volatile("int $0x21"
               : "=@ccc"(carry), "+a"(ax)
               : "d"(offset_of(from.c_str())), "D"(offset_of(to.c_str()))
               : "memory", "ebx", "ecx", "esi");
  dos_system::end_if_interrupted();
  return !carry;
}

namespace {

// What DOS tells of an open file, which it names by no path or number: its drive, the time
// of its last change and its size.
struct FileMarks {
  unsigned short drive = 0;
  unsigned short time = 0;
  unsigned short date = 0;
  std::uint32_t size = 0;
};

bool marks_of(unsigned short handle, FileMarks& marks) {
  unsigned short information = 0;
  if (!size_of_file(handle, information, marks.size)) return false;
  Registers stamp{0x5700, handle, 0, 0};
  if (!call_dos(stamp)) return false;
  marks.drive = information & 0x3F;
  marks.time = stamp.cx;
  marks.date = stamp.dx;
  return true;
}

// Whether the two files hold the same bytes; each read from its start, and standard input
// moved back to where it was.
bool same_bytes(unsigned short file, std::uint32_t size) {
  std::uint32_t here = 0;
  std::uint32_t start = 0;
  if (!seek(standard_input, 1, 0, here) || !seek(standard_input, 0, 0, start)) return false;
  unsigned char of_file[256];
  unsigned char of_input[256];
  bool same = true;
  for (std::uint32_t left = size; same && left != 0;) {
    const auto count = static_cast<FileOffset>(left < sizeof of_file ? left : sizeof of_file);
    same = read_handle(file, of_file, count) == count &&
           read_handle(standard_input, of_input, count) == count &&
           __builtin_memcmp(of_file, of_input, static_cast<std::size_t>(count)) == 0;
    left -= static_cast<std::uint32_t>(count);
  }
  seek(standard_input, 0, static_cast<FileOffset>(here), here);
  return same;
}

}  // namespace

// DOS names no open file by a path or a number: standard input is taken for the file at the
// path when both lie on one drive, were last changed at one time, and hold the same bytes
// (`VORKAP LIST DL < LIST`), as no answers would be read from another such file than the
// list's own lines.
bool is_standard_input(const std::string& path) {
  FileMarks of_input;
  if (!marks_of(standard_input, of_input)) return false;
  const File file = open_file(path);
  if (file == no_file) return false;
  FileMarks of_file;
  const bool same = marks_of(handle_of(file), of_file) && of_file.drive == of_input.drive &&
                    of_file.time == of_input.time && of_file.date == of_input.date &&
                    of_file.size == of_input.size && same_bytes(handle_of(file), of_file.size);
  close_file(file);
  return same;
}

// DOS alone runs one program at a time, and has no lock that ends with the process. Under a
// multitasker that runs SHARE, a file opened with every other access denied is one: the
// second run's open fails with a sharing violation, which some DOS versions report as access
// denied. Access is denied too where no file can be made (a CD-ROM): only a lock file that
// is there is another run's.
// Without SHARE nothing can run beside this program, and the open succeeds. The file itself
// is no lock, so one that an ended run left behind does no harm; a run that ends normally
// deletes it.
FolderLock lock_folder(const std::string& folder) {
  std::string path = folder.empty() ? std::string(".") : folder;
  if (path.back() != '\\' && path.back() != '/') path += '\\';
  path += "vorkap.lck";
  if (in_a_file(path)) return FolderLock::missing;
  // Two spellings of one folder give its lock file one full name.
  std::string name = true_name(path);
  for (std::size_t n = 0; n < held_lock_count; ++n)
    if (held_locks[n].path == name) return FolderLock::held;
  if (held_lock_count == most_held_locks) return FolderLock::not_lockable;
  // A read-only file or a folder of that name takes no lock, whether or not this DOS would
  // open it (DOSBox opens a read-only file for writing).
  unsigned short attributes = 0;
  const bool there = attributes_of(path, attributes);
  if (there && (attributes & read_only_or_folder) != 0) return FolderLock::not_lockable;
  // Extended open (6Ch): read and write, every other access denied; open or create.
  unsigned short ax = 0x6C00;
  unsigned short cx = 0;
  bool carry;
  asm volatile("int $0x21"
               : "=@ccc"(carry), "+a"(ax), "+c"(cx)
               : "b"(static_cast<unsigned short>(0x0012)), "d"(static_cast<unsigned short>(0x0011)),
                 "S"(offset_of(path.c_str()))
               : "memory", "edi");
  if (carry)
    return ax == sharing_violation || (ax == access_denied && there) ? FolderLock::busy
           : ax == path_not_found                                    ? FolderLock::missing
                                                                     : FolderLock::not_lockable;
  HeldLock& held = held_locks[held_lock_count++];
  held.path = std::move(name);
  held.handle = ax;
  return FolderLock::held;
}

}  // namespace sys

namespace dos_system {

bool device_information(unsigned short handle, unsigned short& information) {
  dos::Registers r{0x4400, handle, 0, 0};
  if (!dos::call_dos(r)) return false;
  information = r.dx;
  return true;
}

sys::FileOffset read_handle(unsigned short handle, unsigned char* buffer, sys::FileOffset size) {
  dos::Registers r{0x3F00, handle, clamp_count(size), dos::offset_of(buffer)};
  if (!dos::call_dos(r)) return -1;
  return r.ax;
}

void give_back_read_ahead() {
  sys::drop_read_ahead();
}

void before_exit() {
  for (std::size_t n = 0; n < sys::held_lock_count; ++n) {
    sys::close_file(sys::held_locks[n].handle);
    sys::delete_file(sys::held_locks[n].path);
  }
}

}  // namespace dos_system
