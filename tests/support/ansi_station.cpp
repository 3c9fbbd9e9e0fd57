// The ANSI terminal station (see ansi_station.h).
#include "tests/support/ansi_station.h"

#include <cstring>

#include "lib/ses.h"

namespace {
// Key sequences lie in equal slots from this offset on: slot n starts at kKey + n * kW, so F1, in
// slot 4, is at kKey + 4 * kW.
constexpr int kKey = SES_ST_KEYS;
constexpr int kW = SES_ST_STRING_SIZE;
// Attribute strings use the same slot width, with the attribute number as the slot number.
constexpr int kAttr = SES_ST_ATTR;
}  // namespace

// Code page 437 bytes for the line characters: 0xB3 vertical, 0xC4
// horizontal, corners 0xDA top-left, 0xBF top-right, 0xD9 bottom-right, 0xC0
// bottom-left.
const AnsiStationString kAnsiStationStrings[] = {
    {0, "ANSI", "station name"},
    {SES_ST_CLEAR, "\x1b[H\x1b[2J", "clear screen"},
    {kAttr + 0 * kW, "\x1b[0m", "attribute 0: normal"},
    {kAttr + 1 * kW, "\x1b[0;1m", "attribute 1: bright"},
    {kAttr + 2 * kW, "\x1b[1;33m", "attribute 2: message"},
    {kAttr + 3 * kW, "\x1b[7m", "attribute 3: reverse"},
    {kAttr + 4 * kW, "\x1b[4m", "attribute 4: input field"},
    {kAttr + 5 * kW, "\x1b[37;44m", "attribute 5: window frames"},
    {kAttr + 6 * kW, "\x1b[30;46m", "attribute 6: window texts"},
    {kKey + 0 * kW, "\x1b[A", "key: cursor up"},
    {kKey + 1 * kW, "\x1b[B", "key: cursor down"},
    {kKey + 2 * kW, "\x1b[D", "key: cursor left"},
    {kKey + 3 * kW, "\x1b[C", "key: cursor right"},
    {kKey + 4 * kW, "\x1bOP", "key: F1 help"},
    {kKey + 5 * kW, "\x1bOQ", "key: F2"},
    {kKey + 6 * kW, "\x1bOR", "key: F3"},
    {kKey + 7 * kW, "\x1bOS", "key: F4"},
    {kKey + 8 * kW, "\x1b[15~", "key: F5"},
    {kKey + 9 * kW, "\x1b[17~", "key: F6 look-up"},
    {kKey + 10 * kW, "\x1b[20~", "key: F9 clear to end of field"},
    {kKey + 11 * kW, "\x1b[21~", "key: F10 restore the field"},
    {kKey + 12 * kW, "\x1b[2~", "key: Insert, insert/overwrite"},
    {kKey + 13 * kW, "\x1b[3~", "key: Delete, delete under the cursor"},
    {kKey + 14 * kW, "\x7f", "key: Backspace, delete left"},
    {kKey + 15 * kW, "\x1b", "key: Escape"},
    {SES_ST_FILL, "_", "fill character of input fields"},
    {SES_ST_VLINE, "\xb3", "vertical line"},
    {SES_ST_HLINE, "\xc4", "horizontal line"},
    {SES_ST_CORNERS, "\xda\xbf\xd9\xc0", "corners"},
    {SES_ST_CUR_PREFIX, "\x1b[", "cursor prefix"},
    {SES_ST_CUR_MIDDLE, ";", "cursor middle"},
    {SES_ST_CUR_SUFFIX, "H", "cursor suffix"},
    {SES_ST_ROW_OFFSET, "\x01", "row offset 1"},
    {SES_ST_COL_OFFSET, "\x01", "column offset 1"},
    {SES_ST_ROW_FIRST, "Y", "row first"},
    {SES_ST_COORD_FORM, "\x02", "coordinates as two digits"},
};
// The header declares the array without a size, so the count has to be worked out here, where its
// entries are visible.
const int kAnsiStationStringCount = sizeof kAnsiStationStrings / sizeof kAnsiStationStrings[0];

// rec must have room for SES_STATION_RECORD_SIZE bytes; whatever it held before is lost.
void ansi_station_fill(std::uint8_t* rec) {
  std::memset(rec, 0, SES_STATION_RECORD_SIZE);
  for (const AnsiStationString& s : kAnsiStationStrings) {
    // The ending NUL is not copied; a string shorter than its slot is ended by the zeros from the
    // memset. Because strlen stops at the first NUL, a zero value can't come from the table.
    std::memcpy(rec + s.offset, s.bytes, std::strlen(s.bytes));
  }
  // The memset has already made this byte zero; the line states the display type openly.
  rec[SES_ST_DISPLAY] = 0;
}

// Only the name and F1 to F5 are listed, since the other keys, the attributes and the line
// characters stay as in the ANSI station.
const AnsiStationString kLinuxConsoleStrings[] = {
    {0, "LINUX", "station name"},          {kKey + 4 * kW, "\x1b[[A", "key: F1 help"},
    {kKey + 5 * kW, "\x1b[[B", "key: F2"}, {kKey + 6 * kW, "\x1b[[C", "key: F3"},
    {kKey + 7 * kW, "\x1b[[D", "key: F4"}, {kKey + 8 * kW, "\x1b[[E", "key: F5"},
};
const int kLinuxConsoleStringCount = sizeof kLinuxConsoleStrings / sizeof kLinuxConsoleStrings[0];

void linux_console_station_fill(std::uint8_t* rec) {
  // This has to come first: it zeroes the whole record and would wipe out the console's own
  // strings.
  ansi_station_fill(rec);
  for (const AnsiStationString& s : kLinuxConsoleStrings) {
    // The old string is cleared because the new one can be shorter. F5 changes from ESC [ 1 5 ~,
    // five bytes, to ESC [ [ E, four bytes; without the clearing the "~" would stay behind and the
    // key would never match. The name at offset 0 has a field of 10 bytes instead of a slot.
    std::memset(rec + s.offset, 0, s.offset == 0 ? 10 : SES_ST_STRING_SIZE);
    std::memcpy(rec + s.offset, s.bytes, std::strlen(s.bytes));
  }
}
