// Carrier records and the zone chart of the billing carrier file
// ("KXBL%s05.DAT", BL_FILE_CARRIERS).
//
// CarrierRecord: record n is carrier n for 1 <= n <= the carrier count
// (control field 3); a free record is no carrier. Group 2 fields:
//   FIELD    TYPE  MEANING
//   130      D     COD charge
//   131      D     maximum weight of one box
//   132      Y     rate basis: 0 by weight ('W'), 1 by declared value ('V')
//   133      Y     continuation carrier used beyond the last break (0 none)
//   134      D     break step beyond the last break
//   135      D     rate of each step beyond the last break
//   136      T     the carrier's heading text (Carrier Recap)
//   137      T     carrier name
//   138-141  raw   the 50 breaks: 12, 13, 12 and 13 doubles (breaks 1-12,
//                  13-25, 26-37, 38-50); the first break 0 ends the table
//   142-145  raw   the 50 rates in the same split; rate n belongs to break n
//   151      D     extra charge (order header field 148 'Y')
//   152      D     insurance per 100 of declared value above 100 (field 149 'Y')
// Each raw double is IEEE 754 binary64, low byte first (8 bytes):
//   OFFSET  SIZE  MEANING            (inside field 138 + k, 142 + k)
//   8 x i   8     break or rate i of that field's run
//
// CarrierControl: the control record (record 0, group 1):
//   FIELD    TYPE  MEANING
//   3        L     carrier count: the highest carrier number allowed
//   164      T     a value kept for the zone-chart screen; nothing computes with it
//   165-167  raw   chart rows 1-50: 50 low ZIP3 words, 50 high ZIP3 words, 50 zone bytes
//   168-170  raw   rows 51-100, the same
//   171-173  raw   rows 101-150, the same
//   174-180  Y     carrier of zone 2 (174) to zone 8 (180): zone z is field 172 + z
// Chart words are 16-bit, low byte first:
//   OFFSET  SIZE  MEANING            (inside field 165 + 3k, 166 + 3k)
//   2 x i   2     low (high) bound of row 50k + i + 1, 0-999
// Rows ascend by their low bound; the first row with zone 0 ends the chart.
//
// Order: open the carrier file (dd_open_files); bl_carrier_get_control, then
// bl_carrier_get for a carrier; bl_carrier_put / bl_carrier_put_control fill
// the slot's record buffer for the caller's rec_op put.
#pragma once

#include <cstdint>

#include "oe/oe_records.h"

inline constexpr char BL_MODULE[] = "KXBL";
inline constexpr int BL_FILE_CARRIERS = 5;

inline constexpr FieldRef BL_CAR_COD_CHARGE{2, 130};
inline constexpr FieldRef BL_CAR_MAX_WEIGHT{2, 131};
inline constexpr FieldRef BL_CAR_RATE_BASIS{2, 132};
inline constexpr FieldRef BL_CAR_CONTINUATION{2, 133};
inline constexpr FieldRef BL_CAR_BREAK_STEP{2, 134};
inline constexpr FieldRef BL_CAR_STEP_RATE{2, 135};
inline constexpr FieldRef BL_CAR_HEADING{2, 136};
inline constexpr FieldRef BL_CAR_NAME{2, 137};
inline constexpr FieldRef BL_CAR_BREAKS1{2, 138};
inline constexpr FieldRef BL_CAR_BREAKS2{2, 139};
inline constexpr FieldRef BL_CAR_BREAKS3{2, 140};
inline constexpr FieldRef BL_CAR_BREAKS4{2, 141};
inline constexpr FieldRef BL_CAR_RATES1{2, 142};
inline constexpr FieldRef BL_CAR_RATES2{2, 143};
inline constexpr FieldRef BL_CAR_RATES3{2, 144};
inline constexpr FieldRef BL_CAR_RATES4{2, 145};
inline constexpr FieldRef BL_CAR_EXTRA_CHARGE{2, 151};
inline constexpr FieldRef BL_CAR_INSURANCE{2, 152};

inline constexpr FieldRef BL_CAR_COUNT{1, 3};
inline constexpr FieldRef BL_CAR_ZONE_HEADER{1, 164};
inline constexpr FieldRef BL_CAR_ZONE_LOW1{1, 165};
inline constexpr FieldRef BL_CAR_ZONE_HIGH1{1, 166};
inline constexpr FieldRef BL_CAR_ZONE_ZONE1{1, 167};
inline constexpr FieldRef BL_CAR_ZONE_CARRIER2{1, 174};

