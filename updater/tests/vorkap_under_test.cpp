// SPDX-License-Identifier: GPL-2.0-or-later
#include "vorkap_under_test.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <utility>

#include "wine.h"
#include "zip_archive.h"

namespace fs = std::filesystem;
using testsupport::read_file;
using testsupport::write_file;

namespace {

// A variable that is set but empty counts as unset, so clearing it in the shell brings the
// fallback back.
std::string env_or(const char* name, const std::string& fallback) {
  const char* value = std::getenv(name);
  return value == nullptr || *value == '\0' ? fallback : std::string(value);
}

}  // namespace

std::vector<std::string> vorkap_command() {
  // Splitting is plain: there is no quoting, so no word can hold a ";", and "a;;b" gives three
  // words, the middle one empty.
  std::string prefix = env_or("VORKAP_UNDER_TEST", VORKAP_BINARY);
  std::vector<std::string> words;
  size_t start = 0;
  for (;;) {
    size_t end = prefix.find(';', start);
    // For the last word end is npos, and npos - start is still at least the length left, so substr
    // stops at the end of the text. With "wine;/p/v.exe" the first pass takes 0 to 4, "wine", and
    // the second starts at 5 and takes the rest.
    words.push_back(prefix.substr(start, end - start));
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return words;
}

std::string test_wget() {
  return env_or("TEST_WGET", "/usr/bin/wget");
}

namespace {

// The Linux path of a Windows path on Wine's drive Z:, which is the Linux root.
fs::path unix_path(const std::string& windows) {
  // Only a colon in second place marks a drive, and its letter is dropped unread:
  // "Z:\bin\wget.exe" becomes "/bin/wget.exe". A path without a drive only has its backslashes
  // turned.
  std::string path = windows.size() >= 2 && windows[1] == ':' ? windows.substr(2) : windows;
  for (char& c : path)
    if (c == '\\') c = '/';
  return path;
}

}  // namespace

std::string windows_path(const fs::path& unix) {
  // The path must be absolute: "/tmp/x" gives "Z:\tmp\x", but "tmp/x" would give "Z:tmp\x", which
  // Windows takes from the drive's current folder.
  std::string path = "Z:" + unix.string();
  for (char& c : path)
    if (c == '/') c = '\\';
  return path;
}

// Works byte by byte and does not check that a Ctrl-D stands at the start of a line; the caller
// must place it there. "D\n" becomes "D\r" under Wine.
std::string console_keys(const std::string& typed) {
  if (!on_win32()) return typed;
  std::string keys;
  for (char c : typed) {
    if (c == '\n')
      keys += '\r';
    else if (c == '\x04')
      keys += "\x1a\r";
    else
      keys += c;
  }
  return keys;
}

// Under Wine the tool descends from VORKAP through forks that leave it no parent to name,
// but VORKAP leads the run's process group (run_process makes it so), so the group's number
// (field 5 of /proc/PID/stat) is VORKAP's. The tool then stays a while, so that VORKAP is
// seen to end while it waits for the tool.
std::string console_interrupt_command() {
  // $PPID names VORKAP only while VORKAP starts the tool with no process in between. In the Wine
  // command, cut counts single spaces, so field 5 is right because the name in field 2, that of
  // the shell, holds none.
  return on_win32() ? "kill -INT $(cut -d' ' -f5 /proc/$$/stat); sleep 1" : "kill -INT $PPID";
}

int console_interrupt_signal() {
  return on_win32() ? 0 : SIGINT;
}

std::vector<FolderSpelling> download_folder_spellings() {
  if (!on_win32()) {
    // A backslash is an ordinary byte of a Linux file name.
    return {{"dl", "dl/"}, {"dl/", "dl/"}, {"dl\\", "dl\\/"}, {"/?", "/?/"}};
  }
  // "/" ends a folder on Win32 as well; a drive alone becomes its root, not its current
  // folder.
  return {{"dl", "dl\\"}, {"dl\\", "dl\\"}, {"dl/", "dl/"},
          {"C:", "C:\\"}, {"C:\\", "C:\\"}, {"/?", "/?\\"}};
}

// On Linux the tool is one script. Under Wine it is NAME.exe, NAME.sh and NAME.body, which must
// stay together under one base name, as the script finds the body by changing the ending of its
// own path.
std::string write_tool(const fs::path& folder, const std::string& name, const std::string& body) {
  if (!on_win32()) {
    write_file(folder / name, "#!/bin/sh\n" + body + "\n");
    // The script is started as a program, so it needs the execute bit; "add" leaves its other
    // permissions as they were.
    fs::permissions(folder / name, fs::perms::owner_all, fs::perm_options::add);
    return (folder / name).string();
  }
  // The bridge runs NAME.sh beside it with the Windows path of a status file first, and
  // ends with the status written there, as Wine passes none back from a Linux program.
  fs::copy_file(unix_path(test_wget()), folder / (name + ".exe"),
                fs::copy_options::overwrite_existing);
  // The body has a file and a shell of its own, so it needs no quoting inside the script, and an
  // "exit 4" in it ends only that shell: the script goes on to record the 4.
  write_file(folder / (name + ".body"), body + "\n");
  // The shift takes the status file's name away, so the body sees just the tool's own arguments.
  // The status is written to a .part file and then renamed, so that whoever waits for the status
  // file never finds it half written.
  write_file(folder / (name + ".sh"),
             "#!/bin/bash\n"
             "status_file=$(/usr/bin/winepath -u \"$1\")\n"
             "shift\n"
             "/bin/sh \"${0%.sh}.body\" \"$@\"\n"
             "echo $? >\"$status_file.part\" && mv -f \"$status_file.part\" \"$status_file\"\n");
  fs::permissions(folder / (name + ".sh"), fs::perms::owner_all, fs::perm_options::add);
  return windows_path(folder / (name + ".exe"));
}

// Unlike write_tool, this sets no permissions, as copy_file carries over those of the source.
std::string copy_of_test_wget(const fs::path& folder, const std::string& name) {
  if (!on_win32()) {
    fs::copy_file(test_wget(), folder / name, fs::copy_options::overwrite_existing);
    return (folder / name).string();
  }
  fs::path bridge = unix_path(test_wget());
  fs::copy_file(bridge, folder / (name + ".exe"), fs::copy_options::overwrite_existing);
  // replace_extension changes bridge itself, so this copy must come after that of the .exe.
  fs::copy_file(bridge.replace_extension(".sh"), folder / (name + ".sh"),
                fs::copy_options::overwrite_existing);
  return windows_path(folder / (name + ".exe"));
}

char separator() {
  return on_win32() ? '\\' : '/';
}

std::string lines(std::initializer_list<std::string> each) {
  std::string out;
  for (const auto& line : each) out += line + line_end();
  return out;
}

std::string make_zip(const std::string& file_name, const std::string& content) {
  return testsupport::zip_archive({{file_name, content}}).bytes;
}

std::string crc_hex(const std::string& bytes, bool upper) {
  // Eight digits and the closing NUL. The zero padding keeps the width fixed: 0x1A2B gives
  // "00001a2b".
  char text[9];
  std::snprintf(text, sizeof text, upper ? "%08lX" : "%08lx",
                static_cast<unsigned long>(testsupport::crc32_of(bytes)));
  return text;
}

std::string fetching_indexes() {
  return vorkap_line("fetching_indexes");
}
std::string fetching(const std::string& name) {
  return vorkap_line("fetching_package", name);
}
Shown unavailable(const std::string& name) {
  return vorkap_problem("package_unavailable", name);
}
std::string not_found(const std::string& name) {
  return vorkap_line("package_not_found_start", name + vorkap_message("package_not_found_end"));
}
Shown no_index(const std::string& url) {
  return vorkap_problem("index_unavailable", url);
}
// The fatal line comes first and its cause second; the comparison depends on that order.
Shown malformed(const std::string& url) {
  return vorkap_problem("index_malformed_start", url + vorkap_message("index_malformed_end")) +
         vorkap_cause("index_header_wrong");
}
Shown wget_failed(int status, const std::string& url) {
  static const char* const words[] = {
      "wget_generic_error",   "wget_parse_error",  "wget_file_error",
      "wget_network_failure", "wget_ssl_failure",  "wget_authentication_failure",
      "wget_protocol_error",  "wget_server_error",
  };
  if (status == -1) return vorkap_cause("wget_not_started", url);
  // Statuses 1 to 8 index the table from 0, so 4 takes words[3], the network failure. Others, such
  // as 0 or 9, get the unnamed text and never reach the table.
  const bool in_words = status >= 1 && status <= 8;
  return vorkap_cause("wget_status",
                      std::to_string(status) +
                          vorkap_message(in_words ? words[status - 1] : "wget_status_unnamed") +
                          url);
}
Shown crc_differs(std::uint32_t file_crc, std::uint32_t index_crc) {
  char file_hex[9], index_hex[9];
  std::snprintf(file_hex, sizeof file_hex, "%08X", file_crc);
  std::snprintf(index_hex, sizeof index_hex, "%08X", index_crc);
  return vorkap_cause("archive_crc_start",
                      file_hex + vorkap_message("archive_crc_index") + index_hex);
}
std::string question(const std::string& name, const std::string& offered,
                     const std::string& installed) {
  return name + vorkap_message("question_is") + offered + vorkap_message("question_newer_than") +
         installed + vorkap_message("question_choice");
}

void expect_shown_beside_tool(const testsupport::RunResult& result, const Shown& expected,
                              const std::string& label) {
  EXPECT_EQ(result.out, expected.out) << label;
  // An empty expected.err matches whatever is there, since every string ends with the empty one.
  EXPECT_TRUE(result.err.ends_with(expected.err)) << label << ": " << result.err;
}

// The server starts last, when the folder it serves exists. repo_url, server and write_config need
// it, so a fixture with its own SetUp must call this one first. The wgetrc must exist because Wget
// refuses to run when WGETRC names a missing file.
void VorkapTest::SetUp() {
  fs::create_directories(work());
  fs::create_directories(dl());
  fs::create_directories(srv());
  write_file(tmp_ / "wgetrc", "");
  server_ = std::make_unique<testsupport::HttpServer>(srv().string());
}

// Rows come without line ends and get an LF on both platforms. Another header makes an index for
// the case that malformed describes.
void VorkapTest::write_index(const std::string& repo, const std::vector<std::string>& rows,
                             const std::string& header) {
  std::string text = header + "\n";
  for (const auto& row : rows) text += row + "\n";
  write_file(srv() / repo / "index.lst", text);
}

std::string VorkapTest::publish(const std::string& repo, const std::string& name) {
  // The content names the repository as well, so the same package published in two repositories
  // differs in bytes, and a test can tell which one was fetched. The index is not touched; its row
  // must be written separately.
  std::string zip = make_zip(name + ".txt", "archive " + repo + "/" + name + "\n");
  write_file(srv() / repo / (name + ".zip"), zip);
  return zip;
}

// The REPO lines keep the order given, and lines end in CR LF on Linux too. A test with a tool
// from write_tool needs a configuration of its own, as WGET here is the test wget.
void VorkapTest::write_config(std::initializer_list<std::string> repos) {
  std::string text;
  for (const auto& repo : repos) text += "REPO=" + repo_url(repo) + "\r\n";
  text += "WGET=" + test_wget() + "\r\n";
  write_file(work() / "vorkap.cfg", text);
}

void VorkapTest::write_list(const std::string& bytes) {
  write_file(work() / "list.lst", bytes);
}

testsupport::RunResult VorkapTest::run(const std::string& input) {
  // "list.lst" is found through the working folder that options sets, so write_list must come
  // before.
  return run_with({"list.lst", dl().string()}, options(input));
}

testsupport::RunOptions VorkapTest::options(const std::string& input) const {
  testsupport::RunOptions result;
  result.working_dir = work().string();
  result.stdin_bytes = input;
  // Without input a run meets the end of its standard input at once, so an unexpected question
  // does not wait for an answer.
  result.stdin_from_dev_null = input.empty();
  // An empty wgetrc of the test's own, so that no user setting changes what wget does.
  result.set_env = {{"TEMP", tmp_.str()}, {"WGETRC", (tmp_ / "wgetrc").string()}};
  // The loopback server is reached directly, whatever proxy the machine has set.
  result.unset_env = {"http_proxy", "HTTP_PROXY", "https_proxy", "HTTPS_PROXY", "no_proxy"};
  result.timeout_seconds = 60;
  return result;
}

testsupport::RunOptions platform_options(testsupport::RunOptions run_options) {
  return on_win32() ? testsupport::wine_environment(std::move(run_options)) : run_options;
}

// The options are converted for the platform here, so callers pass them unconverted;
// platform_options is for tests that start the process themselves.
testsupport::RunResult VorkapTest::run_with(const std::vector<std::string>& args,
                                            const testsupport::RunOptions& run_options) {
  std::vector<std::string> command = vorkap_command();
  // The arguments follow every word of the prefix: "wine;/p/v.exe" with two arguments makes a
  // command of four words.
  command.insert(command.end(), args.begin(), args.end());
  return run_process(command, platform_options(run_options));
}
