// SPDX-License-Identifier: GPL-2.0-or-later
#include "wine.h"

#include <string>
#include <vector>

namespace testsupport {

// Works on its own copy of the options: a set value moves to the WINE name, while an unset name
// stays and gains its WINE twin.
RunOptions wine_environment(RunOptions options) {
  for (const std::string name : {"TEMP", "TMP"}) {
    const std::string wine_name = "WINE" + name;
    auto set = options.set_env.find(name);
    if (set != options.set_env.end()) {
      options.set_env[wine_name] = set->second;
      options.set_env.erase(set);
    }
    // Loops over a copy, as push_back on unset_env could invalidate the iterators.
    for (const auto& unset : std::vector<std::string>(options.unset_env))
      if (unset == name) options.unset_env.push_back(wine_name);
  }
  return options;
}

}  // namespace testsupport
