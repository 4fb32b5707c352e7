// The console's print host: Esc taken from the keyboard, "Asteptati !" on the message line while
// a job runs and the line put back after it, the list folder and the printer target from the
// catalogue.
#include <gtest/gtest.h>

#include "data/registry.h"
#include "print/print_engine.h"
#include "ui/ui_fixture.h"

namespace payora::print {
namespace {

class PrintConsoleHost : public ui::testing::UiTest {
 protected:
  void registerFile(const char* alias, const std::string& folder, const std::string& name) {
    session.declarePublic(data::filVariable(alias), xbase::Value::integer(0));
    data::Registry reg(session);
    if (!reg.consistent()) reg.reset();
    data::RegistryEntry e;
    e.folder = folder;
    e.name = folder + name;
    e.indexFiles.assign(data::kIndexSlots, "");
    reg.setIndex(alias, reg.append(e));
  }
};

TEST_F(PrintConsoleHost, StatusLineShowsWaitAndIsPutBack) {
  auto host = consoleHost(session);
  auto& scr = con.screen();
  scr.put(scr.maxRow(), 0, "F10-meniu", term::makeAttr(0, 7));
  const std::string before = row(scr.maxRow());
  host->beginStatus();
  EXPECT_NE(row(scr.maxRow()).find("Asteptati !"), std::string::npos);
  host->endStatus();
  EXPECT_EQ(row(scr.maxRow()), before);
}

TEST_F(PrintConsoleHost, EscIsTakenFromTheKeyboardWithoutWaiting) {
  auto host = consoleHost(session);
  EXPECT_FALSE(host->escPressed());
  con.queueKey('x');
  EXPECT_FALSE(host->escPressed());
  con.queueKey(27);
  EXPECT_TRUE(host->escPressed());
  EXPECT_FALSE(host->escPressed()) << "the key was taken";
}

TEST_F(PrintConsoleHost, ListFolderAndPrinterTargetComeFromTheCatalogue) {
  auto host = consoleHost(session);
  PrintJob job;
  job.code = "STAT_S";
  EXPECT_EQ(host->listFolder(), "");
  EXPECT_EQ(host->printerTarget(job), "PRN");
  registerFile("lst", "/data/lists/", "LST");
  registerFile("prn", "/spool/", "PRcccc.LST");
  EXPECT_EQ(host->listFolder(), "/data/lists/");
  EXPECT_EQ(host->printerTarget(job), "/spool/PRAT_S.LST");
}

}  // namespace
}  // namespace payora::print
