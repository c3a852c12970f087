#pragma once
// The entry of VORKAP: the usage screen, the start-up checks, the three stages in turn,
// and the one way to stop on a problem the run cannot go on from.

#include <string>

// Exit statuses.
inline constexpr int exit_complete = 0;
inline constexpr int exit_fatal = 1;
inline constexpr int exit_incomplete = 2;  // an index or an archive was not fetched

// The second argument, ending in the platform's directory separator.
const std::string& download_dir();

// Closes every file, prints the message as one line, ends with exit_fatal.
[[noreturn]] void fatal_error(const std::string& message);

// A repository index or a package archive could not be fetched (or was refused): the run
// goes on, and ends with exit_incomplete.
void note_failed_fetch();

[[noreturn]] void vorkap_main();
