// SPDX-License-Identifier: GPL-2.0-or-later
// The index reader and the catalogue: two repositories' indexes of any bytes, either one
// failing to download or "succeeding" without a file, give exactly the model's output and
// rows, the header is checked on each index's own first line, an index with fewer or more
// rows than its header counts, or counting them without a last line end, is not used, a
// stale working file never passes for an index, the working file is gone at the end, and
// find_package finds the first row of every name. Built with DOS's facts (one data segment),
// the catalogue keeps only the first row of each name in the list, a list that names the
// indexes' rows (those a list line can spell) and one name no row has.
#include <map>
#include <set>

#include "catalogue.h"
#include "config.h"
#include "fuzz_support.h"
#include "memory_system.h"
#include "messages.h"
#include "system_files.h"

namespace {

const std::string urls[2] = {"http://one/", "http://two/"};
enum class Download { fetched, failed, no_file };

struct Expected {
  std::vector<CatalogueEntry> rows;
  std::string output;
  bool fatal = false;
};

std::vector<std::string> split_tabs(const std::string& line) {
  std::vector<std::string> fields(1);
  for (char c : line) {
    if (c == '\t')
      fields.emplace_back();
    else
      fields.back() += c;
  }
  fields.resize(std::max<std::size_t>(fields.size(), 4));
  return fields;
}

// The names of the indexes' rows that a list line gives back byte for byte: no comma, no
// upper-case letter (the list's names are lower-cased), no CR, LF or Ctrl-Z.
std::set<std::string> listable_names(const std::string (&indexes)[2]) {
  std::set<std::string> names;
  for (const std::string& index : indexes) {
    std::vector<std::string> lines = model_text_lines(index);
    for (std::size_t n = 1; n < lines.size(); ++n) {
      const std::string name = split_tabs(lines[n])[0];
      bool plain = name.find_first_of(",\r\n\x1a") == std::string::npos;
      for (char c : name) plain = plain && !(c >= 'A' && c <= 'Z');
      if (plain) names.insert(name);
    }
  }
  return names;
}

// `listed`: with one data segment, the list's names; only the first row of each is kept.
Expected model_indexes(const std::string (&indexes)[2], const Download (&downloads)[2],
                       const std::set<std::string>& listed) {
  std::set<std::string> kept;
  Expected expected;
  expected.output = message_text(Message::fetching_indexes) + "\r\n";
  for (int i = 0; i < 2; ++i) {
    if (downloads[i] != Download::fetched) {
      expected.output += message_text(Message::index_unavailable) + urls[i] + "\r\n";
      // Wget's status 8 is told; a download that left no file has no cause to tell.
      if (downloads[i] == Download::failed)
        expected.output += "  " + message_text(Message::wget_status) + "8" +
                           message_text(Message::wget_server_error) + urls[i] + "index.lst\r\n";
      continue;
    }
    std::vector<std::string> lines = model_text_lines(indexes[i]);
    if ((lines.empty() ? std::string() : lines[0]).substr(0, 9) != "FD-REPOv1") {
      expected.output += message_text(Message::index_malformed_start) + urls[i] +
                         message_text(Message::index_malformed_end) + "\r\n  " +
                         message_text(Message::index_header_wrong) + "\r\n";
      expected.fatal = true;
      return expected;
    }
    // A header that counts its package lines (a fourth field of digits) must count them all,
    // and its text (up to a byte 26) must end with a line end.
    const std::string count = split_tabs(lines[0])[3];
    const std::string text = indexes[i].substr(0, indexes[i].find('\x1a'));
    const bool counted =
        !count.empty() && count.find_first_not_of("0123456789") == std::string::npos;
    const bool count_differs =
        counted && (count.size() > 18 || std::stoull(count) != lines.size() - 1);
    if (count_differs || (counted && text.back() != '\n')) {
      expected.output += message_text(Message::index_unavailable) + urls[i] + "\r\n  ";
      expected.output += count_differs ? message_text(Message::index_rows_counted) + count +
                                             message_text(Message::index_rows_held) +
                                             std::to_string(lines.size() - 1)
                                       : message_text(Message::index_no_final_line_end);
      expected.output += "\r\n";
      continue;
    }
    for (std::size_t n = 1; n < lines.size(); ++n) {
      std::vector<std::string> fields = split_tabs(lines[n]);
      if (sys::data_in_one_segment && (!listed.count(fields[0]) || kept.count(fields[0]))) continue;
      kept.insert(fields[0]);
      expected.rows.push_back({fields[0], fields[1], i + 1, fields[3]});
    }
  }
  return expected;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzInput input(data, size);
  const std::size_t chunk = input.byte() + 1;
  const unsigned how = input.byte();
  const Download downloads[2] = {static_cast<Download>(how % 3),
                                 static_cast<Download>(how / 3 % 3)};
  const std::size_t low = input.byte();
  const std::size_t first_length = low | input.byte() << 8;
  std::string rest = input.rest();
  const std::string indexes[2] = {rest.substr(0, first_length),
                                  rest.substr(std::min(first_length, rest.size()))};

  memory_system::reset();
  memory_system::files()["vorkap.cfg"] = "REPO=" + urls[0] + "\nREPO=" + urls[1] + "\nWGET=w\n";
  memory_system::files()["w"] = "";
  read_configuration();
  memory_system::set_read_chunk(chunk);
  // Something an earlier run could have left, which must never be read as an index.
  memory_system::files()["vorkap.tmp"] = "FD-REPOv1\nstale\t9\n";
  memory_system::set_child([&](const std::string& program, std::span<const std::string> args) {
    MUST(program == "w" && args.size() == 3 && args[1] == "-q" && args[2] == "-Ovorkap.tmp");
    int i = args[0] == urls[0] + "index.lst" ? 0 : 1;
    MUST(args[0] == urls[i] + "index.lst");
    if (downloads[i] == Download::failed)
      return sys::ChildOutcome{sys::ChildOutcome::Kind::exited, 8};
    if (downloads[i] == Download::fetched) memory_system::files()["vorkap.tmp"] = indexes[i];
    return sys::ChildOutcome{sys::ChildOutcome::Kind::exited, 0};
  });

  // A name no row has, in the list too, and never found.
  std::string absent = "\x01not a name";
  std::set<std::string> listed = listable_names(indexes);
  while (listed.count(absent)) absent += '+';
  listed.insert(absent);
  std::string list_text;
  for (const std::string& name : listed) list_text += name + "\n";
  memory_system::files()["list"] = list_text;
  PackageList list;
  MUST(open_package_list(list, 2, "list"));

  bool fatal = false;
  try {
    (void)fetch_repository_indexes(list);
  } catch (const memory_system::ProgramExit& end) {
    MUST(end.status == 1);
    fatal = true;
  }
  const Expected expected = model_indexes(indexes, downloads, listed);
  MUST(fatal == expected.fatal);
  MUST(memory_system::output() == expected.output);
  if (fatal) return 0;

  MUST(memory_system::files().count("vorkap.tmp") == 0);
  MUST(catalogue_count() == static_cast<std::int32_t>(expected.rows.size()));
  std::map<std::string, std::int32_t> first_row;
  for (std::size_t n = 0; n < expected.rows.size(); ++n) {
    const CatalogueEntry& row = catalogue_row(static_cast<std::int32_t>(n + 1));
    const CatalogueEntry& model = expected.rows[n];
    MUST(row.name == model.name && row.version == model.version &&
         row.repository == model.repository && row.checksum == model.checksum);
    first_row.try_emplace(model.name, static_cast<std::int32_t>(n + 1));
  }
  for (const auto& [name, row] : first_row) MUST(find_package(name) == row);
  MUST(find_package(absent) == -1);
  close_package_list(list);
  return 0;
}
