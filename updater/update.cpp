// SPDX-License-Identifier: GPL-2.0-or-later
#include "update.h"

#include <cstddef>
#include <iterator>
#include <string_view>

#include "archive.h"
#include "catalogue.h"
#include "config.h"
#include "download.h"
#include "messages.h"
#include "system_files.h"
#include "text.h"
#include "version.h"

namespace {

void report_problem(Message message, const std::string& name) {
  print_problem_line(message_text(message, name));
}

// Windows and DOS take these names, in any case and with any extension, for devices in
// every folder; and archives are copied to FAT disks from every platform.
bool is_device_name(const std::string& name) {
  std::string stem = to_upper(name.substr(0, name.find('.')));
  // Windows ignores blanks at the end of a device name too ("AUX .zip").
  while (stem.ends_with(' ')) stem.pop_back();
  for (const char* device : {"CON", "PRN", "AUX", "NUL", "CLOCK$"})
    if (stem == device) return true;
  return stem.size() == 4 && (stem.starts_with("COM") || stem.starts_with("LPT")) &&
         stem[3] >= '1' && stem[3] <= '9';
}

bool is_unreserved_url_byte(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
         c == '.' || c == '_' || c == '~';
}

// Appends the name to `url` as one segment of its path: every byte but a letter, a digit,
// "-", ".", "_" or "~" becomes "%" and two hexadecimal digits.
void append_url_path_segment(std::string& url, const std::string& name) {
  static constexpr char hex_digits[] = "0123456789ABCDEF";
  for (char c : name) {
    if (is_unreserved_url_byte(c)) {
      url += c;
      continue;
    }
    const auto byte = static_cast<unsigned char>(c);
    url += '%';
    url += hex_digits[byte >> 4];
    url += hex_digits[byte & 0x0F];
  }
}

// Fetches the package's archive when the catalogue offers a newer version; false when it
// could not be fetched or was refused.
bool update_package(const Offer& offer, const std::string& folder) {
  if (!offer.found) {
    print_text(message_text(Message::package_not_found_start, std::string(offer.package->name)));
    print_line(message_text(Message::package_not_found_end));
    return true;
  }
  // Before the question could be built of them: on DOS it would not fit in memory. Measured
  // as the question shows them, without the blanks around them.
  if (trim_blanks(offer.version).size() > sys::longest_version ||
      trim_blanks(offer.package->installed_version).size() > sys::longest_version) {
    report_problem(Message::version_too_long, std::string(offer.package->name));
    return false;
  }
  if (!is_update(offer.package->name, offer.version, offer.package->installed_version)) return true;
  const std::string name(offer.package->name);
  if (!is_safe_package_name(name)) {
    report_problem(Message::package_name_invalid, name);
    return false;
  }
  print_line(message_text(Message::fetching_package, name));
  std::string url = repository_url(offer.repository);
  append_url_path_segment(url, name);
  url += ".zip";
  return fetch_package_archive(url, folder, name, std::string(offered_checksum(offer)));
}

// The cause lines of the check's verdicts, in their order, from not_zip on; a verdict on one
// member names it.
constexpr Message verdict_messages[] = {
    Message::archive_not_zip,           Message::archive_cut_short,
    Message::archive_bytes_after,       Message::archive_damaged,
    Message::archive_member_damaged,    Message::archive_member_encrypted,
    Message::archive_member_unreadable,
};
static_assert(std::size(verdict_messages) ==
                  static_cast<std::size_t>(ArchiveVerdict::crc_differs) - 1,
              "a cause line for each verdict from not_zip to member_unreadable");

// The cause line of an archive that the check refused: its verdict.
void print_archive_cause(const ArchiveCheck& check) {
  if (check.verdict == ArchiveVerdict::crc_differs)
    print_cause(Message::archive_crc_start, number_text(check.crc, 16, 8),
                Message::archive_crc_index, number_text(check.index_crc, 16, 8));
  else
    print_cause(verdict_messages[static_cast<std::size_t>(check.verdict) - 1], check.member);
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
  return !is_device_name(name) && sys::takes_package_file_name(name);
}

bool fetch_package_archive(const std::string& url, const std::string& folder,
                           const std::string& name, const std::string& checksum) {
  // NAME.TMP is a valid short name on a FAT disk and never the name of an archive. One left
  // by an earlier run goes first: a Wget set to continue files would take its bytes for the
  // start of this download.
  const std::string temporary = folder + name + ".TMP";
  const std::string archive = folder + name + ".zip";
  delete_file(temporary);
  const int status = run_download(url, temporary);
  const ArchiveCheck check =
      status == 0 ? check_downloaded_archive(temporary, checksum) : ArchiveCheck{};
  if (check.complete() && replace_file(temporary, archive)) return true;
  delete_file(temporary);
  report_problem(Message::package_unavailable, name);
  if (status != 0)
    print_download_cause(status, url);
  else if (!check.complete())
    print_archive_cause(check);
  else
    print_cause(Message::archive_not_kept, name + ".zip");
  return false;
}

bool update_installed_packages(PackageList& list, const std::string& folder) {
  bool all_fetched = true;
  for (Offer offer; next_listed_package(list, offer);)
    if (!update_package(offer, folder)) all_fetched = false;
  return all_fetched;
}
