#include "platform/xbase/tree.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>

#include "platform/xbase/numeric.h"

namespace payora::xbase::tree {

namespace {

// Nested block calls and macro evaluations allowed, and native stack they may use.
constexpr int kMaxDepth = 2000;
constexpr std::ptrdiff_t kMaxStackBytes = std::ptrdiff_t{3} << 20;
constexpr int kMaxRetries = 100;

// Remembers where the outermost evaluation started on the native stack.
class StackAnchor {
 public:
  explicit StackAnchor(Session& s) : s_(s), owner_(s.evalState.stackBase == nullptr) {
    if (owner_) s_.evalState.stackBase = static_cast<const char*>(__builtin_frame_address(0));
  }
  ~StackAnchor() {
    if (owner_) s_.evalState.stackBase = nullptr;
  }

 private:
  Session& s_;
  bool owner_;
};

// Arguments of a native call: built in place, on the stack for the usual handful.
class ArgBuffer {
 public:
  explicit ArgBuffer(std::size_t n) {
    if (n <= kInline) {
      p_ = reinterpret_cast<Value*>(raw_);
    } else {
      heap_.reserve(n);
      p_ = nullptr;
    }
  }
  ~ArgBuffer() {
    if (p_)
      for (std::size_t i = 0; i < built_; ++i) p_[i].~Value();
  }
  ArgBuffer(const ArgBuffer&) = delete;
  ArgBuffer& operator=(const ArgBuffer&) = delete;
  // Appends the next argument; arguments are added in order.
  void push(Value&& v) {
    if (p_)
      new (p_ + built_) Value(std::move(v));
    else
      heap_.push_back(std::move(v));
    ++built_;
  }
  template <class F>
  void emplace(F&& make) {
    if (p_)
      new (p_ + built_) Value(make());
    else
      heap_.push_back(make());
    ++built_;
  }
  Value& operator[](std::size_t i) { return p_ ? p_[i] : heap_[i]; }
  std::span<Value> span() { return p_ ? std::span<Value>(p_, built_) : std::span<Value>(heap_); }

 private:
  static constexpr std::size_t kInline = 6;
  alignas(Value) unsigned char raw_[kInline * sizeof(Value)];
  std::vector<Value> heap_;
  Value* p_;
  std::size_t built_ = 0;
};

// Arguments in order: a by-reference target gives its current value, a left-out argument NIL.
void buildArgs(Ctx& c, ArgBuffer& buf, std::span<const Node* const> args,
               std::span<const LValue* const> refs, bool anyRef) {
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (anyRef && refs[i])
      buf.emplace([&] { return refs[i]->readForRef(c); });
    else if (args[i])
      buf.emplace([&] { return args[i]->eval(c); });
    else
      buf.emplace([] { return Value(); });
  }
}

Value raiseNoAlias(Session& s, std::string name) {
  return s.raise(baseError(kErrNoAlias, kSubNoAlias, "Alias does not exist", std::move(name)));
}

std::string trimmed(const std::string& s) {
  std::size_t b = s.find_first_not_of(' ');
  if (b == std::string::npos) return {};
  return s.substr(b, s.find_last_not_of(' ') - b + 1);
}

// The work area an alias name or alias value designates, 0 when none.
int areaOf(Ctx& c, std::string_view alias, const Node* aliasExpr, std::string* label) {
  DataContext* d = c.s.data();
  if (aliasExpr) {
    Value a = aliasExpr->eval(c);
    if (a.isNumber()) {
      *label = formatNumberTrimmed(a);
      double n = a.num();
      return (d && n >= 1 && n < 1e6) ? static_cast<int>(n) : 0;
    }
    if (a.isText()) {
      *label = trimmed(a.text());
      return d ? d->areaOfAlias(*label) : 0;
    }
    *label = std::string(1, a.typeLetter());
    return 0;
  }
  *label = std::string(alias);
  if (alias.empty()) return d ? d->currentArea() : 0;
  return d ? d->areaOfAlias(alias) : 0;
}

Value stepValue(Session& s, const Value& old, int delta) {
  if (old.isNumber()) return computedNumber(old.num() + delta, old.decimals());
  if (old.isDate()) return Value::date(std::max<std::int32_t>(0, old.day() + delta));
  return raiseArgumentError(s, delta > 0 ? kSubIncrement : kSubDecrement, delta > 0 ? "++" : "--",
                            {old});
}

}  // namespace

