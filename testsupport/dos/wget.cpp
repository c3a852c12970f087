// SPDX-License-Identifier: GPL-2.0-or-later
// WGET.COM, the stand-in for Wget in the DOS suites: DOSBox has no network, so this "fetches"
// a URL by copying a file from drive W:, and ends as the test told it to.
//
//   WGET URL -q -OFILE        WGET @RESPONSEFILE   (the same words, read from the file)
//
// The URL's path below its host names the document: http://any.host/R1/index.lst is
// W:\R1\index.lst. Like Wget, it first creates FILE empty. Then the folder's WGET.CTL, if
// there is one, decides: each line is "NAME STATUS" or "NAME STATUS BYTES", and for the
// document NAME it writes the first BYTES bytes of it (no BYTES: all of it when STATUS is 0,
// nothing otherwise) and exits with STATUS. A document with no line is copied whole, status
// 0; one that does not exist leaves FILE empty, status 8 (as Wget's "not found"). Words it
// does not expect give status 2 (with POSIXLY_CORRECT set, as for Wget, no option is read
// after the URL), FILE unopenable status 3. A line "MEMORY KIB" makes it need
// that many KiB in the block DOS loaded it into, as a DJGPP Wget needs room for its stub, the
// DPMI host and its transfer buffer: with less, it says so on standard error and exits with 1
// before FILE is made. A line "LOOK PATH" before the document's makes it log whether PATH
// (relative to the folder it runs in) is there while it runs: "PATH there" or "PATH missing".
//
// A line "CTRL-C NAME" before NAME's leaves a Ctrl-C in the keyboard's buffer as it ends
// normally, as if the key were pressed right after it ended.
//
// A line "INTERRUPT NAME" before NAME's makes it end, once FILE is written, as a program
// that Ctrl-C interrupted: its parent's INT 21h 4Dh reports AH=1. DOSBox ends no program
// so (it checks for no Ctrl-C, and its INT 23h ends the shell's prefix rather than the
// program's), so the stand-in stays resident as a hook of INT 21h that answers the next 4Dh
// with AX 0100h, then puts the vector back and frees its block.
//
// Like a real Wget, which writes over the memory it needs, it fills its own segment (all of
// it a .COM may use, below its stack) and, after a MEMORY line, the first KIB KiB of its
// block, so that a parent that left data in memory it gave back loses it every time, not only
// when a buffer happens to land on it. Beyond that it touches only the buffer it copies
// through, so that its time is little more than the copy's.
//
// Every run appends its command tail as one line to W:\WGET.LOG, and after a response
// file's name, the file's bytes (ended by a line end if they lack one).

#include "com_start.h"
#include "int21.h"
#include "psp.h"

extern "C" {
extern unsigned short interrupted_old_vector[2];
void interrupted_hook();
}

// The resident hook: every call but 4Dh goes on to DOS. The block it frees is its own, and
// nothing allocates before it returns.
asm(R"(
    .text
interrupted_hook:
    cmpb $0x4D, %ah
    je 1f
    ljmpw *%cs:interrupted_old_vector
1:
    pushw %ds
    pushw %es
    pushw %bx
    xorw %bx, %bx
    movw %bx, %ds
    movw %cs:interrupted_old_vector, %bx
    movw %bx, 0x84
    movw %cs:interrupted_old_vector+2, %bx
    movw %bx, 0x86
    pushw %cs
    popw %es
    movb $0x49, %ah
    int $0x21
    popw %bx
    popw %es
    popw %ds
    movw $0x0100, %ax
    iretw
interrupted_old_vector:
    .word 0, 0
)");

