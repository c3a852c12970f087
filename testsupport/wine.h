// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// Running a Windows program under Wine with the environment a test chose for it.

#include "process.h"

namespace testsupport {

// Wine gives a Windows program the TEMP and TMP of its own prefix and ignores the Linux
// ones, but passes WINETEMP and WINETMP on as TEMP and TMP. Gives the options with those
// names moved over, so that the program sees TEMP and TMP set or unset as the test chose.
RunOptions wine_environment(RunOptions options);

}  // namespace testsupport
