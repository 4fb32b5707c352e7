#include "ui/form_field.h"

#include "platform/xbase/lib/transform.h"
#include "ui/browse_column.h"
#include "ui/colours.h"

namespace payora::ui {

using xbase::Value;

namespace {

Value defaultCargo() {
  return Value::array({Value::character(""), Value(), Value::character(""),
                       Value::integer(kStatusValid), Value::logical(false), Value::array(), Value(),
                       Value()});
}

}  // namespace

Value blockOf(NativeCall fn) { return nativeBlock(std::move(fn)); }

Value validBlock(std::function<bool(xbase::Session&, const Value&, bool)> fn) {
  return blockOf([fn](xbase::Session& s, std::span<Value> a) {
    Value v = a.size() > 0 ? a[0] : Value();
    bool changed = a.size() > 1 && a[1].isLogical() && a[1].boolean();
    return Value::logical(fn(s, v, changed));
  });
}

Value actionBlock(std::function<Value(xbase::Session&)> fn) {
  return blockOf([fn](xbase::Session& s, std::span<Value>) { return fn(s); });
}

Value callBlock(xbase::Session& s, const Value& block, std::vector<Value> args) {
  if (!block.isBlock()) return Value();
  xbase::BlockRef keep = block.blockRef();
  return keep->call(s, args);
}

Value GetField::get(xbase::Session& s) const {
  if (access.isBlock()) return callBlock(s, access);
  const Value* v = s.variable(name);
  return v ? *v : Value();
}

void GetField::set(xbase::Session& s, const Value& v) const {
  if (access.isBlock()) {
    callBlock(s, access, {v});
    return;
  }
  s.assign(name, v);
}

Value& GetField::slot(int n) const {
  auto* self = const_cast<GetField*>(this);
  if (!self->cargo.isArray()) self->cargo = defaultCargo();
  auto& items = self->cargo.items();
  if (items.size() < 8) {
    Value d = defaultCargo();
    for (std::size_t i = items.size(); i < 8; ++i) items.push_back(d.items()[i]);
  }
  return items[static_cast<std::size_t>(n) - 1];
}

int GetField::status() const {
  const Value& v = slot(kCargoStatus);
  return v.isNumber() ? static_cast<int>(v.num()) : kStatusValid;
}

std::string GetField::hint() const {
  const Value& v = slot(kCargoHint);
  return v.isText() ? v.text() : "";
}

std::string GetField::errorText() const {
  const Value& v = slot(kCargoError);
  return v.isText() ? v.text() : "";
}

bool GetField::blind() const {
  const Value& v = slot(kCargoBlind);
  return v.isLogical() && v.boolean();
}

int GetField::role() const {
  if (blind()) return kBlind;
  switch (status()) {
    case kStatusDisplay:
      return kLocked;
    case kStatusRequired:
    case kStatusInvalid:
      return kSelected;
    default:
      return kUnselect;
  }
}

Value GetField::send(xbase::Session& s, std::string_view m, std::span<Value> a) {
  auto num = [](int n) { return Value::integer(n); };
  const Value& first = a.empty() ? Value() : a[0];
  if (m == "ROW") return num(row);
  if (m == "COL") return num(col);
  if (m == "NAME") return Value::character(name);
  if (m == "PICTURE") return Value::character(picture);
  if (m == "CARGO") {
    slot(1);
    return cargo;
  }
  if (m == "BUFFER") return Value::character(editor.buffer());
  if (m == "VARGET") return get(s);
  if (m == "VARPUT") {
    set(s, first);
    return first;
  }
  if (m == "STATUS") return num(status());
  if (m == "ERROR") return Value::character(errorText());
  if (m == "_ROW" && first.isNumber()) return num(row = static_cast<int>(first.num()));
  if (m == "_COL" && first.isNumber()) return num(col = static_cast<int>(first.num()));
  if (m == "_PICTURE") {
    picture = first.isText() ? first.text() : "";
    return first;
  }
  if (m == "_CARGO") {
    cargo = first;
    slot(1);
    return first;
  }
  if (m == "_WHEN") return when = first;
  if (m == "_VALID") return valid = first;
  return Object::send(s, m, a);
}

FieldRef newField(int row, int col, std::string name, std::string picture, Value valid,
                  Value when) {
  auto f = std::make_shared<GetField>();
  f->row = row;
  f->col = col;
  f->name = std::move(name);
  f->picture = std::move(picture);
  f->valid = std::move(valid);
  f->when = std::move(when);
  f->cargo = defaultCargo();
  return f;
}

FieldRef newFieldOver(Value& storage, int row, int col, std::string name, std::string picture,
                      Value valid) {
  FieldRef f = newField(row, col, std::move(name), std::move(picture), std::move(valid));
  Value* at = &storage;
  f->access = blockOf([at](xbase::Session&, std::span<Value> a) {
    if (!a.empty()) *at = a[0];
    return *at;
  });
  return f;
}

Value item(const FieldRef& f) { return Value::object(f); }

Value textItem(int row, int col, const std::string& text, Value picture) {
  return Value::array(
      {Value::integer(row), Value::integer(col), Value::character(text), std::move(picture)});
}

Value textItem(int row, int col, Value valueClosure, Value picture) {
  return Value::array(
      {Value::integer(row), Value::integer(col), std::move(valueClosure), std::move(picture)});
}

FieldRef fieldOf(const Value& item) {
  if (!item.isObject()) return nullptr;
  return std::dynamic_pointer_cast<GetField>(item.objectRef());
}

}  // namespace payora::ui
