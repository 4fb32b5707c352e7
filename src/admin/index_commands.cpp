// payora-admin check and reindex: the administrator's tools for a damaged index. check compares
// every index with the table it belongs to; reindex rebuilds indexes from their stored keys.
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "admin/commands.h"
#include "platform/dbf/ntx_file.h"
#include "platform/dbf/table_functions.h"
#include "platform/dbf/work_areas.h"
#include "platform/xbase/compiler.h"
#include "platform/xbase/lib/stdlib.h"
#include "platform/xbase/session.h"

namespace payora::admin {

namespace {

int usage(const char* command, const std::string& text) {
  std::fprintf(stderr, "payora-admin %s: %s\n", command, text.c_str());
  std::fprintf(stderr, "usage: payora-admin %s TABLE INDEX...\n", command);
  return 2;
}

std::string hexPage(uint32_t page) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "page 0x%X", page);
  return buf;
}

// The key an index holds for the current record, encoded as the table engine stores it.
std::string keyFor(dbf::Table& t, const xbase::Expr& expr, const dbf::NtxFile& ntx) {
  xbase::Value v = t.evaluate(expr);
  const int size = ntx.keySize();
  switch (v.type()) {
    case xbase::Type::Character:
    case xbase::Type::Memo:
      return dbf::ntxCharKey(v.text(), size);
    case xbase::Type::Numeric:
      return dbf::ntxNumericKey(v.num(), size, ntx.decimals());
    case xbase::Type::Date:
      return dbf::ntxCharKey(dbf::ntxDateKey(v.day()), size);
    case xbase::Type::Logical:
      return dbf::ntxCharKey(dbf::ntxLogicalKey(v.boolean()), size);
    default:
      throw std::runtime_error("the key expression \"" + ntx.keyExpr() +
                               "\" gives a value of type " + std::string(1, v.typeLetter()));
  }
}

std::string quotedKey(const std::string& key) {
  std::string out = "\"";
  for (unsigned char c : key) {
    if (c < 0x20 || c == 0x7F) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\x%02X", c);
      out += buf;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out + "\"";
}

// The first fault of one index against the table, empty when it is sound.
std::string checkIndex(xbase::Session& session, dbf::Table& t, const std::string& path) {
  std::unique_ptr<dbf::NtxFile> ntx;
  try {
    ntx = dbf::NtxFile::open(dbf::resolveCase(dbf::withDefaultExt(path, ".NTX")), true);
  } catch (const xbase::XbaseError& e) {
    return e.info().description;
  }
  std::string fault = ntx->validate();
  if (!fault.empty()) return fault;
  std::vector<dbf::NtxEntry> entries = ntx->entries();

  xbase::ExprRef expr;
  try {
    expr = xbase::compile(session, ntx->keyExpr());
  } catch (const xbase::XbaseError& e) {
    return "its key expression " + quotedKey(ntx->keyExpr()) +
           " cannot be compiled: " + e.info().description;
  }
  const uint32_t count = t.recCount();
  std::map<uint32_t, std::vector<const dbf::NtxEntry*>> byRecord;
  for (const dbf::NtxEntry& e : entries) {
    if (e.recno == 0 || e.recno > count)
      return hexPage(e.page) + ", record " + std::to_string(e.recno) +
             ": the key points past the last record (" + std::to_string(count) + ")";
    byRecord[e.recno].push_back(&e);
  }
  for (uint32_t r = 1; r <= count; ++r) {
    t.goTo(r);
    if (t.eof() || t.recno() != r) return "record " + std::to_string(r) + " cannot be read";
    std::string key;
    try {
      key = keyFor(t, *expr, *ntx);
    } catch (const std::exception& e) {
      return "record " + std::to_string(r) + ": " + e.what();
    }
    auto it = byRecord.find(r);
    if (it == byRecord.end()) {
      // A unique index holds only the first record of each key.
      if (ntx->unique() && ntx->seek(key, false) && ntx->key() == key) continue;
      return "record " + std::to_string(r) + " has no key in the index (its key is " +
             quotedKey(key) + ")";
    }
    if (it->second.size() > 1)
      return hexPage(it->second[1]->page) + ", record " + std::to_string(r) + " has " +
             std::to_string(it->second.size()) + " keys in the index";
    const dbf::NtxEntry& e = *it->second.front();
    if (e.key != key)
      return hexPage(e.page) + ", record " + std::to_string(r) + ": the index holds key " +
             quotedKey(e.key) + " but the record's key is " + quotedKey(key);
  }
  return {};
}

struct Engine {
  xbase::Session session;
  std::unique_ptr<dbf::WorkAreas> areas;
  Engine() {
    xbase::registerStandardLibrary(session);
    dbf::registerTableFunctions(session);
    session.settings.deleted = false;  // every record has its keys, deleted or not
    areas = std::make_unique<dbf::WorkAreas>(session);
  }
};

}  // namespace

