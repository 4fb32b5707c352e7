// Numbers as fields store them: the text of a number in a field and the number read back agree
// with the C library's formatted print and conversion, for every width and number of decimals
// a field may have, including the values that round, the negative ones and those that do not fit.
#include "platform/dbf/field_codec.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>

namespace payora::dbf {
namespace {

// What a field held before numbers were written without printf: kept here as the reference.
std::string printed(double n, int width, int decimals) {
  if (!std::isfinite(n)) return {};
  double scale = std::pow(10.0, decimals);
  double r = std::round(n * scale) / scale;
  if (r == 0) r = 0;
  char buf[64];
  int len = std::snprintf(buf, sizeof buf, "%*.*f", width, decimals, r);
  if (len < 0 || len > width) return {};
  return std::string(buf, static_cast<std::size_t>(len));
}

TEST(FieldCodecTest, NumbersAreWrittenAsPrintfWritesThem) {
  std::mt19937_64 rng(5);
  std::uniform_int_distribution<int> width(1, 20), decimals(0, 6), magnitude(-3, 13);
  std::uniform_real_distribution<double> unit(-1.0, 1.0);
  for (int i = 0; i < 200000; ++i) {
    const int w = width(rng), d = std::min(decimals(rng), std::max(w - 2, 0));
    double n = unit(rng) * std::pow(10.0, magnitude(rng));
    if (i % 3 == 0) n = std::round(n * std::pow(10.0, d)) / std::pow(10.0, d);  // already exact
    if (i % 7 == 0) n = (std::floor(n * std::pow(10.0, d)) + 0.5) / std::pow(10.0, d);  // a tie
    ASSERT_EQ(formatNumber(n, w, d), printed(n, w, d)) << n << " N" << w << "." << d;
  }
  for (double n : {0.0, -0.0, -0.004, 0.005, 0.015, 2.675, -2.675, 1e15, -999999999.99, 0.125})
    for (int d = 0; d <= 3; ++d) EXPECT_EQ(formatNumber(n, 12, d), printed(n, 12, d)) << n;
  EXPECT_EQ(formatNumber(12345.0, 4, 0), "") << "does not fit";
  EXPECT_EQ(formatNumber(-1.5, 4, 1), "-1.5");
}

TEST(FieldCodecTest, StoredNumbersAreReadAsStrtodReadsThem) {
  std::mt19937_64 rng(9);
  std::uniform_int_distribution<int> width(1, 20), decimals(0, 6), magnitude(-3, 13);
  std::uniform_real_distribution<double> unit(-1.0, 1.0);
  for (int i = 0; i < 200000; ++i) {
    const int w = width(rng), d = std::min(decimals(rng), std::max(w - 2, 0));
    std::string text = printed(unit(rng) * std::pow(10.0, magnitude(rng)), w, d);
    if (text.empty()) continue;
    EXPECT_EQ(parseNumber(text), std::strtod(text.c_str(), nullptr)) << "'" << text << "'";
  }
  for (const char* t : {"", "   ", "-", ".5", "-.5", "5.", "1e3", "+7", "12 3", "0001.10",
                        "123456789012345678", "-0.00"}) {
    char* end = nullptr;
    double want = std::strtod(t, &end);
    if (end == t) want = 0;
    EXPECT_EQ(parseNumber(t), want) << "'" << t << "'";
  }
}

}  // namespace
}  // namespace payora::dbf
