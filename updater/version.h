// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// Whether a repository's version of a package is to be fetched.

#include <string_view>

// Digits and dots only; the empty text counts.
bool is_dotted_version(std::string_view version);
// Ten bytes of digits and dashes.
bool is_dated_version(std::string_view version);
// -1, 0 or 1, comparing dotted versions part by part as unsigned decimal numbers.
int compare_dotted_versions(std::string_view a, std::string_view b);

// True when the repository version is to be downloaded; asks the user a D/N question
// when the two texts are not of one kind. An answer input that has ended answers N.
bool is_update(std::string_view name, std::string_view repository_version,
               std::string_view installed_version);
