// SPDX-License-Identifier: GPL-2.0-or-later
// TANDEL's usage switch follows the switch character the system reports: DOS can be told
// to take "-" for "/" (function 37h), and then "-?" asks for the usage and "/?" is a file
// name. No real system under test reports anything but "/" or nothing, so this runs the
// core over the platform in memory, which reports what the test sets.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "memory_listgen.h"
#include "platform.h"
#include "startup.h"
#include "system.h"
#include "tandel_messages.h"

namespace {

struct SwitchCase {
  const char* name;
  char reported;
  std::vector<const char*> arguments;
  const char* message;  // the one line TANDEL ends with
};

void PrintTo(const SwitchCase& c, std::ostream* out) {
  *out << c.name;
}

class SwitchCharacter : public testing::TestWithParam<SwitchCase> {};

TEST_P(SwitchCharacter, DecidesWhatAsksForTheUsage) {
  const SwitchCase& c = GetParam();
  memory_listgen::set_metadata({});
  memory_listgen::set_switch_character(c.reported);
  int status = 0;
  try {
    status = tandel_main(static_cast<int>(c.arguments.size()), c.arguments.data());
  } catch (const memory_listgen::ProgramExit& end) {
    status = end.status;
  }
  memory_listgen::set_switch_character(0);
  EXPECT_EQ(status, 1);
  // The platform in memory writes the core's code page 852 bytes as they are.
  EXPECT_EQ(memory_listgen::error_bytes(), testsupport::dos_text(testsupport::tandel::message_text(
                                               c.message, testsupport::Platform::dos)));
  EXPECT_EQ(memory_listgen::list_bytes(), "");
}

// The platform in memory has no DOSDIR, so an argument taken as the list's name ends in
// "DOSDIR mora biti nastavljen" rather than in the usage.
INSTANTIATE_TEST_SUITE_P(
    Reported, SwitchCharacter,
    testing::Values(SwitchCase{"dash_question", '-', {"-?"}, "usage"},
                    SwitchCase{"dash_question_and_more", '-', {"-?x.lst"}, "usage"},
                    SwitchCase{"dash_slash_is_a_name", '-', {"/?"}, "dosdir_not_set"},
                    SwitchCase{"none_slash_question", 0, {"/?"}, "usage"},
                    SwitchCase{"none_dash_is_a_name", 0, {"-?"}, "dosdir_not_set"},
                    SwitchCase{"failed_call_slash_question", '\xff', {"/?"}, "usage"},
                    SwitchCase{"slash_dash_is_a_name", '/', {"-?"}, "dosdir_not_set"}),
    [](const testing::TestParamInfo<SwitchCase>& test) { return test.param.name; });

}  // namespace
