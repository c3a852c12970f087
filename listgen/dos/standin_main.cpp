// SCRATCH stand-in for the core until the listgen branch lands; deleted before the end.
#include "../system.h"

namespace {
sys::File output;
sys::File input;
unsigned char buf[1];
int pushed = -1;

unsigned long length(const char* s) { unsigned long n = 0; while (s[n]) ++n; return n; }
// Sends the text through sys::message_bytes and writes it to standard error one byte at a time,
// with a carriage return ahead of each line feed.
void print(const char* s) {
  const char* m = sys::message_bytes(s);
  for (; *m; ++m) {
    if (*m == '\n') { const unsigned char cr = 13; sys::write_standard_error(&cr, 1); }
    sys::write_standard_error(reinterpret_cast<const unsigned char*>(m), 1);
  }
}
[[noreturn]] void fail(const char* s) { print(s); sys::exit_process(1); }
// A null first text counts as empty. The second loop runs up to and including index lb, so it
// copies the terminating zero too; the caller owns the result.
char* join(const char* a, const char* b) {
  unsigned long la = a ? length(a) : 0, lb = length(b);
  char* r = static_cast<char*>(sys::allocate(la + lb + 1));
  if (!r) fail("Ni dovolj spomina");
  for (unsigned long i = 0; i < la; ++i) r[i] = a[i];
  for (unsigned long i = 0; i <= lb; ++i) r[la + i] = b[i];
  return r;
}
// Anything but exactly one byte read gives -1, so a read error looks like the end of the file.
int raw() {
  if (pushed >= 0) { int c = pushed; pushed = -1; return c; }
  return sys::read_file(input, buf, 1) == 1 ? buf[0] : -1;
}
// Drops one carriage return and returns what follows it, so the pair 13, 10 arrives as a single
// 10. Byte 26, the DOS end-of-file character, ends the text even if more bytes follow.
int get() {
  int c = raw();
  if (c == 13) c = raw();
  if (c == 26) return -1;
  return c;
}
void put(int c) {
  unsigned char b = static_cast<unsigned char>(c);
  if (c == '\n') { const unsigned char cr = 13; sys::write_file(output, &cr, 1); }
  sys::write_file(output, &b, 1);
}
void skip_line() { int c; do c = get(); while (c != -1 && c != '\n'); }
void scan_file(const char* name) {
  static const char key[] = "Version:";
  for (;;) {
    int c = get();
    if (c == -1) return;
    if (c == '\n') continue;
    if (c < 33) { skip_line(); continue; }
    int i = 0;
    // On "Vendor" the loop stops at 'n' with i at 2. Only a full match brings i to 8, and then
    // nothing after the colon has been read.
    for (;;) {
      if (c != key[i]) break;
      if (++i == 8) break;
      c = get();
    }
    if (i < 8) {
      // The differing character is already consumed. If it was the line feed, skip_line() would
      // swallow the whole next line.
      if (c == '\n') continue;
      if (c == -1) return;
      skip_line(); continue;
    }
    // Line feeds are below 33 as well, so a version text may stand on a later line than its key.
    do c = get(); while (c != -1 && c < 33);
    if (c == -1) return;
    for (const char* n = name; *n && *n != '.'; ++n) put(*n);
    put(',');
    while (c != -1 && c != '\n') { put(c); c = get(); }
    put('\n');
    return;
  }
}
}  // namespace

int tandel_main(int argc, const char* const* argv) {
  char sw = sys::reported_switch_character();
  if (!sw) sw = '/';
  // The literal is split after \x9f because the 'e' that follows is a hexadecimal digit and would
  // become part of the escape. Elsewhere that letter is written as \x65 for the same reason.
  const char* usage = "TANDEL - ustvari seznam name\xe7\x9f" "enih FreeDOS paketov za VORKAP\nDel projekta FreeDOS package updater (VORKAP in TANDEL)\nVerzija 1\nPogoji uporabe so v datoteki README.md\n\nUporaba: TANDEL izhodnaDatoteka\n\nERRORLEVEL je neni\x9f\x65ln v primeru napake.";
  if (argc != 1) fail(usage);
  if (argv[0][0] == sw && argv[0][1] == '?') fail(usage);
  const char* dosdir = sys::environment_value("DOSDIR");
  if (!dosdir) fail("DOSDIR mora biti nastavljen");
  unsigned long n = length(dosdir);
  // The length is tested first, since an empty value has no last character to look at.
  if (n && dosdir[n - 1] == '\\') fail("DOSDIR se ne sme kon\x9f\x61ti s \"\\\"");
  char* pattern = join(dosdir, "\\APPINFO\\*.LSM");
  char* prefix = join(dosdir, "\\APPINFO\\");
  output = sys::create_file(argv[0]);
  if (output == sys::no_file) fail("Ni mogo\x9f\x65 odpreti izhodne datoteke");
  sys::SearchRecord record;
  bool found = sys::find_first(pattern, record);
  while (found) {
    char* path = join(prefix, record.name);
    input = sys::open_file(path);
    if (input == sys::no_file) { print("Ni mogo\x9f\x65 odpreti "); fail(path); }
    // The path is released only after the open succeeded, because the failure branch still prints
    // it.
    sys::release(path);
    sys::seek_file(input, 7);
    pushed = -1;
    scan_file(record.name);
    sys::close_file(input);
    found = sys::find_next(record);
  }
  sys::close_file(output);
  return 0;
}
