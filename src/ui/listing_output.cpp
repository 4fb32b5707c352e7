#include "ui/listing_output.h"

#include <cctype>
#include <fstream>
#include <sstream>

#include "data/environment.h"
#include "data/registry.h"
#include "platform/os/spooler.h"
#include "ui/listing_register.h"
#include "ui/memo_editor.h"
#include "ui/menus.h"
#include "ui/messages.h"
#include "ui/ui_state.h"
#include "ui/window.h"

namespace payora::ui {

std::string listFolder(xbase::Session& s) {
  data::Registry reg(s);
  for (const char* alias : {"lst", "tmp"}) {
    int i = reg.indexOf(alias);
    if (reg.valid(i) && !reg.folder(i).empty()) return reg.folder(i);
  }
  return "";
}

std::string listFilePath(xbase::Session& s, ListingDestination d) {
  // Per station, so that two stations listing at once do not write into each other's file.
  std::string name = (d == ListingDestination::Screen ? "ECRAN" : "PRN") + data::stationId();
  std::string folder = listFolder(s);
  if (!folder.empty() && folder.back() != '/' && folder.back() != '\\') folder += '/';
  return folder + name + ".LST";
}

namespace {

bool writeFile(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out) return false;
  out << text;
  out.close();
  return static_cast<bool>(out);
}

std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream all;
  all << in.rdbuf();
  return all.str();
}

}  // namespace

bool outputListing(xbase::Session& s, const Listing& l, ListingDestination d) {
  if (listFolder(s).empty()) {
    mesErr(s, "Catalogul de liste absent !", 0.0);
    return false;
  }
  const bool printer = d == ListingDestination::Printer;
  std::string path = listFilePath(s, d);
  if (!writeFile(path, listingFileText(l, printer))) {
    mesErr(s, "Eroare scriere fisier: " + path, 0.0);
    return false;
  }
  if (!printer) {
    // A list on the screen is a list kept on disk under the station's screen code.
    recordList(s, l, "ECRAN" + data::stationId(), static_cast<int>(listingPages(l).size()));
    // The viewer shows the file as written, so that what is seen is what was listed.
    MemoEditCall call;
    call.title = l.title;
    call.text = readFile(path);
    call.editable = false;
    call.wholeFirst = true;
    call.pageLength = l.pageLength;
    call.palette = xbase::Value::character("FILE");
    auto& scr = console(s).screen();
    call.top = 1;
    call.bottom = scr.maxRow() - 1;
    call.right = scr.maxCol();
    // The window below goes quiet, so that the message line tells the viewer's keys.
    WindowRef under = deactWindow(s, false, true);
    mesHlp(s, "Sageti, PgUp, PgDn - deplasare, ESC - revenire");
    editMemo(s, call);
    if (under) {
      uiState(s).current = under;
      actWindow(s, under);
    }
    return true;
  }
  os::SpoolResult r = os::spoolFile(path, l.title);
  if (r.noSpooler) {
    mesErr(s, kNoPrinter, 0.0);
    return false;
  }
  if (!r.ok) {
    mesErr(s, "Lista nu a putut fi trimisa la imprimanta (lp: " + std::to_string(r.status) + ") !",
           0.0);
    return false;
  }
  mesHlp(s, "Lista a fost trimisa la imprimanta.");
  return true;
}

bool printListing(xbase::Session& s, const Listing& l) {
  std::string title = l.title;
  // "Listare " + the title with its first letter lower-cased when the second is lower case.
  if (title.size() > 1 && std::islower(static_cast<unsigned char>(title[1])))
    title[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(title[0])));
  int chosen = 0;
  if (!askOptions(s, "", "Listare " + title, {"Destinatia listei:"},
                  {" Ecran ", " Imprimanta ", " Abandon "}, 1, &chosen))
    return false;
  if (chosen == 1) return outputListing(s, l, ListingDestination::Screen);
  if (chosen == 2) return outputListing(s, l, ListingDestination::Printer);
  return false;
}

}  // namespace payora::ui
