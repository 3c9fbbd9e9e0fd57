// Department Summary's breakdown work file (KXBL06): the station work file
// that carries the chosen invoice lines, and the selection, across the run of
// SORT00 that orders them by department, account and line.
//
// Record 0, the header (numbers least significant byte first):
//   OFFSET SIZE MEANING
//   0      4    number of line records
//   4      2    first sales account
//   6      2    last sales account
//   8      2    first department
//   10     2    not used (0)
//   12     1    print-layout number
//   13     1    program number (6)
//   14     1    the printed-only answer
//   15     1    not used (0)
// Records 1..n (numbers most significant byte first, so that the bytes sort
// as the numbers do):
//   0      2    department (line field 24)
//   2      2    sales account (line field 81)
//   4      4    line record number
//   8      8    zero
#pragma once

#include <cstdint>

inline constexpr int BL06_PROGRAM = 6;
inline constexpr int BL06_WORK_RECORD = 16;

struct Bl06WorkHeader {
  std::int32_t count = 0;
  std::int16_t first_account = 0, last_account = 0, first_department = 0;
  std::uint8_t layout = 0;
  std::uint8_t program = BL06_PROGRAM;
  char printed_only = 0;
};

struct Bl06WorkRecord {
  std::int16_t department = 0, account = 0;
  std::int32_t line = 0;
};

void bl06_encode_header(const Bl06WorkHeader& h, std::uint8_t* out);
void bl06_decode_header(const std::uint8_t* in, Bl06WorkHeader* h);
void bl06_encode_record(const Bl06WorkRecord& r, std::uint8_t* out);
void bl06_decode_record(const std::uint8_t* in, Bl06WorkRecord* r);
