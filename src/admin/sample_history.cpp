#include "admin/sample_history.h"

#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/xbase/session.h"

namespace payora::admin {

namespace fs = std::filesystem;

namespace {

bool periodText(const std::string& p) {
  if (p.size() != 7 || p[4] != '.') return false;
  for (std::size_t i = 0; i < p.size(); ++i)
    if (i != 4 && !std::isdigit(static_cast<unsigned char>(p[i]))) return false;
  return true;
}

// Reads what a run printed, to quote it when the run failed.
std::string drain(std::FILE* f) {
  std::string out;
  std::rewind(f);
  char buf[512];
  while (std::size_t n = std::fread(buf, 1, sizeof buf, f)) out.append(buf, n);
  while (!out.empty() && (out.back() == '\n' || out.back() == ' ')) out.pop_back();
  return out;
}

}  // namespace

std::vector<OperationRequest> parseHistory(const std::string& text, std::string& error) {
  std::vector<OperationRequest> runs;
  std::istringstream in(text);
  std::string line;
  for (int n = 1; std::getline(in, line); ++n) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::istringstream words(line);
    std::string period, code, number, extra;
    if (!(words >> period) || period[0] == '#') continue;
    words >> code >> number;
    if (!periodText(period) || code.size() != 2 || number.empty() || number.size() > 2 ||
        (words >> extra)) {
      error = "history.lst:" + std::to_string(n) + ": expected \"aaaa.ll CODE NR\"";
      return {};
    }
    for (char& c : code) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (number.size() == 1) number = "0" + number;
    runs.push_back({"", code, number, period});
  }
  return runs;
}

std::string historyFileOf(const std::string& sampleDir) {
  fs::path dir = fs::absolute(sampleDir).lexically_normal();
  if (dir.filename().empty()) dir = dir.parent_path();
  fs::path file = dir.parent_path() / "history.lst";
  std::error_code ec;
  return fs::is_regular_file(file, ec) ? file.string() : "";
}

bool runHistory(const std::string& folder, const std::vector<OperationRequest>& runs,
                std::string& error, const core::SessionFn& wire) {
  for (OperationRequest run : runs) {
    run.folder = folder;
    std::FILE* out = std::tmpfile();
    std::FILE* err = std::tmpfile();
    if (!out || !err) {
      if (out) std::fclose(out);
      if (err) std::fclose(err);
      error = "no temporary file for the history runs";
      return false;
    }
    int code;
    {
      xbase::Session session;
      if (wire) wire(session);
      code = runOperation(session, run, out, err);
    }
    // A run that completed but left records with messages is a fault of the sample too: the
    // demo must open on a clean history.
    std::string printed = drain(out), said = drain(err);
    std::fclose(out);
    std::fclose(err);
    if (code != 0 || !printed.empty()) {
      error = "operation " + run.number + " of " + run.code + " for " + *run.period + " failed" +
              (said.empty() ? "" : ": " + said) + (printed.empty() ? "" : " (" + printed + ")");
      return false;
    }
  }
  return true;
}

}  // namespace payora::admin
