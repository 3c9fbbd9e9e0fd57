// Description Master run in this process on the demo data set: free caption
// records given their defaults at start, Change row by row (45 back a row
// without writing the row left), and the exclusive hold on file 5 that a
// second station meets.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "ci/ci_program_test.h"
#include "ci/ci_programs.h"
#include "ci/ci_records.h"
#include "tests/support/harness.h"
#include "tests/support/station.h"

namespace {

using DescriptionMaster = CiProgramTest<KXCI08>;
using harness::kUp;
constexpr std::string_view kF9 = "\x1b[20~";  // clear to the end of the field

void set_caption(std::int32_t n, const char* text) {
  CiFiles f;
  ASSERT_EQ(rec_op(2, &n, f.captions, 'G'), 0);
  ASSERT_EQ(dd_put_field(2, CI_DESC_CAPTION, text, f.captions), 0);
  ASSERT_EQ(rec_op(2, &n, f.captions, 'P'), 0);
}

void free_caption(std::int32_t n) {
  CiFiles f;
  ASSERT_EQ(rec_op(2, &n, f.captions, 'D'), 0);
  ASSERT_EQ(rec_is_free(n, f.captions), 0);
}

// Records 5 and 14 freed get "City Address" and "Dollar Amount" back, shown
// on their rows; a caption the company chose stays as it is.
TEST_F(DescriptionMaster, FreeCaptionsAreMadeAtStart) {
  free_caption(5);
  free_caption(14);
  set_caption(3, "Delivery Street");
  Keys k;
  const std::size_t shown = k.mark();
  k << "Q\r";
  run(k);
  EXPECT_EQ(field(shown, 7, 17, 20), "City Address");
  EXPECT_EQ(field(shown, 16, 17, 20), "Dollar Amount");
  EXPECT_EQ(field(shown, 5, 17, 20), "Delivery Street");
  CiFiles f;
  EXPECT_EQ(f.caption(5), "City Address");
  EXPECT_EQ(f.caption(14), "Dollar Amount");
  EXPECT_EQ(f.caption(3), "Delivery Street");
}

// Rows 1-3 kept, row 4 typed; on row 5 a text is typed and Escape goes back
// to row 4, which is typed anew; Escape then walks back to the menu. Row 5
// is never written and shows its caption on file again.
TEST_F(DescriptionMaster, EscapeGoesBackARowWithoutWritingIt) {
  Keys k;
  k << "C\r"
    << "\r\r\r" << kF9 << "Mailing Address\r" << kF9 << "TOWN" << kUp;
  const std::size_t back = k.mark();
  k << kF9 << "Second Line\r" << kUp << kUp << kUp << kUp << kUp;
  const std::size_t menu = k.mark();
  k << "Q\r";
  run(k);
  EXPECT_EQ(field(back, 7, 17, 20), "City Address");
  EXPECT_EQ(field(menu, 6, 17, 20), "Second Line");
  CiFiles f;
  EXPECT_EQ(f.caption(4), "Second Line");
  EXPECT_EQ(f.caption(5), "City Address");
  EXPECT_EQ(f.caption(1), "Record Number");
}

// The last row written leaves Change for the menu; every row typed is on
// file.
TEST_F(DescriptionMaster, EveryRowIsWrittenAsItIsLeft) {
  Keys k;
  k << "C\r" << kF9 << "Account\r";
  for (int n = 2; n <= 17; ++n) k << "\r";
  k << kF9 << "Last Visit\r"
    << "Q\r";
  run(k);
  CiFiles f;
  EXPECT_EQ(f.caption(1), "Account");
  EXPECT_EQ(f.caption(18), "Last Visit");
  EXPECT_EQ(f.caption(2), "Customer Name");
}

// While Description Master runs another station can open file 5 neither as
// Information Master does (files 1-5 shared) nor as Description Master does
// (exclusive). Once it has ended the same open succeeds.
TEST_F(DescriptionMaster, ItHoldsTheCaptionsAgainstOtherStations) {
  auto try_open = [](OpenMode mode, bool with_records) {
    return [mode, with_records](ChildStation& c) {
      c.await();
      int records = -1, captions = -1;
      FileListEntry master[] = {{-1, DD_SHARED, &records}, {5, mode, &captions}, {0, 0, nullptr}};
      FileListEntry alone[] = {{-5, mode, &captions}, {0, 0, nullptr}};
      msg_shown = 1;  // the refusal is not shown on this station's screen
      const int rc = dd_open_files("KXCI", "01", with_records ? master : alone);
      c.signal();
      return rc == 0 ? 0 : 1;
    };
  };
  ChildStation as_master(try_open(DD_SHARED, true));
  ChildStation as_descriptions(try_open(DD_EXCLUSIVE, false));
  ChildStation after(try_open(DD_EXCLUSIVE, false));
  Keys k;
  k << "C\r";
  const std::size_t editing = k.mark();
  k << kUp << "Q\r";
  run(k, [&](std::size_t n) {
    if (n != editing) return;
    as_master.signal();
    (void)as_master.await();
    as_descriptions.signal();
    (void)as_descriptions.await();
  });
  EXPECT_EQ(as_master.join(), 1);
  EXPECT_EQ(as_descriptions.join(), 1);
  after.signal();
  (void)after.await();
  EXPECT_EQ(after.join(), 0);
}

}  // namespace
