// Carrier Recap's "Zone Order" work file (KXBL07): the station work file
// that carries the invoices of the day's packages, and the selection, across
// the run of SORT00 that orders them by ship-to ZIP code.
//
// Record 0, the header (numbers least significant byte first):
//   OFFSET SIZE MEANING
//   0      4    number of invoice records
//   4      4    the ship date (day number)
//   8      1    print-layout number
//   9      1    program number (7)
//   10     16   the heading text, at most 15 characters and a NUL
//   26     1    the summary-only answer
//   27     1    not used (0)
// Records 1..n:
//   0      10   ship-to ZIP code (header field 17)
//   10     8    invoice number (header field 124)
//   18     4    header record number, most significant byte first
//   22     6    zero
// The whole record is the sort key: ZIP code, then invoice number, then
// record number.
#pragma once

#include <cstdint>

inline constexpr int BL07_PROGRAM = 7;
inline constexpr int BL07_WORK_RECORD = 28;
inline constexpr int BL07_HEADING_MAX = 15;

struct Bl07WorkHeader {
  std::int32_t count = 0;
  std::int32_t ship_date = 0;
  std::uint8_t layout = 0;
  std::uint8_t program = BL07_PROGRAM;
  char heading[BL07_HEADING_MAX + 1] = {};
  char summary_only = 0;
};

struct Bl07WorkRecord {
  char zip[11] = {};
  char invoice[9] = {};
  std::int32_t header = 0;
};

// The heading is cut to 15 characters, so its NUL always lies inside its 16
// bytes and byte 26 is never written by it.
void bl07_encode_header(const Bl07WorkHeader& h, std::uint8_t* out);
void bl07_decode_header(const std::uint8_t* in, Bl07WorkHeader* h);
void bl07_encode_record(const Bl07WorkRecord& r, std::uint8_t* out);
void bl07_decode_record(const std::uint8_t* in, Bl07WorkRecord* r);

// The zone text of a carrier name: its characters 4 and 5, the second
// dropped when it is not a digit ("UPS02 GROUND" "02", "UPS1A" "1"), and its
// number read as a decimal number (text without digits: 0).
void bl07_zone_of(const char* carrier_name, char* zone_text, int* zone);

// Whether a carrier name lies between the two name bounds, compared over each
// bound's length without its trailing NUL: "UPS05 NEXT DAY AIR" lies between
// "UPS  " and "UPS05".
bool bl07_name_in_bounds(const char* name, const char* first, const char* last);
