// The customer-information overlay's program table (see tables.h).
#include "ci/ci_programs.h"
#include "overlays/tables.h"

// clang-format off
const DispatchEntry kxci0002_table[] = {
    {"KXCI00", KXCI00, "00"},
    {"KXCI01", KXCI01, "00"},
    {"KXCI02", KXCI02, "00"},
    {"KXCI03", KXCI03, "00"},
    {"KXCI04", KXCI04, "00"},
    {"KXCI05", KXCI05, "00"},
    {"KXCI06", KXCI06, "00"},
    {"KXCI07", KXCI07, "00"},
    {"KXCI08", KXCI08, "00"},
    {nullptr, nullptr, nullptr}};
// clang-format on

const OverlayTable overlay_tables[OVERLAY_COUNT] = {
    {"KXOE0002.OVR", kxoe0002_table}, {"KXOE0102.OVR", kxoe0102_table},
    {"KXOE0202.OVR", kxoe0202_table}, {"KXOE0302.OVR", kxoe0302_table},
    {"KXBL0002.OVR", kxbl0002_table}, {"KXBL0102.OVR", kxbl0102_table},
    {"KXBL0202.OVR", kxbl0202_table}, {"KXBL0302.OVR", kxbl0302_table},
    {"KXBL0402.OVR", kxbl0402_table}, {"KXCI0002.OVR", kxci0002_table}};
