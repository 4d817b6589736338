// Generalized vertical layers: the active layers of every cell, face and
// interface, the layer scale factors, the initial face depths, the face
// layer geometry, the wall-proximity weights, the dead layers emptied and
// the point-source flows scaled, with the report files "GVCLAYER.OUT",
// "CELLLAY.OUT", "GVCPROX.OUT" and "GVCMASK.OUT".
//
// A water cell uses the layers KGVCP..KC, stretched by GVCSCL so that they
// fill the water column. Its layer scheme comes from "CELLGVC.INP": code 1
// (variable layer count, from "GVCLAYER.INP" or from the bottom elevation
// against the reference column GVCZREF2..GVCZREF1) or code 2 (the fixed
// count KGVCSET).
//
// Fields read: IJCT, LIJMAP, IL, JL, LSCELL, LA, LC, ICOLS, JROWS, SUB, SVB,
// SWVEL, HP, H1P, DXCELL, DYCELL, DXFACU, DYFACU, DXFACV, DYFACV, BELV, KC,
// KS, DZC, DZG, Z, CTE1, CTE6, CTE7, KGVCSET, IGVCOPT, GVCZREF1, GVCZREF2,
// IZGRID, IMASK, TRANSW, the class counts, NQSIJ, LQS, NQWR and the cells
// and layers of the withdrawal-return pairs. Fields written:
// IJCTV, LCTYPEV, KGVCP, KGVCU, KGVCV, GVCSCL, GVCSCU, GVCSCV and their
// reciprocals, LGVCP, LGVCU, LGVCV, LGVCW, SUBK1..4, SVBK1..4, SWBK1,
// SWBK2, HU, H1U, HV, H1V, RHU, RH1U, RHV, RH1V, GVCZU, GVCZV, GVCZAU,
// GVCZAV, KGVCZU, KGVCZV, GVCPROX, QSS and the dead layers of the
// constituents.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "control/initial_state.hpp"
#include "control/masks.hpp"
#include "control/setup.hpp"
#include "input/satellite.hpp"
#include "platform/fformat.hpp"
#include "platform/stop.hpp"
#include "platform/units.hpp"
#include "state/allocate.hpp"
#include "state/bed.hpp"
#include "state/constants.hpp"
#include "state/constituents.hpp"
#include "state/controls.hpp"
#include "state/forcing.hpp"
#include "state/geometry.hpp"
#include "state/grid.hpp"
#include "state/hydro.hpp"
#include "state/mixing.hpp"

