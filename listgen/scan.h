// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// The walk over the metadata files (NAME.LSM) and the list it writes: one record per file
// that holds a Version line, NAME,version CR LF, in directory order.

#include "textio.h"

// Writes the records and closes the output; ends the program through fail() only when a
// metadata file cannot be opened or memory runs out.
void scan_metadata(const char* pattern, const char* prefix, OutputStream& output);

// Reads and drops characters up to and including the next line feed, or to the end.
void skip_line(InputStream& file);
