// SPDX-License-Identifier: GPL-2.0-or-later
#include "messages.h"

#include <cstddef>

#include "../codepage/cp852.h"
#include "printable.h"
#include "system_console.h"
#include "text.h"

namespace {

struct Row {
  Message message;
  cp852::Row<96> text;  // no text is longer
};

constexpr Row table[] = {
    {Message::usage_title, u8"VORKAP - preveri in prenesi posodobitve FreeDOS paketov"},
    {Message::usage_attribution, u8"Del projekta VORKAP in TANDEL; navodila: "},
    {Message::usage_version, u8"Verzija "},
    {Message::usage_notice, u8"Licenca: GNU GPL 2 ali poznejša, glej "},
    {Message::usage_command, u8"Uporaba: VORKAP seznamPaketov potPrenosov"},
    {Message::usage_list_argument,
     u8"  seznamPaketov  Datoteka s seznamom paketov; ustvari jo TANDEL"},
    {Message::usage_folder_argument, u8"  potPrenosov    Pot, kamor se prenesejo paketi"},
    {Message::temp_not_set, u8"TEMP mora biti nastavljen"},
    {Message::configuration_missing, u8"vorkap.cfg ni mogoče najti"},
    {Message::package_list_unopenable, u8"Seznama paketov ni mogoče odpreti "},
    {Message::too_many_repositories, u8"Naštetih je preveč zbirk!"},
    {Message::download_tool_invalid, u8"Neveljavna pot do Wgeta; preverite vorkap.cfg"},
    {Message::unknown_setting, u8"Neveljaven nastavitveni ukaz "},
    {Message::fetching_indexes, u8"Prenašam kazala zbirk"},
    {Message::index_unavailable, u8"Ni mogoče dobiti index.lst iz zbirke "},
    {Message::index_malformed_start, u8"Kazalo zbirke "},
    {Message::index_malformed_end, u8" ni v pričakovani obliki"},
    {Message::package_not_found_start, u8"Paketa "},
    {Message::package_not_found_end, u8" ni mogoče najti v nobeni zbirki"},
    {Message::fetching_package, u8"Prenašam paket "},
    {Message::package_unavailable, u8"Ni mogoče prenesti paketa "},
    {Message::package_name_invalid, u8"Neveljavno ime paketa "},
    {Message::question_is, u8": je "},
    {Message::question_newer_than, u8" novejša od "},
    {Message::question_choice, u8" (D/N)? "},
    {Message::out_of_memory, u8"Ni dovolj pomnilnika"},
    {Message::folder_in_use, u8"Drug VORKAP že teče v mapi "},
    {Message::version_name, u8"vorkap "},
    {Message::unknown_option_start, u8"Neznana izbira "},
    {Message::unknown_option_end, u8"; navodila izpiše vorkap --help"},
    {Message::download_folder_too_long, u8"Pot prenosov je predolga "},
    {Message::internal_error, u8"Notranja napaka programa"},
    {Message::folder_not_lockable, u8"Mape ni mogoče zakleniti "},
    {Message::version_too_long, u8"Predolga različica paketa "},
    {Message::wget_status, u8"Wget: status "},
    {Message::wget_not_started, u8"Wgeta ni mogoče zagnati: "},
    {Message::wget_generic_error, u8" (splošna napaka): "},
    {Message::wget_parse_error, u8" (napaka v nastavitvah): "},
    {Message::wget_file_error, u8" (datotečna napaka): "},
    {Message::wget_network_failure, u8" (napaka omrežja): "},
    {Message::wget_ssl_failure, u8" (napaka potrdila SSL): "},
    {Message::wget_authentication_failure, u8" (prijava ni uspela): "},
    {Message::wget_protocol_error, u8" (napaka protokola): "},
    {Message::wget_server_error, u8" (napaka strežnika): "},
    {Message::wget_status_unnamed, u8": "},
    {Message::archive_crc_start, u8"CRC-32 arhiva je "},
    {Message::archive_crc_index, u8", v kazalu "},
    {Message::archive_not_zip, u8"datoteka ni arhiv zip"},
    {Message::archive_cut_short, u8"arhiv je okrnjen"},
    {Message::archive_bytes_after, u8"odvečni bajti za arhivom"},
    {Message::archive_damaged, u8"arhiv je poškodovan"},
    {Message::archive_member_damaged, u8"poškodovana datoteka: "},
    {Message::archive_member_encrypted, u8"šifrirana datoteka: "},
    {Message::archive_member_unreadable, u8"nepodprt način stiskanja: "},
    {Message::index_header_wrong, u8"ni glave FD-REPOv1"},
    {Message::index_rows_counted, u8"vrstic po glavi: "},
    {Message::index_rows_held, u8", v kazalu: "},
    {Message::index_no_final_line_end, u8"zadnja vrstica ni zaključena"},
    {Message::setting_line, u8"v vrstici "},
    {Message::download_folder_missing, u8"Pot prenosov ni mapa "},
    {Message::archive_not_kept, u8"arhiva ni mogoče shraniti kot "},
};

static_assert(cp852::rows_follow_the_enum(table, static_cast<std::size_t>(Message::count)),
              "every message has one row, in the order of the enum");

constexpr auto texts = cp852::pack<cp852::packed_size<0>(table), 0>(table);

}  // namespace

std::string message_text(Message message) {
  const auto n = static_cast<std::size_t>(message);
  const std::size_t start = texts.start(n);
  return sys::message_bytes(std::string(texts.bytes + start, texts.ends[n] - start));
}

std::string message_text(Message message, const std::string& shown) {
  return message_text(message) + printable_text(shown);
}

void print_cause(Message message) {
  print_cause(message, {});
}

void print_cause(Message message, const std::string& shown) {
  print_cause(message, shown, Message::count, {});
}

void print_cause(Message first, const std::string& first_shown, Message then,
                 const std::string& then_shown) {
  std::string cause = "  " + message_text(first, first_shown);
  if (then != Message::count) cause += message_text(then, then_shown);
  print_problem_line(cause);
}
