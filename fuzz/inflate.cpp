// SPDX-License-Identifier: GPL-2.0-or-later
// The inflater of inflate.h over any bytes, handed over in pieces of a size the input
// chooses, against zlib's raw inflate over the same bytes at once: both take the stream or
// both refuse it, and a stream taken gives the same bytes, ends at the same byte, and has
// the same CRC-32. Built with the project's own inflater (preset fuzz-dos, as the DOS build
// has it) this holds that one to zlib's verdicts; in the other builds inflate.h is zlib's.
#include <zlib.h>

#include <memory>

#include "fuzz_support.h"
#include "inflate.h"

namespace {

// Output past this ends the inflation, so that a small input that inflates to much ends
// quickly; both inflaters refuse such a stream.
constexpr std::size_t most_output = 1 << 20;

struct Pieces {
  const std::string* input = nullptr;
  std::size_t at = 0;
  std::size_t piece = 1;
  std::size_t handed = 0;  // bytes handed over so far
  std::string output;
};

bool more_input(void* context, const unsigned char*& bytes, std::size_t& count) {
  auto& p = *static_cast<Pieces*>(context);
  if (p.at == p.input->size()) return false;
  count = std::min(p.piece, p.input->size() - p.at);
  bytes = reinterpret_cast<const unsigned char*>(p.input->data()) + p.at;
  p.at += count;
  p.handed += count;
  return true;
}

bool take_output(void* context, const unsigned char* bytes, std::size_t count) {
  auto& p = *static_cast<Pieces*>(context);
  MUST(count <= inflate_output_size);
  if (p.output.size() + count > most_output) return false;
  p.output.append(reinterpret_cast<const char*>(bytes), count);
  return true;
}

struct Verdict {
  bool taken = false;
  std::string output;
  std::size_t used = 0;  // input bytes up to the stream's end
};

Verdict zlib_verdict(const std::string& input) {
  Verdict verdict;
  z_stream z{};
  MUST(inflateInit2(&z, -15) == Z_OK);
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(input.data()));
  z.avail_in = static_cast<uInt>(input.size());
  // Kept between runs: a megabyte cleared for each would cost more than most inflations.
  static const auto out = std::make_unique_for_overwrite<unsigned char[]>(most_output + 1);
  z.next_out = out.get();
  z.avail_out = most_output + 1;
  const int status = inflate(&z, Z_FINISH);
  verdict.taken = status == Z_STREAM_END && z.total_out <= most_output;
  verdict.output.assign(reinterpret_cast<const char*>(out.get()), z.total_out);
  verdict.used = input.size() - z.avail_in;
  inflateEnd(&z);
  return verdict;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzInput fuzz(data, size);
  const std::size_t low = fuzz.byte();
  const std::size_t piece = (low | fuzz.byte() << 8) + 1;
  const std::string input = fuzz.rest();

  Pieces pieces;
  pieces.input = &input;
  pieces.piece = piece;
  static const auto output = std::make_unique_for_overwrite<unsigned char[]>(inflate_output_size);
  Inflation inflation;
  inflation.context = &pieces;
  inflation.more_input = more_input;
  inflation.take_output = take_output;
  inflation.output = output.get();
  const bool taken = inflate_member(inflation);

  const Verdict expected = zlib_verdict(input);
  MUST(taken == expected.taken);
  if (!taken) return 0;
  MUST(pieces.output == expected.output);
  MUST(inflation.unused <= pieces.handed && pieces.handed - inflation.unused == expected.used);
  const auto* out = reinterpret_cast<const unsigned char*>(pieces.output.data());
  MUST(crc32_add(0, out, pieces.output.size()) ==
       static_cast<std::uint32_t>(crc32(0, out, static_cast<uInt>(pieces.output.size()))));
  return 0;
}
