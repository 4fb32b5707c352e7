#include "core/passwords.h"

#include <sodium.h>

#include <stdexcept>
#include <vector>

#include "core/session_vars.h"
#include "core/system_records.h"
#include "data/access.h"
#include "data/registry.h"
#include "data/submemo.h"
#include "platform/dbf/work_areas.h"
#include "platform/xbase/error.h"
#include "platform/xbase/lib/text.h"
#include "util/text.h"

namespace payora::core {

using xbase::Value;

namespace {

const char* fieldOf(PasswordKind k) { return k == PasswordKind::kNormal ? "PW1" : "PW2"; }

void ensureSodium() {
  static const bool ready = sodium_init() >= 0;
  if (!ready) throw std::runtime_error("libsodium cannot start");
}

// The lines "PW1=..." and "PW2=..." of the passwords' sub-memo.
struct HashLines {
  std::string normal, special;
  std::string& of(PasswordKind k) { return k == PasswordKind::kNormal ? normal : special; }
};

HashLines parseHashes(const std::string& text) {
  HashLines out;
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t end = text.find('\n', at);
    std::string line = text.substr(at, end == std::string::npos ? std::string::npos : end - at);
    at = end == std::string::npos ? text.size() : end + 1;
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
    if (line.rfind("PW1=", 0) == 0) out.normal = line.substr(4);
    if (line.rfind("PW2=", 0) == 0) out.special = line.substr(4);
  }
  return out;
}

std::string formatHashes(const HashLines& h) {
  std::string out;
  if (!h.normal.empty()) out += "PW1=" + h.normal + "\r\n";
  if (!h.special.empty()) out += "PW2=" + h.special + "\r\n";
  return out;
}

std::string textOrEmpty(const Value& v) { return v.isText() ? v.text() : std::string(); }

// An old-style field: its first ten characters are the substituted password. A field left
// blank holds no password (its bytes would decode to "DDDDDDDDDD").
std::string legacyPassword(const FieldValues& application, const char* field) {
  for (const auto& [name, value] : application) {
    if (name != field) continue;
    std::string raw = textOrEmpty(value).substr(0, kPasswordWidth);
    if (xbase::alltrim(raw).empty()) return "";
    return xbase::rtrim(util::decodeBytes(raw));
  }
  return "";
}

// Restores the caller's tables and area when it goes out of scope.
struct Borrowed {
  xbase::Session& s;
  std::string alias;
  int area;
  data::SaveList saved;
  Borrowed(xbase::Session& session, std::string a)
      : s(session), alias(std::move(a)), area(data::workAreas(session).currentArea()) {}
  ~Borrowed() {
    try {
      data::closeAlias(s, {alias}, &saved);
    } catch (...) {
    }
    data::workAreas(s).selectArea(area);
  }
};

// The state record's DESCR; nullopt when the state file cannot be read.
std::optional<std::string> readStateContainer(xbase::Session& s) {
  if (data::Registry(s).indexOf("stat") == 0) return std::nullopt;
  Borrowed b(s, "stat");
  try {
    if (!data::useAlias(s, "stat", &b.saved, "R")) return std::nullopt;
    dbf::Table* t = data::workAreas(s).current();
    t->goTop();
    int pos = t->fieldPos("DESCR");
    if (t->eof()) return std::nullopt;
    return pos > 0 ? textOrEmpty(t->getField(pos)) : std::string();
  } catch (const xbase::XbaseError&) {
    return std::nullopt;
  }
}

bool fail(std::string* error, std::string text) {
  if (error) *error = std::move(text);
  return false;
}

// Puts the hash line of `kind` into the state record under its lock, raising its counter.
bool writeHash(xbase::Session& s, PasswordKind kind, const std::string& hash, std::string* error) {
  data::Registry reg(s);
  if (reg.indexOf("stat") == 0) return fail(error, "Fisierul Stare absent !");
  Borrowed b(s, "stat");
  try {
    if (!data::useAlias(s, "stat", &b.saved, "W"))
      return fail(error, "Acces nereusit la " + reg.user(reg.indexOf("stat")));
    dbf::Table* t = data::workAreas(s).current();
    if (t->readOnly()) return fail(error, "Fisierul Stare este accesibil numai pentru citire");
    t->goTop();
    int descr = t->fieldPos("DESCR");
    if (t->eof() || descr == 0) return fail(error, "Fisierul Stare nu are descriere");
    if (!data::recLock(s)) return fail(error, "Articolul din Stare nu poate fi blocat");
    std::string container = textOrEmpty(t->getField(descr));
    std::string name = passwordSubMemo(s);
    HashLines lines = parseHashes(data::getSubMemo(container, name));
    lines.of(kind) = hash;
    bool fits = data::putSubMemo(container, name, formatHashes(lines));
    if (fits) {
      t->putField(descr, Value::memo(container));
      if (int upd = t->fieldPos("NB_UPD")) {
        Value n = t->getField(upd);
        int next = (n.isNumber() ? static_cast<int>(n.num()) : 0) + 1;
        t->putField(upd, Value::integer(next > 999 ? 0 : next));
      }
      t->commit();
    }
    t->unlock();
    if (!fits) return fail(error, "Depasire lungime sir descriptor");
    return true;
  } catch (const xbase::XbaseError& e) {
    return fail(error, e.info().text());
  }
}

// Blanks the old field of `kind` in this application's record.
bool blankLegacy(xbase::Session& s, PasswordKind kind, std::string* error) {
  data::Registry reg(s);
  if (reg.indexOf("apl") == 0) return fail(error, "Fisierul Aplicatii absent !");
  Borrowed b(s, "apl");
  try {
    if (!data::useAlias(s, "apl", &b.saved, "W"))
      return fail(error, "Acces nereusit la " + reg.user(reg.indexOf("apl")));
    dbf::Table* t = data::workAreas(s).current();
    int field = t->fieldPos(fieldOf(kind)), code = t->fieldPos("CODE");
    if (field == 0) return true;  // nothing stored the old way
    if (t->readOnly()) return fail(error, "Fisierul Aplicatii este accesibil numai pentru citire");
    std::string want = textVar(s, "Q_APPLCODE");
    int order = t->order();
    t->setOrder(0);
    bool found = false;
    for (t->goTop(); !t->eof(); t->skip(1))
      if (code && xbase::alltrim(textOrEmpty(t->getField(code))) == want) {
        found = true;
        break;
      }
    bool done = true;
    if (found && !xbase::alltrim(textOrEmpty(t->getField(field))).empty()) {
      if (data::recLock(s)) {
        t->putField(field, Value::character(""));
        t->commit();
        t->unlock();
      } else {
        done = fail(error, "Articolul aplicatiei nu poate fi blocat");
      }
    }
    t->setOrder(order);
    if (!done) return false;
  } catch (const xbase::XbaseError& e) {
    return fail(error, e.info().text());
  }
  // The session's copy of the record follows.
  for (auto& [name, value] : systemRecords(s).application)
    if (name == fieldOf(kind)) value = Value::character("");
  return true;
}

}  // namespace