// ---- arena ----

Arena::~Arena() {
  for (Dtor* d = dtors_; d;) {
    Dtor* next = d->next;
    d->fn(d->obj);
    d = next;
  }
}

void* Arena::allocateSlow(std::size_t size, std::size_t align) {
  if (!firstUsed_) {
    firstUsed_ = true;
    cur_ = first_;
    left_ = sizeof first_;
  } else {
    std::size_t chunk = std::max<std::size_t>(4096, size + align);
    chunks_.push_back(std::make_unique<std::byte[]>(chunk));
    cur_ = chunks_.back().get();
    left_ = chunk;
  }
  return allocate(size, align);
}

// ---- guards ----

DepthGuard::DepthGuard(Session& s) : s_(s) {
  auto& st = s.evalState;
  const char* here = static_cast<const char*>(__builtin_frame_address(0));
  std::ptrdiff_t used = st.stackBase ? st.stackBase - here : 0;
  if (used < 0) used = -used;
  if (st.depth >= kMaxDepth || used > kMaxStackBytes) {
    ErrorInfo info =
        baseError(kErrLimit, kSubTooDeep, "Nesting of code blocks too deep", "EVAL", {}, false);
    s.raise(info);
    throw XbaseError(info);
  }
  if (st.budget >= 0) {
    if (st.budget == 0) {
      ErrorInfo info = baseError(kErrLimit, kSubWorkLimit, "Work limit reached", "EVAL", {}, false);
      s.raise(info);
      throw XbaseError(info);
    }
    --st.budget;
  }
  ++st.depth;
}

Value undefinedVariable(Session& s, const std::string& name) {
  ErrorInfo info = baseError(kErrNoVar, kSubNoVar, "Variable does not exist", name);
  info.canRetry = true;
  return s.raise(std::move(info));
}

// ---- program ----

Value Program::eval(Session& session) const {
  StackAnchor anchor(session);
  std::shared_ptr<Frame> none;
  Ctx c{session, &none, this};
  return root->eval(c);
}

Value LValue::update(Ctx& c, const Updater& u, bool answerOld) const {
  Value old = eval(c);
  Value now = u.apply(c, old);
  store(c, now);
  return answerOld ? old : now;
}

// ---- variables and fields ----

int VarRef::fieldIn(DataContext& d, int* area) const {
  int a = d.currentArea();
  if (a <= 0) return 0;
  *area = a;
  std::uint64_t st = d.stamp(a);
  if (st != 0 && a == cacheArea && st == cacheStamp) return cachePos;
  int pos = d.fieldPos(a, sym->name);
  if (st != 0) {
    cacheArea = a;
    cacheStamp = st;
    cachePos = pos;
  }
  return pos;
}

Value VarRef::eval(Ctx& c) const {
  if (!c.s.data() && !sym->defs.empty()) return sym->defs.back();
  return evalSlow(c);
}

Value VarRef::evalSlow(Ctx& c) const {
  for (int tries = 0;; ++tries) {
    if (DataContext* d = c.s.data()) {
      int area = 0;
      if (int pos = fieldIn(*d, &area)) return d->getField(area, pos);
    }
    if (!sym->defs.empty()) return sym->defs.back();
    ErrorInfo info = baseError(kErrNoVar, kSubNoVar, "Variable does not exist", sym->name);
    info.canRetry = tries < kMaxRetries;
    bool retry = false;
    Value v = c.s.raise(std::move(info), &retry);
    if (!retry) return v;
  }
}

