// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// The platform facts of DOS that system_files.h takes from the compiler's search path (see
// ../system_facts.h): the build leaves out the code that keeps every index's text.

#include <cstddef>
#include <cstdint>

namespace sys {

inline constexpr bool data_in_one_segment = true;

// DOS gives a file's offsets in 32 bits (INT 21h 42h), and FAT holds no file of 4 GiB; the
// 64-bit sums that another width would cost -m16 code take twice its instructions. A file
// of 2 GiB or more, past the signed width, has no size here: it reads as a pipe does.
using FileOffset = std::int32_t;

// The archive check's read block: 2 KiB of the one 64 KiB data segment.
inline constexpr std::size_t archive_block_size = 2048;

// The longest version, installed or offered, that a run takes: far more than any package's,
// and few enough bytes that the question, which holds both, fits beside the catalogue in the
// 64 KiB of data (a version of 24 KB ran out of memory there).
inline constexpr std::size_t longest_version = 255;

}  // namespace sys
