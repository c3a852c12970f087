// SPDX-License-Identifier: GPL-2.0-or-later
#include "messages.h"

#include "../codepage/cp852.h"

// Each text written as the user reads it and turned into code page 852 bytes while
// compiling (codepage/cp852.h): a letter the code page lacks stops the build.
namespace {

// The usage text in three pieces, around the read-me's and the licence's paths.
constexpr auto usage_start_text = cp852::text(
    u8"TANDEL - ustvari seznam nameščenih FreeDOS paketov za VORKAP\n"
    u8"Del projekta VORKAP in TANDEL; navodila: ");
constexpr auto usage_middle_text = cp852::text(u8"\nVerzija " PROJECT_VERSION_TEXT
                                               u8"\n"
                                               u8"Licenca: GNU GPL 2 ali poznejša, glej ");
constexpr auto usage_end_text = cp852::text(
    u8"\n"
    u8"\n"
    u8"Uporaba: TANDEL izhodnaDatoteka\n"
    u8"\n"
    u8"ERRORLEVEL je neničeln v primeru napake.");
constexpr auto dosdir_not_set_text = cp852::text(u8"DOSDIR mora biti nastavljen");
constexpr auto dosdir_ends_with_backslash_text = cp852::text(u8"DOSDIR se ne sme končati s \"\\\"");
constexpr auto cannot_open_output_text = cp852::text(u8"Ni mogoče odpreti izhodne datoteke");
constexpr auto cannot_write_output_text = cp852::text(u8"Ni mogoče pisati v izhodno datoteko");
constexpr auto cannot_open_text = cp852::text(u8"Ni mogoče odpreti ");
constexpr auto cannot_read_folder_text = cp852::text(u8"Ni mogoče brati mape ");
constexpr auto out_of_memory_text = cp852::text(u8"Ni dovolj spomina");
constexpr auto access_denied_text = cp852::text(u8"dostop je zavrnjen");
constexpr auto path_not_found_text = cp852::text(u8"poti ni mogoče najti");
constexpr auto disk_full_text = cp852::text(u8"na disku ni dovolj prostora");
constexpr auto write_protected_text = cp852::text(u8"medij je zaščiten pred pisanjem");
constexpr auto version_name_text = cp852::text(u8"tandel ");
constexpr auto unknown_option_start_text = cp852::text(u8"Neznana izbira ");
constexpr auto unknown_option_end_text = cp852::text(u8"; navodila izpiše tandel --help");

}  // namespace

namespace messages {

const char* const usage_start = usage_start_text.bytes;
const char* const usage_middle = usage_middle_text.bytes;
const char* const usage_end = usage_end_text.bytes;
const char* const dosdir_not_set = dosdir_not_set_text.bytes;
const char* const dosdir_ends_with_backslash = dosdir_ends_with_backslash_text.bytes;
const char* const cannot_open_output = cannot_open_output_text.bytes;
const char* const cannot_write_output = cannot_write_output_text.bytes;
const char* const cannot_open = cannot_open_text.bytes;
const char* const cannot_read_folder = cannot_read_folder_text.bytes;
const char* const out_of_memory = out_of_memory_text.bytes;
const char* const access_denied = access_denied_text.bytes;
const char* const path_not_found = path_not_found_text.bytes;
const char* const disk_full = disk_full_text.bytes;
const char* const write_protected = write_protected_text.bytes;
const char* const version_name = version_name_text.bytes;
const char* const unknown_option_start = unknown_option_start_text.bytes;
const char* const unknown_option_end = unknown_option_end_text.bytes;

}  // namespace messages
