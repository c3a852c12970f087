// SPDX-License-Identifier: GPL-2.0-or-later
// TANDEL's metadata scan over files in memory: the list is exactly what a plain model of
// the rules gives (the first seven bytes passed over, text-mode reading with its CR and
// Ctrl-Z rules, the first Version line only), at most one record per file, and every
// record ends in CR LF, even one cut by the end of its file.
#include "scan.h"
#include "fuzz_support.h"
#include "memory_listgen.h"

namespace {

constexpr int end = -1;

// Text-mode reading of one file from byte 7.
struct ModelReader {
  const std::string& bytes;
  std::size_t at = 7;
  bool ended = false;
  int byte() {
    if (at >= bytes.size()) ended = true;
    return ended ? end : static_cast<unsigned char>(bytes[at++]);
  }
  int next() {
    int c = byte();
    if (c == '\r') c = byte();
    if (c == 26) ended = true;
    return ended ? end : c;
  }
  void skip_line() {
    for (int c = next(); c != end && c != '\n';) c = next();
  }
};

std::string model_record(const std::string& name, const std::string& bytes) {
  ModelReader in{bytes};
  for (;;) {
    int c = in.next();
    if (c == end) return {};
    if (c == '\n') continue;
    if (c < 33) {
      in.skip_line();
      continue;
    }
    const std::string key = "Version:";
    std::size_t matched = 0;
    while (matched < key.size() && c == static_cast<unsigned char>(key[matched])) {
      if (++matched < key.size()) c = in.next();
    }
    if (matched < key.size()) {
      if (c == end) return {};
      if (c != '\n') in.skip_line();
      continue;
    }
    do c = in.next();
    while (c != end && c < 33);
    if (c == end) return {};
    std::string record = name.substr(0, name.find('.')) + ",";
    for (; c != end && c != '\n'; c = in.next()) record += static_cast<char>(c);
    return record + "\r\n";
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzInput input(data, size);
  memory_listgen::set_read_chunk(input.byte() + 1);
  const char* names[] = {"A.LSM", "B.LSM", "C.LSM", "DD.X.LSM"};
  std::vector<std::pair<std::string, std::string>> files;
  for (const char* name : names) {
    files.emplace_back(name, input.part('\xfe'));
    if (input.used_up()) break;
  }
  std::string expected;
  for (const auto& [name, bytes] : files) expected += model_record(name, bytes);

  memory_listgen::set_metadata(files);
  memory_listgen::set_disk_full(false);
  static OutputStream output;
  open_output(output, memory_listgen::list_file());
  scan_metadata(find_metadata("APPINFO/*.LSM", "APPINFO"), "APPINFO/", "APPINFO", output);
  const std::string& list = memory_listgen::list_bytes();
  MUST(list == expected);
  MUST(!output.failed && memory_listgen::error_bytes().empty());
  MUST(list.empty() || list.substr(list.size() - 2) == "\r\n");
  return 0;
}
