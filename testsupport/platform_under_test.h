#pragma once
// Which build of the programs the black-box suites are running.

namespace testsupport {

// TEST_PLATFORM: "posix" (the default) or "win32" (the .exe files under Wine).
bool testing_win32();

}  // namespace testsupport