Value VarRef::readForRef(Ctx& c) const {
  if (DataContext* d = c.s.data()) {
    int area = 0;
    if (int pos = fieldIn(*d, &area)) return d->getField(area, pos);
  }
  return sym->defs.empty() ? Value() : sym->defs.back();
}

void VarRef::store(Ctx& c, Value v) const {
  if (c.s.evalState.noEffects) return;
  if (DataContext* d = c.s.data()) {
    int area = 0;
    if (int pos = fieldIn(*d, &area)) {
      d->putField(area, pos, v);
      return;
    }
  }
  c.s.assign(sym, std::move(v));
}

Value MemvarRef::eval(Ctx& c) const {
  if (!sym->defs.empty()) return sym->defs.back();
  return undefinedVariable(c.s, sym->name);
}

Value MemvarRef::readForRef(Ctx&) const { return sym->defs.empty() ? Value() : sym->defs.back(); }

void MemvarRef::store(Ctx& c, Value v) const {
  if (c.s.evalState.noEffects) return;
  c.s.assign(sym, std::move(v));
}

bool FieldRef::locate(Ctx& c, int* area, int* pos, Value* subst) const {
  std::string label;
  *area = areaOf(c, alias, aliasExpr, &label);
  if (*area <= 0) {
    if (alias.empty() && !aliasExpr)
      *subst = undefinedVariable(c.s, sym->name);
    else
      *subst = raiseNoAlias(c.s, label);
    return false;
  }
  *pos = c.s.data()->fieldPos(*area, sym->name);
  if (*pos <= 0) {
    *subst = undefinedVariable(c.s, label.empty() ? sym->name : label + "->" + sym->name);
    return false;
  }
  return true;
}

Value FieldRef::eval(Ctx& c) const {
  int area = 0, pos = 0;
  Value subst;
  if (!locate(c, &area, &pos, &subst)) return subst;
  return c.s.data()->getField(area, pos);
}

void FieldRef::store(Ctx& c, Value v) const {
  int area = 0, pos = 0;
  Value subst;
  if (!locate(c, &area, &pos, &subst)) return;
  if (c.s.evalState.noEffects) return;
  c.s.data()->putField(area, pos, v);
}

Value AliasedExpr::eval(Ctx& c) const {
  std::string label;
  int area = areaOf(c, alias, aliasExpr, &label);
  if (area <= 0) return raiseNoAlias(c.s, label);
  DataContext* d = c.s.data();
  struct Restore {
    DataContext* d;
    int prev;
    ~Restore() { d->selectArea(prev); }
  } restore{d, d->selectArea(area)};
  return body->eval(c);
}

void LocalRef::store(Ctx& c, Value v) const { slot(c) = std::move(v); }

// ---- calls ----

namespace {

// Calls `f` with the arguments evaluated in order and writes by-reference arguments back.
[[gnu::always_inline]] inline Value invoke(Ctx& c, NativeFunction f,
                                           std::span<const Node* const> args,
                                           std::span<const LValue* const> refs, bool anyRef) {
  const std::size_t n = args.size();
  if (!anyRef && n <= 4) {
    // The usual call: by-value arguments built straight into a small stack buffer.
    alignas(Value) unsigned char raw[4 * sizeof(Value)];
    Value* p = reinterpret_cast<Value*>(raw);
    struct Built {
      Value* p;
      std::size_t k = 0;
      ~Built() {
        for (std::size_t i = 0; i < k; ++i) p[i].~Value();
      }
    } built{p};
    for (; built.k < n; ++built.k) {
      if (const Node* a = args[built.k])
        new (p + built.k) Value(a->eval(c));
      else
        new (p + built.k) Value();
    }
    return f(c.s, std::span<Value>(p, n));
  }
  ArgBuffer buf(n);
  buildArgs(c, buf, args, refs, anyRef);
  Value r = f(c.s, buf.span());
  if (anyRef && !c.s.evalState.noEffects) {
    for (std::size_t i = 0; i < n; ++i)
      if (refs[i]) refs[i]->store(c, std::move(buf[i]));
  }
  return r;
}

Value undefinedFunction(Session& s, std::string name) {
  return s.raise(baseError(kErrNoFunc, kSubNoFunc, "Undefined function", std::move(name)));
}

}  // namespace

