#include "messages.h"

#include <array>

#include "system.h"

namespace {

struct Entry {
  Message message;
  const char* cp852;
};

// Code page 852: \x9F is c with caron, \xE7 s with caron, \xA7 z with caron.
constexpr Entry table[] = {
    {Message::usage_title, "VORKAP - preveri in prenesi posodobitve FreeDOS paketov"},
    {Message::usage_attribution, "Del projekta VORKAP in TANDEL; opis v datoteki README.md"},
    {Message::usage_version, "Verzija "},
    {Message::usage_notice, "Pogoji uporabe so v datoteki README.md"},
    {Message::usage_command, "Uporaba: VORKAP seznamPaketov potPrenosov"},
    {Message::usage_list_argument,
     "  seznamPaketov  Datoteka s seznamom paketov; ustvari jo TANDEL"},
    {Message::usage_folder_argument, "  potPrenosov    Pot, kamor se prenesejo paketi"},
    {Message::temp_not_set, "TEMP mora biti nastavljen"},
    {Message::configuration_missing,
     "vorkap.cfg ni mogo\x9F"
     "e najti"},
    {Message::package_list_unopenable,
     "Seznama paketov ni mogo\x9F"
     "e odpreti "},
    {Message::too_many_repositories, "Na\xE7tetih je preve\x9F zbirk!"},
    {Message::download_tool_invalid, "Neveljavna pot do Wgeta; preverite vorkap.cfg"},
    {Message::unknown_setting, "Neveljaven nastavitveni ukaz "},
    {Message::fetching_indexes,
     "Prena\xE7"
     "am kazala zbirk"},
    {Message::index_unavailable,
     "Ni mogo\x9F"
     "e dobiti index.lst iz zbirke "},
    {Message::index_malformed_start, "Kazalo zbirke "},
    {Message::index_malformed_end,
     " ni v pri\x9F"
     "akovani obliki"},
    {Message::package_not_found_start, "Paketa "},
    {Message::package_not_found_end,
     " ni mogo\x9F"
     "e najti v nobeni zbirki"},
    {Message::fetching_package,
     "Prena\xE7"
     "am paket "},
    {Message::package_unavailable,
     "Ni mogo\x9F"
     "e prenesti paketa "},
    {Message::package_name_invalid, "Neveljavno ime paketa "},
    {Message::question_is, ": je "},
    {Message::question_newer_than,
     " novej\xE7"
     "a od "},
    {Message::question_choice, " (D/N)? "},
    {Message::out_of_memory, "Ni dovolj pomnilnika"},
    {Message::folder_in_use,
     "Drug VORKAP \xA7"
     "e te\x9F"
     "e v mapi "},
};

}  // namespace

std::string message_text(Message message) {
  for (const Entry& entry : table) {
    if (entry.message == message) return sys::message_bytes(entry.cp852);
  }
  return {};
}
