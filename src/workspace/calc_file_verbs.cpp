// The file verbs under their stored names.
#include "workspace/calc_file_verbs.h"

#include <span>

#include "platform/xbase/lib/args.h"
#include "platform/xbase/lib/text.h"
#include "util/args.h"

namespace payora::workspace {

using xbase::Value;
using xbase::lib::argAt;

namespace {

using Args = std::span<Value>;

// Any argument that is not text becomes an empty string.
std::string text(Args a, std::size_t i) {
  const Value& v = argAt(a, i);
  return v.isText() ? v.text() : std::string();
}

}  // namespace

// Each verb's C++ result reaches the expression as a logical value.
void registerCalcFileVerbs(xbase::Session& s) {
  s.registerFunction("FIS_STERGERE",
                     [](xbase::Session& s, Args) { return Value::logical(fisStergere(s)); });
  s.registerFunction("FIS_REORG",
                     [](xbase::Session& s, Args) { return Value::logical(fisReorg(s)); });
  s.registerFunction("FIS_ZSTERGERE",
                     [](xbase::Session& s, Args) { return Value::logical(fisZstergere(s)); });
  s.registerFunction("FIS_CORECTIE",
                     [](xbase::Session& s, Args) { return Value::logical(fisCorectie(s)); });
  s.registerFunction("FIS_ADAUGARE", [](xbase::Session& s, Args a) {
    // The condition and mode go on as raw values, so the callee decides what a non-text argument
    // means.
    return Value::logical(fisAdaugare(s, text(a, 0), argAt(a, 1), argAt(a, 2)));
  });
  s.registerFunction("FIS_VALSUC", [](xbase::Session& s, Args a) {
    return Value::logical(fisValsuc(s, text(a, 0), argAt(a, 1), text(a, 2), argAt(a, 3)));
  });
  // The first three arguments are code, condition and expression. The fourth receives the message
  // through util::setRef on every call, set to "" when all went well.
  s.registerFunction("CIMP_TOTAL", [](xbase::Session& s, Args a) {
    std::string message;
    Value v = cimpTotal(s, text(a, 0), text(a, 1), text(a, 2), message);
    util::setRef(a, 3, Value::character(message));
    return v;
  });
  s.registerFunction("CIMP_CIT", [](xbase::Session& s, Args a) {
    std::string message;
    Value v = cimpCit(s, text(a, 0), text(a, 1), text(a, 2), message);
    util::setRef(a, 3, Value::character(message));
    return v;
  });
}

}  // namespace payora::workspace
