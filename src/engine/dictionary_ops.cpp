/*
 * Carries out the dictionary window's changes to the current payroll file's component definitions
 * (table cmps) and to their calculation and export formulas (table cmpf), and finds what refers to
 * a component in cmps, cmpf and tfl. Each operation borrows the tables it needs, and each changing
 * operation writes a log entry through Logged. Edits and deletions find their record again and
 * refuse the change when the record is gone or its NB_UPD counter differs from the one the form
 * read. Definitions pass through fromRecord and toRecord, are validated by checkDefinition, and
 * structural changes end with cmpsSalStr rebuilding the data file. Rubric checks use a per-session
 * RubricLookup installed with setRubricLookup, and every write clears the cached component list.
 */
#include "engine/dictionary_ops.h"

#include "data/access.h"
#include "data/event_log.h"
#include "data/frontend.h"
#include "data/registry.h"
#include "engine/borrowed_tables.h"
#include "engine/data_structure.h"
#include "engine/dictionary_tables.h"
#include "engine/engine_util.h"
#include "engine/export_formula.h"
#include "engine/formula_scan.h"
#include "engine/formula_services.h"
#include "platform/dbf/ntx_file.h"
#include "platform/dbf/work_areas.h"
#include "platform/xbase/compiler.h"
#include "platform/xbase/lib/text.h"

