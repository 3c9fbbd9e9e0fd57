// A message file for tests: UTMESSAG.DAT whose messages 1..count are line
// messages "Message n" (type 'R', no window), so that a report shows one line
// on row 23 and takes no key.
#pragma once

#include <string>

// Writes dir + "UTMESSAG.DAT" (dir ends with '/').
void write_line_messages(const std::string& dir, int count = 500);
