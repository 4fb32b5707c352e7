// A payroll-sized list through the print engine: 10,000 records of 12 columns (a mark, a name
// and ten amounts) in 10 sections of 10 departments, with a title and column totals at both
// group levels, 66 lines a page. Written to a list file (goal: under 0.3 s and 64 MB) and the
// same to the built-in PDF, list file included (goal: under 3 s). Each benchmark reports its
// time and the process's peak memory as ratios to the goals; run one at a time
// (--benchmark_filter) for a peak that is its own.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/xbase/date.h"
#include "platform/xbase/lib/stdlib.h"
#include "platform/xbase/session.h"
#include "print/print_engine.h"
#include "print/print_functions.h"
#include "print/print_job.h"
#include "print/print_pdf.h"

namespace {

using namespace payora;
using namespace payora::print;
using xbase::Value;
namespace fs = std::filesystem;

constexpr int kRecords = 10000;
constexpr int kAmounts = 10;
constexpr double kListGoalSeconds = 0.3;
constexpr double kListGoalMb = 64;
constexpr double kPdfGoalSeconds = 3.0;

class BenchBlock : public xbase::Block {
 public:
  explicit BenchBlock(std::function<Value(std::span<Value>)> f) : f_(std::move(f)) {}
  Value call(xbase::Session&, std::span<Value> args) override { return f_(args); }

