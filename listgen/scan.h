// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// The walk over the metadata files (NAME.LSM) and the list it writes: one record per file
// that holds a Version line, NAME,version CR LF, in directory order.

#include "system.h"
#include "textio.h"

// Starts the walk over the metadata files that `pattern` selects in `folder`: null when
// there is none. Ends the program through fail(), naming the folder, when the folder cannot
// be read, as files could then be missed without a word.
sys::Search* find_metadata(const char* pattern, const char* folder);

// Writes the records of the files from `search` on (null: none; `prefix` is the folder
// with its separator) and closes the output; ends the program through fail() when a
// metadata file cannot be opened, the folder cannot be read to its end, or memory runs out.
void scan_metadata(sys::Search* search, const char* prefix, const char* folder,
                   OutputStream& output);

// Reads and drops characters up to and including the next line feed, or to the end.
void skip_line(InputStream& file);
