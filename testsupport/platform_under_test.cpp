/*
 * Compares TEST_PLATFORM with "win32"; unset or any other value gives false.
 */
#include "platform_under_test.h"

#include <cstdlib>
#include <string>

namespace testsupport {

bool testing_win32() {
  const char* platform = std::getenv("TEST_PLATFORM");
  return platform != nullptr && std::string(platform) == "win32";
}

}  // namespace testsupport
