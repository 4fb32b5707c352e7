#include "data/textfile.h"

#include <unistd.h>

#include <cerrno>

#include "data/paths.h"
#include "data/session_end.h"
#include "data/state.h"
#include "platform/xbase/lib/args.h"

namespace payora::data {

namespace {
using xbase::Value;
using xbase::lib::argAt;
std::string textOrEmpty(std::span<Value> a, size_t i) {
  return argAt(a, i).isText() ? argAt(a, i).text() : "";
}
}  // namespace

void OutFile::init(std::string file, bool append) {
  if (fp_) std::fclose(fp_);
  fp_ = nullptr;
  file_ = std::move(file);
  append_ = append;
}

Value OutFile::send(xbase::Session& session, std::string_view message, std::span<Value> args) {
  if (message == "INIT" || message == "NEW") {
    init(textOrEmpty(args, 0), xbase::lib::boolArg(args, 1, false));
    if (auto self = weak_from_this().lock()) return Value::object(self);
    return Value();
  }
  if (message == "OPEN") return Value::logical(open(session));
  if (message == "PUTLINE") {
    std::string end = textOrEmpty(args, 1);
    putLine(session, textOrEmpty(args, 0), argAt(args, 1).isText() ? &end : nullptr);
    return Value::logical(true);
  }
  if (message == "CLOSE") {
    std::string text = textOrEmpty(args, 0);
    close(session, argAt(args, 0).isText() ? &text : nullptr);
    return Value::logical(true);
  }
  return Object::send(session, message, args);
}

void InpFile::init(std::string file) {
  close();
  file_ = std::move(file);
}

Value InpFile::send(xbase::Session& session, std::string_view message, std::span<Value> args) {
  if (message == "INIT" || message == "NEW") {
    init(textOrEmpty(args, 0));
    if (auto self = weak_from_this().lock()) return Value::object(self);
    return Value();
  }
  if (message == "OPEN") return Value::logical(open(session));
  if (message == "GETLINE") {
    std::string line, end;
    bool ok = getLine(session, line, &end);
    // Both arguments come back by reference.
    if (args.size() > 0) args[0] = Value::character(line);
    if (args.size() > 1) args[1] = Value::character(end);
    return Value::logical(ok);
  }
  if (message == "GETCHAR") return Value::character(getChar(session));
  if (message == "NEXTCHAR") return Value::character(nextChar(session));
  if (message == "CLOSE") {
    close();
    return Value::logical(true);
  }
  return Object::send(session, message, args);
}

OutFile::~OutFile() {
  if (fp_) std::fclose(fp_);
}

bool OutFile::open(xbase::Session& session) {
  if (fp_) std::fclose(fp_);
  fp_ = nullptr;
  errno = 0;
  if (append_) {
    fp_ = std::fopen(file_.c_str(), "r+b");
    if (fp_) {
      std::fseek(fp_, 0, SEEK_END);
      long size = std::ftell(fp_);
      if (size > 0) {
        std::fseek(fp_, size - 1, SEEK_SET);
        if (std::fgetc(fp_) == kEofMark) {
          std::fflush(fp_);
          if (::ftruncate(fileno(fp_), size - 1) != 0) {
            setLastFileError(session, systemCode(errno));
            std::fclose(fp_);
            fp_ = nullptr;
            return false;
          }
        }
      }
      std::fseek(fp_, 0, SEEK_END);
    }
  }
  if (!fp_) fp_ = std::fopen(file_.c_str(), "wb");
  setLastFileError(session, fp_ ? 0 : systemCode(errno ? errno : EACCES));
  return fp_ != nullptr;
}

void OutFile::putLine(xbase::Session& session, std::string_view text, const std::string* end) {
  if (!fp_) endSession(session, 2, "q_OutFile:PutLine() -fisierul output nu a fost deschis!");
  std::fwrite(text.data(), 1, text.size(), fp_);
  if (end)
    std::fwrite(end->data(), 1, end->size(), fp_);
  else
    std::fputs(kLineEnd, fp_);
}

void OutFile::close(xbase::Session& session, const std::string* text) {
  if (!fp_) endSession(session, 2, "q_OutFile:Close() -fisierul output nu a fost deschis!");
  if (text)
    std::fwrite(text->data(), 1, text->size(), fp_);
  else
    std::fputc(kEofMark, fp_);
  int rc = std::fclose(fp_);
  fp_ = nullptr;
  setLastFileError(session, rc == 0 ? 0 : systemCode(errno));
}

InpFile::~InpFile() { close(); }

bool InpFile::open(xbase::Session& session) {
  close();
  errno = 0;
  fp_ = std::fopen(file_.c_str(), "rb");
  len_ = pos_ = 0;
  eof_ = false;
  setLastFileError(session, fp_ ? 0 : systemCode(errno ? errno : ENOENT));
  return fp_ != nullptr;
}

void InpFile::close() {
  if (fp_) std::fclose(fp_);
  fp_ = nullptr;
}

int InpFile::peek() {
  if (eof_) return -1;
  if (pos_ == len_) {
    len_ = std::fread(buf_, 1, sizeof buf_, fp_);
    pos_ = 0;
    if (len_ == 0) {
      eof_ = true;
      return -1;
    }
  }
  if (buf_[pos_] == kEofMark) {
    eof_ = true;
    return -1;
  }
  return static_cast<unsigned char>(buf_[pos_]);
}

int InpFile::take() {
  int c = peek();
  if (c >= 0) ++pos_;
  return c;
}

bool InpFile::getLine(xbase::Session& session, std::string& line, std::string* end) {
  if (!fp_) endSession(session, 2, "q_InpFile:GetChar() -fisierul input nu a fost deschis!");
  line.clear();
  if (end) end->clear();
  bool any = false;
  for (;;) {
    int c = take();
    if (c < 0) return any;
    any = true;
    if (c == '\r' || c == '\n') {
      std::string e(1, static_cast<char>(c));
      int other = c == '\r' ? '\n' : '\r';
      if (peek() == other) e += static_cast<char>(take());
      if (end) *end = e;
      return true;
    }
    line += static_cast<char>(c);
  }
}

std::string InpFile::getChar(xbase::Session& session) {
  if (!fp_) endSession(session, 2, "q_InpFile:GetChar() -fisierul input nu a fost deschis!");
  int c = take();
  return c < 0 ? std::string() : std::string(1, static_cast<char>(c));
}

std::string InpFile::nextChar(xbase::Session& session) {
  if (!fp_) endSession(session, 2, "q_InpFile:GetChar() -fisierul input nu a fost deschis!");
  int c = peek();
  return c < 0 ? std::string() : std::string(1, static_cast<char>(c));
}

bool openOut(xbase::Session& session, std::string file, bool append) {
  auto& st = state(session);
  st.output = std::make_shared<OutFile>(std::move(file), append);
  return st.output->open(session);
}

void putLine(xbase::Session& session, std::string_view text, const std::string* end) {
  auto& st = state(session);
  if (!st.output) endSession(session, 2, "q_OutFile:PutLine() -fisierul output nu a fost deschis!");
  st.output->putLine(session, text, end);
}

void closeOut(xbase::Session& session, const std::string* text) {
  auto& st = state(session);
  if (!st.output) endSession(session, 2, "q_OutFile:Close() -fisierul output nu a fost deschis!");
  auto out = st.output;
  st.output.reset();
  out->close(session, text);
}

bool openInp(xbase::Session& session, std::string file) {
  auto& st = state(session);
  st.input = std::make_shared<InpFile>(std::move(file));
  return st.input->open(session);
}

bool getLine(xbase::Session& session, std::string& line, std::string* end) {
  auto& st = state(session);
  if (!st.input) endSession(session, 2, "q_InpFile:GetChar() -fisierul input nu a fost deschis!");
  return st.input->getLine(session, line, end);
}

std::string getChar(xbase::Session& session) {
  auto& st = state(session);
  if (!st.input) endSession(session, 2, "q_InpFile:GetChar() -fisierul input nu a fost deschis!");
  return st.input->getChar(session);
}

void closeInp(xbase::Session& session) { state(session).input.reset(); }

}  // namespace payora::data