Value Call::eval(Ctx& c) const {
  NativeFunction f = fn;
  if (!f) {
    f = c.s.findFunction(name);
    if (!f) return undefinedFunction(c.s, std::string(name));
    fn = f;
  }
  return invoke(c, f, args, refs, anyRef);
}

Value MacroCall::eval(Ctx& c) const {
  std::string name;
  Value subst;
  if (!macroName(c, parts, &name, &subst)) return subst;
  // Blanks around the expanded name do not count, as in any other macro text.
  std::size_t b = name.find_first_not_of(" \t");
  name =
      b == std::string::npos ? std::string() : name.substr(b, name.find_last_not_of(" \t") + 1 - b);
  NativeFunction f = lastFn;
  if (!f || name != lastName) {
    bool plain = !name.empty() && !std::isdigit(static_cast<unsigned char>(name[0]));
    for (char ch : name)
      plain = plain && (std::isalnum(static_cast<unsigned char>(ch)) || ch == '_');
    if (!plain) {
      ErrorInfo info = baseError(kErrSyntax, kSubSyntax,
                                 "Syntax error: \"" + name + "\" is not a function name", "&");
      return c.s.raise(std::move(info));
    }
    f = c.s.findFunction(name);
    if (!f) return undefinedFunction(c.s, name);
    lastName = std::move(name);
    lastFn = f;
  }
  return invoke(c, f, args, refs, anyRef);
}

// ---- messages ----

namespace {

// TYPE() answers a message without sending it: what an object does with it is unknown.
[[noreturn]] void refuseProbe() { throw ProbeRefused{}; }

Value dispatch(Session& s, const Value& receiver, std::string_view message, std::span<Value> args) {
  if (!receiver.isObject()) return raiseNoMethod(s, message, args);
  ObjectRef object = receiver.objectRef();  // the object stays alive while it answers
  return object->send(s, message, args);
}

}  // namespace

Value Send::eval(Ctx& c) const {
  if (c.s.evalState.noEffects) refuseProbe();
  Value obj = receiver->eval(c);
  const std::size_t n = args.size();
  ArgBuffer buf(n);
  buildArgs(c, buf, args, refs, anyRef);
  Value r = dispatch(c.s, obj, message(), buf.span());
  if (anyRef) {
    for (std::size_t i = 0; i < n; ++i)
      if (refs[i]) refs[i]->store(c, std::move(buf[i]));
  }
  return r;
}

void Send::store(Ctx& c, Value v) const {
  if (c.s.evalState.noEffects) return;
  Value obj = receiver->eval(c);
  dispatch(c.s, obj, setter, std::span<Value>(&v, 1));
}

Value Send::update(Ctx& c, const Updater& u, bool answerOld) const {
  if (c.s.evalState.noEffects) refuseProbe();
  Value obj = receiver->eval(c);  // once, for the read and the write
  Value old = dispatch(c.s, obj, message(), {});
  Value now = u.apply(c, old);
  Value arg = now;
  dispatch(c.s, obj, setter, std::span<Value>(&arg, 1));
  return answerOld ? old : now;
}

Value IfNode::eval(Ctx& c) const {
  Value cv;
  int truth = cond->evalLogical(c, &cv);
  if (truth < 0) {
    cv = raiseArgumentError(c.s, kSubCondition, "conditional", {cv});
    if (!cv.isLogical()) return cv;
    truth = cv.boolean();
  }
  if (truth) return then->eval(c);
  return otherwise ? otherwise->eval(c) : Value();
}

// ---- operators ----