namespace {

using dos::call_dos;
using dos::code_segment;
using dos::exit_with;
using dos::offset_of;
using dos::Registers;

constexpr unsigned char status_usage = 2;
constexpr unsigned char status_file_error = 3;
constexpr unsigned char status_not_found = 8;
constexpr unsigned char status_no_memory = 1;

const char log_path[] = "W:\\WGET.LOG";
const char crlf[] = "\r\n";

char tail[130];
unsigned tail_length;
char response[1024];
unsigned response_length;
char words[1200];  // the words, each zero-terminated
const char* word[8];
unsigned word_count;
char document[160];
char control_path[160];
char control[2048];
unsigned char buffer[16384];

unsigned length_of(const char* text) {
  unsigned n = 0;
  while (text[n] != 0) ++n;
  return n;
}

void write_bytes(unsigned short handle, const void* data, unsigned count) {
  Registers r{0x4000, handle, static_cast<unsigned short>(count), offset_of(data)};
  call_dos(r);
}

void say(const char* text) {
  write_bytes(2, text, length_of(text));
  write_bytes(2, crlf, 2);
}

[[noreturn]] void usage(const char* why) {
  say(why);
  exit_with(status_usage);
}

bool open_file(const char* path, unsigned short mode, unsigned short& handle) {
  Registers r{static_cast<unsigned short>(0x3D00 | mode), 0, 0, offset_of(path)};
  if (!call_dos(r)) return false;
  handle = r.ax;
  return true;
}

void close_file(unsigned short handle) {
  Registers r{0x3E00, handle, 0, 0};
  call_dos(r);
}

unsigned read_bytes(unsigned short handle, void* into, unsigned count) {
  Registers r{0x3F00, handle, static_cast<unsigned short>(count), offset_of(into)};
  return call_dos(r) ? r.ax : 0;
}

// The whole of a small file, at most size bytes of it; 0 when it cannot be opened.
unsigned read_file(const char* path, char* into, unsigned size) {
  unsigned short handle;
  if (!open_file(path, 0, handle)) return 0;
  unsigned total = 0, got;
  while (total < size && (got = read_bytes(handle, into + total, size - total)) > 0) total += got;
  close_file(handle);
  return total;
}

// Appends the bytes and, unless they end one already, a line end.
void append_to_log(const char* data, unsigned count) {
  unsigned short handle;
  if (!open_file(log_path, 1, handle)) {
    Registers create{0x3C00, 0, 0, offset_of(log_path)};
    if (!call_dos(create)) return;
    handle = create.ax;
  }
  Registers end{0x4202, handle, 0, 0};
  call_dos(end);
  write_bytes(handle, data, count);
  if (count == 0 || data[count - 1] != '\n') write_bytes(handle, crlf, 2);
  close_file(handle);
}

bool is_blank(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// Words as DJGPP's start-up makes them: blanks part them, double quotes group them.
void split_words(const char* text, unsigned length) {
  static unsigned used;
  unsigned at = 0;
  while (at < length) {
    while (at < length && is_blank(text[at])) ++at;
    if (at == length) break;
    if (word_count == sizeof word / sizeof word[0]) usage("WGET: too many words");
    word[word_count++] = words + used;
    bool quoted = false;
    while (at < length && (quoted || !is_blank(text[at]))) {
      if (text[at] == '"') {
        quoted = !quoted;
      } else if (used < sizeof words - 1) {
        words[used++] = text[at];
      }
      ++at;
    }
    words[used++] = 0;
  }
}

void take_command_tail() {
  tail_length = dos_psp[0x80];
  if (tail_length > 127) tail_length = 127;
  for (unsigned i = 0; i < tail_length; ++i) tail[i] = static_cast<char>(dos_psp[0x81 + i]);
  append_to_log(tail, tail_length);
  split_words(tail, tail_length);
  if (word_count == 1 && word[0][0] == '@') {
    word_count = 0;
    response_length = read_file(word[0] + 1, response, sizeof response);
    append_to_log(response, response_length);
    split_words(response, response_length);
  }
}

bool starts_with(const char* text, const char* head) {
  for (; *head != 0; ++head, ++text)
    if (*text != *head) return false;
  return true;
}

// W: and the URL's path below its host, slashes made backslashes; the name's offset in it.
unsigned document_of(const char* url) {
  const char* scheme = url;
  while (*scheme != 0 && !starts_with(scheme, "://")) ++scheme;
  const char* path = *scheme != 0 ? scheme + 3 : url;
  while (*path != 0 && *path != '/') ++path;
  document[0] = 'W';
  document[1] = ':';
  unsigned n = 2, name = 3;
  for (; *path != 0 && n < sizeof document - 1; ++path) {
    document[n++] = *path == '/' ? '\\' : *path;
    if (*path == '/') name = n;
  }
  document[n] = 0;
  if (name >= n) usage("WGET: the URL names no document");
  return name;
}

bool same_name(const char* a, unsigned a_length, const char* b) {
  unsigned i = 0;
  for (; i < a_length && b[i] != 0; ++i)
    if (ascii_upper(a[i]) != ascii_upper(b[i])) return false;
  return i == a_length && b[i] == 0;
}

unsigned long decimal(const char*& at, const char* end) {
  unsigned long value = 0;
  while (at < end && (*at == ' ' || *at == '\t')) ++at;
  while (at < end && *at >= '0' && *at <= '9')
    value = value * 10 + static_cast<unsigned>(*at++ - '0');
  return value;
}

struct Outcome {
  bool listed;
  unsigned char status;
  bool whole;
  unsigned long bytes;
};

unsigned long memory_needed;  // bytes; 0: no MEMORY line
bool interrupted;             // an INTERRUPT line for the document
bool leaves_control_c;        // a CTRL-C line for the document
char looked[160];

// Logs whether the path at [from, to) is there (INT 21h 4300h, which opens nothing).
void log_whether_there(const char* from, const char* to) {
  while (from < to && (*from == ' ' || *from == '\t')) ++from;
  unsigned n = 0;
  while (from < to && !is_blank(*from) && n < sizeof looked - 10) looked[n++] = *from++;
  looked[n] = 0;
  Registers r{0x4300, 0, 0, offset_of(looked)};
  const char* verdict = call_dos(r) ? " there" : " missing";
  for (; *verdict != 0; ++verdict) looked[n++] = *verdict;
  append_to_log(looked, n);
}

// The document's line of WGET.CTL; a MEMORY line on the way sets memory_needed, and a LOOK
// line is answered in the log.
Outcome outcome_for(unsigned name) {
  unsigned n = 0;
  for (; n < name; ++n) control_path[n] = document[n];
  for (const char* c = "WGET.CTL"; *c != 0; ++c) control_path[n++] = *c;
  control_path[n] = 0;
  unsigned length = read_file(control_path, control, sizeof control);
  const char* line = control;
  const char* end = control + length;
  while (line < end) {
    const char* stop = line;
    while (stop < end && *stop != '\n') ++stop;
    const char* at = line;
    while (at < stop && !is_blank(*at)) ++at;
    unsigned word_length = static_cast<unsigned>(at - line);
    if (same_name(line, word_length, "MEMORY")) memory_needed = decimal(at, stop) * 1024;
    if (same_name(line, word_length, "LOOK")) log_whether_there(at, stop);
    if (same_name(line, word_length, "INTERRUPT")) {
      while (at < stop && (*at == ' ' || *at == '\t')) ++at;
      const char* named = at;
      while (at < stop && !is_blank(*at)) ++at;
      if (same_name(named, static_cast<unsigned>(at - named), document + name)) interrupted = true;
    }
    if (same_name(line, word_length, "CTRL-C")) {
      while (at < stop && (*at == ' ' || *at == '\t')) ++at;
      const char* named = at;
      while (at < stop && !is_blank(*at)) ++at;
      if (same_name(named, static_cast<unsigned>(at - named), document + name))
        leaves_control_c = true;
    }
    if (same_name(line, word_length, document + name)) {
      Outcome outcome{true, static_cast<unsigned char>(decimal(at, stop)), true, 0};
      while (at < stop && (*at == ' ' || *at == '\t')) ++at;
      if (at < stop && *at >= '0' && *at <= '9') {
        outcome.whole = false;
        outcome.bytes = decimal(at, stop);
      } else if (outcome.status != 0) {
        outcome.whole = false;
      }
      return outcome;
    }
    line = stop + 1;
  }
  return Outcome{false, 0, true, 0};
}

// In paragraphs, where the program's block ends.
unsigned short block_end() {
  return static_cast<unsigned short>(dos_psp[2] | dos_psp[3] << 8);
}

// Up to 64 KiB from segment:offset, four bytes a step and then the rest: the string
// instructions count in CX, which holds no more than 64 Ki - 1 bytes but does 16 Ki steps.
void fill(unsigned short segment, unsigned short offset, unsigned long count) {
  asm volatile(
      "pushw %%es\n\t"
      "movw %0, %%es\n\t"
      "movl $0xF6F6F6F6, %%eax\n\t"
      "movl %%ecx, %%edx\n\t"
      "shrl $2, %%ecx\n\t"
      "rep stosl\n\t"
      "movl %%edx, %%ecx\n\t"
      "andl $3, %%ecx\n\t"
      "rep stosb\n\t"
      "popw %%es"
      : "+r"(segment), "+D"(offset), "+c"(count)
      :
      : "eax", "edx", "memory");
}

unsigned long own_block_bytes() {
  return static_cast<unsigned long>(block_end() - code_segment()) * 16;
}

// The segment's bytes between the zeroed data and the stack below the caller, and of the rest
// of the block, which holds at least `needed` bytes, the part that lies below `needed`.
void fill_needed_memory(unsigned long needed) {
  unsigned char here;
  unsigned long stack_low = reinterpret_cast<unsigned long>(&here) - 512;
  unsigned long data_end = reinterpret_cast<unsigned long>(dos_bss_end);
  if (stack_low > data_end)
    fill(code_segment(), static_cast<unsigned short>(data_end), stack_low - data_end);
  const auto end = static_cast<unsigned short>(code_segment() + (needed + 15) / 16);
  for (unsigned short segment = static_cast<unsigned short>(code_segment() + 0x1000);
       segment < end && segment >= code_segment();
       segment = static_cast<unsigned short>(segment + 0x1000)) {
    unsigned long paragraphs = end - segment;
    fill(segment, 0, paragraphs >= 0x1000 ? 0x10000 : paragraphs * 16);
  }
}

// INT 21h 3Fh (read) or 40h (write) of `count` bytes at segment:offset; the bytes moved, 0 on
// an error.
unsigned move_bytes(unsigned short function, unsigned short handle, unsigned short segment,
                    unsigned short offset, unsigned short count) {
  unsigned short ax = function;
  bool carry;
  asm volatile("pushw %%ds\n\tmovw %w[segment], %%ds\n\tint $0x21\n\tpopw %%ds"
               : "=@ccc"(carry), "+a"(ax)
               : "b"(handle), "c"(count), "d"(offset), [segment] "S"(segment)
               : "memory");
  return carry ? 0 : ax;
}

// Copies up to limit bytes of the document (all of it when whole); false when it is missing.
// The bytes pass through the block beyond the program's segment, nearly 64 KiB at a time,
// where the block has that room, else through the 32 KiB of the segment above the zeroed data
// where they lie below the stack, else through `buffer`: the fewer and larger the calls, the
// less the copy costs.
bool copy_document(unsigned short to, bool whole, unsigned long limit) {
  unsigned short from;
  if (!open_file(document, 0, from)) return false;
  unsigned char here;
  unsigned short segment = code_segment();
  auto offset = static_cast<unsigned short>(offset_of(buffer));
  unsigned short size = sizeof buffer;
  if (block_end() - code_segment() >= 0x1000 + 0xFE0) {
    segment = static_cast<unsigned short>(code_segment() + 0x1000);
    offset = 0;
    size = 0xFE00;
  } else if (reinterpret_cast<unsigned long>(&here) - 512 >=
             reinterpret_cast<unsigned long>(dos_bss_end) + 0x8000) {
    offset = static_cast<unsigned short>(offset_of(dos_bss_end));
    size = 0x8000;
  }
  unsigned long left = limit;
  for (;;) {
    unsigned short want = size;
    if (!whole && left < want) want = static_cast<unsigned short>(left);
    const unsigned got = want == 0 ? 0 : move_bytes(0x3F00, from, segment, offset, want);
    if (got == 0) break;
    move_bytes(0x4000, to, segment, offset, static_cast<unsigned short>(got));
    left -= got;
  }
  close_file(from);
  return true;
}

// Ends as a program that Ctrl-C interrupted appears to its parent (see above): the image
// stays behind the hook, every handle closed, the environment freed.
[[noreturn]] void end_interrupted() {
  interrupted_old_vector[0] = dos::far_word(0, 0x84);
  interrupted_old_vector[1] = dos::far_word(0, 0x86);
  Registers hook{0x2521, 0, 0,
                 static_cast<unsigned short>(reinterpret_cast<unsigned long>(&interrupted_hook))};
  call_dos(hook);
  dos::stay_resident(dos_bss_start);
}

}  // namespace

extern "C" [[noreturn]] void dos_too_little_memory() {
  dos::exit_with(1);
}

extern "C" [[noreturn]] void dos_start() {
  take_command_tail();
  const char* url = nullptr;
  const char* output = nullptr;
  bool quiet = false;
  unsigned short from = 0, to = 0;
  const bool options_end_at_url = dos::find_environment_value(
      static_cast<unsigned short>(dos_psp[0x2C] | dos_psp[0x2D] << 8), "POSIXLY_CORRECT", from, to);
  for (unsigned i = 0; i < word_count; ++i) {
    const bool options_ended = options_end_at_url && url != nullptr;
    if (!options_ended && starts_with(word[i], "-O") && word[i][2] != 0) {
      output = word[i] + 2;
    } else if (!options_ended && same_name(word[i], 2, "-q")) {
      quiet = true;
    } else if (word[i][0] != '-' && url == nullptr) {
      url = word[i];
    } else {
      usage("WGET: unexpected word");
    }
  }
  if (url == nullptr || output == nullptr || !quiet) usage("WGET: usage: WGET URL -q -OFILE");
  unsigned name = document_of(url);

  Outcome outcome = outcome_for(name);
  if (own_block_bytes() < memory_needed) {
    say("WGET: not enough memory");
    exit_with(status_no_memory);
  }
  fill_needed_memory(memory_needed);
  Registers create{0x3C00, 0, 0, offset_of(output)};
  if (!call_dos(create)) exit_with(status_file_error);
  bool found = copy_document(create.ax, outcome.whole, outcome.bytes);
  close_file(create.ax);
  if (interrupted) end_interrupted();
  // As if Ctrl-C were typed the moment this program has ended: the key waits in the BIOS's
  // buffer (INT 16h 05h) for whoever looks next.
  if (leaves_control_c) asm volatile("int $0x16" : : "a"(0x0500), "c"(0x2E03) : "cc");
  if (outcome.listed) exit_with(outcome.status);
  exit_with(found ? 0 : status_not_found);
}
