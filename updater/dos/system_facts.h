// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// The platform facts of DOS that system.h takes from the compiler's search path (see
// ../system_facts.h): the build leaves out the code that keeps every index's text.

namespace sys {

inline constexpr bool data_in_one_segment = true;

}  // namespace sys
