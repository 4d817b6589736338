// The cell map: the one-dimensional numbering of the water cells of the
// cell-type map, the tables that lead from a cell to its neighbours, the
// second numbering of the linkage map, the red-black cell lists with their
// colour neighbour tables, and the optional map onto the global grid of the
// three-dimensional output. Built once, before any cell-addressed file is
// read, in time linear in the grid size. The fields it reads and writes are
// listed with CELLMAP in the header.
#include "input/cellmap.hpp"

#include <algorithm>
#include <string>

#include "input/positions.hpp"
#include "input/satellite.hpp"
#include "platform/fformat.hpp"
#include "platform/stop.hpp"
#include "platform/units.hpp"
#include "state/allocate.hpp"
#include "state/controls.hpp"
#include "state/grid.hpp"
#include "state/hydro.hpp"
#include "state/output.hpp"

namespace tamo {

namespace {

bool is_water_type(int t) { return t >= 1 && t <= 8; }

// Neighbour rule of the six tables of the first numbering: a closed (type
// 9) grid cell gives LC, a water cell its index, anything else 1 (land).
// The ring of land round the grid maps makes the edge rows and columns safe.
int neighbour(int i, int j) {
  if (IJCT(i, j) == 9) return LC;
  const int l = LIJMAP(i, j);
  return l > 0 ? l : 1;
}

void write_to_listing_and_log(const std::string& line) {
  for (int u : {7, 8})
    if (io::Unit* out = io::find(u)) out->write_line(line);
}

// Numbers the cells of IJCTCLT whose code the linkage option admits.
void build_second_numbering() {
  const int top = IWASP >= 6 ? 6 : 8;
  int count = 0;
  for (int j = 1; j <= JROWS; ++j)
    for (int i = 1; i <= ICOLS; ++i)
      if (IJCTCLT(i, j) >= 1 && IJCTCLT(i, j) <= top) ++count;
  LACLT = count + 1;
  LCLT = LACLT + 1;
  for (IArr1* a : {&ILCLT, &JLCLT, &LCTCLT, &LNCLT, &LSCLT}) a->allocate(LCLT);
  LIJCLT.fill(0);
  int lt = 2;
  for (int j = 1; j <= JROWS; ++j)
    for (int i = 1; i <= ICOLS; ++i) {
      const int t = IJCTCLT(i, j);
      if (t < 1 || t > top) continue;
      ILCLT(lt) = i;
      JLCLT(lt) = j;
      LCTCLT(lt) = t;
      LIJCLT(i, j) = lt;
      ++lt;
    }
  write_to_listing_and_log(io::fstring("(2I10)", {LACLT, LCLT}));
}

void build_second_neighbours() {
  LNCLT(1) = LCLT;
  LSCLT(1) = LCLT;
  LNCLT(LCLT) = 1;
  LSCLT(LCLT) = 1;
  for (int lt = 2; lt <= LACLT; ++lt) {
    const int i = ILCLT(lt), j = JLCLT(lt);
    LNCLT(lt) = IJCTCLT(i, j + 1) == 9 ? LCLT : LIJCLT(i, j + 1);
    LSCLT(lt) = IJCTCLT(i, j - 1) == 9 ? LCLT : LIJCLT(i, j - 1);
  }
}

void build_neighbour_tables() {
  for (IArr1* t : {&LNCELL, &LSCELL, &LNECELL, &LNWCELL, &LSECELL, &LSWCELL}) {
    (*t)(1) = LC;
    (*t)(LC) = 1;
  }
  for (int l = 2; l <= LA; ++l) {
    const int i = IL(l), j = JL(l);
    LNCELL(l) = neighbour(i, j + 1);
    LSCELL(l) = neighbour(i, j - 1);
    LNECELL(l) = neighbour(i + 1, j + 1);
    LNWCELL(l) = neighbour(i - 1, j + 1);
    LSECELL(l) = neighbour(i + 1, j - 1);
    LSWCELL(l) = neighbour(i - 1, j - 1);
  }
}

// The extra north-south connections: the south member's north side is
// joined to the north member's south side, wherever the two lie.
void apply_connections() {
  if (ICONNECT <= 0) return;
  auto where = [](int p) { return "RECORD " + std::to_string(p) + " OF FILE MAPPGNS.INP"; };
  for (int p = 1; p <= NNSLINK; ++p) {
    const int ln = water_cell_at(INLINK(p), JNLINK(p), where(p));
    const int ls = water_cell_at(ISLINK(p), JSLINK(p), where(p));
    LNCELL(ls) = ln;
    LNECELL(ls) = neighbour(INLINK(p) + 1, JNLINK(p));
    LNWCELL(ls) = neighbour(INLINK(p) - 1, JNLINK(p));
  }
  for (int p = 1; p <= NNSLINK; ++p) {
    const int ln = LIJMAP(INLINK(p), JNLINK(p));
    const int ls = LIJMAP(ISLINK(p), JSLINK(p));
    LSCELL(ln) = ls;
    LSECELL(ln) = neighbour(ISLINK(p) + 1, JSLINK(p));
    LSWCELL(ln) = neighbour(ISLINK(p) - 1, JSLINK(p));
  }
}

// "GCELLMP.INP": the cells of the global grid of the three-dimensional output.
void read_global_map() {
  const int n = std::max(NGCELL, 0);
  IGCELL.allocate(n);
  JGCELL.allocate(n);
  LGCELL.allocate(n);
  if (ILXLY == 0 || NGCELL == 0) {
    ICOLSG = ICOLS;
    JROWSG = JROWS;
    return;
  }
  SatelliteFile f("GCELLMP.INP", 4);
  f.read_untested(ICOLSG, JROWSG);
  for (int r = 1; r <= n; ++r) {
    int ig = 0, jg = 0, i = 0, j = 0;
    f.read_untested(ig, jg, i, j);
    IGCELL(r) = ig;
    JGCELL(r) = jg;
    LGCELL(r) = f.cell_at(i, j, r);
  }
}

// The count of water cells of the map against LC of card 9, checked before
// any cell is numbered, so that the per-cell fields are sized by a count
// that the map and card 9 agree on.
void confirm_cell_count() {
  int count = 0;
  for (int j = 1; j <= JROWS; ++j)
    for (int i = 1; i <= ICOLS; ++i)
      if (is_water_type(IJCT(i, j))) ++count;
  if (count + 2 == LC) return;
  const std::string line = io::fstring(
      "(A,I5,A,A,I5)", {" LC =", count + 2, " DETERMINED IN CELLMAP",
                        " INCONSITENT WITH INPUT VALUE =", LC});
  fatal({line, "", ""}, {6, 7, 8});
}

// The water cells of IJCT row by row from the south-west, cells 2..LA, with
// the inverse map LIJMAP and the dummy cells 1 and LC at column and row 0.
void number_water_cells() {
  LIJMAP.fill(0);
  int l = 2;
  for (int j = 1; j <= JROWS; ++j)
    for (int i = 1; i <= ICOLS; ++i) {
      if (!is_water_type(IJCT(i, j))) continue;
      IL(l) = i;
      JL(l) = j;
      LCTYPE(l) = IJCT(i, j);
      LIJMAP(i, j) = l;
      ++l;
    }
  LA = l - 1;
  IL(1) = JL(1) = IL(LC) = JL(LC) = 0;
  write_to_listing_and_log(io::fstring("(A,I10)", {"  LA=", LA}));
  write_to_listing_and_log("");
  write_to_listing_and_log("");
}

// The red and black cell lists are swept by the relaxation solvers of the
// free surface (every ISOLVER but 9), by the volume adjustment of the
// transport-only mode whatever the solver, and by the vector snapshots of
// the red cells (layout 2); a run that sweeps them must not find them empty.
bool red_black_lists_swept() {
  return ISOLVER != 9 || IRESTRAN != 0 || (IVECHOUT > 0 && IVECHFMT == 2);
}

}  // namespace

void CELLMAP() {
  confirm_cell_count();
  size_cell_fields();
  number_water_cells();
  build_second_numbering();
  NRED = NBLACK = 0;
  if (red_black_lists_swept()) build_red_black_lists();
  build_neighbour_tables();
  apply_connections();
  build_second_neighbours();
  if (ISOLVER != 9) build_colour_tables();
  read_global_map();
}

}  // namespace tamo
