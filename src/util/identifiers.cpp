#include "util/identifiers.h"

#include <cctype>
#include <cstdio>

#include "platform/xbase/date.h"
#include "platform/xbase/lib/text.h"
#include "util/date_text.h"
#include "util/fatal.h"
#include "util/number_text.h"
#include "util/text.h"

namespace payora::util {

using xbase::Value;

namespace {

std::string width2(std::size_t n) {
  char buf[24];
  std::snprintf(buf, sizeof buf, "%2zu", n);
  return buf;
}

}  // namespace

bool validateCnp(const Value& cnp, const CnpCheck& check, std::string& error) {
  if (cnp.isNumber()) return validateCnp(xbase::ltrim(strNumber(cnp.num(), 13, 0)), check, error);
  if (!cnp.isText()) endOnMisuse("parametru CNP in q_ValCNP()");
  return validateCnp(std::string_view(cnp.text()), check, error);
}

bool validateCnp(std::string_view cnp, const CnpCheck& check, std::string& error) {
  error.clear();
  if (cnp.size() != 13) {
    error = "CNP: lungime " + width2(cnp.size());
    return false;
  }
  for (char c : cnp) {
    if (!isDigit(c)) {
      error = std::string("CNP: nu este cifra ") + c;
      return false;
    }
  }
  const char first = cnp[0];
  if (first >= '1' && first <= '8' && check.sex) {
    char sex = static_cast<char>(std::toupper(static_cast<unsigned char>(*check.sex)));
    bool odd = (first - '0') % 2 == 1;
    if ((sex == 'M' && !odd) || (sex == 'F' && odd)) {
      error = std::string("CNP: cifra sex incorecta ") + first;
      return false;
    }
  }
  const std::string_view born = cnp.substr(1, 6);
  const bool unknownBirth = first == '9' && cnp.substr(1, 4) == "0000" && !check.birthDate;
  if (!unknownBirth) {
    int yy = (born[0] - '0') * 10 + (born[1] - '0');
    int mm = (born[2] - '0') * 10 + (born[3] - '0');
    int dd = (born[4] - '0') * 10 + (born[5] - '0');
    int year;
    switch (first) {
      case '1':
      case '2':
        year = 1900 + yy;
        break;
      case '3':
      case '4':
        year = 1800 + yy;
        break;
      case '5':
      case '6':
        year = 2000 + yy;
        break;
      default:
        year = windowYear(yy, check.epoch);
        break;
    }
    std::int32_t day = xbase::dayFromYmd(year, mm, dd);
    if (day == 0 || (check.birthDate && *check.birthDate != day)) {
      error = "CNP: data eronata " + std::string(born);
      return false;
    }
  }
  if (check.county && !check.county->empty() && cnp.substr(7, 2) != *check.county) {
    error = "CNP: judet " + std::string(cnp.substr(7, 2));
    return false;
  }
  static constexpr int kWeights[12] = {2, 7, 9, 1, 4, 6, 3, 5, 8, 2, 7, 9};
  int sum = 0;
  for (int i = 0; i < 12; ++i) sum += (cnp[i] - '0') * kWeights[i];
  int control = sum % 11;
  if (control == 10) control = 1;
  if (control != cnp[12] - '0') {
    error = "CNP: cifra de control eronata";
    return false;
  }
  return true;
}

bool validateCif(const Value& cif, std::string& attribute, std::string& number,
                 std::string& error) {
  if (cif.isNumber())
    return validateCif(xbase::ltrim(strNumber(cif.num(), 10, 0)), attribute, number, error);
  if (!cif.isText()) endOnMisuse("parametru in q_ValCIF()");
  return validateCif(std::string_view(cif.text()), attribute, number, error);
}

bool validateCif(std::string_view cif, std::string& attribute, std::string& number,
                 std::string& error) {
  error.clear();
  const std::string text = xbase::alltrim(cif);
  std::size_t firstDigit = 0;
  while (firstDigit < text.size() && !isDigit(text[firstDigit])) ++firstDigit;
  number = xbase::alltrim(std::string_view(text).substr(firstDigit));
  attribute = xbase::alltrim(std::string_view(text).substr(0, firstDigit));

  auto fail = [&](std::string message) {
    error = std::move(message);
    std::size_t nz = number.find_first_not_of('0');
    if (nz != std::string::npos && nz > 0) number.erase(0, nz);
    return false;
  };
  if (number.empty()) return fail("CIF: absent");
  if (number == "0") return true;
  if (number[0] == '0') return fail("CIF: eronat");
  if (number.size() < 2 || number.size() > 10) return fail("CIF: lungime " + width2(number.size()));
  for (char c : number)
    if (!isDigit(c)) return fail("CIF: eronat");
  static constexpr int kWeights[9] = {7, 5, 3, 2, 1, 7, 5, 3, 2};
  std::string padded = std::string(10 - number.size(), '0') + number;
  int sum = 0;
  for (int i = 0; i < 9; ++i) sum += (padded[i] - '0') * kWeights[i];
  int control = sum * 10 % 11;
  if (control == 10) control = 0;
  if (control != padded[9] - '0') return fail("CIF: cifra de control eronata");
  return true;
}

bool validateIban(std::string_view ibanIn, std::string& error) {
  error.clear();
  std::string iban;
  for (char c : ibanIn)
    if (c != ' ') iban += c;
  if (iban.size() != 24) {
    error = "Lungime " + width2(iban.size()) + "#24";
    return false;
  }
  std::string moved = iban.substr(4) + iban.substr(0, 4);
  std::string digits;
  for (char c : moved) {
    if (isDigit(c)) {
      digits += c;
    } else if (c >= 'A' && c <= 'Z') {
      digits += std::to_string(c - 'A' + 10);
    } else {
      error = std::string("Nu este cifra sau litera: ") + c;
      return false;
    }
  }
  // Reduced piecewise: the remainder so far leads the next ten digits.
  long long remainder = 0;
  for (std::size_t i = 0; i < digits.size(); i += 10) {
    std::string piece = std::to_string(remainder) + digits.substr(i, 10);
    remainder = std::stoll(piece) % 97;
  }
  if (remainder != 1) {
    error = "Cifra de control eronata";
    return false;
  }
  return true;
}

bool validateTradeRegister(const Value& code, TradeRegisterNumber& parts, std::string& error) {
  if (!code.isText())
    endOnMisuse("parametru cod de inmatriculare in registrul comertului in cit_CRC()");
  return validateTradeRegister(std::string_view(code.text()), parts, error);
}

bool validateTradeRegister(std::string_view code, TradeRegisterNumber& parts, std::string& error) {
  error.clear();
  parts = {};
  auto fail = [&](std::string message) {
    error = std::move(message);
    parts = {};
    return false;
  };
  if (code.empty() || !std::isalpha(static_cast<unsigned char>(code[0])))
    return fail("CRC: nu incepe cu litera");
  if (code.size() < 3 || !isDigit(code[1]) || !isDigit(code[2]))
    return fail("CRC: cod judet eronat " + std::string(code.substr(0, 3)));
  parts.county = std::string(code.substr(0, 3));
  if (code.size() < 4 || code[3] != '/') return fail("CRC: '/' absent dupa cod judet");
  std::size_t i = 4;
  long number = 0;
  int count = 0;
  while (i < code.size() && isDigit(code[i])) {
    if (++count > 5) return fail("CRC: cod reg.lung (max.5 car.)");
    number = number * 10 + (code[i] - '0');
    ++i;
  }
  if (count == 0) return fail("CRC: cod reg. absent");
  bool slash = i < code.size() && code[i] == '/';
  if (!slash) return fail(count < 5 ? "CRC: cod reg.eronat" : "CRC: '/' absent dupa cod reg.");
  std::string year = xbase::rtrim(code.substr(i + 1));
  if (year.size() != 4 || !isDigit(year[0]) || !isDigit(year[1]) || !isDigit(year[2]) ||
      !isDigit(year[3]))
    return fail("CRC: an eronat");
  parts.number = number;
  parts.year = std::stoi(year);
  return true;
}

}  // namespace payora::util
