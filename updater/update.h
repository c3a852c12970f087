#pragma once
// The update run: every installed package of the list whose repository has a newer
// version gets its archive downloaded into the download folder.

#include <string>

// Names that would put the archive anywhere but directly in the download folder.
bool is_safe_package_name(const std::string& name);

// Fetches the archive into the download folder under a temporary name and lets it
// replace `name`.zip only when it is complete and matches the index's checksum, if any.
bool fetch_package_archive(const std::string& url, const std::string& name,
                           const std::string& checksum);

void update_installed_packages(const std::string& list_path);