inline constexpr int BL_CAR_BREAK_COUNT = 50;
inline constexpr int BL_CAR_RUNS = 4;
inline constexpr int BL_CAR_RUN_LENGTH[BL_CAR_RUNS] = {12, 13, 12, 13};
inline constexpr int BL_CAR_RATE_BY_WEIGHT = 0;
inline constexpr int BL_CAR_RATE_BY_VALUE = 1;
inline constexpr int BL_CAR_NAME_SIZE = 20;     // the kit's length of field 137
inline constexpr int BL_CAR_HEADING_SIZE = 30;  // the kit's length of field 136
inline constexpr int BL_ZONE_ROWS = 150;
inline constexpr int BL_ZONE_ROWS_PER_RUN = 50;
inline constexpr int BL_ZONE_FIRST_CARRIED = 2;  // zones 2-8 name a carrier
inline constexpr int BL_ZONE_LAST_CARRIED = 8;
// A walk through continuation carriers stops after this many tables: carrier
// numbers are one byte, so a longer walk has come back on itself.
inline constexpr int BL_CAR_CHAIN_LIMIT = 255;

struct CarrierRecord {
  double cod_charge;
  double max_weight;
  std::uint8_t rate_basis;
  std::uint8_t continuation;
  double break_step;
  double step_rate;
  char heading[BL_CAR_HEADING_SIZE + 1];
  char name[BL_CAR_NAME_SIZE + 1];
  double breaks[BL_CAR_BREAK_COUNT];
  double rates[BL_CAR_BREAK_COUNT];
  double extra_charge;
  double insurance;
};

struct ZoneRow {
  std::uint16_t low;   // lowest ZIP3 of the row
  std::uint16_t high;  // highest ZIP3 of the row
  std::uint8_t zone;   // 0 ends the chart
};

struct CarrierControl {
  std::int32_t count;  // highest carrier number allowed
  ZoneRow rows[BL_ZONE_ROWS];
  int rows_used;                                        // rows before the first with zone 0
  std::uint8_t zone_carrier[BL_ZONE_LAST_CARRIED + 1];  // [2..8]; 0 and 1 unused
};

// Little-endian codecs of the raw fields.
void bl_put_le_double(std::uint8_t* p, double v);
double bl_get_le_double(const std::uint8_t* p);
void bl_put_le16(std::uint8_t* p, std::uint16_t v);
std::uint16_t bl_get_le16(const std::uint8_t* p);

// The number of breaks in use: those before the first break 0.
int bl_carrier_breaks_used(const CarrierRecord& car);

// Reads the carrier record in the slot's buffer into *car / writes *car into
// the buffer. 0, or 35 (reported by the dictionary) when the slot lacks a
// field or a raw field is shorter than its run.
[[nodiscard]] int bl_carrier_from_buffer(int slot, CarrierRecord* car);
[[nodiscard]] int bl_carrier_to_buffer(int slot, const CarrierRecord& car);
[[nodiscard]] int bl_control_from_buffer(int slot, CarrierControl* ctl);
[[nodiscard]] int bl_control_to_buffer(int slot, const CarrierControl& ctl);

// Reads the control record (record 0) of the carrier file: 0, or the code of
// the read or the field access.
[[nodiscard]] int bl_carrier_get_control(int slot, CarrierControl* ctl);

// Reads carrier `number` (waiting get). 0; RC_NOT_FOUND when the number is
// below 1, above the control's count or its record is free (no carrier, no
// message); or the code of the read.
[[nodiscard]] int bl_carrier_get(std::int32_t number, const CarrierControl& ctl, int slot,
                                 CarrierRecord* car);

// The zone of a ZIP3 (0-999): the zone of the first chart row holding it, 0
// when none; the first row of zone 0 ends the chart. The carrier of a zone 2-8, 0 for any other zone.
int bl_zone_for_zip3(const CarrierControl& ctl, int zip3);
int bl_zone_carrier(const CarrierControl& ctl, int zone);

// A ZIP3 bound as three digits with leading zeros into text (4 bytes): 7 is
// "007". A number outside 0-999 is cut to its last three digits.
void bl_zip3_text(int number, char* text);