namespace payora::engine {

using xbase::Value;

namespace {

// Only its address matters: it is the key of the session extension slot that holds the
// RubricLookup.
const int kRubricKey = 0;

// Returns the session's RubricLookup and creates one on first use, so each session keeps a single
// lookup that setRubricLookup replaces and the checks below read.
RubricLookup& rubrics(xbase::Session& s) {
  auto& slot = s.extension(&kRubricKey);
  if (!slot) slot = std::make_shared<RubricLookup>();
  return *static_cast<RubricLookup*>(slot.get());
}

// The dictionary tables opened for one operation and left as they were found.
class Tables : public BorrowedTables {
 public:
  // By default borrows all three tables: component definitions (cmps), formulas (cmpf) and
  // window/list layouts (tfl). Operations that touch fewer tables pass a shorter list.
  explicit Tables(xbase::Session& s,
                  const std::vector<std::string>& aliases = {"cmps", "cmpf", "tfl"})
      : BorrowedTables(s, aliases) {}
};

void putText(dbf::Table& t, const char* name, const std::string& v) {
  put(t, name, Value::character(v));
}

// Codes compare after padding to six characters, so "AB1" and "AB1   " are the same code.
bool sameCode(const std::string& a, const std::string& b) { return pad6(a) == pad6(b); }

// True when every character of `s` is in `allowed`; an empty string passes.
bool allOf(const std::string& s, std::string_view allowed) {
  for (char c : s)
    if (allowed.find(c) == std::string_view::npos) return false;
  return true;
}

// A text is accepted unless xbase::typeOf reports it as "UE".
bool syntaxOk(xbase::Session& s, const std::string& text) { return xbase::typeOf(s, text) != "UE"; }

// Reads the current cmps record into a Definition. A blank TIP gives type ' '. A non-blank RUBR
// makes the list a dictionary rubric ('D') and wins over FISN. Otherwise a non-blank FISN makes it
// a nomenclature file ('N'). With both blank, listKind and listCode keep the Definition's own
// initial values.
Definition fromRecord(dbf::Table& t) {
  Definition d;
  d.code = pad6(fieldText(t, "COMP"));
  d.name = fieldText(t, "DENUM");
  std::string tip = fieldText(t, "TIP");
  d.type = tip.empty() ? ' ' : tip[0];
  d.width = static_cast<int>(fieldNumber(t, "LGE"));
  d.decimals = static_cast<int>(fieldNumber(t, "LGZ"));
  d.cond = fieldText(t, "COND");
  // RUBR is stored trimmed and FISN as read; both are tested trimmed.
  std::string rubr = xbase::rtrim(fieldText(t, "RUBR")), fisn = fieldText(t, "FISN");
  if (!rubr.empty()) {
    d.listKind = 'D';
    d.listCode = rubr;
  } else if (!xbase::rtrim(fisn).empty()) {
    d.listKind = 'N';
    d.listCode = fisn;
  }
  d.fval = fieldText(t, "FVAL");
  d.fini = fieldText(t, "FINI");
  d.ff = fieldText(t, "FF");
  d.tf = fieldText(t, "TF");
  d.fg = fieldText(t, "FG");
  d.tg = fieldText(t, "TG");
  d.ll = fieldText(t, "LL");
  // TL1..TL4 map to tl[0..3].
  for (int i = 0; i < 4; ++i) d.tl[i] = fieldText(t, ("TL" + std::to_string(i + 1)).c_str());
  for (int i = 0; i < kExportConds; ++i) d.exportCond[i] = fieldText(t, exportCondField(i));
  d.open = fieldBool(t, "DESCH");
  d.reserved = fieldBool(t, "REZ");
  d.reservedWidth = fieldBool(t, "REZL");
  d.counter = static_cast<int>(fieldNumber(t, "NB_UPD"));
  return d;
}

// Writes every definition field into the current cmps record except NB_UPD, which each caller sets
// itself. Only the column for the current list kind receives listCode and the other is blanked, so
// switching from 'D' to 'N' clears RUBR.
void toRecord(dbf::Table& t, const Definition& d) {
  putText(t, "COMP", pad6(d.code));
  putText(t, "DENUM", d.name);
  putText(t, "TIP", std::string(1, d.type));
  put(t, "LGE", Value::number(d.width, 3, 0));
  put(t, "LGZ", Value::number(d.decimals, 2, 0));
  putText(t, "COND", d.cond);
  putText(t, "RUBR", d.listKind == 'D' ? d.listCode : "");
  putText(t, "FISN", d.listKind == 'N' ? d.listCode : "");
  putText(t, "FVAL", d.fval);
  putText(t, "FINI", d.fini);
  putText(t, "FF", d.ff);
  putText(t, "TF", d.tf);
  putText(t, "FG", d.fg);
  putText(t, "TG", d.tg);
  putText(t, "LL", d.ll);
  for (int i = 0; i < 4; ++i) putText(t, ("TL" + std::to_string(i + 1)).c_str(), d.tl[i]);
  for (int i = 0; i < kExportConds; ++i) putText(t, exportCondField(i).c_str(), d.exportCond[i]);
  put(t, "DESCH", Value::logical(d.open));
  put(t, "REZ", Value::logical(d.reserved));
  put(t, "REZL", Value::logical(d.reservedWidth));
}

// Whether the data file's index keys (the files themselves and the catalogue's keys) use `field`.
bool inIndexKey(xbase::Session& s, const std::string& field) {
  // A field that cmpsIsIKey names answers at once. Otherwise each index file registered for the
  // current file is opened, and its upper-cased key expression is searched for the field.
  if (cmpsIsIKey(s, field)) return true;
  data::Registry reg(s);
  data::RegistryEntry e = reg.entry(reg.indexOf(currentFileCode(s)));
  for (const auto& f : e.indexFiles) {
    // The list of index files ends at the first blank name.
    if (f.empty()) break;
    // An index file that cannot be opened throws XbaseError; it is passed over and the scan goes
    // on with the next one.
    try {
      auto ntx = dbf::NtxFile::open(dbf::resolveCase(dbf::withDefaultExt(f, ".NTX")), true);
      if (cmpsFldIncl(xbase::upper(ntx->keyExpr()), field)) return true;
    } catch (const xbase::XbaseError&) {
    }
  }
  return false;
}

// Turns a structure rebuild into an OpResult: its message on failure, the rebuildReport text on
// success.
OpResult afterRebuild(const data::RebuildResult& r) {
  if (!r.ok) return OpResult::fail(r.message);
  return OpResult::done(rebuildReport(r));
}

}  // namespace

// Installs the rubric callbacks that checkDefinition and checkFormulaValues use for this session,
// replacing any earlier ones.
void setRubricLookup(xbase::Session& s, RubricLookup lookup) { rubrics(s) = std::move(lookup); }

// Empty when cmps cannot be borrowed or vfCmps does not find the padded code; otherwise the
// definition read from the record found.
std::optional<Definition> readDefinition(xbase::Session& s, const std::string& code) {
  Tables t(s, {"cmps"});
  if (!t.ok() || !vfCmps(s, pad6(code))) return std::nullopt;
  return fromRecord(t["cmps"]);
}

// Returns the codes of the nomenclature files a component may list from, each lower-case and four
// characters wide. First come the fixed "l_", "p_", "n_", "n1", "n2", "n8" and "g_", then the tfl
// files offered to the user, then the second fixed group. A fixed code is included only when the
// registry holds a valid entry for it.
std::vector<std::string> nomenclatureCodes(xbase::Session& s) {
  data::Registry reg(s);
  std::vector<std::string> out;
  auto fixed = [&](const char* code) {
    if (reg.valid(reg.indexOf(xbase::rtrim(code)))) out.push_back(code);
  };
  for (const char* c : {"l_  ", "p_  ", "n_  ", "n1  ", "n2  ", "n8  ", "g_  "}) fixed(c);
  // Files with a main pick-list window offered to the user's groups.
  {
    Tables t(s, {"tfl"});
    if (t.ok()) {
      dbf::Table& tfl = t["tfl"];
      // Q_GRUPEUTIL holds the user's groups, one character each; a missing or non-text variable
      // counts as no groups.
      Value* groups = s.variable("Q_GRUPEUTIL");
      std::string mine = groups && groups->isText() ? groups->text() : "";
      // With no groups, a single blank stands in, so the loop below still runs once. A file with
      // blank GRUT_DA is then offered unless GRUT_NU contains a blank.
      if (xbase::rtrim(mine).empty()) mine = " ";
      for (tfl.goTop(); !tfl.eof(); tfl.skip(1)) {
        // Only rows with ORD "2" and an 'H' in TIPF are considered.
        if (fieldText(tfl, "ORD") != "2" || fieldText(tfl, "TIPF").find('H') == std::string::npos)
          continue;
        std::string da = xbase::rtrim(fieldText(tfl, "GRUT_DA")),
                    nu = xbase::rtrim(fieldText(tfl, "GRUT_NU"));
        bool offered = false;
        for (char g : mine) {
          bool inDa = da.find(g) != std::string::npos, inNu = nu.find(g) != std::string::npos;
          // Group g offers the file when g is not in GRUT_NU and either is in GRUT_DA or GRUT_DA
          // is blank; one such group is enough. With GRUT_DA "AB" and GRUT_NU "B", group "B" is
          // refused and "A" accepted. With GRUT_DA blank and GRUT_NU "X", every group but X is
          // accepted.
          if ((da.empty() && !inNu) || (inDa && !inNu)) offered = true;
        }
        // Normalised like the fixed codes, so "N3" becomes "n3  ". A code already collected is not
        // added twice.
        std::string code = xbase::padRight(xbase::lower(fieldText(tfl, "FIS")), 4);
        if (offered && std::find(out.begin(), out.end(), code) == out.end()) out.push_back(code);
      }
    }
  }
  for (const char* c : {"sect", "gest", "firm", "loc ", "jud ", "tari", "clas", "cor ", "cont",
                        "nomm", "grm ", "icm ", "per "})
    fixed(c);
  return out;
}

// Returns the first problem as the message to show, or an empty string when the definition is
// acceptable; `warning`, when given, receives a non-fatal remark. Add mode checks the code first,
// and every mode checks the type. Export mode stops there and Attach mode jumps to the flag
// checks. Add and Edit go on through widths, decimals, condition, list, formulas and flags.
std::string checkDefinition(xbase::Session& s, const Definition& d, FormMode mode,
                            std::string* warning) {
  const std::string file = currentFileCode(s);
  const std::string code = xbase::rtrim(d.code);
  if (mode == FormMode::Add) {
    if (code.empty()) return "Cimp vid!";
    std::string up = xbase::upper(code);
    // A new code must be upper case, start with the current file code, be longer than it and be at
    // most six characters. With file code "AB", "AB1" passes while "AB", "ab1" and "ABCDEFG" fail.
    if (up != code || !up.starts_with(file) || code.size() > 6 || code.size() <= file.size())
      return "Cimp vid!";
    Tables t(s, {"cmps"});
    // Only a record whose COMP equals the code counts as existing.
    if (t.ok() && vfCmps(s, pad6(code))) {
      if (sameCode(fieldText(t["cmps"], "COMP"), code)) return "Cimp EXISTENT !";
    }
  }
  // The type must be one of N, D, C, T, F or M.
  if (std::string("NDCTFM").find(d.type) == std::string::npos || d.type == 0)
    return "Tastati: N-numar, D-Data, C-cod, T-text, F-formula, M-memo !";
  if (mode == FormMode::Attach || mode == FormMode::Export) {
    if (mode == FormMode::Attach) goto flags;
    return {};
  }
  switch (d.type) {
    case 'N':
      if (d.width < 1) return "Latime eronata, latime numere [1-15] cifre !";
      // Widths above 15 are allowed, and reported through `warning` only when the caller passed
      // one.
      if (d.width > 15 && warning) *warning = "Latime numar > 15 caractere !";
      break;
    case 'T':
    case 'F':
      if (d.width < 1 || d.width > 999) return "Latime eronata, latime text [1-999] caractere !";
      break;
    case 'C':
      if (d.width < 1 || d.width > 50) return "Latime eronata, latime cod [1-50] caractere !";
      break;
    case 'D':
      if (d.width != 10) return "Latime eronata, latime data calendaristica 10 caractere !";
      break;
  }
  // A one-digit number has no decimals, and a wider one allows at most width − 2, so width 8
  // admits 0..6. For type M the decimals value is checked as a text window length of at least 3.
  // Every other type must have 0.
  if (d.type == 'N') {
    if ((d.width == 1 && d.decimals != 0) || (d.width > 1 && d.decimals > d.width - 2) ||
        d.decimals < 0)
      return "Numar zecimale eronat !";
  } else if (d.type == 'M') {
    if (d.decimals < 3) return "Eroare lungime fereastra text !";
  } else if (d.decimals != 0) {
    return "Numar zecimale eronat !";
  }
  // A condition must name an existing component of the same file, of type C and at most 30 wide.
  if (!xbase::rtrim(d.cond).empty()) {
    auto list = componentList(s);
    const Component* c = list ? findComponent(*list, d.cond) : nullptr;
    if (!c || !xbase::upper(d.cond).starts_with(file)) return "Cimp conditie inexistent !";
    if (c->type != 'C') return "Cimp conditie trebuie sa fie de tip C !";
    if (c->width > 30) return "Lungime cimp conditie sa fie <= 30 !";
  }
  // The list kind is blank, D (dictionary rubric) or N (nomenclature file), and only C and T
  // components may have one.
  if (d.listKind != ' ' && d.listKind != 'D' && d.listKind != 'N')
    return "Eroare, tastati: D sau N !";
  if (d.listKind != ' ' && d.type != 'C' && d.type != 'T') return "Eroare, tastati: D sau N !";
  if (d.listKind == 'D') {
    const auto& look = rubrics(s);
    // With rubric info installed, the rubric must exist and must be a code rubric unless the
    // component is T. A C component must equal the rubric width and a T component must be at least
    // as wide. A T field of width 5 on a rubric of width 8 gets the "(>=8)" message.
    // Reserved-width components hit the same limits but get their own message.
    if (look.info) {
      RubricInfo r = look.info(s, xbase::rtrim(d.listCode));
      if (!r.exists) return "Rubrica inexistenta !";
      if (!r.code && d.type != 'T') return "Rubrica trebuie sa fie de tip cod !";
      if (d.reservedWidth &&
          ((d.type == 'C' && r.width != d.width) || (d.type == 'T' && r.width > d.width)))
        return std::string("Cimp cu lungime rezervata. Se admit rubrici cu latimea ") +
               (d.type == 'C' ? "=" : ">=") + xbase::padLeft(std::to_string(d.width), 3) + " !";
      if (d.type == 'C' && d.width != r.width)
        return "Latime cimp trebuie sa fie cf. dictionarului (=" + std::to_string(r.width) + ") !";
      if (d.type == 'T' && d.width < r.width)
        return "Latime cimp trebuie sa fie cf. dictionarului (>=" + std::to_string(r.width) + ") !";
    } else if (xbase::rtrim(d.listCode).empty()) {
      return "Rubrica inexistenta !";
    }
  } else if (d.listKind == 'N') {
    auto codes = nomenclatureCodes(s);
    // The code is normalised the way nomenclatureCodes builds its list, so "N1" gives "n1  ".
    std::string c = xbase::padRight(xbase::lower(xbase::rtrim(d.listCode)), 4);
    if (std::find(codes.begin(), codes.end(), c) == codes.end())
      return "Fisier nomenclator inexistent !";
  } else if (!xbase::rtrim(d.listCode).empty()) {
    return "Fisier/Rubrica nu este vid !";
  }
  {
    // FVAL must start with .AND. or .OR., or end with AND. or .OR., so that it can join another
    // condition. Its syntax is tested after completing it with .T.: ".AND. X>0" is tested as
    // ".T..AND. X>0", and "X>0 .OR." as "X>0 .OR..T.".
    auto v = xbase::alltrim(d.fval);
    if (!v.empty()) {
      std::string up = xbase::upper(v);
      bool lead = up.starts_with(".AND.") || up.starts_with(".OR.");
      bool trail = up.ends_with("AND.") || up.ends_with(".OR.");
      if (!lead && !trail) return "Formula eronata !";
      if (!syntaxOk(s, lead ? ".T." + v : v + ".T.")) return "Formula eronata !";
    }
    // FINI, when given, must type-check.
    auto i = xbase::alltrim(d.fini);
    if (!i.empty() && !syntaxOk(s, i)) return "Formula eronata !";
  }
// FF takes only X and must be blank for memos; FG takes X, M or C; LL takes X, T, U, 1, 2 or =.
// Blanks are allowed in all three.
flags:
  if (!allOf(d.ff, "X ") || (d.type == 'M' && !xbase::rtrim(d.ff).empty()))
    return "Marcati ferestrele in care apare cu X !";
  if (!allOf(d.fg, "XMC ")) return "Marcati ferestrele in care apare cu: X, M sau C !";
  if (!allOf(d.ll, "XTU12= ")) return "Marcati listele in care apare cu: X, =, T, U, 1 sau 2 !";
  return {};
}

// Add inserts a new cmps record. Edit, Attach and Export rewrite the existing one, each taking
// from `given` only the fields its form may change. The record is written under a record lock and
// only while its NB_UPD still equals given.counter. The data file is rebuilt after an add, and
// after a change to a non-memo width or decimals.
OpResult saveDefinition(xbase::Session& s, const Definition& given, FormMode mode,
                        const std::string& exportCode) {
  Definition d = given;
  d.code = pad6(d.code);
  std::string warning;
  Tables t(s, {"cmps"});
  if (!t.ok()) return OpResult::fail("");
  dbf::Table& cmps = t["cmps"];
  t.select("cmps");
  if (mode == FormMode::Add) {
    if (std::string m = checkDefinition(s, d, mode, &warning); !m.empty()) return OpResult::fail(m);
    Logged log(s, "Adaugare cimp " + xbase::rtrim(d.code));
    if (!log.ok()) return OpResult::fail("");
    // Checked again once the log entry is open, since another user may have added the code after
    // checkDefinition ran.
    if (vfCmps(s, d.code) && sameCode(fieldText(cmps, "COMP"), d.code))
      return OpResult::fail("Modificari de alt utilizator. ADAUGARE ABANDONATA !");
    if (!data::addRec(s)) return OpResult::fail("");
    // A new component starts open, with counter 0.
    d.open = true;
    toRecord(cmps, d);
    put(cmps, "NB_UPD", Value::number(0, 3, 0));
    cmps.commit();
    cmps.unlock();
    clearComponentList(s);
    // The new field exists in the data file only after cmpsSalStr rebuilds its structure.
    return afterRebuild(cmpsSalStr(s));
  }
  if (!vfCmps(s, d.code) || !sameCode(fieldText(cmps, "COMP"), d.code))
    return OpResult::fail("Modificari de alt utilizator. MODIFICARE ABANDONATA !");
  // The stored record is the base, so fields outside the mode's reach keep their saved values.
  Definition old = fromRecord(cmps);
  // Only what the mode lets the form change.
  Definition next = old;
  switch (mode) {
    // Edit takes the form's values but keeps the code, type, open and reserved flags and export
    // conditions. The width stays fixed for dates and reserved-width fields. Decimals may change
    // only for numbers without reserved width and for memos.
    case FormMode::Edit:
      next = d;
      next.code = old.code;
      next.type = old.type;
      next.open = old.open;
      next.reserved = old.reserved;
      next.reservedWidth = old.reservedWidth;
      next.exportCond = old.exportCond;
      if (old.type == 'D' || old.reservedWidth) next.width = old.width;
      if (!((old.type == 'N' && !old.reservedWidth) || old.type == 'M'))
        next.decimals = old.decimals;
      break;
    case FormMode::Attach:
      // Attach changes only the window and list placement fields.
      next.ff = d.ff, next.tf = d.tf, next.fg = d.fg, next.tg = d.tg, next.ll = d.ll;
      next.tl = d.tl;
      break;
    // Export changes the name and the one condition of `exportCode`. An unknown export code fails,
    // and a non-blank condition must be an existing component.
    case FormMode::Export: {
      next.name = d.name;
      int i = exportIndex(exportCode);
      if (i < 0) return OpResult::fail("Export inexistent !");
      next.exportCond[i] = d.exportCond[i];
      if (!xbase::rtrim(next.exportCond[i]).empty()) {
        auto list = componentList(s);
        if (!list || !findComponent(*list, next.exportCond[i]))
          return OpResult::fail("Cimp conditie inexistent !");
      }
      break;
    }
    case FormMode::Add:
      break;
  }
  // checkDefinition runs on the merged record, so the stored values that were kept are validated
  // too.
  if (std::string m = checkDefinition(s, next, mode, &warning); !m.empty())
    return OpResult::fail(m);
  t.select("cmps");
  if (!data::recLock(s)) return OpResult::fail("");
  Logged log(s, "Modificare cimp " + xbase::rtrim(d.code));
  if (!log.ok()) {
    cmps.unlock();
    return OpResult::fail("");
  }
  // The counter the form read must still be in the record; every save since then has changed it
  // through nextCounter.
  if (cmps.deleted() || static_cast<int>(fieldNumber(cmps, "NB_UPD")) != given.counter) {
    cmps.unlock();
    return OpResult::fail("Modificari de alt utilizator. MODIFICARE ABANDONATA !");
  }
  toRecord(cmps, next);
  put(cmps, "NB_UPD", Value::number(nextCounter(old.counter), 3, 0));
  cmps.commit();
  cmps.unlock();
  clearComponentList(s);
  // Only a changed width or decimals of a non-memo field alters the data file's structure. A
  // rebuild failure or report is returned in place of the warning.
  if (next.type != 'M' && (next.width != old.width || next.decimals != old.decimals)) {
    OpResult r = afterRebuild(cmpsSalStr(s));
    if (!r.ok || !r.message.empty()) return r;
  }
  return OpResult::done(warning);
}

// Flips the DESCH flag of a component. Closing first blanks the field in the data file, opened
// exclusively, and only a successful blanking lets the flag change. Opening changes the flag
// alone.
OpResult toggleOpen(xbase::Session& s, const std::string& code) {
  Tables t(s, {"cmps"});
  if (!t.ok()) return OpResult::fail("");
  dbf::Table& cmps = t["cmps"];
  if (!vfCmps(s, pad6(code)) || !sameCode(fieldText(cmps, "COMP"), code))
    return OpResult::fail("Modificari de alt utilizator. MODIFICARE ABANDONATA !");
  t.select("cmps");
  // A file lock already held before the call is kept; the guard releases only a lock taken here.
  bool hadLock = cmps.fileLocked();
  if (!hadLock && !data::filLock(s)) return OpResult::fail("");
  struct Unlock {
    dbf::Table& t;
    bool had;
    ~Unlock() {
      if (!had) t.unlock();
    }
  } unlock{cmps, hadLock};
  Definition d = fromRecord(cmps);
  Logged log(s, std::string(d.open ? "Inchidere" : "Deschidere") + " cimp " + xbase::rtrim(code));
  if (!log.ok()) return OpResult::fail("");
  if (d.open) {
    // Blank the field in every record; the definition changes only when that went through.
    data::Registry reg(s);
    std::string file = currentFileCode(s);
    int index = reg.indexOf(file);
    auto& areas = data::workAreas(s);
    {
      KeepArea keep(areas);
      if (areas.table(index)) areas.close(index);
      areas.selectArea(index);
      if (!data::useAlias(s, file, nullptr, "E", 0.0))
        return OpResult::fail("Fisierul " + reg.user(index) + " nu poate fi deschis exclusiv !");
      dbf::Table* data = areas.current();
      bool deleted = s.settings.deleted;
      // Deleted records are visited too, so none of them keeps the old value.
      s.settings.deleted = false;
      int pos = data->fieldPos(cmpsFld(code));
      Value blank;
      // The blank follows the storage type that cmptipClipTip maps: zero with the component's
      // width and decimals, an empty date, an empty memo, or blanks of the full width.
      switch (cmptipClipTip(d.type)) {
        case 'N':
          blank = Value::number(0, d.width, d.decimals);
          break;
        case 'D':
          blank = Value::date(0);
          break;
        case 'M':
          blank = Value::memo("");
          break;
        default:
          blank = Value::character(std::string(static_cast<std::size_t>(d.width), ' '));
      }
      // A field position of 0 means the data file has no such field, which counts as success.
      // Otherwise the loop runs inside areas.guarded, whose false result ends the toggle with an
      // error.
      bool ok = pos == 0 || areas.guarded([&] {
        for (data->goTop(); !data->eof(); data->skip(1)) data->putField(pos, blank);
        data->commit();
        data->flush();
      });
      s.settings.deleted = deleted;
      areas.close(index);
      if (!ok) return OpResult::fail("Eroare la golirea cimpului " + xbase::rtrim(code));
    }
  }
  t.select("cmps");
  // The flag and counter are written under a lock of the current cmps record.
  if (!cmps.lockRecord(0, true)) return OpResult::fail("");
  put(cmps, "DESCH", Value::logical(!d.open));
  put(cmps, "NB_UPD", Value::number(nextCounter(d.counter), 3, 0));
  cmps.commit();
  clearComponentList(s);
  return OpResult::done();
}

std::string referenceOf(xbase::Session& s, const std::string& code) {
  const std::string c = pad6(code);
  const std::string id = xbase::rtrim(c);
  Tables t(s);
  if (!t.ok()) return {};
  auto& ui = data::frontend(s);
  bool deleted = s.settings.deleted;
  std::string found;
  {
    ui.showMessage("Se verifica daca este referit in descrierile de cimpuri.");
    dbf::Table& cmps = t["cmps"];
    // The cmps position is remembered and restored so the caller's current record stays put; a
    // record number of 0 is not restored.
    std::uint32_t at = cmps.recno();
    for (cmps.goTop(); found.empty() && !cmps.eof(); cmps.skip(1)) {
      std::string other = pad6(fieldText(cmps, "COMP"));
      if (other == c) continue;
      bool hit = pad6(fieldText(cmps, "COND")) == c;
      for (int i = 0; i < kExportConds && !hit; ++i)
        if (cmps.fieldPos(exportCondField(i))) hit = pad6(fieldText(cmps, exportCondField(i))) == c;
      // FINI and FVAL are texts, so the trimmed code is searched inside them. Condition columns
      // hold a code and are compared whole after padding.
      hit = hit || cmpsFldIncl(fieldText(cmps, "FINI"), id) ||
            cmpsFldIncl(fieldText(cmps, "FVAL"), id);
      if (hit) found = id + " referit din descrierea cimpului " + xbase::rtrim(other);
    }
    if (at) cmps.goTo(at);
    ui.restoreMessage();
  }
  if (found.empty()) {
    ui.showMessage("Se verifica daca este referit in formule.");
    dbf::Table& cmpf = t["cmpf"];
    for (cmpf.goTop(); found.empty() && !cmpf.eof(); cmpf.skip(1))
      if (pad6(fieldText(cmpf, "COMP")) == c || cmpsFldIncl(fieldText(cmpf, "FCALC"), id))
        found = id + " referit din formulele asociate de cimpul " +
                xbase::rtrim(fieldText(cmpf, "COMP"));
    ui.restoreMessage();
  }
  if (found.empty()) {
    ui.showMessage("Se verifica daca este referit in operatii/ferestre/liste");
    dbf::Table& tfl = t["tfl"];
    for (tfl.goTop(); found.empty() && !tfl.eof(); tfl.skip(1)) {
      bool hit = false;
      for (const char* f : {"OPER1", "OPER2", "OPER3", "OPER4", "OPER5", "OPER6", "FILV", "FILT"})
        hit = hit || cmpsFldIncl(fieldText(tfl, f), id);
      for (const char* f : {"FILC", "GR1", "GR2", "GR3"})
        hit = hit || (tfl.fieldPos(f) && pad6(fieldText(tfl, f)) == c);
      if (hit)
        found =
            id + " referit din " + xbase::rtrim(fieldText(tfl, "TIP")) + " " + fieldText(tfl, "NR");
    }
    ui.restoreMessage();
  }
  s.settings.deleted = deleted;
  return found;
}

// Deletes a component only when it has no formulas, is not reserved, is not used in an index key
// and referenceOf finds nothing. The cmps record stays locked from before the reference scan until
// return. The deletion goes ahead only if the record still carries `counter`, and the data file is
// then rebuilt without the field.
OpResult deleteComponent(xbase::Session& s, const std::string& code, int counter) {
  const std::string c = pad6(code);
  Tables t(s);
  if (!t.ok()) return OpResult::fail("");
  dbf::Table& cmps = t["cmps"];
  if (!vfCmps(s, c) || !sameCode(fieldText(cmps, "COMP"), c))
    return OpResult::fail("Modificari de alt Utilizator. STERGERE ABANDONATA !");
  // Any formula record found for the code, calculation or export alike, blocks the deletion.
  if (vfCmpf(s, c))
    return OpResult::fail("Cimp cu formule de calcul si/sau export. STERGERE ABANDONATA !");
  if (fieldBool(cmps, "REZ")) return OpResult::fail("Cimp rezervat. STERGERE ABANDONATA !");
  // The data file's indexes could no longer be built without the field.
  if (inIndexKey(s, cmpsFld(c)))
    return OpResult::fail("Cimp referit din expresiile cheilor de index !");
  t.select("cmps");
  if (!data::recLock(s)) return OpResult::fail("");
  struct Unlock {
    dbf::Table& t;
    ~Unlock() { t.unlock(); }
  } unlock{cmps};
  if (std::string ref = referenceOf(s, c); !ref.empty()) return OpResult::fail(ref);
  t.select("cmps");
  Logged log(s, "Stergere cimp " + xbase::rtrim(c));
  if (!log.ok()) return OpResult::fail("");
  // Rechecked after the log entry: the record must still exist, must not be deleted, and must
  // carry the counter the caller read.
  if (!vfCmps(s, c) || cmps.deleted() || static_cast<int>(fieldNumber(cmps, "NB_UPD")) != counter)
    return OpResult::fail("Modificari de alt Utilizator. STERGERE ABANDONATA !");
  cmps.lockRecord(0, true);
  cmps.deleteRecord();
  cmps.commit();
  clearComponentList(s);
  return afterRebuild(cmpsSalStr(s));
}

// Renames a component everywhere. After its checks, it file-locks cmps, cmpf and tfl for the whole
// change. It adds a field under the new code to the data file and copies the old values into it.
// It then renames the cmps record and rebuilds so the old field goes, and rewrites every reference
// to the old code in the three tables.
OpResult changeCode(xbase::Session& s, const std::string& oldCode, const std::string& newCode) {
  const std::string from = pad6(oldCode), to = pad6(newCode);
  const std::string file = currentFileCode(s);
  Tables t(s);
  if (!t.ok()) return OpResult::fail("");
  dbf::Table &cmps = t["cmps"], &cmpf = t["cmpf"], &tfl = t["tfl"];
  if (!vfCmps(s, from) || !sameCode(fieldText(cmps, "COMP"), from))
    return OpResult::fail("Modificari de alt utilizator. MODIFICARE ABANDONATA !");
  Definition d = fromRecord(cmps);
  if (d.reserved) return OpResult::fail("Cimp rezervat. Codul nu poate fi modificat !");
  if (inIndexKey(s, cmpsFld(from)))
    return OpResult::fail("Cimp referit din expresiile cheilor de index !");
  std::string nt = xbase::rtrim(newCode);
  // Same rules as a new code in checkDefinition, with the same message.
  if (nt.size() <= file.size() || nt.size() > 6 || xbase::upper(nt) != nt || !nt.starts_with(file))
    return OpResult::fail("Cimp vid!");
  if (vfCmps(s, to) && sameCode(fieldText(cmps, "COMP"), to))
    return OpResult::fail("Cod componenta existent !");
  // File locks on the three tables for the whole change.
  std::vector<dbf::Table*> locked;
  // Each table is selected before data::filLock is asked for its lock. On a failure, the locks
  // already gathered are released.
  for (const char* a : {"cmps", "cmpf", "tfl"}) {
    t.select(a);
    if (!t[a].fileLocked() && !data::filLock(s)) {
      for (auto* l : locked) l->unlock();
      return OpResult::fail("");
    }
    locked.push_back(&t[a]);
  }
  struct Unlock {
    std::vector<dbf::Table*>& l;
    ~Unlock() {
      for (auto* x : l) x->unlock();
    }
  } unlock{locked};
  t.select("cmps");
  auto& ui = data::frontend(s);
  ui.showMessage("Asteptati !");
  struct Restore {
    data::Frontend& ui;
    ~Restore() { ui.restoreMessage(); }
  } restore{ui};
  Logged log(s, "Modificare cod cimp (" + xbase::rtrim(from) + " --> " + xbase::rtrim(to) + ")");
  if (!log.ok()) return OpResult::fail("");
  // Component lists of all files are dropped before and after the change, since the rewrite below
  // covers every record of the three tables.
  clearAllComponentLists(s);
  // 1. The data file gains the new field, filled from the old one.
  {
    // The rebuild is given the new field's storage definition, with the component's type, width
    // and decimals, so both fields exist while values are copied.
    auto r = cmpsSalStr(s, storageField(to, d.type, d.width, d.decimals));
    if (!r.ok) return OpResult::fail(r.message);
    data::Registry reg(s);
    int index = reg.indexOf(file);
    auto& areas = data::workAreas(s);
    KeepArea keep(areas);
    areas.selectArea(index);
    if (!data::useAlias(s, file, nullptr, "E", 0.0))
      return OpResult::fail("Fisierul " + reg.user(index) + " nu poate fi deschis exclusiv !");
    dbf::Table* data = areas.current();
    int a = data->fieldPos(cmpsFld(from)), b = data->fieldPos(cmpsFld(to));
    bool deleted = s.settings.deleted;
    // Deleted records are copied too.
    s.settings.deleted = false;
    bool ok = areas.guarded([&] {
      for (data->goTop(); !data->eof(); data->skip(1)) data->putField(b, data->getField(a));
      data->commit();
      data->flush();
    });
    s.settings.deleted = deleted;
    areas.close(index);
    if (!ok) return OpResult::fail("Eroare la copierea cimpului " + xbase::rtrim(from));
  }
  // 2. The component takes its new code; the old field goes.
  vfCmps(s, from);
  putText(cmps, "COMP", to);
  cmps.commit();
  // Its result is reported only at the end, so the references are rewritten even when this rebuild
  // fails.
  auto r2 = cmpsSalStr(s);
  // 3. Every reference follows, in every file's definitions, formulas and layouts.
  const std::string o = xbase::rtrim(from), n = xbase::rtrim(to);
  bool deleted = s.settings.deleted;
  s.settings.deleted = false;
  // retext replaces the old code inside formula and filter texts through cmpsTran, writing only on
  // a change. recode replaces a column that holds exactly the old code and ignores columns the
  // table lacks.
  auto retext = [&](dbf::Table& tb, const char* f) {
    std::string v = fieldText(tb, f);
    std::string w = cmpsTran(v, o, n);
    if (w != v) putText(tb, f, w);
  };
  auto recode = [&](dbf::Table& tb, const char* f) {
    if (tb.fieldPos(f) && pad6(fieldText(tb, f)) == from) putText(tb, f, to);
  };
  // Each table is walked in natural order because COMP takes part in index keys; rewriting a key
  // while walking that index could move records out of the scan. The original order is restored
  // afterwards.
  int order = cmps.order();
  cmps.setOrder(0);
  for (cmps.goTop(); !cmps.eof(); cmps.skip(1)) {
    recode(cmps, "COND");
    for (int i = 0; i < kExportConds; ++i) recode(cmps, exportCondField(i).c_str());
    retext(cmps, "FINI");
    retext(cmps, "FVAL");
    cmps.commit();
  }
  cmps.setOrder(order);
  order = cmpf.order();
  cmpf.setOrder(0);
  for (cmpf.goTop(); !cmpf.eof(); cmpf.skip(1)) {
    recode(cmpf, "COMP");
    retext(cmpf, "FCALC");
    cmpf.commit();
  }
  cmpf.setOrder(order);
  order = tfl.order();
  tfl.setOrder(0);
  for (tfl.goTop(); !tfl.eof(); tfl.skip(1)) {
    for (const char* f : {"OPER1", "OPER2", "OPER3", "OPER4", "OPER5", "OPER6", "FILV", "FILT"})
      if (tfl.fieldPos(f)) retext(tfl, f);
    for (const char* f : {"FILC", "GR1", "GR2", "GR3"}) recode(tfl, f);
    tfl.commit();
  }
  tfl.setOrder(order);
  s.settings.deleted = deleted;
  clearAllComponentLists(s);
  if (!r2.ok) return OpResult::fail(r2.message);
  return OpResult::done(rebuildReport(r2));
}

// Moves, copies or clears one position of a flag string in each component of the current file.
// `kind` '2' picks FF, '3' FG and '5' LL; other kinds do nothing. 'M' moves the mark from `from`
// to `to`, 'C' copies it and 'G' clears `from`, with positions counted from 1. With FF "X  X", a
// move from 1 to 3 gives "  XX".
OpResult moveFlags(xbase::Session& s, char operation, char kind, int from, int to) {
  const char* field = kind == '2' ? "FF" : kind == '3' ? "FG" : kind == '5' ? "LL" : nullptr;
  if (!field) return OpResult::done();
  const std::string file = currentFileCode(s);
  Tables t(s, {"cmps"});
  if (!t.ok()) return OpResult::fail("");
  dbf::Table& cmps = t["cmps"];
  t.select("cmps");
  Logged log(s, "Modificare ferestre/liste " + file);
  if (!log.ok()) return OpResult::fail("");
  // The seek on the file code in order 1 starts the scan at that file's components, and the loop
  // stops at the first code outside that prefix.
  cmps.setOrder(1);
  cmps.seek(Value::character(file), true);
  for (; !cmps.eof(); cmps.skip(1)) {
    if (!xbase::upper(fieldText(cmps, "COMP")).starts_with(file)) break;
    std::string flags = fieldText(cmps, field);
    auto at = [&](int p) -> char& { return flags[static_cast<std::size_t>(p - 1)]; };
    int w = static_cast<int>(flags.size());
    // Records whose flag string is too short for the positions are left as they are.
    if (from < 1 || from > w || ((operation == 'M' || operation == 'C') && (to < 1 || to > w)))
      continue;
    std::string before = flags;
    if (operation == 'M') {
      at(to) = at(from);
      at(from) = ' ';
    } else if (operation == 'C') {
      at(to) = at(from);
    } else if (operation == 'G') {
      at(from) = ' ';
    }
    // Unchanged records are neither locked nor rewritten. Changed ones get a new counter, so forms
    // holding the old counter are refused on save.
    if (flags == before) continue;
    if (!cmps.lockRecord(0, true)) return OpResult::fail("");
    putText(cmps, field, flags);
    put(cmps, "NB_UPD",
        Value::number(nextCounter(static_cast<int>(fieldNumber(cmps, "NB_UPD"))), 3, 0));
    cmps.commit();
  }
  // The locks on cmps are released once, at the end.
  cmps.unlock();
  clearComponentList(s);
  return OpResult::done();
}

// ------------------------------------------------------------------------------ formulas

namespace {

// The cmpf seek key: the six-character code, the two-character FEXP and the 30-character TIPF, the
// widths addFormula writes, 38 characters in all.
std::string formulaKey(const FormulaValues& f) {
  return pad6(f.comp) + xbase::padRight(f.fexp, 2) + xbase::padRight(f.tipf, 30);
}

// The condition component of `comp` for a calculation formula (or of an export).
std::string conditionOf(xbase::Session& s, const FormulaValues& f) {
  auto d = readDefinition(s, f.comp);
  if (!d) return {};
  if (xbase::rtrim(f.fexp).empty()) return d->cond;
  int i = exportIndex(f.fexp);
  return i < 0 ? std::string() : d->exportCond[i];
}

std::string checkFormulaValues(xbase::Session& s, const FormulaValues& f) {
  std::string tipf = xbase::rtrim(f.tipf);
  // A TIPF made only of '~' skips the term check.
  bool any = !tipf.empty() && tipf.find_first_not_of('~') == std::string::npos;
  std::string cond = xbase::rtrim(conditionOf(s, f));
  if (!any && !cond.empty()) {
    auto list = componentList(s);
    const Component* c = list ? findComponent(*list, cond) : nullptr;
    const auto& look = rubrics(s);
    // The term is checked only when the condition component lists from a dictionary rubric and a
    // hasTerm callback is installed.
    if (c && c->listKind == 'D' && look.hasTerm &&
        !look.hasTerm(s, xbase::rtrim(c->listCode), xbase::rtrim(f.tipf)))
      return "Termen inexistent !";
  }
  // Only calculation formulas (blank FEXP) are syntax-checked here; saveExportFormula checks
  // export texts item by item.
  if (xbase::rtrim(f.fexp).empty() && !xbase::alltrim(f.text).empty() &&
      !syntaxOk(s, xbase::alltrim(f.text)))
    return "Formula eronata !";
  return {};
}

}  // namespace

// Adds a formula record after checking its values. A record with the same key, or a trimmed text
// longer than kFcalcWidth, is refused. The record starts with counter 0.
OpResult addFormula(xbase::Session& s, const FormulaValues& f) {
  if (std::string m = checkFormulaValues(s, f); !m.empty()) return OpResult::fail(m);
  Tables t(s, {"cmps", "cmpf"});
  if (!t.ok()) return OpResult::fail("");
  dbf::Table& cmpf = t["cmpf"];
  t.select("cmpf");
  Logged log(s, "Adaugare formula " + xbase::rtrim(f.comp));
  if (!log.ok()) return OpResult::fail("");
  if (vfCmpf(s, formulaKey(f))) return OpResult::fail("Formula existenta. ADAUGARE ABANDONATA !");
  if (static_cast<int>(xbase::rtrim(f.text).size()) > kFcalcWidth)
    return OpResult::fail("Formula eronata !");
  if (!data::addRec(s)) return OpResult::fail("");
  putText(cmpf, "COMP", pad6(f.comp));
  putText(cmpf, "FEXP", xbase::padRight(f.fexp, 2));
  putText(cmpf, "TIPF", xbase::padRight(f.tipf, 30));
  putText(cmpf, "FCALC", f.text);
  put(cmpf, "NB_UPD", Value::number(0, 3, 0));
  cmpf.commit();
  cmpf.unlock();
  clearComponentList(s);
  return OpResult::done();
}

// Rewrites only FCALC of an existing formula; the key fields find the record and stay as they are.
// The change is refused when the record is deleted or its counter differs from f.counter. A failed
// log entry yields an empty message.
OpResult editFormula(xbase::Session& s, const FormulaValues& f) {
  if (std::string m = checkFormulaValues(s, f); !m.empty()) return OpResult::fail(m);
  Tables t(s, {"cmps", "cmpf"});
  if (!t.ok()) return OpResult::fail("");
  dbf::Table& cmpf = t["cmpf"];
  t.select("cmpf");
  if (!vfCmpf(s, formulaKey(f)))
    return OpResult::fail("Modificari de alt utilizator. MODIFICARE ABANDONATA !");
  if (!data::recLock(s)) return OpResult::fail("");
  Logged log(s, "Modificare formula " + xbase::rtrim(f.comp));
  if (!log.ok() || cmpf.deleted() || static_cast<int>(fieldNumber(cmpf, "NB_UPD")) != f.counter) {
    cmpf.unlock();
    return OpResult::fail(log.ok() ? "Modificari de alt utilizator. MODIFICARE ABANDONATA !" : "");
  }
  putText(cmpf, "FCALC", f.text);
  put(cmpf, "NB_UPD", Value::number(nextCounter(f.counter), 3, 0));
  cmpf.commit();
  cmpf.unlock();
  clearComponentList(s);
  return OpResult::done();
}

// Deletes the formula with the key of `f`, under the same counter check as editFormula.
OpResult deleteFormula(xbase::Session& s, const FormulaValues& f) {
  Tables t(s, {"cmps", "cmpf"});
  if (!t.ok()) return OpResult::fail("");
  dbf::Table& cmpf = t["cmpf"];
  t.select("cmpf");
  if (!vfCmpf(s, formulaKey(f)))
    return OpResult::fail("Modificari de alt Utilizator. STERGERE ABANDONATA !");
  if (!data::recLock(s)) return OpResult::fail("");
  Logged log(s, "Stergere formula " + xbase::rtrim(f.comp));
  if (!log.ok() || cmpf.deleted() || static_cast<int>(fieldNumber(cmpf, "NB_UPD")) != f.counter) {
    cmpf.unlock();
    return OpResult::fail(log.ok() ? "Modificari de alt Utilizator. STERGERE ABANDONATA !" : "");
  }
  cmpf.deleteRecord();
  cmpf.commit();
  cmpf.unlock();
  clearComponentList(s);
  return OpResult::done();
}

// Checks the syntax of every non-blank item in both lists and joins them into one text with
// cmpePutOper. When the text fits in kFcalcWidth, it adds or edits the formula, which runs
// checkFormulaValues and the duplicate or counter check again.
OpResult saveExportFormula(xbase::Session& s, FormulaValues f,
                           const std::vector<std::string>& list1,
                           const std::vector<std::string>& list2, bool adding) {
  for (const auto* l : {&list1, &list2})
    for (const auto& item : *l)
      if (!xbase::alltrim(item).empty() && !syntaxOk(s, xbase::alltrim(item)))
        return OpResult::fail("Eroare de sintaxa !");
  f.text = cmpePutOper(list1, list2);
  // The full joined text is measured here, trailing blanks included, while addFormula measures it
  // trimmed.
  if (static_cast<int>(f.text.size()) > kFcalcWidth)
    return OpResult::fail("Eroare formule de export: depasire spatiu disponibil !");
  return adding ? addFormula(s, f) : editFormula(s, f);
}

}  // namespace payora::engine