int checkCommand(const Args& args) {
  if (args.size() < 2) return usage("check", args.empty() ? "no table given" : "no index given");
  for (const std::string& a : args)
    if (!a.empty() && a[0] == '-') return usage("check", "unknown option " + a);
  Engine engine;
  bool sound = true;
  try {
    if (!engine.areas->use(args[0], "", dbf::ShareMode::Shared, true)) {
      std::fprintf(stderr, "payora-admin check: %s is held exclusively by another station\n",
                   args[0].c_str());
      return 1;
    }
    dbf::Table& t = *engine.areas->current();
    for (size_t i = 1; i < args.size(); ++i) {
      std::string fault = checkIndex(engine.session, t, args[i]);
      if (fault.empty()) {
        std::printf("%s: OK\n", args[i].c_str());
      } else {
        std::printf("%s: %s\n", args[i].c_str(), fault.c_str());
        sound = false;
      }
    }
  } catch (const xbase::XbaseError& e) {
    std::fflush(stdout);
    std::fprintf(stderr, "payora-admin check: %s\n", e.info().description.c_str());
    return 1;
  }
  std::fflush(stdout);
  return sound ? 0 : 1;
}

int reindexCommand(const Args& args) {
  if (args.size() < 2) return usage("reindex", args.empty() ? "no table given" : "no index given");
  for (const std::string& a : args)
    if (!a.empty() && a[0] == '-') return usage("reindex", "unknown option " + a);
  if (args.size() > 1 + dbf::kMaxOrders)
    return usage("reindex", "at most " + std::to_string(dbf::kMaxOrders) + " indexes at a time");
  Engine engine;
  try {
    if (!engine.areas->use(args[0], "", dbf::ShareMode::Exclusive, false)) {
      std::fprintf(stderr,
                   "payora-admin reindex: %s is in use by another station; reindexing needs it "
                   "alone\n",
                   args[0].c_str());
      return 1;
    }
    dbf::Table& t = *engine.areas->current();
    for (size_t i = 1; i < args.size(); ++i) {
      try {
        t.attachIndex(args[i]);
      } catch (const xbase::XbaseError& e) {
        std::fprintf(stderr, "payora-admin reindex: %s: %s\n", args[i].c_str(),
                     e.info().description.c_str());
        std::fprintf(stderr,
                     "payora-admin reindex: its key expression cannot be read; create the index "
                     "again from its key\n");
        return 1;
      }
    }
    t.reindex();
    t.flush();
    for (size_t i = 1; i < args.size(); ++i) {
      dbf::NtxFile* ntx = t.orderFile(static_cast<int>(i));
      std::printf("%s: rebuilt on %s, %zu keys\n", args[i].c_str(), ntx->keyExpr().c_str(),
                  ntx->count());
    }
    engine.areas->closeAll();
  } catch (const xbase::XbaseError& e) {
    std::fflush(stdout);
    std::fprintf(stderr, "payora-admin reindex: %s\n", e.info().description.c_str());
    return 1;
  }
  std::fflush(stdout);
  return 0;
}

}  // namespace payora::admin