std::string passwordSubMemo(xbase::Session& s) {
  std::string code = textVar(s, "Q_APPLCODE");
  return "PW_" + (code.empty() ? std::string("S") : code);
}

std::string normalisePassword(std::string_view entry) {
  std::string out = xbase::upper(entry.substr(0, kPasswordWidth));
  return xbase::rtrim(out);
}

std::string hashPassword(std::string_view password) {
  ensureSodium();
  char out[crypto_pwhash_STRBYTES];
  if (crypto_pwhash_str(out, password.data(), password.size(), crypto_pwhash_OPSLIMIT_INTERACTIVE,
                        crypto_pwhash_MEMLIMIT_INTERACTIVE) != 0)
    throw std::runtime_error("password hashing ran out of memory");
  return out;
}

bool verifyPasswordHash(const std::string& hash, std::string_view entry) {
  ensureSodium();
  std::string p = normalisePassword(entry);
  return crypto_pwhash_str_verify(hash.c_str(), p.data(), p.size()) == 0;
}

std::optional<StoredPasswords> readPasswords(xbase::Session& s) {
  const FieldValues& application = systemRecords(s).application;
  if (application.empty()) return std::nullopt;
  std::optional<std::string> container = readStateContainer(s);
  // Without the state record a set password could not be told from none: refuse.
  if (!container) return std::nullopt;
  HashLines hashes = parseHashes(data::getSubMemo(*container, passwordSubMemo(s)));
  StoredPasswords out;
  out.normal = {hashes.normal, legacyPassword(application, "PW1")};
  out.special = {hashes.special, legacyPassword(application, "PW2")};
  return out;
}

PasswordMatch matchPassword(const StoredPassword& stored, std::string_view entry) {
  if (!stored.hash.empty())
    return verifyPasswordHash(stored.hash, entry) ? PasswordMatch::kHash : PasswordMatch::kNo;
  if (stored.legacy.empty()) return PasswordMatch::kNo;
  ensureSodium();
  std::string a = normalisePassword(entry), b = stored.legacy.substr(0, kPasswordWidth);
  a.resize(kPasswordWidth, ' ');
  b.resize(kPasswordWidth, ' ');
  return sodium_memcmp(a.data(), b.data(), kPasswordWidth) == 0 ? PasswordMatch::kLegacy
                                                                : PasswordMatch::kNo;
}

bool storePassword(xbase::Session& s, PasswordKind kind, std::string_view password,
                   std::string* error, std::string* hashOut) {
  std::string p = normalisePassword(password);
  std::string hash = p.empty() ? std::string() : hashPassword(p);
  if (hashOut) *hashOut = hash;
  // The hash first: should blanking the old field fail, the hash still decides.
  if (!writeHash(s, kind, hash, error)) return false;
  return blankLegacy(s, kind, error);
}

}  // namespace payora::core
