// SPDX-License-Identifier: GPL-2.0-or-later
#include "messages.h"

// Code page 852: \xe7 is "s" with caron, \x9f is "c" with caron. A hex escape swallows every
// hex digit after it, hence the split literals.
namespace messages {

const char usage[] =
    "TANDEL - ustvari seznam name\xe7\x9f"
    "enih FreeDOS paketov za VORKAP\n"
    "Del projekta VORKAP in TANDEL; opis v datoteki README.md\n"
    "Verzija " PROJECT_VERSION_TEXT
    "\n"
    "Pogoji uporabe so v datoteki README.md\n"
    "\n"
    "Uporaba: TANDEL izhodnaDatoteka\n"
    "\n"
    "ERRORLEVEL je neni\x9f"
    "eln v primeru napake.";

const char dosdir_not_set[] = "DOSDIR mora biti nastavljen";
const char dosdir_ends_with_backslash[] =
    "DOSDIR se ne sme kon\x9f"
    "ati s \"\\\"";
const char cannot_open_output[] =
    "Ni mogo\x9f"
    "e odpreti izhodne datoteke";
const char cannot_write_output[] =
    "Ni mogo\x9f"
    "e pisati v izhodno datoteko";
const char cannot_open[] =
    "Ni mogo\x9f"
    "e odpreti ";
const char cannot_read_folder[] =
    "Ni mogo\x9f"
    "e brati mape ";
const char out_of_memory[] = "Ni dovolj spomina";
const char version_name[] = "tandel ";
const char unknown_option_start[] = "Neznana izbira ";
const char unknown_option_end[] =
    "; navodila izpi\xe7"
    "e tandel --help";

}  // namespace messages
