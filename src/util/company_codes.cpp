#include "util/company_codes.h"

#include "platform/xbase/lib/text.h"
#include "util/identifiers.h"
#include "util/util_state.h"

namespace payora::util {

namespace {

bool isUpper(char c) { return c >= 'A' && c <= 'Z'; }

}  // namespace

void setIdentifierRegisters(xbase::Session& session, std::shared_ptr<IdentifierRegisters> r) {
  utilState(session).registers = std::move(r);
}

IdentifierRegisters* identifierRegisters(xbase::Session& session) {
  return utilState(session).registers.get();
}

bool validateCompanyCode(xbase::Session& session, std::string_view codeIn,
                         std::string_view locality, CodeCheck& out) {
  out = {};
  const std::string code = xbase::alltrim(codeIn);
  if (code.size() >= 2 && code[0] == 'R' && code[1] == 'O') {
    bool ok = validateCif(code, out.attribute, out.number, out.error);
    if (out.attribute != "RO") {
      out.error = out.attribute + " - atribut fiscal eronat";
      return false;
    }
    return ok;
  }
  if (code.size() >= 2 && isUpper(code[0]) && isUpper(code[1])) {
    out.attribute = code.substr(0, 2);
    out.number = xbase::alltrim(code.substr(2));
    return true;
  }
  IdentifierRegisters* registers = identifierRegisters(session);
  std::optional<std::string> country;
  if (registers) country = registers->localityCountry(session, locality);
  if (!country) {
    out.error = std::string(locality) + " - localitate inexistenta";
    return false;
  }
  if (country->compare(0, 2, "RO") != 0) {
    out.number = code;  // codes of localities abroad are not checked
    return true;
  }
  if (code.size() == 13) {
    out.number = code;
    CnpCheck check;
    check.epoch = session.settings.epoch;
    return validateCnp(std::string_view(code), check, out.error);
  }
  bool ok = validateCif(code, out.attribute, out.number, out.error);
  if (!out.attribute.empty()) {
    out.error = out.attribute + " - atribut fiscal eronat";
    return false;
  }
  return ok;
}

bool validateRegisteredCompany(xbase::Session& session, std::string_view company, CodeCheck& out) {
  out = {};
  IdentifierRegisters* registers = identifierRegisters(session);
  std::optional<RegisteredCompany> found;
  if (registers) found = registers->company(session, company);
  if (!found) {
    out.error = std::string(company) + " - firma inexistenta !";
    return false;
  }
  return validateCompanyCode(session, found->fiscalCode, found->locality, out);
}

bool validatePartner(xbase::Session& session, std::string_view partner, std::string& error) {
  error.clear();
  IdentifierRegisters* registers = identifierRegisters(session);
  if (!registers || !registers->localitiesAvailable(session)) {
    error = "Fisierul Localitati nu poate fi accesat !";
    return false;
  }
  std::optional<RegisteredCompany> found = registers->partner(session, "F-" + std::string(partner));
  if (!found) {
    error = std::string(partner) + " - firma inexistenta !";
    return false;
  }
  if (xbase::alltrim(found->fiscalCode) == "0") return true;
  CodeCheck check;
  if (validateCompanyCode(session, found->fiscalCode, found->locality, check)) return true;
  error = "Firma: " + xbase::alltrim(partner) + " " + check.error;
  return false;
}

}  // namespace payora::util
