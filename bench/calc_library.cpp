// The attendance-sheet formulas of one record, as a whole-file run of T1 evaluates them for
// every person: the month's template (PER_INIT), the attendance string from the hire date
// (PREZ_INIT), hours counted in four modes (PREZ_CALCUL) and the active calendar days
// (PREZ_ZICAL). The holiday list comes from a fixed calendar, and, for comparison, from the
// sample installation's parameters text (read and parsed again by every PER_INIT). Goal: a
// record's formulas under 100 us, so that 10,000 records stay under a second.
#include <benchmark/benchmark.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "core/parameters.h"
#include "core/parameters_calendar.h"
#include "data/submemo.h"
#include "engine/library_functions.h"
#include "platform/xbase/compiler.h"
#include "platform/xbase/date.h"
#include "platform/xbase/lib/stdlib.h"
#include "platform/xbase/session.h"
#include "util/calendar_source.h"
#include "util/romanian_holidays.h"

using namespace payora;
using xbase::Value;

namespace {

void setPeriod(xbase::Session& s) {
  s.assign("PERIOADA", Value::character("2021.06"));
  s.assign("DATAAPPL", Value::date(xbase::dayFromYmd(2021, 6, 1)));
  s.assign("D1", Value::date(xbase::dayFromYmd(2021, 6, 1)));
  s.assign("D2", Value::date(xbase::dayFromYmd(2021, 6, 30)));
  s.assign("HIRE", Value::date(xbase::dayFromYmd(2021, 6, 15)));
  s.assign("N", Value::integer(0));
}

// The record's formulas, compiled once as a run compiles them.
struct RecordFormulas {
  xbase::BlockRef tpl, att, hours, over, leave, holiday, days;
  explicit RecordFormulas(xbase::Session& s) {
    tpl = xbase::compileBlock(s, "TPL := PER_INIT(D1, D2, 'XXXXX--')");
    att = xbase::compileBlock(s, "ATT := PREZ_INIT(D1, TPL, HIRE, , ' 8', @N, D1 + 21, , 'CO')");
    hours = xbase::compileBlock(s, "PREZ_CALCUL(TPL, ATT, 8, 'x=')");
    over = xbase::compileBlock(s, "PREZ_CALCUL(TPL, ATT, 8, 'x>')");
    leave = xbase::compileBlock(s, "PREZ_CALCUL(TPL, ATT, 8, 'CO')");
    holiday = xbase::compileBlock(s, "PREZ_CALCUL(TPL, ATT, 8, '-')");
    days = xbase::compileBlock(s, "PREZ_ZICAL(TPL, ATT, HIRE, , 'CF,CM')");
  }
  void run(xbase::Session& s) {
    for (auto* b : {&tpl, &att, &hours, &over, &leave, &holiday, &days})
      benchmark::DoNotOptimize((*b)->call(s, {}));
  }
};

void BM_AttendanceRecordFixedCalendar(benchmark::State& state) {
  xbase::Session s;
  xbase::registerStandardLibrary(s);
  engine::registerLibraryFunctions(s);
  util::setCalendarSource(s, std::make_shared<util::FixedCalendarSource>(
                                 util::romanianWeekend(), util::romanianLegalHolidays()));
  setPeriod(s);
  RecordFormulas f(s);
  for (auto _ : state) f.run(s);
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_AttendanceRecordFixedCalendar);

// The sample installation's parameters text, as the state file's description memo holds it.
std::string sampleParameterMemo() {
  std::ifstream in(PAYORA_SAMPLE_PARAMETERS, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  std::string memo;
  data::putSubMemo(memo, core::kParametersSubMemo, text.str());
  return memo;
}

void BM_AttendanceRecordParameterCalendar(benchmark::State& state) {
  xbase::Session s;
  xbase::registerStandardLibrary(s);
  engine::registerLibraryFunctions(s);
  core::setParameterSource(s, std::make_shared<core::MemoryParameterSource>(sampleParameterMemo()));
  core::installParameterCalendar(s);
  setPeriod(s);
  RecordFormulas f(s);
  f.run(s);
  if (s.variable("TPL")->text() != "-XXX--XXXXX--XXXXX---XXXX--XXX") {
    state.SkipWithError("the sample calendar was not read");
    return;
  }
  for (auto _ : state) f.run(s);
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_AttendanceRecordParameterCalendar);

}  // namespace

BENCHMARK_MAIN();
