#include "ui/listing_register.h"

#include <filesystem>

#include "data/access.h"
#include "data/registry.h"
#include "platform/dbf/work_areas.h"
#include "util/clock.h"

namespace payora::ui {

using xbase::Value;

namespace {

std::string padded(std::string s, std::size_t width) {
  s.resize(width, ' ');
  return s;
}

}  // namespace

bool recordList(xbase::Session& s, const Listing& l, const std::string& code, int pages) {
  data::Registry reg(s);
  int lst = reg.indexOf("lst");
  std::error_code ec;
  if (lst <= 0 ||
      !std::filesystem::exists(dbf::resolveCase(dbf::withDefaultExt(reg.name(lst), ".DBF")), ec))
    return false;
  auto& areas = data::workAreas(s);
  int area = areas.currentArea();
  data::SaveList saved;
  if (!data::useAlias(s, "lst", &saved, "SW")) {
    areas.selectArea(area);
    return false;
  }
  areas.selectArea(reg.indexOf("lst"));
  dbf::Table& t = *areas.current();
  auto put = [&](const char* field, Value v) {
    if (int pos = t.fieldPos(field)) t.putField(pos, std::move(v));
  };
  const std::string key = padded(code, 8);
  int order = t.order();
  t.setOrder(1);
  bool found = t.seek(Value::character(key), false) && !t.deleted();
  t.setOrder(order);
  int counter = 0;
  bool ok = false;
  if (found) {
    int pos = t.fieldPos("NB_UPD");
    counter = pos ? static_cast<int>(t.getField(pos).num()) : 0;
    counter = counter >= 999 ? 0 : counter + 1;
    ok = data::recLock(s);
  } else {
    ok = data::addRec(s);
  }
  if (ok) {
    util::ClockReading now = util::readClock();
    const Value* app = s.variable("Q_APPLCODE");
    put("APPL_CODE", Value::character(app && app->isText() ? app->text() : ""));
    put("LISTCODE", Value::character(key));
    put("LISTNAME", Value::character(padded(l.title, 25)));
    put("LDATE", Value::date(now.day));
    put("LTIME", Value::character(now.time.substr(0, 5)));
    put("PG_WIDTH", Value::number(listingWidth(l), 3, 0));
    put("PG_LEN", Value::number(l.pageLength, 3, 0));
    put("PG_NB", Value::number(pages, 5, 0));
    put("LPRT", Value::character(""));
    put("LPAP", Value::character(""));
    put("LSEQ", Value::number(0, 5, 0));
    put("NB_UPD", Value::number(counter, 3, 0));
    t.commit();
    t.unlock();
  }
  data::closeAlias(s, {}, &saved);
  areas.selectArea(area);
  return ok;
}

}  // namespace payora::ui
