// payora-admin dump: a table's records as tab-separated text, in natural or index order. A
// record that was never written (all blank: an append cut short) shows as "(blank record)".
#include <cstdio>
#include <string>

#include "admin/commands.h"
#include "platform/dbf/table_functions.h"
#include "platform/dbf/work_areas.h"
#include "platform/xbase/lib/stdlib.h"
#include "platform/xbase/session.h"

namespace payora::admin {

namespace {

// The line of a record whose every byte is blank, as a station killed between an append and the
// write of its fields leaves it: shown as such, not as a record of empty values (in the event
// log, an event of nobody at no time).
const char* const kBlankRecord = "(blank record)";

std::string escapeMemo(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    switch (c) {
      case '\r':
        out += "\\r";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\\':
        out += "\\\\";
        break;
      default:
        out += c;
    }
  }
  return out;
}

std::string trimRight(std::string s) {
  s.erase(s.find_last_not_of(' ') + 1);
  return s;
}

std::string trimBoth(const std::string& s) {
  auto b = s.find_first_not_of(' ');
  if (b == std::string::npos) return {};
  return s.substr(b, s.find_last_not_of(' ') - b + 1);
}

int usageError(const char* text) {
  std::fprintf(stderr, "payora-admin dump: %s\n", text);
  std::fprintf(stderr, "usage: payora-admin dump TABLE [--index FILE.NTX] [--deleted]\n");
  return 2;
}

}  // namespace

int dumpCommand(const Args& args) {
  std::string table, index;
  bool withDeleted = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--deleted") {
      withDeleted = true;
    } else if (args[i] == "--index") {
      if (i + 1 >= args.size()) return usageError("--index needs a file name");
      index = args[++i];
    } else if (!args[i].empty() && args[i][0] == '-') {
      return usageError(("unknown option " + args[i]).c_str());
    } else if (table.empty()) {
      table = args[i];
    } else {
      return usageError("only one table can be dumped");
    }
  }
  if (table.empty()) return usageError("no table given");

  xbase::Session session;
  xbase::registerStandardLibrary(session);
  dbf::registerTableFunctions(session);
  session.settings.deleted = !withDeleted;
  dbf::WorkAreas areas(session);
  try {
    if (!areas.use(table, "", dbf::ShareMode::Shared, true)) {
      std::fprintf(stderr, "payora-admin dump: %s is held exclusively by another station\n",
                   table.c_str());
      return 1;
    }
    dbf::Table& t = *areas.current();
    if (!index.empty()) t.attachIndex(index);
    std::string out;
    for (std::size_t i = 0; i < t.fields().size(); ++i) {
      if (i) out += '\t';
      out += t.fields()[i].name;
    }
    out += '\n';
    std::fwrite(out.data(), 1, out.size(), stdout);
    for (t.goTop(); !t.eof(); t.skip()) {
      out.clear();
      std::string raw = t.rawRecord();
      if (withDeleted) out += raw[0] == '*' ? "*\t" : " \t";
      if (raw.find_first_not_of(' ', 1) == std::string::npos) {
        out += kBlankRecord;
      } else {
        for (std::size_t i = 0; i < t.fields().size(); ++i) {
          const dbf::Field& f = t.fields()[i];
          if (i) out += '\t';
          std::string stored =
              raw.substr(static_cast<std::size_t>(f.offset), static_cast<std::size_t>(f.width));
          switch (f.type) {
            case 'C':
              out += trimRight(stored);
              break;
            case 'N':
            case 'D':
              out += trimBoth(stored);
              break;
            case 'L':
              out += t.getField(static_cast<int>(i) + 1).boolean() ? "T" : "F";
              break;
            case 'M':
              out += escapeMemo(t.getField(static_cast<int>(i) + 1).text());
              break;
          }
        }
      }
      out += '\n';
      std::fwrite(out.data(), 1, out.size(), stdout);
    }
  } catch (const xbase::XbaseError& e) {
    std::fflush(stdout);
    std::fprintf(stderr, "payora-admin dump: %s\n", e.info().description.c_str());
    return 1;
  }
  return std::fflush(stdout) == 0 ? 0 : 1;
}

}  // namespace payora::admin
