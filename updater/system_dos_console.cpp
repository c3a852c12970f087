// SPDX-License-Identifier: GPL-2.0-or-later
// The console of VORKAP on DOS, through INT 21h: the standard handles, CON, and DOS's own
// line input with its editing and echo.
#include <string>

#include "../dos/int21.h"
#include "platform_facts.h"
#include "system_console.h"
#include "system_dos.h"

namespace sys {
namespace {

using dos::call_dos;
using dos::offset_of;
using dos::Registers;
using dos_system::clamp_count;
using dos_system::device_information;
using dos_system::is_device;
using dos_system::read_handle;
using dos_system::standard_error;
using dos_system::standard_input;
using dos_system::standard_output;

// IOCTL 4400h, of a device: the console's input, the console's output, NUL.
constexpr unsigned short is_console_input = 0x01;
constexpr unsigned short is_console_output = 0x02;
constexpr unsigned short is_nul_device = 0x04;

void write_all(unsigned short handle, const std::string& bytes) {
  const unsigned char* next = reinterpret_cast<const unsigned char*>(bytes.data());
  auto left = static_cast<FileOffset>(bytes.size());
  while (left > 0) {
    Registers r{0x4000, handle, clamp_count(left), offset_of(next)};
    // Nobody reads the output any more when this fails; nothing else can be done.
    if (!call_dos(r) || r.ax == 0) return;
    next += r.ax;
    left -= r.ax;
  }
}

}  // namespace

const char* const line_end = platform_facts::dos.line_end;
const bool problems_on_standard_error = platform_facts::dos.problems_on_standard_error;
const bool console_shows_utf8 = platform_facts::dos.messages_in_utf8;

std::string message_bytes(const std::string& cp852) {
  return cp852;
}

std::string shown_path(const std::string& path) {
  return path;
}

void write_standard_output(const std::string& bytes) {
  write_all(standard_output, bytes);
}

void write_standard_error(const std::string& bytes) {
  write_all(standard_error, bytes);
}

bool take_answers_from_terminal() {
  return false;
}

namespace {

// Whether the handle is a device of this kind: the console's input or output, or NUL.
bool is_device_of_kind(unsigned short handle, unsigned short kind) {
  unsigned short information = 0;
  return device_information(handle, information) && (information & is_device) != 0 &&
         (information & kind) != 0;
}

// The console opened for writing, or 0 when it cannot be.
unsigned short open_console() {
  Registers console{0x3D01, 0, 0, offset_of("CON")};
  return call_dos(console) ? console.ax : 0;
}

// DOS echoes a typed line to the standard output, which may be a file; elsewhere the echo
// goes to the console alone. So for the length of the line, handle 1 is the console (a
// duplicate keeps what it was); 0 when that cannot be done, and the echo goes where it may.
unsigned short echo_to_console() {
  Registers keep{0x4500, standard_output, 0, 0};
  if (!call_dos(keep)) return 0;
  const unsigned short console = open_console();
  if (console != 0) {
    Registers onto{0x4600, console, standard_output, 0};
    const bool moved = call_dos(onto);
    close_file(console);
    if (moved) return keep.ax;
  }
  close_file(keep.ax);
  return 0;
}

void restore_standard_output(unsigned short kept) {
  if (kept == 0) return;
  Registers back{0x4600, kept, standard_output, 0};
  call_dos(back);
  close_file(kept);
}

}  // namespace

bool standard_input_is_console() {
  return is_device_of_kind(standard_input, is_console_input);
}

// DOS's buffered keyboard input (INT 21h 0Ah), with DOS's line editing and echo: at most 254
// bytes and the Enter that ends them. DOS echoes the Enter as a carriage return alone, so the
// line feed that moves to the next line is written here. Ctrl-Z at the start of the line
// ends the input, as it does on the other DOS-like consoles.
bool read_console_line(std::string& line, bool& line_end_echoed) {
  unsigned char buffer[257] = {255, 0};
  const unsigned short kept = echo_to_console();
  Registers r{0x0A00, 0, 0, offset_of(buffer)};
  call_dos(r);
  write_standard_output("\n");
  restore_standard_output(kept);
  line_end_echoed = true;
  line.assign(reinterpret_cast<const char*>(buffer + 2), buffer[1]);
  return line.empty() || line.front() != '\x1a';
}

bool standard_output_is_console() {
  return is_device_of_kind(standard_output, is_console_output);
}

void write_answer_console(const std::string& bytes) {
  const unsigned short console = open_console();
  if (console == 0) return;
  write_all(console, bytes);
  close_file(console);
}

// Input from NUL (VORKAP LIST DL < NUL, every answer N) ends at once, as DOS's own NUL
// does; DOSBox's reads as zeros without end, a line that never ends.
FileOffset read_standard_input(unsigned char* buffer, FileOffset size) {
  if (is_device_of_kind(standard_input, is_nul_device)) return 0;
  return read_handle(standard_input, buffer, size);
}
}  // namespace sys
