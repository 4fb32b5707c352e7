// Loading the component lists of a dictionary: 6 payroll files x 200 components, each with a
// validation formula, an initialisation formula and two calculation formulas that name
// components of their own file and of other files (keyed lookups). Every run starts a fresh
// session (untimed) and times the building of the six lists from the dictionary tables: reading
// the descriptors, translating every formula and compiling it.
// Usage: formula_translation [RUNS]. Prints milliseconds: median, mean, min and max.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <numeric>
#include <string>
#include <vector>

#include "bench_dictionary.h"
#include "core/payroll_catalogue.h"
#include "data/access.h"
#include "data/registry.h"
#include "engine/component.h"
#include "engine/component_list.h"
#include "engine/dictionary_tables.h"
#include "engine/formula_compile.h"
#include "engine/formula_functions.h"
#include "platform/dbf/work_areas.h"
#include "platform/xbase/lib/stdlib.h"
#include "platform/xbase/session.h"

namespace fs = std::filesystem;
namespace core = payora::core;
namespace data = payora::data;
namespace dbf = payora::dbf;
namespace engine = payora::engine;
namespace xbase = payora::xbase;
namespace bench = payora::bench;
using Clock = std::chrono::steady_clock;

namespace {

const std::vector<std::string> kFiles = {"S_", "P_", "T1", "T2", "T4", "E1"};
constexpr int kComponents = 200;

std::string code(const std::string& file, int n) {
  char buf[8];
  std::snprintf(buf, sizeof buf, "%03d", n);
  return file + buf;
}

void put(dbf::Table& t, const char* field, xbase::Value v) {
  int pos = t.fieldPos(field);
  if (pos > 0) t.putField(pos, v);
}

xbase::Value text(const std::string& s) { return xbase::Value::character(s); }

// The dictionary tables with their indexes, in `dir`.
void writeDictionary(const std::string& dir) {
  xbase::Session s;
  xbase::registerStandardLibrary(s);
  dbf::WorkAreas areas(s);
  auto dictionary = bench::createDictionary(areas, dir);
  dbf::Table& cmps = dictionary.cmps;
  dbf::Table& cmpf = dictionary.cmpf;
  for (std::size_t f = 0; f < kFiles.size(); ++f) {
    const std::string& file = kFiles[f];
    const std::string& other = kFiles[(f + 1) % kFiles.size()];
    for (int i = 1; i <= kComponents; ++i) {
      std::string c = code(file, i);
      cmps.appendBlank();
      put(cmps, "COMP", text(c));
      put(cmps, "DENUM", text("Componenta " + c));
      put(cmps, "TIP", text(i == 1 ? "C" : "N"));
      put(cmps, "LGE", xbase::Value::integer(i == 1 ? 2 : 12));
      put(cmps, "LGZ", xbase::Value::integer(i == 1 ? 0 : 2));
      put(cmps, "FF", text("X"));
      put(cmps, "FG", text("M"));
      put(cmps, "DESCH", xbase::Value::logical(true));
      if (i > 1) {
        put(cmps, "COND", text(code(file, 1)));
        put(cmps, "FVAL", text(".AND. " + c + " >= 0 .AND. " + c + " < 10000000"));
        put(cmps, "FINI", text("0"));
        // One formula for condition "A", and the catch-all.
        std::string prev = code(file, i - 1);
        std::string far = code(other, i);
        const std::string formulas[2][2] = {
            {"A" + std::string(29, ' '), "ROUND(" + prev + " * 1.5 + " + far + ", 2) + IIF(" +
                                             code(file, 1) + " == 'A', 1, 0)"},
            {std::string(30, '~'),
             "MAX(0, " + prev + " - " + far + " / 12) + " + code(other, 2) + " * 0.25"}};
        for (const auto& [tipf, formula] : formulas) {
          cmpf.appendBlank();
          put(cmpf, "COMP", text(c));
          put(cmpf, "FEXP", text("  "));
          put(cmpf, "TIPF", text(tipf));
          put(cmpf, "FCALC", text(formula));
        }
      }
    }
  }
  cmps.createIndex(dir + "/CMPS.NTX", engine::kCmpsKey, false);
  cmpf.createIndex(dir + "/CMPF.NTX", engine::kCmpfKey, false);
  areas.closeAll();
}

int registerFile(xbase::Session& s, const std::string& dir, const std::string& alias,
                 const std::string& file, const std::string& key) {
  data::Registry reg(s);
  data::RegistryEntry e;
  e.folder = dir + "/";
  e.name = dir + "/" + file;
  e.user = file;
  e.indexFiles.assign(data::kIndexSlots, "");
  if (!key.empty()) e.indexFiles[0] = dir + "/" + file + ".NTX";
  e.key = key;
  s.declarePublic(data::filVariable(alias), xbase::Value());
  int index = reg.append(e);
  reg.setIndex(alias, index);
  return index;
}

std::unique_ptr<xbase::Session> session(const std::string& dir) {
  auto s = std::make_unique<xbase::Session>();
  xbase::registerStandardLibrary(*s);
  engine::registerFormulaFunctions(*s);
  core::buildPayrollCatalogue(*s);
  data::Registry(*s).reset();
  registerFile(*s, dir, "cmps", "CMPS", engine::kCmpsKey);
  registerFile(*s, dir, "cmpf", "CMPF", engine::kCmpfKey);
  for (const auto& f : kFiles) registerFile(*s, dir, f, f, "S" + f + "003");
  return s;
}

}  // namespace

