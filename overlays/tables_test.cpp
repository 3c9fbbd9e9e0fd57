// The ten program tables against the deliverables they build: each lists its
// module's programs in number order with the overlay that holds them, SORT00
// last where the executable holds it, and routines only for its own programs.
#include "overlays/tables.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <set>
#include <string>

namespace {

// Which programs each executable holds.
const std::map<std::string, std::set<std::string>> kHolds = {
    {"KXOE0002.OVR", {"KXOE00", "KXOE01", "KXOE02"}},
    {"KXOE0102.OVR", {"KXOE04", "KXOE05", "KXOE06"}},
    {"KXOE0202.OVR", {"KXOE07", "KXOE08", "KXOE50", "KXOE51", "KXOE53"}},
    {"KXOE0302.OVR", {"KXOE03", "KXOE52", "SORT00"}},
    {"KXBL0002.OVR", {"KXBL00", "KXBL01", "KXBL03", "KXBL52"}},
    {"KXBL0102.OVR", {"KXBL04"}},
    {"KXBL0202.OVR", {"KXBL08", "KXBL51", "SORT00"}},
    {"KXBL0302.OVR", {"KXBL06", "KXBL07", "KXBL11", "SORT00"}},
    {"KXBL0402.OVR", {"KXBL02", "KXBL05", "KXBL09", "KXBL10", "KXBL50"}},
    {"KXCI0002.OVR",
     {"KXCI00", "KXCI01", "KXCI02", "KXCI03", "KXCI04", "KXCI05", "KXCI06", "KXCI07", "KXCI08"}},
};

// Skips the four module letters and takes the next two digits: "KXBL0302.OVR" gives "03". The last
// two digits before the dot play no part.
std::string overlay_of(const char* name) { return std::string(name).substr(4, 2); }

// Collects the ids whose digits name the table's own overlay and compares that set with kHolds. A
// null entry on an own program passes, since a program may be listed before it is built.
TEST(OverlayTables, EachTableListsItsModuleInNumberOrderWithTheHoldingOverlay) {
  for (const OverlayTable& t : overlay_tables) {
    SCOPED_TRACE(t.name);
    const std::string module = std::string(t.name).substr(0, 4);
    const std::string own = overlay_of(t.name);
    const auto& holds = kHolds.at(t.name);
    std::set<std::string> here;
    // Starts below zero so that program number 00 passes the strict comparison.
    int last_number = -1;
    int i = 0;
    for (; t.table[i].id != nullptr; ++i) {
      const DispatchEntry& e = t.table[i];
      // The lengths are asserted, not just expected, because the substr and stoi calls below rely
      // on a four-letter module and two digits.
      ASSERT_EQ(std::strlen(e.id), 6u);
      ASSERT_EQ(std::strlen(e.overlay), 2u);
      if (std::strcmp(e.id, "SORT00") == 0) {
        // Reading row i + 1 stays inside the table, as row i is not the end mark.
        EXPECT_EQ(t.table[i + 1].id, nullptr) << "SORT00 comes last";
        EXPECT_EQ(e.overlay, own);
      } else {
        EXPECT_EQ(std::string(e.id).substr(0, 4), module);
        const int number = std::stoi(std::string(e.id).substr(4));
        // Strictly greater, so a program listed twice fails as well as one out of order.
        EXPECT_GT(number, last_number) << e.id;
        last_number = number;
      }
      if (e.overlay == own) here.insert(e.id);
      if (e.overlay != own) {
        EXPECT_EQ(e.entry, nullptr) << e.id << " lives elsewhere";
      }
    }
    EXPECT_EQ(here, holds);
  }
}

TEST(OverlayTables, EveryOverlayOfAModuleKnowsWhereEachProgramLives) {
  // Built from kHolds and not from the tables, so an error repeated in every table still shows.
  std::map<std::string, std::string> where;  // program id -> overlay, over all tables
  for (const OverlayTable& t : overlay_tables) {
    for (const auto& id : kHolds.at(t.name)) {
      // SORT00 is held by three executables, and the map has room for one overlay per id.
      if (id != "SORT00") where[id] = overlay_of(t.name);
    }
  }
  for (const OverlayTable& t : overlay_tables) {
    const std::string module = std::string(t.name).substr(0, 4);
    std::size_t listed = 0;
    for (int i = 0; t.table[i].id != nullptr; ++i) {
      if (std::strcmp(t.table[i].id, "SORT00") == 0) continue;
      EXPECT_EQ(t.table[i].overlay, where.at(t.table[i].id)) << t.name << " " << t.table[i].id;
      ++listed;
    }
    std::size_t of_module = 0;
    // Counts the module's programs, for example 13 for KXOE. Comparing this with the rows listed
    // catches a program left out, while the lookup above catches an unknown id by throwing.
    for (const auto& [id, ov] : where) of_module += id.compare(0, 4, module) == 0 ? 1 : 0;
    EXPECT_EQ(listed, of_module) << t.name;
  }
}

// A lookup returns the row number counted from 1, negative when the program lives in another
// overlay, and 0 when the id is not listed.
TEST(OverlayTables, LookupFromTheBuiltInNames) {
  pgm_install("KXBL0102.OVR", kxbl0102_table);
  EXPECT_EQ(pgm_lookup("KXBL04"), 5);   // here
  EXPECT_EQ(pgm_lookup("KXBL01"), -2);  // in overlay 00
  EXPECT_EQ(pgm_lookup("SORT00"), 0);
  // Installing again replaces the table, so SORT00, unknown a moment ago, is now found.
  pgm_install("KXOE0302.OVR", kxoe0302_table);
  EXPECT_EQ(pgm_lookup("SORT00"), 14);
}

}  // namespace
