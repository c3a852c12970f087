// SPDX-License-Identifier: GPL-2.0-or-later
// A whole VORKAP run in memory: a fuzzed index, list and answers, and a download tool that
// answers each archive download in a way the input chooses (a sound archive, a cut one,
// junk, a failure with or without a file left). Whatever happens, the run writes nothing
// outside the download folder, leaves no temporary file, downloads only names that stay
// in the folder and that FAT takes (spelled in the URL by letters, digits, "-._~" and
// "%XX" escapes alone), and an archive's final name holds either what it held before that
// download or the sound archive it asked for, with the index's CRC-32 when the index gives
// one.
#include <map>
#include <set>

#include "catalogue.h"
#include "fuzz_support.h"
#include "memory_system.h"
#include "startup.h"
#include "text.h"
#include "zip_model.h"

namespace {

const std::string repository = "http://r/";
const std::string folder = "dl/";

enum class Answer { sound, cut, junk, failed, failed_with_file, no_file, count };

struct Download {
  std::string name;
  Answer answer;
  std::string checksum;  // the index's CRC-32 field for the name, looked up during the run
};

// Windows and DOS devices, whatever the case, the extension and blanks before it.
bool is_device(const std::string& name) {
  std::string stem = name.substr(0, name.find('.'));
  while (!stem.empty() && stem.back() == ' ') stem.pop_back();
  for (char& c : stem)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  static const std::set<std::string> devices = {"CON",  "PRN",  "AUX",  "NUL",  "CLOCK$", "COM1",
                                                "COM2", "COM3", "COM4", "COM5", "COM6",   "COM7",
                                                "COM8", "COM9", "LPT1", "LPT2", "LPT3",   "LPT4",
                                                "LPT5", "LPT6", "LPT7", "LPT8", "LPT9"};
  return devices.count(stem) != 0;
}

bool stays_in_folder(const std::string& name) {
  for (char c : name) {
    auto byte = static_cast<unsigned char>(c);
    if (std::string("/\\:?*<>|\"").find(c) != std::string::npos || byte < 32 || byte == 127)
      return false;
  }
  return !is_device(name);
}

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The name a URL path segment spells: only letters, digits, "-._~" and escapes "%XX".
std::string name_of_segment(const std::string& segment) {
  std::string name;
  for (std::size_t i = 0; i < segment.size(); ++i) {
    const char c = segment[i];
    if (c == '%') {
      MUST(i + 2 < segment.size());
      const int high = hex_value(segment[i + 1]), low = hex_value(segment[i + 2]);
      MUST(high >= 0 && low >= 0);
      name += static_cast<char>(high * 16 + low);
      i += 2;
      continue;
    }
    MUST((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
         c == '.' || c == '_' || c == '~');
    name += c;
  }
  return name;
}

bool has_suffix(const std::string& s, const std::string& suffix) {
  return s.size() >= suffix.size() &&
         s.compare(s.size() - suffix.size(), suffix.size(), suffix) == 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzInput input(data, size);
  const std::string answers_of_tool = input.part('\xff');
  const std::string index = "FD-REPOv1\n" + input.part('\xff');
  const std::string list = input.part('\xff');
  const std::string answers = input.rest();

  memory_system::reset();
  memory_system::set_standard_input(answers);
  memory_system::set_arguments({"list", folder});
  memory_system::set_environment({{"TEMP", "t"}});
  auto& files = memory_system::files();
  files["vorkap.cfg"] = "REPO=" + repository + "\nWGET=w\n";
  files["w"] = "";
  files["list"] = list;
  const std::string earlier = "an earlier archive";
  for (const char* name : {"foo", "bar"}) files[folder + name + ".zip"] = earlier;
  std::map<std::string, std::string> before;  // each archive's content before its download
  std::vector<Download> downloads;

  memory_system::set_child([&](const std::string& program, std::span<const std::string> args) {
    MUST(program == "w" && args.size() == 3 && args[1] == "-q" && args[2].rfind("-O", 0) == 0);
    const std::string url = args[0], output = args[2].substr(2);
    if (url == repository + "index.lst") {
      MUST(output == "vorkap.tmp");
      files[output] = index;
      return sys::ChildOutcome{sys::ChildOutcome::Kind::exited, 0};
    }
    MUST(url.rfind(repository, 0) == 0 && has_suffix(url, ".zip"));
    const std::string name =
        name_of_segment(url.substr(repository.size(), url.size() - repository.size() - 4));
    MUST(stays_in_folder(name));
    MUST(output == folder + name + ".TMP");
    MUST(files.count(output) == 0);  // no temporary file of an earlier try is reused
    const std::string final_name = folder + name + ".zip";
    before[final_name] = files.count(final_name) ? files[final_name] : std::string("\x01none");
    const std::size_t n = downloads.size();
    const auto answer = static_cast<Answer>(n < answers_of_tool.size()
                                                ? static_cast<unsigned char>(answers_of_tool[n]) %
                                                      static_cast<int>(Answer::count)
                                                : 0);
    // Looked up here, while the run holds its list: where the catalogue keeps only the rows
    // of the list's names (DOS), its lookup is into the list's text.
    downloads.push_back({name, answer, catalogue_row(find_package(name)).checksum});
    const std::string sound = stored_zip(name);
    switch (answer) {
      case Answer::sound:
        files[output] = sound;
        return sys::ChildOutcome{sys::ChildOutcome::Kind::exited, 0};
      case Answer::cut:
        files[output] = sound.substr(0, sound.size() - 5);
        return sys::ChildOutcome{sys::ChildOutcome::Kind::exited, 0};
      case Answer::junk:
        files[output] = "<html>not found</html>";
        return sys::ChildOutcome{sys::ChildOutcome::Kind::exited, 0};
      case Answer::failed:
        return sys::ChildOutcome{sys::ChildOutcome::Kind::exited, 8};
      case Answer::failed_with_file:
        files[output] = sound.substr(0, sound.size() / 2);
        return sys::ChildOutcome{sys::ChildOutcome::Kind::exited, 4};
      case Answer::no_file:
      case Answer::count:
        break;
    }
    return sys::ChildOutcome{sys::ChildOutcome::Kind::exited, 0};
  });

  int status = -1;
  try {
    vorkap_main();
  } catch (const memory_system::ProgramExit& end) {
    status = end.status;
  }
  MUST(status == 0 || status == 2);  // the index is sound: never fatal

  for (const auto& [path, content] : files) {
    if (path == "vorkap.cfg" || path == "w" || path == "list") continue;
    MUST(path.rfind(folder, 0) == 0 && has_suffix(path, ".zip"));
    MUST(stays_in_folder(path.substr(folder.size())));
  }
  auto accepted = [](const Download& download) {
    const std::string& checksum = download.checksum;
    bool checksum_given = checksum.size() == 8 &&
                          checksum.find_first_not_of("0123456789abcdefABCDEF") == std::string::npos;
    return download.answer == Answer::sound &&
           (!checksum_given ||
            std::stoul(checksum, nullptr, 16) == model_crc(stored_zip(download.name)));
  };
  // A run that reports no failure had every archive accepted.
  if (status == 0)
    for (const Download& d : downloads) MUST(accepted(d));
  // The last download of each name decides what its final name holds.
  std::map<std::string, const Download*> last;
  for (const Download& d : downloads) last[d.name] = &d;
  for (const auto& [name, download] : last) {
    const std::string final_name = folder + name + ".zip";
    const std::string sound = stored_zip(name);
    if (accepted(*download)) {
      MUST(files[final_name] == sound);
    } else if (before[final_name] == "\x01none") {
      MUST(files.count(final_name) == 0);
    } else {
      MUST(files[final_name] == before[final_name]);
    }
  }
  return 0;
}
