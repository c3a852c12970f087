// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// Texts from files (package names, versions) as they may be shown on the terminal: a byte
// that the terminal would obey as a command is shown as "?".

#include <string>

// Control bytes but TAB become "?". Where the console takes UTF-8, so do the C1 controls:
// a byte 0x80 to 0x9F that is no part of a well-formed UTF-8 character, and the characters
// U+0080 to U+009F (C2 80 to C2 9F), which some terminals obey too; every other well-formed
// character stays whole. Where the console shows code page 852, 0x80 to 0x9F are letters.
std::string printable_text(const std::string& text);
