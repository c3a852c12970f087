// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// Which platform's build the black-box suites run against, and the bytes its programs write
// for a text.

#include <string>

namespace testsupport {

enum class Platform { posix, win32 };

// TEST_PLATFORM: "win32" when the programs under test are the .exe files under Wine,
// "posix" (or unset) otherwise.
Platform platform_under_test();
bool on_win32();

// A text of the system's (UTF-8) as the platform's programs write it: UTF-8 on POSIX, code
// page 852 on Win32 (and DOS); line feeds become CR LF.
std::string platform_text(const std::string& utf8);
// The same text as DOS and Win32 programs write it, whatever the platform under test.
std::string dos_text(const std::string& utf8);

// UTF-8 as code page 852 bytes.
std::string cp852_bytes(const std::string& utf8);

}  // namespace testsupport