namespace tamo {

namespace {

bool is_scheme_cell(int i, int j) { return IJCT(i, j) >= 1 && IJCT(i, j) <= 5; }

// "CELLGVC.INP": rows from the top (J = JROWS) down, each a 3-character row
// label, two skipped characters and one digit per column, in blocks of 120
// columns. A blank reads as 0.
void read_cellgvc() {
  IJCTV.allocate(Dim(0, ICOLS + 1), Dim(0, JROWS + 1));
  SatelliteFile f("CELLGVC.INP", 4);
  auto row_error = [](int j) { fatal(io::fstring("(A,I5)", {" READ ERROR FOR FILE CELLGVC.INP ON J = ", j}), {6}); };
  for (int i1 = 1; i1 <= ICOLS; i1 += 120) {
    const int i2 = std::min(i1 + 119, ICOLS);
    for (int j = JROWS; j >= 1; --j) {
      std::string_view line;
      if (!f.text().next_line(line)) row_error(j);
      for (int i = i1; i <= i2; ++i) {
        const std::size_t col = 5 + static_cast<std::size_t>(i - i1);
        const char c = col < line.size() ? line[col] : ' ';
        if (c == ' ')
          IJCTV(i, j) = 0;
        else if (c >= '0' && c <= '9')
          IJCTV(i, j) = c - '0';
        else
          row_error(j);
      }
    }
  }
}

// Scheme codes of the cells; a code 5 stands for 1. A cell of types 1..5
// must have a scheme.
void set_scheme_codes() {
  LCTYPEV.allocate(LC);
  for (int j = 1; j <= JROWS; ++j)
    for (int i = 1; i <= ICOLS; ++i) {
      if (!is_scheme_cell(i, j)) continue;
      int v = IJCTV(i, j);
      if (v == 5) v = IJCTV(i, j) = 1;
      LCTYPEV(LIJMAP(i, j)) = v;
      if (v == 0)
        fatal(io::fstring("(A,2I5)", {" INCONSISTENCY BETWEEN IJCT AND IJCTV AT I,J = ", i, j}), {6});
    }
}

bool any_scheme(int code) {
  for (int l = 2; l <= LA; ++l)
    if (LCTYPEV(l) == code) return true;
  return false;
}

// The fixed layer count of code-2 cells must be a layer count of the model.
void check_fixed_count() {
  if (!any_scheme(2) || (KGVCSET >= 1 && KGVCSET <= KC)) return;
  fatal("  KGVCSET = " + std::to_string(KGVCSET) + " OF CARD 901 IS NOT A LAYER COUNT OF THE MODEL (1.." +
            std::to_string(KC) + ")",
        {6, 8});
}

void write_gvclayer_out(const std::vector<float>& bottom) {
  io::Unit& out = open_output_file("GVCLAYER.OUT");
  io::FList row;
  for (int l = 2; l <= LA; ++l) {
    const int code = LCTYPEV(l);
    if (code != 1 && code != 2) continue;
    row.clear();
    if (code == 2 || IGVCOPT == 0) {
      const int n = code == 2 ? KGVCSET : KC - KGVCP(l) + 1;
      row << IL(l) << JL(l) << n << KGVCP(l) << GVCSCL(l) << BELV(l) << BELV(l);
    } else {
      const float b = bottom[static_cast<std::size_t>(l)];
      row << IL(l) << JL(l) << KC - KGVCP(l) + 1 << KGVCP(l) << GVCSCL(l) << BELV(l) << b << BELV(l) - b
          << GVCZREF1 - b;
      for (int k = KC; k >= KGVCP(l); --k) row << DZC(k);
    }
    io::cached_format("(4I6," + std::to_string(std::max<std::size_t>(row.size() - 4, 1)) + "F12.4)")
        .write(out, row);
  }
  io::close(1);
}

// Whether the layer fractions of card 10 are all equal: only then do the
// top NL layers stretched by KC / NL fill a column.
bool equal_layers() {
  for (int k = 2; k <= KC; ++k)
    if (std::fabs(DZC(k) - DZC(1)) > 1.0e-5f * DZC(1)) return false;
  return true;
}

// Active layers from the counts of "GVCLAYER.INP": NL layers of equal
// thickness for code 1, KGVCSET for code 2 whatever NL says. The scale
// KC / NL fills the column only when the layers are equal, so a cell of
// fewer than KC layers over unequal layers stops the run.
void layers_from_file(IArr2& count_map) {
  const bool equal = equal_layers();
  auto need_equal = [&](int l) {
    if (equal || KGVCP(l) == 1) return;
    fatal({" GVCLAYER.INP: PROCEDURE 0 OF THE GENERALIZED VERTICAL LAYERS NEEDS LAYERS OF EQUAL THICKNESS (CARD 10)",
           io::fstring("(A,2I5)", {" CELL I,J = ", IL(l), JL(l)})},
          {6, 8});
  };
  SatelliteFile f("GVCLAYER.INP", 4);
  for (int r = 1; r <= LA - 1; ++r) {
    int i = 0, j = 0, nl = 0;
    f.read_untested(i, j, nl);
    const int l = f.cell_at(i, j, r);
    count_map(i, j) = nl;
    if (LCTYPEV(l) == 1) {
      if (nl < 1 || nl > KC)
        fatal("  THE LAYER COUNT " + std::to_string(nl) + " OF RECORD " + std::to_string(r) +
                  " OF FILE GVCLAYER.INP IS NOT A LAYER COUNT OF THE MODEL (1.." + std::to_string(KC) + ")",
              {6, 8});
      GVCSCL(l) = static_cast<float>(KC) / static_cast<float>(nl);
      GVCSCLI(l) = 1.0f / GVCSCL(l);
      KGVCP(l) = KC - nl + 1;
      need_equal(l);
    } else if (LCTYPEV(l) == 2) {
      GVCSCL(l) = static_cast<float>(KC) / static_cast<float>(KGVCSET);
      GVCSCLI(l) = 1.0f / GVCSCL(l);
      KGVCP(l) = KC - KGVCSET + 1;
      need_equal(l);
    }
  }
}

// Active layers from the bottom elevation: a code-1 cell keeps the layers
// whose top interface lies nearest to where its bed cuts the reference
// column (at least one layer); code-2 cells the top KGVCSET layers.
void layers_from_bottom(IArr2& count_map, std::vector<float>& bottom, const RArr1& ztop) {
  for (int l = 2; l <= LA; ++l) {
    if (LCTYPEV(l) != 2) continue;
    KGVCP(l) = KC - KGVCSET + 1;
    float s = 0.0f;
    for (int k = KGVCP(l); k <= KC; ++k) s += DZC(k);
    GVCSCL(l) = 1.0f / s;
    GVCSCLI(l) = 1.0f / GVCSCL(l);
    count_map(IL(l), JL(l)) = KGVCSET;
  }
  const float d = GVCZREF1 - GVCZREF2;
  if (any_scheme(1) && d == 0.0f)
    fatal("  THE REFERENCE LEVELS GVCZREF1 AND GVCZREF2 OF CARD 901 MUST DIFFER", {6, 8});
  for (int l = 2; l <= LA; ++l) {
    if (LCTYPEV(l) != 1) continue;
    const float f = (GVCZREF1 - BELV(l)) / d;
    float best = 10.0f;
    int r = 0;
    for (int q = KC; q >= 0; --q)
      if (std::fabs(f - ztop(q)) < best) {
        best = std::fabs(f - ztop(q));
        r = q;
      }
    if (r == KC) r = KC - 1;
    GVCSCL(l) = d / (ztop(r) * d);
    GVCSCLI(l) = 1.0f / GVCSCL(l);
    KGVCP(l) = r + 1;
    count_map(IL(l), JL(l)) = KC - r;
    bottom[static_cast<std::size_t>(l)] = GVCZREF1 - d * ztop(r);
  }
}

void write_celllay_out(const IArr2& count_map) {
  io::Unit& out = open_output_file("CELLLAY.OUT");
  for (int j = JROWS; j >= 1; --j) {
    std::string line = io::fstring("(I3)", {j}) + "  ";
    for (int i = 1; i <= ICOLS; ++i) {
      const int v = count_map(i, j);
      line += v >= 0 && v <= 9 ? static_cast<char>('0' + v) : '*';
    }
    out.write_line(line);
  }
  io::close(1);
}

// Layer masks and switches of the faces: an open face is active from the
// higher bottom active layer of its two cells up and takes the larger
// scale factor; a closed face keeps its cell's bottom layer and scale 1 and
// carries no layer flow.
void set_face_layers() {
  for (int l = 2; l <= LA; ++l) {
    if (SUB(l) < 0.5f) {
      KGVCU(l) = KGVCP(l);
      GVCSCU(l) = 1.0f;
      for (int k = 1; k <= KC; ++k) SUBK1(l, k) = SUBK2(l, k) = SUBK3(l, k) = SUBK4(l, k) = 0.0f;
    } else if (SUB(l) > 0.5f) {
      GVCSCU(l) = std::max(GVCSCL(l), GVCSCL(l - 1));
      KGVCU(l) = std::max(KGVCP(l - 1), KGVCP(l));
      for (int k = KGVCU(l); k <= KC; ++k) LGVCU(l, k) = true;
      for (int k = 1; k <= KC; ++k) SUBK1(l, k) = SUBK2(l, k) = SUBK3(l, k) = SUBK4(l, k) = LGVCU(l, k) ? 1.0f : 0.0f;
    }
    const int ls = LSCELL(l);
    if (SVB(l) < 0.5f) {
      KGVCV(l) = KGVCP(l);
      GVCSCV(l) = 1.0f;
      for (int k = 1; k <= KC; ++k) SVBK1(l, k) = SVBK2(l, k) = SVBK3(l, k) = SVBK4(l, k) = 0.0f;
    } else if (SVB(l) > 0.5f) {
      GVCSCV(l) = std::max(GVCSCL(l), GVCSCL(ls));
      KGVCV(l) = std::max(KGVCP(ls), KGVCP(l));
      for (int k = KGVCV(l); k <= KC; ++k) LGVCV(l, k) = true;
      for (int k = 1; k <= KC; ++k) SVBK1(l, k) = SVBK2(l, k) = SVBK3(l, k) = SVBK4(l, k) = LGVCV(l, k) ? 1.0f : 0.0f;
    }
  }
  for (int l = 2; l <= LA; ++l) {
    GVCSCUI(l) = 1.0f / GVCSCU(l);
    GVCSCVI(l) = 1.0f / GVCSCV(l);
  }
  // The dummy cells have no faces.
  for (int l : {1, LC})
    for (int k = 1; k <= KC; ++k) SUBK1(l, k) = SUBK2(l, k) = SUBK3(l, k) = SUBK4(l, k) = SVBK1(l, k) =
        SVBK2(l, k) = SVBK3(l, k) = SVBK4(l, k) = 0.0f;
  // Interfaces between two active layers carry the vertical velocity.
  for (int l = 2; l <= LA; ++l) {
    SWBK1(l, 0) = SWBK2(l, 0) = 0.0f;
    SWBK1(l, KC) = SWBK2(l, KC) = 0.0f;
    for (int k = 1; k <= KC - 1; ++k) {
      LGVCW(l, k) = LGVCP(l, k) && LGVCP(l, k + 1);
      SWBK1(l, k) = SWBK2(l, k) = LGVCW(l, k) ? SWVEL(l) : 0.0f;
    }
  }
}

// Initial face depths from the volumes of the two cells' active columns.
void set_face_depths() {
  auto area = [](int m) { return DXCELL(m) * DYCELL(m) * GVCSCL(m); };
  for (int l = 2; l <= LA; ++l) {
    const int w = l - 1, s = LSCELL(l);
    if (SUB(l) > 0.5f) {
      const float face = GVCSCU(l) * DXFACU(l) * DYFACU(l);
      HU(l) = 0.5f * (HP(l) * area(l) + HP(w) * area(w)) / face;
      H1U(l) = 0.5f * (H1P(l) * area(l) + H1P(w) * area(w)) / face;
    } else {
      HU(l) = HP(l);
      H1U(l) = H1P(l);
    }
    RHU(l) = 1.0f / HU(l);
    RH1U(l) = 1.0f / H1U(l);
    if (SVB(l) > 0.5f) {
      const float face = GVCSCV(l) * DXFACV(l) * DYFACV(l);
      HV(l) = 0.5f * (HP(l) * area(l) + HP(s) * area(s)) / face;
      H1V(l) = 0.5f * (H1P(l) * area(l) + H1P(s) * area(s)) / face;
    } else {
      HV(l) = HP(l);
      H1V(l) = H1P(l);
    }
    RHV(l) = 1.0f / HV(l);
    RH1V(l) = 1.0f / H1V(l);
  }
}

// Height of the layer tops over the face's active column and the layer
// coefficients of the vertical velocity, and the bottom layers they are
// formed from.
void set_face_geometry() {
  auto one_face = [](RArr2& gz, RArr2& gza, int kb, float scale, int l) {
    float sum = 0.0f;
    for (int k = kb; k <= KC; ++k) {
      sum += DZC(k);
      gz(l, k) = scale * sum;
    }
    if (kb + 1 <= KC) {
      const float c = -DZC(kb + 1) / (DZC(kb) + DZC(kb + 1));
      for (int k = kb; k <= KC - 1; ++k) gza(l, k) = (gz(l, k) - 1.0f) * c * DZG(k);
    }
    gza(l, KC) = 0.0f;
  };
  // The faces' bottom layers they are formed from (KC + 1 outside 2..LA,
  // where none are formed).
  for (IArr1* a : {&KGVCZU, &KGVCZV}) a->fill(KC + 1);
  for (int l = 2; l <= LA; ++l) {
    one_face(GVCZU, GVCZAU, KGVCU(l), GVCSCU(l), l);
    one_face(GVCZV, GVCZAV, KGVCV(l), GVCSCV(l), l);
    KGVCZU(l) = KGVCU(l);
    KGVCZV(l) = KGVCV(l);
  }
}

// Wall-proximity weights of the interior interfaces from their heights
// above the active bottom and their depths below the surface, as fractions
// of the water depth: the sigma distances times the cell's layer scale.
void set_proximity() {
  GVCPROX.allocate(LC, Dim(0, KC));
  for (int k = 1; k <= KC - 1; ++k)
    for (int l = 2; l <= LA; ++l) {
      if (KGVCP(l) > k) continue;
      const float db = (Z(k) - Z(KGVCP(l) - 1)) * GVCSCL(l);
      const float ds = (1.0f - Z(k)) * GVCSCL(l);
      if (IZGRID == 1) {
        const float x = ds * CTE1 * db;
        GVCPROX(l, k) = 1.0f / (x * x);
      } else if (IZGRID == 2) {
        const float b = db * CTE1, s = ds * CTE1;
        GVCPROX(l, k) = 1.0f / (b * b) + CTE7 / (s * s) / (CTE6 + 0.00001f);
      }
    }
  io::Unit& out = open_output_file("GVCPROX.OUT");
  const io::FFormat& fmt = io::cached_format("(3I6," + std::to_string(KC + 1) + "F12.5)");
  io::FList row;
  for (int l = 2; l <= LA; ++l) {
    row.clear();
    row << IL(l) << JL(l) << KGVCP(l);
    for (int k = 0; k <= KC; ++k) row << GVCPROX(l, k);
    fmt.write(out, row);
  }
  io::close(1);
}

// A withdrawal or return of card 33 must draw from or feed an active layer
// of its cell; the reader checked its layer against KC only.
void check_withdrawal_layers() {
  auto check = [](const char* end, int n, int i, int j, int k) {
    const int l = LIJMAP(i, j);
    if (l < 2 || l > LA || k >= KGVCP(l)) return;
    fatal("  THE " + std::string(end) + " END OF PAIR " + std::to_string(n) + " OF CARD 33 IS IN LAYER " +
              std::to_string(k) + ", BELOW THE BOTTOM ACTIVE LAYER " + std::to_string(KGVCP(l)) +
              " OF ITS CELL",
          {6, 8});
  };
  for (int n = 1; n <= NQWR; ++n) {
    check("WITHDRAWAL", n, IWRUP(n), JWRUP(n), KWRUP(n));
    check("RETURN", n, IWRDN(n), JWRDN(n), KWRDN(n));
  }
}

void scale_point_sources() {
  for (int n = 1; n <= NQSIJ; ++n) {
    const int l = LQS(n);
    for (int k = 1; k <= KC; ++k) QSS(k, n) = k < KGVCP(l) ? 0.0f : QSS(k, n) * GVCSCL(l);
  }
}

// "GVCMASK.OUT": per layer, from the surface down, two drawings of the
// grid. A cell reads its west face (U active, | closed or dead) and its
// centre (O active) in the first, its west face and the interface below it
// (W active) in the second; under each row the corner (+) and the south
// face (V active, - closed or dead).
void write_gvcmask() {
  const std::size_t ni = static_cast<std::size_t>(std::max(ICOLS, 0));
  const std::size_t nj = static_cast<std::size_t>(std::max(JROWS, 0));
  std::vector<std::string> cell1(ni * nj), face(ni * nj), cell2(ni * nj);
  auto idx = [&](int i, int j) { return static_cast<std::size_t>(i - 1) + static_cast<std::size_t>(j - 1) * ni; };
  std::string columns = "    ";
  for (int i = 1; i <= ICOLS; ++i) columns += io::fstring("(I4)", {i});
  auto row_of = [&](const std::vector<std::string>& map, int j) {
    std::string s;
    for (int i = 1; i <= ICOLS; ++i) s += map[idx(i, j)];
    return s;
  };
  io::Unit& out = open_output_file("GVCMASK.OUT");
  for (int k = KC; k >= 1; --k) {
    for (int j = 1; j <= JROWS; ++j)
      for (int i = 1; i <= ICOLS; ++i) {
        const std::size_t c = idx(i, j);
        cell1[c] = cell2[c] = "|   ";
        face[c] = "+ - ";
        if (!is_scheme_cell(i, j)) continue;
        const int l = LIJMAP(i, j);
        if (LGVCP(l, k)) cell1[c] = LGVCU(l, k) ? "U O " : "| O ";
        if (LGVCV(l, k)) face[c] = "+ V ";
        const bool u = LGVCU(l, k);
        const bool w = k >= 2 && LGVCW(l, k - 1);
        cell2[c] = u ? (w ? "U W " : "U   ") : (w ? "| W " : "|   ");
      }
    for (const std::vector<std::string>* map : {&cell1, &cell2}) {
      out.write_line("");
      out.write_line("");
      if (map == &cell1) {
        out.write_line(io::fstring("(A,I4)", {"GVCMASK FOR LAYER  ", k}));
        out.write_line("");
      }
      out.write_line(columns);
      out.write_line("     " + row_of(face, 1));
      for (int j = JROWS; j >= 1; --j) {
        out.write_line(io::fstring("(I3)", {j}) + "  " + row_of(*map, j));
        out.write_line("     " + row_of(face, j));
      }
    }
  }
  io::close(1);
}

}  // namespace

void clear_dead_layers() {
  auto clear2 = [](RArr2& f, RArr2* f1) {
    for (int k = 1; k <= KC; ++k)
      for (int l = 1; l <= LC; ++l)
        if (k < KGVCP(l)) {
          f(l, k) = 0.0f;
          if (f1) (*f1)(l, k) = 0.0f;
        }
  };
  auto clear3 = [](RArr3& f, int members) {
    for (int m = 1; m <= members; ++m)
      for (int k = 1; k <= KC; ++k)
        for (int l = 1; l <= LC; ++l)
          if (k < KGVCP(l)) f(l, k, m) = 0.0f;
  };
  if (TRANSW(1) > 0) clear2(SAL, &SAL1);
  if (TRANSW(2) > 0) clear2(TEM, &TEM1);
  if (TRANSW(3) > 0) clear2(DYE, &DYE1);
  if (TRANSW(5) > 0) clear3(TOX, NTOX);
  if (TRANSW(6) > 0) clear3(SED, NSED);
  if (TRANSW(7) > 0) clear3(SND, NSND);
}

void SETGVC() {
  // Defaults: every cell uses all layers at scale 1; the closed-boundary
  // dummy cell has scale 0.
  for (RArr1* a : {&GVCSCL, &GVCSCU, &GVCSCV, &GVCSCLI, &GVCSCUI, &GVCSCVI}) (*a)(1) = 1.0f;
  GVCSCL(LC) = 0.0f;
  for (RArr1* a : {&GVCSCU, &GVCSCV, &GVCSCLI, &GVCSCUI, &GVCSCVI}) (*a)(LC) = 1.0f;
  for (int l = 1; l <= LC; ++l) KGVCP(l) = KGVCU(l) = KGVCV(l) = 1;
  // Fraction of the depth above each interface.
  RArr1 ztop(Dim(0, KC));
  for (int k = KC - 1; k >= 0; --k) ztop(k) = ztop(k + 1) + DZC(k + 1);
  IArr2 count_map(Dim(0, ICOLS + 1), Dim(0, JROWS + 1));

  read_cellgvc();
  set_scheme_codes();
  std::vector<float> bottom(static_cast<std::size_t>(LC) + 1, 0.0f);
  if (IGVCOPT == 0 || IGVCOPT == 1) check_fixed_count();
  if (IGVCOPT == 0) {
    layers_from_file(count_map);
    write_gvclayer_out(bottom);
  } else if (IGVCOPT == 1) {
    layers_from_bottom(count_map, bottom, ztop);
    write_gvclayer_out(bottom);
  }
  if (KC < 10) write_celllay_out(count_map);

  const int kc = std::max(KC, 1);
  ensure_gvc_layer_fields();
  LGVCW.allocate(LC, kc);
  for (FArray<bool, 2>* a : {&LGVCP, &LGVCU, &LGVCV}) a->fill(false);
  for (int l = 2; l <= LA; ++l)
    for (int k = KGVCP(l); k <= KC; ++k) LGVCP(l, k) = true;
  set_face_layers();
  set_face_depths();
  for (RArr2* a : {&GVCZU, &GVCZV, &GVCZAU, &GVCZAV}) a->allocate(LC, kc);
  for (IArr1* a : {&KGVCZU, &KGVCZV}) a->allocate(LC);
  set_face_geometry();
  clear_dead_layers();
  set_proximity();
  scale_point_sources();
  check_withdrawal_layers();
  if (IMASK == 2) CELLMASKGVC();
  write_gvcmask();
}

}  // namespace tamo
