// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// The update run: every installed package of the list whose repository has a newer
// version gets its archive downloaded into the download folder.

#include <string>

#include "list.h"

// Names that would put the archive anywhere but directly in the download folder, or name
// a device (CON, AUX, COM1, ...) on Windows and DOS.
bool is_safe_package_name(const std::string& name);

// Fetches the archive into `folder` (which ends in a separator) under a temporary name and
// lets it replace `name`.zip only when it is complete and matches the index's checksum,
// if any. When it does not, reports the package as not fetched and, under it, why where that
// is known (Wget's status, the check's verdict).
bool fetch_package_archive(const std::string& url, const std::string& folder,
                           const std::string& name, const std::string& checksum);

// Reads the list to its end, one line after another, and downloads into `folder` the
// archive of every listed package that has a newer version; false when an archive could not be
// fetched or was refused.
[[nodiscard]] bool update_installed_packages(PackageList& list, const std::string& folder);