Value Binary::apply(Session& s, BinOp op, const Value& a, const Value& b) {
  switch (op) {
    case BinOp::Add:
      return addValues(s, a, b);
    case BinOp::Sub:
      return subtractValues(s, a, b);
    case BinOp::Mul:
      return multiplyValues(s, a, b);
    case BinOp::Div:
      return divideValues(s, a, b);
    case BinOp::Mod:
      return modulusValues(s, a, b);
    case BinOp::Pow:
      return powerValues(s, a, b);
  }
  return Value();
}

Value Binary::eval(Ctx& c) const {
  Value a = l->eval(c);
  Value b = r->eval(c);
  if (a.isNumber() && b.isNumber()) {
    switch (op) {
      case BinOp::Add:
        return computedNumber(a.num() + b.num(), maxDecimals(a, b));
      case BinOp::Sub:
        return computedNumber(a.num() - b.num(), maxDecimals(a, b));
      case BinOp::Mul:
        return computedNumber(a.num() * b.num(), sumDecimals(a, b));
      case BinOp::Div:
        if (b.num() != 0) return computedNumber(a.num() / b.num(), c.s.settings.decimals);
        break;
      default:
        break;
    }
  }
  return apply(c.s, op, a, b);
}

Value BinaryNum::eval(Ctx& c) const {
  Value a = l->eval(c);
  if (a.isNumber()) {
    const int ad = a.decimals();
    switch (op) {
      case BinOp::Add:
        return computedNumber(a.num() + num, ad > dec ? ad : dec);
      case BinOp::Sub:
        return computedNumber(a.num() - num, ad > dec ? ad : dec);
      case BinOp::Mul:
        return computedNumber(a.num() * num, ad + dec < 15 ? ad + dec : 15);
      case BinOp::Div:
        if (num != 0) return computedNumber(a.num() / num, c.s.settings.decimals);
        break;
      default:
        break;
    }
  }
  return Binary::apply(c.s, op, a, Value::number(num, width, dec));
}

namespace {

bool compareNumbers(CompareOp op, double x, double y) {
  switch (op) {
    case CompareOp::Equal:
    case CompareOp::ExactEqual:
      return x == y;
    case CompareOp::NotEqual:
      return x != y;
    case CompareOp::Less:
      return x < y;
    case CompareOp::LessEqual:
      return x <= y;
    case CompareOp::Greater:
      return x > y;
    case CompareOp::GreaterEqual:
      return x >= y;
  }
  return false;
}

int logicalOf(const Value& v) { return v.isLogical() ? v.boolean() : -1; }

}  // namespace

Value CompareNum::eval(Ctx& c) const {
  Value a = l->eval(c);
  if (a.isNumber()) return Value::logical(compareNumbers(op, a.num(), num));
  return compareOp(c.s, op, a, Value::number(num, width, dec));
}

int CompareNum::evalLogical(Ctx& c, Value* v) const {
  Value a = l->eval(c);
  if (a.isNumber()) return compareNumbers(op, a.num(), num);
  *v = compareOp(c.s, op, a, Value::number(num, width, dec));
  return logicalOf(*v);
}

Value Compare::eval(Ctx& c) const {
  Value a = l->eval(c);
  Value b = r->eval(c);
  if (a.isNumber() && b.isNumber()) return Value::logical(compareNumbers(op, a.num(), b.num()));
  return compareOp(c.s, op, a, b);
}

int Compare::evalLogical(Ctx& c, Value* v) const {
  Value a = l->eval(c);
  Value b = r->eval(c);
  if (a.isNumber() && b.isNumber()) return compareNumbers(op, a.num(), b.num());
  *v = compareOp(c.s, op, a, b);
  return logicalOf(*v);
}

Value Contains::eval(Ctx& c) const {
  Value a = l->eval(c);
  Value b = r->eval(c);
  return containsValue(c.s, a, b);
}

Value Logic::eval(Ctx& c) const {
  const int sub = isAnd ? kSubAnd : kSubOr;
  const char* name = isAnd ? ".AND." : ".OR.";
  Value a = l->eval(c);
  if (!a.isLogical()) return raiseArgumentError(c.s, sub, name, {a});
  if (a.boolean() != isAnd) return a;  // decided by the left operand
  Value b = r->eval(c);
  if (!b.isLogical()) return raiseArgumentError(c.s, sub, name, {a, b});
  return b;
}

