// SPDX-License-Identifier: GPL-2.0-or-later
#include "scan.h"

#include "messages.h"
#include "report.h"
#include "system.h"

namespace {

constexpr int line_feed = 10;
constexpr char key[] = "Version:";
constexpr int key_length = 8;
// The first seven bytes of every metadata file are never looked at.
constexpr unsigned long scan_start = 7;

// One metadata file is open at a time; its buffer is made once, on the first scan.
InputStream metadata;

// Reads the key's characters from `first` on; true when all of them match. Otherwise the
// character that differed is pushed back, so the caller sees how the line went on.
bool read_key(InputStream& file, int first) {
  int character = first;
  for (int i = 0; i < key_length; ++i) {
    if (i != 0) character = read_char(file);
    if (character != static_cast<unsigned char>(key[i])) {
      unread_char(file, character);
      return false;
    }
  }
  return true;
}

// After the key: drops blanks, control characters and line ends, leaving the first
// character above 32 to be read next. False at the end of the file.
bool skip_to_version_text(InputStream& file) {
  int character = read_char(file);
  while (character != end_of_file && character < 33) character = read_char(file);
  if (character == end_of_file) return false;
  unread_char(file, character);
  return true;
}

void write_record(InputStream& file, const char* name, OutputStream& output) {
  for (const char* at = name; *at != 0 && *at != '.'; ++at)
    write_output(output, static_cast<unsigned char>(*at));
  write_output(output, ',');
  int character = read_char(file);
  while (character != end_of_file && character != line_feed) {
    write_output(output, static_cast<unsigned char>(character));
    character = read_char(file);
  }
  // A version text cut by the end of the file still gets its line end, so that the next
  // record starts on a line of its own.
  write_output(output, line_feed);
}

// At most one record per file, from its first Version line.
void scan_lines(InputStream& file, const char* name, OutputStream& output) {
  for (;;) {
    int character = read_char(file);
    if (character == end_of_file) return;
    if (character == line_feed) continue;
    if (character < 33) {
      skip_line(file);
      continue;
    }
    if (!read_key(file, character)) {
      int differing = read_char(file);
      if (differing == end_of_file) return;
      if (differing != line_feed) skip_line(file);
      continue;
    }
    if (!skip_to_version_text(file)) return;
    write_record(file, name, output);
    return;
  }
}

}  // namespace

void skip_line(InputStream& file) {
  skip_past_line_feed(file);
}

sys::Search* find_metadata(const char* pattern, const char* folder) {
  bool folder_read = true;
  sys::Search* search = sys::find_first(pattern, folder_read);
  if (search == nullptr && !folder_read)
    fail_with_message(message_text(Message::cannot_read_folder), folder);
  return search;
}

void scan_metadata(sys::Search* search, const char* prefix, const char* folder,
                   OutputStream& output) {
  if (metadata.buffer == nullptr && !make_input_buffer(metadata))
    fail_with_message(message_text(Message::out_of_memory));
  bool found = search != nullptr;
  while (found) {
    sys::File file = sys::open_found_file(search);
    if (file == sys::no_file) {
      const sys::Failure reason = sys::last_failure();
      fail_with_reason(message_text(Message::cannot_open), reason,
                       join_strings(sys::found_prefix(search, prefix), sys::found_name(search)));
    }
    open_input(metadata, file, scan_start);
    scan_lines(metadata, sys::found_name(search), output);
    sys::close_file(file);
    bool folder_read = true;
    found = sys::find_next(search, folder_read);
    if (!folder_read) fail_with_message(message_text(Message::cannot_read_folder), folder);
  }
  close_output(output);
}