int main(int argc, char** argv) {
  int runs = argc > 1 ? std::atoi(argv[1]) : 20;
  fs::path dir = fs::temp_directory_path() / ("payora-formula-bench-" + std::to_string(getpid()));
  fs::create_directories(dir);
  writeDictionary(dir.string());
  std::vector<double> ms;
  std::size_t formulas = 0;
  for (int r = 0; r < runs; ++r) {
    auto s = session(dir.string());
    auto start = Clock::now();
    formulas = 0;
    for (const auto& f : kFiles) {
      core::setFis(*s, core::salFindex(*s, f));
      auto list = engine::componentList(*s);
      if (!list || list->size() != kComponents) {
        std::fprintf(stderr, "list of %s not built\n", f.c_str());
        return 1;
      }
      for (const auto& c : *list) {
        formulas += c.validation.isBlock() + c.init.isBlock();
        for (const auto& cf : c.formulas) formulas += cf.closure.isBlock();
      }
    }
    ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
  }
  // The formula layer's share: the same texts translated and compiled, without the tables.
  std::vector<double> own;
  for (int r = 0; r < runs; ++r) {
    auto s = session(dir.string());
    std::vector<std::pair<std::string, std::string>> texts;
    for (std::size_t f = 0; f < kFiles.size(); ++f) {
      const std::string& file = kFiles[f];
      const std::string& other = kFiles[(f + 1) % kFiles.size()];
      for (int i = 2; i <= kComponents; ++i) {
        std::string c = code(file, i), prev = code(file, i - 1), far = code(other, i);
        texts.emplace_back(file, c + " >= 0 .AND. " + c + " < 10000000");
        texts.emplace_back(file, "ROUND(" + prev + " * 1.5 + " + far + ", 2) + IIF(" +
                                     code(file, 1) + " == 'A', 1, 0)");
        texts.emplace_back(
            file, "MAX(0, " + prev + " - " + far + " / 12) + " + code(other, 2) + " * 0.25");
      }
    }
    auto start = Clock::now();
    for (const auto& [file, t] : texts)
      engine::compileComponentFormula(*s, "X", t, engine::translateFormula(*s, file, t));
    own.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
  }
  std::sort(own.begin(), own.end());
  fs::remove_all(dir);
  std::sort(ms.begin(), ms.end());
  double mean = std::accumulate(ms.begin(), ms.end(), 0.0) / ms.size();
  std::printf(
      "component lists, %zu files x %d components, %zu closures: median %.1f ms, mean "
      "%.1f ms, min %.1f ms, max %.1f ms\n",
      kFiles.size(), kComponents, formulas, ms[ms.size() / 2], mean, ms.front(), ms.back());
  std::printf("translation and compilation alone, %zu formulas: median %.1f ms, min %.1f ms\n",
              kFiles.size() * (kComponents - 1) * 3, own[own.size() / 2], own.front());
  return 0;
}
