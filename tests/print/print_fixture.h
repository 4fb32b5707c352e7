// A session printing into memory: a host that answers Esc on a chosen look, keeps the messages
// and counts the status line and keyboard calls; printer ports that keep the bytes; a table of
// records walked by the job's own condition and per-record closures.
#pragma once

#include <gtest/gtest.h>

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

namespace payora::print::testing {

using xbase::Value;

class FnBlock : public xbase::Block {
 public:
  explicit FnBlock(std::function<Value(std::span<Value>)> f) : f_(std::move(f)) {}
  Value call(xbase::Session&, std::span<Value> args) override { return f_(args); }

 private:
  std::function<Value(std::span<Value>)> f_;
};
inline Value B(std::function<Value(std::span<Value>)> f) {
  return Value::block(std::make_shared<FnBlock>(std::move(f)));
}
inline Value C(std::string s) { return Value::character(std::move(s)); }
inline Value N(double n, int decimals) { return Value::number(n, 0, decimals); }

struct FakeHost : PrintHost {
  int escAt = 0;  // Esc is seen at this look (0: never)
  int looks = 0;
  int statusOpen = 0;
  int statusShown = 0;
  int keyboardClears = 0;
  std::vector<std::string> warnings;
  std::vector<std::string> errors;
  std::string folder;
  std::string target = "PRN";
  int recorded = 0;

  bool escPressed() override { return ++looks == escAt; }
  void beginStatus() override {
    ++statusOpen;
    ++statusShown;
  }
  void endStatus() override { --statusOpen; }
  void warning(const std::string& t) override { warnings.push_back(t); }
  void error(const std::string& t) override { errors.push_back(t); }
  bool askRetry(const std::string& t, bool) override {
    errors.push_back(t);
    return false;
  }
  void clearKeyboard() override { ++keyboardClears; }
  std::pair<std::int32_t, std::string> now() override {
    return {xbase::dayFromYmd(2026, 12, 13), "10:20:30"};
  }
  std::string listFolder() override { return folder; }
  std::string printerTarget(const PrintJob&) override { return target; }
  void recordList(const PrintJob&) override { ++recorded; }
};

struct MemoryPorts : PrinterPorts {
  std::shared_ptr<std::string> sink = std::make_shared<std::string>();
  bool readyNow = true;
  bool ready(const std::string&) override { return readyNow; }
  std::unique_ptr<Device> open(const std::string&, std::string*) override {
    return std::make_unique<MemoryDevice>(sink);
  }
};

struct Row {
  std::string group;
  std::string name;
  double amount = 0;
};

class PrintTest : public ::testing::Test {
 protected:
  PrintTest() {
    xbase::registerStandardLibrary(s);
    registerPrintFunctions(s);
    setPrintHost(s, host);
    setPrinterPorts(s, ports);
  }

  // Condition and per-record closures walking `rows`.
  Value notAtEnd() {
    return B([this](std::span<Value>) { return Value::logical(at < rows.size()); });
  }
  Value next() {
    return B([this](std::span<Value>) {
      ++at;
      return Value();
    });
  }
  Value field(std::function<Value(const Row&)> f) {
    return B([this, f](std::span<Value>) { return at < rows.size() ? f(rows[at]) : Value(); });
  }
  Value groupKey() {
    return field([](const Row& r) { return C(r.group); });
  }

  // A printer job: heading "Firma", code "TEST", a name column and an amount column of 15
  // characters each, no offsets, the given page length.
  JobArgs printerJob(int pageLength) {
    JobArgs j;
    j.mode = "P";
    j.code = "test";
    j.headings = C("Firma");
    j.pageLength = pageLength;
    j.leftOdd = j.leftEven = 0;
    j.columns.push_back(newColumn(C("Nume"), field([](const Row& r) { return C(r.name); })));
    j.columns.back().width = 15;
    j.columns.push_back(
        newColumn(C("Suma"), field([](const Row& r) { return N(r.amount, 3); }), "99999.99"));
    j.columns.back().width = 15;
    j.condition = notAtEnd();
    j.perRecord = next();
    return j;
  }

  // The printed bytes as lines (CR LF ends a line; a form feed stays at the start of the line
  // that follows it).
  std::vector<std::string> lines() const {
    std::vector<std::string> out;
    const std::string& t = *ports->sink;
    std::size_t from = 0;
    for (;;) {
      std::size_t at = t.find("\r\n", from);
      if (at == std::string::npos) {
        out.push_back(t.substr(from));
        return out;
      }
      out.push_back(t.substr(from, at - from));
      from = at + 2;
    }
  }
  // The page numbers of the header lines that were written.
  std::vector<int> pagesWritten() const {
    std::vector<int> out;
    for (const std::string& l : lines()) {
      std::size_t p = l.find("Pag.");
      if (p != std::string::npos) out.push_back(std::stoi(l.substr(p + 4)));
    }
    return out;
  }

  xbase::Session s;
  std::shared_ptr<FakeHost> host = std::make_shared<FakeHost>();
  std::shared_ptr<MemoryPorts> ports = std::make_shared<MemoryPorts>();
  std::vector<Row> rows;
  std::size_t at = 0;
};

}  // namespace payora::print::testing
