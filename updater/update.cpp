#include "update.h"

#include <utility>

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

}  // namespace

bool is_safe_package_name(const std::string& name) {
  for (char c : name) {
    auto byte = static_cast<unsigned char>(c);
    if (c == '/' || c == '\\' || c == ':' || byte < 32 || byte == 127) return false;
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
  set_field_separator(',');
  std::string line;
  bool first_line = true;
  while (!end_of_file(list_file)) {
    read_line(list_file, line);
    if (first_line) {
      first_line = false;
      // A list of nothing but the mark is an empty list.
      if (drop_byte_order_mark(line) && line.empty() && end_of_file(list_file)) break;
    }
    start_field_line(std::move(line));
    const std::string name = to_lower(next_field());
    const std::string installed_version = next_field();
    const std::int32_t row = find_package(name);
    if (row == -1) {
      print_text(message_text(Message::package_not_found_start) + printable_text(name));
      print_line(message_text(Message::package_not_found_end));
      continue;
    }
    const CatalogueEntry& entry = catalogue_row(row);
    if (!is_update(name, entry.version, installed_version)) continue;
    if (!is_safe_package_name(name)) {
      report(Message::package_name_invalid, name);
      all_fetched = false;
      continue;
    }
    report(Message::fetching_package, name);
    const std::string url = repository_url(entry.repository) + url_path_segment(name) + ".zip";
    if (!fetch_package_archive(url, folder, name, entry.checksum)) {
      report(Message::package_unavailable, name);
      all_fetched = false;
    }
  }
  close_file(list_file);
  return all_fetched;
}
