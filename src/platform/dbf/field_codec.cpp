#include "platform/dbf/field_codec.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>

#include "platform/dbf/dbt_file.h"
#include "platform/dbf/file_error.h"
#include "platform/xbase/date.h"

namespace payora::dbf {

using xbase::Value;

namespace {

[[noreturn]] void typeError(const Field& f, const std::string& path, const Value& v) {
  throw xbase::XbaseError(fileError(xbase::kErrDataType, 1020, path,
                                    std::string("Data type error: field ") + f.name + " (" +
                                        f.type + ") cannot take a value of type " +
                                        v.typeLetter()));
}

}  // namespace

namespace {

// Powers of ten that doubles hold exactly.
constexpr double kTens[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                            1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};

double tenTo(int n) {
  return n >= 0 && n < static_cast<int>(std::size(kTens)) ? kTens[n] : std::pow(10.0, n);
}

}  // namespace

std::string formatNumber(double n, int width, int decimals) {
  if (!std::isfinite(n)) return {};
  double scale = tenTo(decimals);
  double scaled = std::round(n * scale);
  // Well inside the doubles' exact integers the digits of the scaled integer are the digits
  // printf would give: written directly, without the cost of a formatted print.
  if (std::fabs(scaled) < 1e15 && decimals >= 0 && decimals <= 15 && width < 40) {
    long long m = static_cast<long long>(scaled);
    const bool negative = m < 0;
    unsigned long long u =
        negative ? static_cast<unsigned long long>(-m) : static_cast<unsigned long long>(m);
    char digits[24];
    int count = 0;
    do {
      digits[count++] = static_cast<char>('0' + u % 10);
      u /= 10;
    } while (u != 0 || count <= decimals);
    char out[48];
    int len = 0;
    if (negative) out[len++] = '-';
    for (int i = count - 1; i >= decimals; --i) out[len++] = digits[i];
    if (decimals > 0) {
      out[len++] = '.';
      for (int i = decimals - 1; i >= 0; --i) out[len++] = digits[i];
    }
    if (len > width) return {};
    std::string text(static_cast<std::size_t>(width - len), ' ');
    text.append(out, static_cast<std::size_t>(len));
    return text;
  }
  double r = scaled / scale;
  if (r == 0) r = 0;  // no "-0.00"
  char buf[64];
  int len = std::snprintf(buf, sizeof buf, "%*.*f", width, decimals, r);
  if (len < 0 || len > width) return {};
  return std::string(buf, static_cast<std::size_t>(len));
}

double parseNumber(std::string_view text) {
  char buf[40];
  std::size_t b = 0, e = text.size();
  while (b < e && text[b] == ' ') ++b;
  while (e > b && (text[e - 1] == ' ' || text[e - 1] == '\0')) --e;
  if (b == e || e - b >= sizeof buf) return 0;
  {
    // The usual stored text, [-]digits[.digits] with at most 15 digits: the integer of its
    // digits divided by a power of ten, both exact, is the correctly rounded value strtod gives.
    std::size_t i = b;
    const bool negative = text[i] == '-';
    if (negative) ++i;
    std::int64_t m = 0;
    int digits = 0, decimals = 0;
    bool point = false, plain = i < e;
    for (; i < e && plain; ++i) {
      const char c = text[i];
      if (c >= '0' && c <= '9') {
        // Past 15 digits the text goes to strtod below; the sum must not overflow meanwhile.
        if (digits < 15) m = m * 10 + (c - '0');
        ++digits;
        if (point) ++decimals;
      } else if (c == '.' && !point) {
        point = true;
      } else {
        plain = false;
      }
    }
    if (plain && digits > 0 && digits <= 15) {
      double v = static_cast<double>(m) / kTens[decimals];
      return negative ? -v : v;
    }
  }
  std::memcpy(buf, text.data() + b, e - b);
  buf[e - b] = '\0';
  char* end = nullptr;
  double v = std::strtod(buf, &end);
  if (end == buf || !std::isfinite(v)) return 0;
  return v;
}

std::uint32_t memoBlockOf(const Field& f, const char* rec, const std::string& tablePath) {
  const char* p = rec + f.offset;
  std::uint64_t block = 0;
  bool digits = false;
  for (int i = 0; i < f.width; ++i) {
    char c = p[i];
    if (c == ' ' || c == '\0') {
      if (digits) break;
      continue;
    }
    if (c < '0' || c > '9')
      throwCorrupt(tablePath, "memo field " + f.name + " holds a bad block number");
    digits = true;
    block = block * 10 + static_cast<unsigned>(c - '0');
    if (block > 0xFFFFFFFFULL)
      throwCorrupt(tablePath, "memo field " + f.name + " holds a bad block number");
  }
  return static_cast<std::uint32_t>(block);
}

Value decodeField(const Field& f, const char* rec, const DbtFile* memo,
                  const std::string& tablePath) {
  const char* p = rec + f.offset;
  switch (f.type) {
    case 'C':
      return Value::character(std::string(p, static_cast<std::size_t>(f.width)));
    case 'N':
      return Value::number(parseNumber({p, static_cast<std::size_t>(f.width)}), f.width,
                           f.decimals);
    case 'D':
      return Value::date(xbase::dtosToDay({p, 8}));
    case 'L':
      return Value::logical(*p == 'T' || *p == 't' || *p == 'Y' || *p == 'y');
    case 'M': {
      std::uint32_t block = memoBlockOf(f, rec, tablePath);
      if (block == 0 || !memo) return Value::memo({});
      return Value::memo(memo->read(block));
    }
  }
  return Value();
}

void encodeField(const Field& f, char* rec, const Value& v, DbtFile* memo,
                 const std::string& tablePath) {
  char* p = rec + f.offset;
  const auto w = static_cast<std::size_t>(f.width);
  switch (f.type) {
    case 'C': {
      if (!v.isText()) typeError(f, tablePath, v);
      const std::string& s = v.text();
      std::size_t n = s.size() < w ? s.size() : w;
      std::memcpy(p, s.data(), n);
      std::memset(p + n, ' ', w - n);
      return;
    }
    case 'N': {
      if (!v.isNumber()) typeError(f, tablePath, v);
      std::string s = formatNumber(v.num(), f.width, f.decimals);
      if (s.empty())
        throw xbase::XbaseError(fileError(
            xbase::kErrDataWidth, 1021, tablePath,
            "Data width error: " + std::to_string(v.num()) + " does not fit field " + f.name +
                " (N" + std::to_string(f.width) + "." + std::to_string(f.decimals) + ")"));
      std::memcpy(p, s.data(), w);
      return;
    }
    case 'D': {
      if (!v.isDate()) typeError(f, tablePath, v);
      std::string s = xbase::dayToDtos(v.day());
      if (s.size() != 8) s = "        ";
      std::memcpy(p, s.data(), 8);
      return;
    }
    case 'L':
      if (!v.isLogical()) typeError(f, tablePath, v);
      *p = v.boolean() ? 'T' : 'F';
      return;
    case 'M': {
      if (!v.isText()) typeError(f, tablePath, v);
      if (!memo) throwCorrupt(tablePath, "the table has a memo field but no memo file");
      std::uint32_t old = 0;
      try {
        old = memoBlockOf(f, rec, tablePath);
      } catch (const xbase::XbaseError&) {
        old = 0;
      }
      std::uint32_t block = memo->write(v.text(), old);
      if (block == 0) {
        std::memset(p, ' ', w);
      } else {
        char buf[16];
        std::snprintf(buf, sizeof buf, "%10u", block);
        std::memcpy(p, buf, 10);
      }
      return;
    }
  }
}

}  // namespace payora::dbf
