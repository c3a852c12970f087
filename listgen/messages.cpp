// SPDX-License-Identifier: GPL-2.0-or-later
#include "messages.h"

#include "../codepage/cp852.h"

namespace {

// The message in a row serves the check of the order below; message_text looks a text up by its
// position alone.
struct Row {
  Message message;
  cp852::Row<200> text;  // no text is longer
};

// Where a text ends in a blank, a path, version or option is printed straight after it, so the
// blank must stay.
constexpr Row table[] = {
    {Message::usage_start,
     u8"TANDEL - ustvari seznam nameščenih FreeDOS paketov za VORKAP\n"
     u8"Del projekta VORKAP in TANDEL; navodila: "},
    {Message::usage_middle, u8"\nVerzija " PROJECT_VERSION_TEXT u8"\n"
                            u8"Licenca: GNU GPL 2 ali poznejša, glej "},
    {Message::usage_end,
     u8"\n"
     u8"\n"
     u8"Uporaba: TANDEL izhodnaDatoteka\n"
     u8"\n"
     u8"ERRORLEVEL je neničeln v primeru napake."},
    {Message::dosdir_not_set, u8"DOSDIR mora biti nastavljen"},
    {Message::dosdir_ends_with_backslash, u8"DOSDIR se ne sme končati s \"\\\""},
    {Message::cannot_open_output, u8"Ni mogoče odpreti izhodne datoteke"},
    {Message::cannot_write_output, u8"Ni mogoče pisati v izhodno datoteko"},
    {Message::cannot_open, u8"Ni mogoče odpreti "},
    {Message::cannot_read_folder, u8"Ni mogoče brati mape "},
    {Message::out_of_memory, u8"Ni dovolj spomina"},
    {Message::access_denied, u8"dostop je zavrnjen"},
    {Message::path_not_found, u8"poti ni mogoče najti"},
    {Message::disk_full, u8"na disku ni dovolj prostora"},
    {Message::write_protected, u8"medij je zaščiten pred pisanjem"},
    {Message::version_name, u8"tandel "},
    {Message::unknown_option_start, u8"Neznana izbira "},
    {Message::unknown_option_end, u8"; navodila izpiše tandel --help"},
};

// A row left out or moved would give the texts after it to the wrong messages, so it stops the
// build instead.
static_assert(cp852::rows_follow_the_enum(table, static_cast<decltype(sizeof 0)>(Message::count)),
              "every message has one row, in the order of the enum");

// Each text zero-terminated, as the core passes texts.
constexpr auto texts = cp852::pack<cp852::packed_size<1>(table), 1>(table);

}  // namespace

// The enum's value is the row number: dosdir_not_set is 3, the fourth row. Message::count has no
// row and must not be passed.
const char* message_text(Message message) {
  return texts.bytes + texts.start(static_cast<decltype(sizeof 0)>(message));
}
