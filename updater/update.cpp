// SPDX-License-Identifier: GPL-2.0-or-later
#include "update.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "archive.h"
#include "catalogue.h"
#include "config.h"
#include "download.h"
#include "fields.h"
#include "messages.h"
#include "printable.h"
#include "text.h"
#include "version.h"

namespace {

constexpr int list_file = 1;

void report(Message message, const std::string& name) {
  print_text(message_text(message));
  print_line(printable_text(name));
}

// Windows and DOS take these names, in any case and with any extension, for devices in
// every folder; and archives are copied to FAT disks from every platform.
bool is_device_name(const std::string& name) {
  std::string stem = to_upper(name.substr(0, name.find('.')));
  // Windows ignores blanks at the end of a device name too ("AUX .zip").
  stem.erase(stem.find_last_not_of(' ') + 1);
  for (const char* device : {"CON", "PRN", "AUX", "NUL", "CLOCK$"})
    if (stem == device) return true;
  return stem.size() == 4 && (stem.starts_with("COM") || stem.starts_with("LPT")) &&
         stem[3] >= '1' && stem[3] <= '9';
}

bool is_unreserved_url_byte(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
         c == '.' || c == '_' || c == '~';
}

// The name as one segment of a URL's path: every byte but a letter, a digit, "-", ".", "_"
// or "~" becomes "%" and two hexadecimal digits.
std::string url_path_segment(const std::string& name) {
  static constexpr char hex_digits[] = "0123456789ABCDEF";
  std::string segment;
  for (char c : name) {
    if (is_unreserved_url_byte(c)) {
      segment += c;
      continue;
    }
    const auto byte = static_cast<unsigned char>(c);
    segment += '%';
    segment += hex_digits[byte >> 4];
    segment += hex_digits[byte & 0x0F];
  }
  return segment;
}

// One line of the list: NAME,VERSION.
struct ListRecord {
  std::string line;  // as read, its name lower-cased in place
  std::string_view name;
  std::string_view installed_version;
  std::int32_t row = -1;  // the name's catalogue row, or -1
};

// The list is read and looked up a few lines at a time, and each line is still decided in
// its turn; see prefetch_package.
constexpr std::size_t batch_size = 16;
using ListBatch = std::array<ListRecord, batch_size>;

// Reads the next lines of the list into `batch`; the number read, 0 at the end. Only the
// first waits for the file: a list that comes through a pipe line by line is decided line
// by line, as its writer may wait for what each line brings before it writes the next.
std::size_t read_batch(ListBatch& batch, bool& first_line) {
  std::size_t count = 0;
  while (count < batch_size && (count == 0 || line_in_buffer(list_file)) &&
         !end_of_file(list_file)) {
    ListRecord& record = batch[count];
    read_line(list_file, record.line);
    if (first_line) {
      first_line = false;
      // A list of nothing but the mark is an empty list.
      if (drop_byte_order_mark(record.line) && record.line.empty() && end_of_file(list_file)) break;
    }
    std::size_t at = 0;
    record.name = split_field(record.line, ',', at);
    lower_in_place(record.line.data(), record.name.size());
    record.installed_version = split_field(record.line, ',', at);
    ++count;
  }
  return count;
}

// Finds every record's row, each step asked for ahead over the whole batch.
void look_up_batch(ListBatch& batch, std::size_t count) {
  for (std::size_t n = 0; n < count; ++n) prefetch_package(batch[n].name);
  for (std::size_t n = 0; n < count; ++n) {
    batch[n].row = find_package(batch[n].name);
    prefetch_row_start(batch[n].row);
  }
  for (std::size_t n = 0; n < count; ++n) prefetch_row_line(batch[n].row);
}

// Fetches the record's archive when the catalogue has a newer version; false when it could
// not be fetched or was refused.
bool update_package(const ListRecord& record, const std::string& folder) {
  const std::string name(record.name);
  if (record.row == -1) {
    print_text(message_text(Message::package_not_found_start) + printable_text(name));
    print_line(message_text(Message::package_not_found_end));
    return true;
  }
  if (!is_update(name, std::string(catalogue_version(record.row)),
                 std::string(record.installed_version)))
    return true;
  if (!is_safe_package_name(name)) {
    report(Message::package_name_invalid, name);
    return false;
  }
  report(Message::fetching_package, name);
  const CatalogueEntry entry = catalogue_row(record.row);
  const std::string url = repository_url(entry.repository) + url_path_segment(name) + ".zip";
  if (fetch_package_archive(url, folder, name, entry.checksum)) return true;
  report(Message::package_unavailable, name);
  return false;
}

}  // namespace

bool is_safe_package_name(const std::string& name) {
  // Beyond the bytes that leave the folder, those that Windows and FAT refuse in a name: on
  // Linux the archive would be kept under a name that no FAT disk takes.
  static constexpr std::string_view refused = "/\\:?*<>|\"";
  for (char c : name) {
    auto byte = static_cast<unsigned char>(c);
    if (refused.find(c) != std::string_view::npos || byte < 32 || byte == 127) return false;
  }
  return !is_device_name(name);
}

bool fetch_package_archive(const std::string& url, const std::string& folder,
                           const std::string& name, const std::string& checksum) {
  // NAME.TMP is a valid short name on a FAT disk and never the name of an archive.
  const std::string temporary = folder + name + ".TMP";
  const std::string archive = folder + name + ".zip";
  delete_file(temporary);
  bool fetched = run_download(url, temporary) == 0 && archive_is_sound(temporary, checksum) &&
                 replace_file(temporary, archive);
  if (!fetched) delete_file(temporary);
  return fetched;
}

bool update_installed_packages(const std::string& list_path, const std::string& folder) {
  bool all_fetched = true;
  open_text_file(list_file, list_path);
  ListBatch batch;
  bool first_line = true;
  for (std::size_t count; (count = read_batch(batch, first_line)) != 0;) {
    look_up_batch(batch, count);
    for (std::size_t n = 0; n < count; ++n)
      if (!update_package(batch[n], folder)) all_fetched = false;
  }
  close_file(list_file);
  return all_fetched;
}
