// SPDX-License-Identifier: GPL-2.0-or-later
#include "textio.h"

using text_bytes::control_z;
using text_bytes::line_feed;

void open_output(OutputStream& stream, sys::File file) {
  stream.file = file;
  stream.failed = false;
  stream.failure = sys::Failure::unknown;
  stream.used = 0;
}

void flush_output(OutputStream& stream) {
  if (stream.used != 0 && !sys::write_file(stream.file, stream.buffer, stream.used)) {
    // Asked at once, before any other call can replace the reason.
    const sys::Failure failure = sys::last_failure();
    if (!stream.failed) stream.failure = failure;
    stream.failed = true;
  }
  stream.used = 0;
}

// Flushes first, since buffered bytes can no longer be written once the file is closed. `failed`
// is left alone, so the caller can check it afterwards.
void close_output(OutputStream& stream) {
  flush_output(stream);
  sys::close_file(stream.file);
  stream.file = sys::no_file;
}

namespace {

// Writes `text` to the stream a chunk at a time: with `from_outside`, every control byte but
// the tab as "?"; otherwise each line feed as the platform's line end.
void write_console(Console stream, const char* text, bool from_outside) {
  auto* write = stream == Console::output ? sys::write_standard_output : sys::write_standard_error;
  unsigned char chunk[256];
  unsigned long used = 0;
  for (const char* at = text; *at != 0; ++at) {
    if (used + 4 > sizeof chunk) {
      write(chunk, used);
      used = 0;
    }
    const auto byte = static_cast<unsigned char>(*at);
    if (from_outside) {
      chunk[used++] = byte < 32 && byte != '\t' ? '?' : byte;
    } else if (byte != line_feed) {
      chunk[used++] = byte;
    } else {
      for (const char* end = sys::line_end; *end != 0; ++end)
        chunk[used++] = static_cast<unsigned char>(*end);
    }
  }
  if (used != 0) write(chunk, used);
}

}  // namespace

void write_console_text(Console stream, const char* text) {
  write_console(stream, text, false);
}

void write_console_shown(Console stream, const char* text) {
  write_console(stream, text, true);
}

bool make_input_buffer(InputStream& stream) {
  stream.buffer = static_cast<unsigned char*>(sys::allocate(sys::read_size));
  return stream.buffer != nullptr;
}

// Leaves the buffer alone, so one allocation can serve several files. With `next` and `count`
// equal, the first read has to refill.
void open_input(InputStream& stream, sys::File file, unsigned long start) {
  stream.file = file;
  stream.position = start;
  stream.next = 0;
  stream.count = 0;
  stream.ended = false;
  stream.pushed_back = end_of_file;
}

int refill_input(InputStream& stream) {
  if (stream.ended) return end_of_file;
  long got = sys::read_file(stream.file, stream.position, stream.buffer, sys::read_size);
  // A read error ends the stream just as the end of the file does.
  if (got <= 0) {
    stream.ended = true;
    return end_of_file;
  }
  stream.position += static_cast<unsigned long>(got);
  // The first byte is returned and so already counts as taken.
  stream.next = 1;
  stream.count = static_cast<unsigned long>(got);
  return stream.buffer[0];
}

void skip_past_line_feed(InputStream& stream) {
  if (stream.pushed_back != end_of_file) {
    int character = stream.pushed_back;
    stream.pushed_back = end_of_file;
    // A pushed-back line feed is the end of the line sought; reading on would swallow the next
    // line too.
    if (character == line_feed) return;
  }
  for (;;) {
    // Locals, since the compiler must assume that the bytes may alias the stream's fields.
    const unsigned char* bytes = stream.buffer;
    unsigned long next = stream.next;
    const unsigned long count = stream.count;
    while (next != count) {
      unsigned char byte = bytes[next++];
      if (byte == line_feed) {
        stream.next = next;
        return;
      }
      if (byte == control_z) {
        // Both steps are needed: `ended` stops further refills, and moving `next` to `count` hides
        // the bytes already buffered behind the Ctrl-Z.
        stream.ended = true;
        stream.next = count;
        return;
      }
    }
    stream.next = next;
    // Refill the buffer; the byte read to do so is looked at by the loop above.
    if (refill_input(stream) == end_of_file) return;
    // Goes from 1 back to 0; otherwise a line feed at the start of the new block would be missed.
    --stream.next;
  }
}
