// The component dictionary's tables, created empty in a folder and opened for filling.
#pragma once

#include <string>

#include "engine/dictionary_tables.h"
#include "platform/dbf/table.h"
#include "platform/dbf/work_areas.h"

namespace payora::bench {

struct DictionaryTables {
  dbf::Table& cmps;
  dbf::Table& cmpf;
};

// Creates CMPS.DBF and CMPF.DBF in `dir` and opens them exclusively in work areas 1 and 2.
inline DictionaryTables createDictionary(dbf::WorkAreas& areas, const std::string& dir) {
  dbf::WorkAreas::create(dir + "/CMPS.DBF", engine::cmpsFields());
  dbf::WorkAreas::create(dir + "/CMPF.DBF", engine::cmpfFields());
  areas.selectArea(1);
  areas.use(dir + "/CMPS.DBF", "cmps", dbf::ShareMode::Exclusive);
  dbf::Table& cmps = *areas.current();
  areas.selectArea(2);
  areas.use(dir + "/CMPF.DBF", "cmpf", dbf::ShareMode::Exclusive);
  return {cmps, *areas.current()};
}

}  // namespace payora::bench
