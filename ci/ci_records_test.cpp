// The customer-information value routines over element tables set up by hand
// in the screen and report contexts: rounding to four places, the variable
// found by group, 'V' mark and number (report fields of kind 3 only), and the
// codes of a missing group or variable; the position-to-field rule.
#include "ci/ci_records.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "lib/form.h"
#include "lib/msg.h"

namespace {

FormElement element(int group, int kind, char var_or_data, int number, void* value) {
  FormElement e{};
  e.b[FE_GROUP] = static_cast<std::uint8_t>(group);
  e.b[FE_KIND] = static_cast<std::uint8_t>(kind);
  e.b[FE_NUMBER] = static_cast<std::uint8_t>(number >> 8);
  e.b[FE_NUMBER + 1] = static_cast<std::uint8_t>(number);
  e.b[FE_VARDATA] = static_cast<std::uint8_t>(var_or_data);
  e.value = value;
  return e;
}

FormElement end_element() {
  FormElement e{};
  std::memset(e.b, 0xFF, sizeof e.b);
  return e;
}

class CiVar : public ::testing::Test {
 protected:
  void SetUp() override {
    msg_shown = 0;
    // Group 1: a variable 1 of its own. Group 2: a data field 1, then
    // variables 1 and 2. Bytes 8-9 of a text (kind 1) would read as number 2.
    table_ = {element(1, FK_FIELD, 'V', 1, &g1v1_), element(2, FK_TEXT, 'V', 2, &text_),
              element(2, FK_FIELD, 'D', 1, &data_), element(2, FK_FIELD, 'V', 1, &g2v1_),
              element(2, FK_FIELD, 'V', 2, &g2v2_), end_element()};
    saved_screen_ = screen_context;
    saved_report_ = report_context;
    screen_context.table = table_.data();
    report_context.table = table_.data();
    report_context.format_slot = -1;
  }
  void TearDown() override {
    screen_context = saved_screen_;
    report_context = saved_report_;
    msg_shown = 0;
  }

  std::vector<FormElement> table_;
  double g1v1_ = 1.5, g2v1_ = 0.0, g2v2_ = 7.25, data_ = 99.0, text_ = 55.0;
  FormatContext saved_screen_{}, saved_report_{};
};

TEST_F(CiVar, PutRoundsToFourPlacesAndGetReadsItBack) {
  for (const char kind : {'S', 'R'}) {
    SCOPED_TRACE(kind);
    ASSERT_EQ(ci_var_put_double(kind, 2, 1, 2.00005), 0);
    EXPECT_DOUBLE_EQ(g2v1_, 2.0001);
    double out = 0;
    ASSERT_EQ(ci_var_get_double(kind, 2, 1, &out), 0);
    EXPECT_EQ(out, g2v1_);
    EXPECT_EQ(data_, 99.0);  // the data field of the same number is passed over
    EXPECT_EQ(g1v1_, 1.5);   // so is group 1's variable 1
    ASSERT_EQ(ci_var_put_double(kind, 2, 1, -3.14159), 0);
    EXPECT_DOUBLE_EQ(g2v1_, -3.1416);
  }
}

TEST_F(CiVar, TheVariableOfEachGroupAndNumber) {
  double out = 0;
  ASSERT_EQ(ci_var_get_double('S', 1, 1, &out), 0);
  EXPECT_EQ(out, 1.5);
  ASSERT_EQ(ci_var_get_double('S', 2, 2, &out), 0);
  EXPECT_EQ(out, 7.25);
  // A report variable must be a field (kind 3): the text's bytes do not count.
  ASSERT_EQ(ci_var_get_double('R', 2, 2, &out), 0);
  EXPECT_EQ(out, 7.25);
}

TEST_F(CiVar, AMissingGroupIs42AndAMissingVariable46AndNothingChanges) {
  struct Case {
    char kind;
    int group;
    int number;
    int rc;
  };
  const Case cases[] = {{'S', 3, 1, FORM_RC_NO_GROUP},
                        {'R', 3, 1, FORM_RC_NO_GROUP},
                        {'S', 2, 3, FORM_RC_NO_VAR},
                        {'R', 1, 2, FORM_RC_NO_VAR},
                        {'S', 1, 2, FORM_RC_NO_VAR}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind + std::to_string(c.group) + "/" + std::to_string(c.number));
    msg_shown = 0;
    double out = 42.5;
    EXPECT_EQ(ci_var_get_double(c.kind, c.group, c.number, &out), c.rc);
    EXPECT_EQ(out, 42.5);
    msg_shown = 0;
    EXPECT_EQ(ci_var_put_double(c.kind, c.group, c.number, 1.0), c.rc);
  }
  EXPECT_EQ(g1v1_, 1.5);
  EXPECT_EQ(g2v1_, 0.0);
  EXPECT_EQ(g2v2_, 7.25);
}

TEST(CiPositions, EachPositionIsItsFieldLessFour) {
  EXPECT_EQ(ci_position_field(1), CI_FLD_NUMBER);
  EXPECT_EQ(ci_position_field(2), CI_FLD_NAME);
  EXPECT_EQ(ci_position_field(10), CI_FLD_CATEGORY1);
  EXPECT_EQ(ci_position_field(14), CI_FLD_AMOUNT);
  EXPECT_EQ(ci_position_field(15), CI_FLD_COMMENT1);
  EXPECT_EQ(ci_position_field(18), CI_FLD_REFERENCE_DATE);
  EXPECT_STREQ(CI_DEFAULT_CAPTIONS[14], "Dollar Amount");
  EXPECT_STREQ(CI_DEFAULT_CAPTIONS[18], "Reference Date");
}

}  // namespace