 private:
  std::function<Value(std::span<Value>)> f_;
};
Value closure(std::function<Value(std::span<Value>)> f) {
  return Value::block(std::make_shared<BenchBlock>(std::move(f)));
}

struct BenchHost : PrintHost {
  std::string folder;
  bool escPressed() override { return false; }
  void beginStatus() override {}
  void endStatus() override {}
  void warning(const std::string&) override {}
  void error(const std::string& t) override { std::fprintf(stderr, "%s\n", t.c_str()); }
  bool askRetry(const std::string&, bool) override { return false; }
  void clearKeyboard() override {}
  std::pair<std::int32_t, std::string> now() override {
    return {xbase::dayFromYmd(2026, 12, 13), "10:20:30"};
  }
  std::string listFolder() override { return folder; }
  std::string printerTarget(const PrintJob&) override { return "PRN"; }
};

struct Employee {
  std::string section;
  std::string department;
  std::string mark;
  std::string name;
  double amounts[kAmounts];
};

// The table in memory, walked by the job's own condition and next-record closures.
struct Payroll {
  std::vector<Employee> rows;
  std::size_t at = 0;
  Payroll() {
    rows.reserve(kRecords);
    for (int i = 0; i < kRecords; ++i) {
      Employee e;
      e.section = "Sectia " + std::to_string(i / 1000 + 1);
      e.department = "Compartiment " + std::to_string(i / 100 % 10 + 1);
      e.mark = std::to_string(100000 + i);
      e.name = "Angajat " + std::to_string(i);
      for (int a = 0; a < kAmounts; ++a) e.amounts[a] = (i % 97) * 13.25 + a * 101.5;
      rows.push_back(e);
    }
  }
};

JobRef payrollJob(Payroll& p) {
  auto field = [&p](std::function<Value(const Employee&)> f) {
    return closure(
        [&p, f](std::span<Value>) { return p.at < p.rows.size() ? f(p.rows[p.at]) : Value(); });
  };
  JobArgs j;
  j.mode = "D";
  j.code = "STAT";
  j.title = "Stat de plata";
  j.headings = Value::character("Firma de test SRL");
  j.pageLength = 66;
  j.leftOdd = j.leftEven = 0;
  j.columns.push_back(newColumn(Value::character("Marca"),
                                field([](const Employee& e) { return Value::character(e.mark); })));
  j.columns.back().width = 7;
  j.columns.push_back(newColumn(Value::character("Nume"),
                                field([](const Employee& e) { return Value::character(e.name); })));
  j.columns.back().width = 16;
  for (int a = 0; a < kAmounts; ++a) {
    j.columns.push_back(newColumn(
        Value::character("Suma " + std::to_string(a + 1)),
        field([a](const Employee& e) { return Value::number(e.amounts[a], 0, 2); }), "9999999.99"));
    j.columns.back().width = 11;
  }
  xbase::ArrayData slots{Value::character("X"), Value::character("X")};
  for (int a = 0; a < kAmounts; ++a) slots.push_back(Value::integer(0));
  Value columnTotals = closure([](std::span<Value>) { return Value::character(""); });
  auto title = [](std::string prefix) {
    return closure([prefix](std::span<Value> args) {
      return Value::character(prefix + (args.size() > 1 && args[1].isText() ? args[1].text() : ""));
    });
  };
  j.groups.push_back(newGroup(title(""), columnTotals,
                              field([](const Employee& e) { return Value::character(e.section); }),
                              false, Value::array(slots), 1));
  j.groups.push_back(newGroup(title("  "), columnTotals, field([](const Employee& e) {
                                return Value::character(e.department);
                              }),
                              false, Value::array(slots), 1));
  j.groups.push_back(newGroup({}, {}, {}, false, {}, 0));
  j.condition = closure([&p](std::span<Value>) { return Value::logical(p.at < p.rows.size()); });
  j.perRecord = closure([&p](std::span<Value>) {
    ++p.at;
    return Value();
  });
  return newPrint(j);
}

double peakMb() {
  rusage usage{};
  ::getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss / 1024.0;
}

struct Bench {
  xbase::Session session;
  std::shared_ptr<BenchHost> host = std::make_shared<BenchHost>();
  Payroll payroll;
  fs::path dir = fs::temp_directory_path() / ("payora-print-list-" + std::to_string(::getpid()));
  Bench() {
    xbase::registerStandardLibrary(session);
    registerPrintFunctions(session);
    setPrintHost(session, host);
    fs::create_directories(dir);
    host->folder = dir.string() + "/";
  }
  // PAYORA_KEEP_PDF keeps the list and the PDF for a look.
  ~Bench() {
    if (!std::getenv("PAYORA_KEEP_PDF")) fs::remove_all(dir);
  }
  // One whole job; the built-in PDF made from its list file when `pdf`.
  void run(bool pdf) {
    payroll.at = 0;
    JobRef job = payrollJob(payroll);
    if (pdf) preparePdfJob(*job);
    if (!runJob(session, job)) std::abort();
    if (pdf) {
      std::string list = host->folder + "STAT.LST";
      std::string message;
      if (!writeListPdfFile(list, pdfPathFor(list), &message, {job->width, job->pageLength})) {
        std::fprintf(stderr, "%s\n", message.c_str());
        std::abort();
      }
    }
  }
};

// The list file has a memory goal; the PDF only a time goal, its peak is shown as it is.
void report(benchmark::State& state, double seconds, int iterations, double goalSeconds,
            bool memoryGoal) {
  double each = seconds / std::max(iterations, 1);
  state.counters["seconds"] = each;
  state.counters["time_to_goal"] = each / goalSeconds;
  state.counters["peak_MB"] = peakMb();
  if (memoryGoal) state.counters["peak_to_goal"] = peakMb() / kListGoalMb;
}

void BM_ListToFile(benchmark::State& state) {
  Bench b;
  double seconds = 0;
  int n = 0;
  for (auto _ : state) {
    auto t0 = std::chrono::steady_clock::now();
    b.run(false);
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    ++n;
  }
  state.counters["bytes"] = static_cast<double>(fs::file_size(b.dir / "STAT.LST"));
  report(state, seconds, n, kListGoalSeconds, true);
}
BENCHMARK(BM_ListToFile)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_ListToPdf(benchmark::State& state) {
  Bench b;
  double seconds = 0;
  int n = 0;
  for (auto _ : state) {
    auto t0 = std::chrono::steady_clock::now();
    b.run(true);
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    ++n;
  }
  state.counters["bytes"] = static_cast<double>(fs::file_size(b.dir / "STAT.PDF"));
  report(state, seconds, n, kPdfGoalSeconds, false);
}
BENCHMARK(BM_ListToPdf)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
