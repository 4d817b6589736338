// Lines of the balance and budget reports: empty lines, texts, value
// lines of E14.6 fields and labelled values, and the opening of a report
// file (recreated at the first report of the run, appended to afterwards).
#pragma once

#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "platform/fformat.hpp"
#include "platform/units.hpp"

namespace tamo {

// Writes the lines of one report block to its unit.
class ReportWriter {
 public:
  explicit ReportWriter(io::Unit& u) : u_(u) {}
  void blank(int n) {
    for (int i = 0; i < n; ++i) u_.write_line("");
  }
  void text(const std::string& s) { u_.write_line(s); }
  void values(std::initializer_list<io::FValue> v) {
    std::vector<io::FValue> list(v);
    const std::string fmt = "(1X," + std::to_string(list.size()) + "(E14.6,2X))";
    io::cached_format(fmt).write(u_, list);
  }
  void row(const std::vector<io::FValue>& v, const char* fmt) { io::cached_format(fmt).write(u_, v); }
  void label(const char* l, float v) { io::fwrite(u_, "(A,E14.6)", {std::string(l), v}); }
  // Three empty lines, then one line per label (A18) and value (E15.7).
  void entries(std::initializer_list<std::pair<const char*, float>> list) {
    blank(3);
    for (const auto& [l, v] : list) io::fwrite(u_, "(A18,E15.7)", {std::string(l), v});
  }

 private:
  io::Unit& u_;
};

// The seven tables of a balance block after its first line: beginning
// totals, outflows, expected ends, ending totals, errors, errors relative
// to the ends and to the outflows (volume, salt, dye, energy, x and y
// momentum, with the momentum magnitude in the first and fourth), each a
// header, an empty line and a value line.
inline void book_tables(ReportWriter& w, std::initializer_list<io::FValue> beg, std::initializer_list<io::FValue> out,
                        std::initializer_list<io::FValue> bmo, std::initializer_list<io::FValue> end,
                        std::initializer_list<io::FValue> err, std::initializer_list<io::FValue> rend,
                        std::initializer_list<io::FValue> rout) {
  const struct {
    const char* head;
    std::initializer_list<io::FValue> values;
  } tables[] = {
      {" INITIAL VOLUME    INITIAL SALT    INITIAL DYE     INITIAL ENER    INITIAL UMO     INITIAL VMO     "
       "INITIAL AMO",
       beg},
      {" VOLUME OUT        SALT OUT        DYE OUT         ENERGY OUT      UMO OUT         VMO OUT", out},
      {" INITIAL-OUT VOL   INIT-OUT SALT   INIT-OUT DYE    INIT-OUT ENER   INIT-OUT UMO    INIT-OUT VMO", bmo},
      {" FINAL VOLUME      FINAL SALT      FINAL DYE       FINAL ENERGY    FINAL UMO       FINAL VMO       "
       "FINAL AMO",
       end},
      {" VOLUME ERR        SALT ERR        DYE ERR         ENERGY ERR      UMO ERR         VMO ERR", err},
      {" R VOL/END ER      R SAL/END ER    R DYE/END ER    R ENE/END ER    R UMO/END ER    R VMO/END ER", rend},
      {" R VOL/OUT ER      R SAL/OUT ER    R DYE/OUT ER    R ENE/OUT ER    R UMO/OUT ER    R VMO/OUT ER", rout},
  };
  for (const auto& t : tables) {
    w.text(t.head);
    w.blank(1);
    w.values(t.values);
    w.blank(&t == &tables[6] ? 5 : 3);
  }
}

// The four label lines of one part of the energy (beginning, outflow,
// expected end, end; the label names carry the book's suffix), then three
// empty lines.
inline void energy_part(ReportWriter& w, const char* name, const char* suffix, float beg, float out, float end) {
  const std::string n = std::string(" ") + name;
  w.label((n + "BEG" + suffix + " =  ").c_str(), beg);
  w.label((n + "OUT" + suffix + " =  ").c_str(), out);
  w.label((n + "BMO" + suffix + " =  ").c_str(), beg - out);
  w.label((n + "END" + suffix + " =  ").c_str(), end);
  w.blank(3);
}

// Opens a report file on its unit: on the first report (first = 1) a new,
// empty file, afterwards positioned at its end.
inline void open_report(int unit, const char* name, int first) {
  if (first == 1) {
    io::open(unit, name);
    io::close(unit, io::CloseMode::Delete);
    io::open(unit, name);
  } else {
    io::OpenOptions opt;
    opt.position = io::FilePosition::Append;
    io::open(unit, name, opt);
  }
}

}  // namespace tamo