Value NotNode::eval(Ctx& c) const {
  Value v = e->eval(c);
  if (!v.isLogical()) return raiseArgumentError(c.s, kSubNot, ".NOT.", {v});
  return Value::logical(!v.boolean());
}

Value Negate::eval(Ctx& c) const {
  Value v = e->eval(c);
  if (v.isNumber()) return computedNumber(-v.num(), v.decimals());
  return negateValue(c.s, v);
}

Value Assign::eval(Ctx& c) const {
  if (!compound && delta == 0) {
    Value v = value->eval(c);
    target->store(c, v);
    return v;
  }
  struct Step final : Updater {
    const Assign* self;
    explicit Step(const Assign* a) : self(a) {}
    Value apply(Ctx& c, const Value& old) const override {
      if (self->delta != 0) return stepValue(c.s, old, self->delta);
      Value rhs = self->value->eval(c);
      return Binary::apply(c.s, self->op, old, rhs);
    }
  } step(this);
  return target->update(c, step, postfix);
}

Value ListNode::eval(Ctx& c) const {
  Value last;
  for (const Node* n : items) last = n->eval(c);
  return last;
}

Value ArrayLiteral::eval(Ctx& c) const {
  ArrayData data(items.size());
  for (std::size_t i = 0; i < items.size(); ++i)
    if (items[i]) data[i] = items[i]->eval(c);
  return Value::array(std::move(data));
}

// ---- arrays ----

namespace {

// The 0-based position `i` designates in `a`, or -1 after raising the dialect's error (the
// handler's answer in *subst).
long elementIndex(Session& s, const Value& a, const Value& i, bool assign, Value* subst) {
  if (!a.isArray() || !i.isNumber()) {
    *subst = raiseArgumentError(s, assign ? kSubArrayAssign : kSubArrayAccess,
                                assign ? "array assign" : "array access", {a, i});
    return -1;
  }
  double k = i.num();
  if (!(k >= 1 && k < static_cast<double>(a.items().size()) + 1)) {
    *subst = s.raise(baseError(kErrBound, assign ? kSubBoundAssign : kSubBoundAccess, "Bound error",
                               assign ? "array assign" : "array access", {a, i}));
    return -1;
  }
  return static_cast<long>(k) - 1;
}

}  // namespace

Value Index::eval(Ctx& c) const {
  Value a = base->eval(c);
  Value i = index->eval(c);
  Value subst;
  long k = elementIndex(c.s, a, i, false, &subst);
  if (k < 0) return subst;
  return a.items()[k];
}

void Index::store(Ctx& c, Value v) const {
  Value a = base->eval(c);
  Value i = index->eval(c);
  Value subst;
  long k = elementIndex(c.s, a, i, true, &subst);
  if (k < 0 || c.s.evalState.noEffects) return;
  a.items()[k] = std::move(v);
}

Value Index::update(Ctx& c, const Updater& u, bool answerOld) const {
  Value a = base->eval(c);
  Value i = index->eval(c);
  Value subst;
  long k = elementIndex(c.s, a, i, false, &subst);
  if (k < 0) return subst;
  Value old = a.items()[k];
  Value now = u.apply(c, old);
  // The update may have resized the array: check the position again.
  k = elementIndex(c.s, a, i, true, &subst);
  if (k >= 0 && !c.s.evalState.noEffects) a.items()[k] = now;
  return answerOld ? old : now;
}

// ---- code blocks ----

Value BlockNode::eval(Ctx& c) const {
  return Value::block(
      std::make_shared<CompiledBlock>(c.program->shared_from_this(), this, *c.frame));
}

