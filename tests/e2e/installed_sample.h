// What the end-to-end tests start from and how they look at the result from outside: the
// tests' fixture installation laid out by payora-admin init, and its tables read back with an
// independent DBF reader (python3-dbfread).
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "data/temp_dir.h"
#include "e2e/tmux_pane.h"

namespace payora::e2e {

inline bool haveTmux() { return std::system("command -v tmux >/dev/null 2>&1") == 0; }

inline bool haveDbfread() {
  return std::system("/usr/bin/python3 -c 'import dbfread' 2>/dev/null") == 0;
}

// Runs payora-admin with `args` (quoted by the caller) and answers what it printed.
inline std::string admin(const std::string& args, int* status = nullptr) {
  return run("'" + std::string(PAYORA_BINARY_DIR) + "/payora-admin' " + args + " 2>&1", status);
}

// Runs the Python `script`, written to `path` for the run and removed after it, and answers
// what it printed; a script that fails is a test failure.
inline std::string runPython(const std::string& path, const std::string& script) {
  std::ofstream(path) << script;
  int status = -1;
  std::string out = run("/usr/bin/python3 '" + path + "' 2>&1", &status);
  std::error_code ec;
  std::filesystem::remove(path, ec);
  EXPECT_EQ(status, 0) << out;
  return out;
}

// One table as python3-dbfread reads it: a row per record, each field by name (all of them, or
// those of the comma-separated `fields`), values as Python prints them (numbers without
// decimals for whole amounts, dates as aaaa-ll-zz).
using Row = std::map<std::string, std::string>;
inline std::vector<Row> readTable(const std::string& file, const std::string& fields = "") {
  std::string out = runPython(file + ".py",
                              "import dbfread\n"
                              "t = dbfread.DBF('" +
                                  file +
                                  "', load=True, char_decode_errors='replace')\n"
                                  "only = [f for f in '" +
                                  fields +
                                  "'.split(',') if f]\n"
                                  "for r in t.records:\n"
                                  "    print('\\t'.join('%s=%s' % (k, str(v).strip()) for k, v in "
                                  "r.items() if not only or k in only))\n");
  std::vector<Row> rows;
  std::istringstream in(out);
  std::string line;
  while (std::getline(in, line)) {
    Row r;
    std::istringstream cells(line);
    std::string cell;
    while (std::getline(cells, cell, '\t')) {
      auto eq = cell.find('=');
      if (eq != std::string::npos) r[cell.substr(0, eq)] = cell.substr(eq + 1);
    }
    rows.push_back(r);
  }
  return rows;
}

// A test on the fixture installation, laid out afresh in folder() by payora-admin init; it is
// skipped where tmux or python3-dbfread is missing.
template <class Base = ::testing::Test>
class InstalledSample : public Base {
 protected:
  void SetUp() override {
    if (!haveTmux()) GTEST_SKIP() << "no tmux";
    if (!haveDbfread()) GTEST_SKIP() << "python3-dbfread is not installed";
    int status = -1;
    std::string out = admin(
        "init '" + folder() + "' --sample '" + PAYORA_SOURCE_DIR + "/tests/fixtures/installation'",
        &status);
    ASSERT_EQ(status, 0) << out;
  }
  std::string folder() { return dir.path() + "/inst"; }
  testing::TempDir dir;
};

// A terminal size, named in the parameterised tests' names as "80x25".
struct Size {
  int cols, rows;
};
inline void PrintTo(const Size& size, std::ostream* os) { *os << size.cols << "x" << size.rows; }

}  // namespace payora::e2e
