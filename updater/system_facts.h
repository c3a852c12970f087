// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// The platform facts that system_files.h takes from the compiler's search path: these for every
// platform but DOS, whose build finds dos/system_facts.h first.

#include <cstddef>
#include <cstdint>

namespace sys {

// Whether all the program's data, heap and stack share one segment of 64 KiB (DOS): the
// catalogue then keeps only the rows of the list's names, not every index's text.
inline constexpr bool data_in_one_segment = false;

// The offsets and sizes of files, and the counts of bytes read from them: 64 bits, as the
// file systems hold files larger than 4 GiB.
using FileOffset = std::int64_t;

// The archive check's read block: 1 MiB, so that a package of a few megabytes takes a few
// reads (an archive of 19 MB took 304 reads of 64 KiB).
inline constexpr std::size_t archive_block_size = std::size_t{1} << 20;

// The longest version, installed or offered, that a run takes: any, as memory allows.
inline constexpr std::size_t longest_version = static_cast<std::size_t>(-1);

}  // namespace sys