namespace {

struct HeapFrame : Frame {
  std::vector<Value> storage;
};

Value runBody(Ctx& c, std::span<const Node* const> body) {
  if (body.size() == 1) return body[0]->eval(c);
  Value last;
  for (const Node* n : body) last = n->eval(c);
  return last;
}

}  // namespace

Value CompiledBlock::call(Session& s, std::span<Value> args) {
  StackAnchor anchor(s);
  DepthGuard depth(s);
  const std::size_t n = static_cast<std::size_t>(node_->params);
  if (n == 0) {
    Ctx c{s, &captured_, program_.get()};
    return runBody(c, node_->body);
  }
  if (node_->capturesFrame) {
    auto frame = std::make_shared<HeapFrame>();
    frame->parent = captured_;
    frame->storage.resize(n);
    for (std::size_t i = 0; i < n && i < args.size(); ++i) frame->storage[i] = args[i];
    frame->vars = frame->storage.data();
    frame->count = static_cast<int>(n);
    std::shared_ptr<Frame> shared = frame;
    Ctx c{s, &shared, program_.get()};
    return runBody(c, node_->body);
  }
  // No block literal inside: nothing can keep this frame, so it lives on the stack.
  ArgBuffer vars(n);
  for (std::size_t i = 0; i < n; ++i) vars.push(i < args.size() ? Value(args[i]) : Value());
  Frame frame;
  frame.parent = captured_;
  frame.vars = &vars[0];
  frame.count = static_cast<int>(n);
  std::shared_ptr<Frame> borrowed(std::shared_ptr<Frame>(), &frame);
  Ctx c{s, &borrowed, program_.get()};
  return runBody(c, node_->body);
}

// ---- macros ----

bool macroName(Ctx& c, std::span<const NamePart> parts, std::string* out, Value* subst) {
  out->clear();
  for (const NamePart& part : parts) {
    if (!part.var) {
      out->append(part.text);
      continue;
    }
    Value v = part.var->eval(c);
    if (!v.isText()) {
      *subst = raiseArgumentError(c.s, kSubMacro, "&", {v});
      return false;
    }
    out->append(v.text());
  }
  return true;
}

std::shared_ptr<const Program> Macro::compiled(Ctx& c, Value* subst) const {
  std::string text;
  if (source) {
    Value v = source->eval(c);
    if (!v.isText()) {
      *subst = raiseArgumentError(c.s, kSubMacro, "&", {v});
      return nullptr;
    }
    text = std::move(v.text());
  } else if (!macroName(c, parts, &text, subst)) {
    return nullptr;
  }
  if (lastProgram && text == lastText) return lastProgram;
  try {
    std::shared_ptr<const Program> p = parse(c.s, text);
    lastText = std::move(text);
    lastProgram = p;
    return p;
  } catch (const XbaseError& e) {
    ErrorInfo info = e.info();
    info.subCode = kSubSyntax;
    info.operation.assign(1, '&');  // assigning "&" trips a false -Wrestrict in GCC 12
    info.canSubstitute = true;
    *subst = c.s.raise(std::move(info));
    return nullptr;
  }
}

Value Macro::eval(Ctx& c) const {
  DepthGuard depth(c.s);
  Value subst;
  std::shared_ptr<const Program> p = compiled(c, &subst);
  if (!p) return subst;
  std::shared_ptr<Frame> none;
  Ctx inner{c.s, &none, p.get()};
  return p->root->eval(inner);
}

void Macro::store(Ctx& c, Value v) const {
  DepthGuard depth(c.s);
  Value subst;
  std::shared_ptr<const Program> p = compiled(c, &subst);
  if (!p) return;
  const LValue* target = p->root->asLValue();
  if (!target) {
    ErrorInfo info = baseError(kErrSyntax, kSubSyntax,
                               "Syntax error: cannot assign to \"" + p->source() + "\"", "&");
    c.s.raise(std::move(info));
    return;
  }
  std::shared_ptr<Frame> none;
  Ctx inner{c.s, &none, p.get()};
  target->store(inner, std::move(v));
}

}  // namespace payora::xbase::tree
