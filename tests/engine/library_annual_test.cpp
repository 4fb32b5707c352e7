#include "engine/library_annual.h"

#include "engine/library_fixture.h"

namespace payora::engine {
namespace {

class AnnualSheet : public LibrarySession {
 protected:
  // Monthly amounts AMll and deductions DDll of one year.
  void set(const std::string& prefix, const std::vector<double>& months) {
    for (int m = 1; m <= 12; ++m)
      s.assign(forMonth(prefix + "ll", m),
               xbase::Value::number(months[static_cast<std::size_t>(m - 1)], 10, 2));
  }
};

TEST_F(AnnualSheet, MonthsInsideAndOutsideARange) {
  EXPECT_EQ(forMonth("SF1ll01+ll", 3), "SF10301+03");
  set("AM", {0, 0, 5, 6, 7, 0, 0, 0, 0, 0, 0, 0});
  set("BM", {0, 0, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0});
  struct Case {
    const char* call;
    bool expected;
  } cases[] = {
      {"FF_IN_NE0('03', '05', 'AMll')", true},
      {"FF_IN_NE0('03', '06', 'AMll')", false},
      {"FF_IN_NE0('03', '05', {'AMll', 'BMll'})", true},
      {"FF_IN_NE0(3, 6, {'AMll', 'BMll'})", false},
      {"FF_EX_EG0('03', '05', 'AMll')", true},
      {"FF_EX_EG0('04', '05', 'AMll')", false},
      {"FF_EX_DED('03', '06', {'AMll', 'BMll'})", true},
      {"FF_EX_DED('03', '05', {'AMll', 'BMll'})", false},
  };
  for (const auto& c : cases) EXPECT_EQ(eval(c.call).boolean(), c.expected) << c.call;
}

TEST_F(AnnualSheet, DeductionsTakeAllowedValuesAndShowEveryAddition) {
  // Deductions of 300 (or 0), and 300 + 150 for a dependant from July.
  set("DD", {300, 300, 0, 300, 300, 300, 450, 450, 450, 450, 450, 450});
  struct Case {
    const char* call;
    bool expected;
  } cases[] = {
      {"FF_IN_DED('01', '12', 'DDll', {300}, 150, 0)", true},
      {"FF_IN_DED('01', '06', 'DDll', {300}, 150, 0)", false},  // 150 never shown
      {"FF_IN_DED('01', '06', 'DDll', 300, 0, 0)", true},
      {"FF_IN_DED('01', '12', 'DDll', {300}, 0, 0)", false},
      {"FF_IN_DED('01', '12', 'DDll', {250, 300}, 100, 150)", false},  // 350 never shown
      {"FF_IN_DED('01', '12', {'DDll', 'DDll'}, {300}, 150, 0)", true},
      {"FF_IN_DED('01', '12', 'DDll', {250}, 50, 200)", true},
  };
  for (const auto& c : cases) EXPECT_EQ(eval(c.call).boolean(), c.expected) << c.call;
}

}  // namespace
}  // namespace payora::engine
