// Red-black ordering of the water cells for the relaxation and
// conjugate-gradient solvers of the free surface: the two colour lists, the
// maps from a cell to its place in its list, and compact tables that give
// for each cell of one colour the list positions of its four neighbours in
// the other colour's list, with the consistency report "RBCM.DIA".
#include <string>

#include "input/cellmap.hpp"
#include "input/satellite.hpp"
#include "platform/fformat.hpp"
#include "state/controls.hpp"
#include "state/grid.hpp"
#include "state/hydro.hpp"

namespace tamo {

namespace {

// Positions in the other colour's list of the north, south, east and west
// neighbours of the cells of one colour. `none` (count + 1 of the other
// list) stands for no neighbour of the other colour; a north or south
// neighbour that is land or of the same colour gives 0 through `pos_other`.
void colour_neighbours(const IArr1& list, int count, const IArr1& pos_other, int none,
                       int same_colour, IArr1& north, IArr1& south, IArr1& east, IArr1& west) {
  for (int n = 1; n <= count; ++n) {
    const int l = list(n);
    north(n) = LNCELL(l) == LC ? none : pos_other(LNCELL(l));
    south(n) = LSCELL(l) == LC ? none : pos_other(LSCELL(l));
    const int le = l + 1;
    east(n) = (le == LC || ISRED(le) == same_colour) ? none : pos_other(le);
    const int lw = l - 1;
    west(n) = (lw == 1 || ISRED(lw) == same_colour) ? none : pos_other(lw);
  }
}

// Lines of "RBCM.DIA" for cells whose north or south neighbour in the
// colour table does not lie in the grid position above or below them.
void report_colour(io::Unit& out, const IArr1& list, int count, const IArr1& north,
                   const IArr1& south, const IArr1& other_list, int none, const char* nlabel,
                   const char* slabel) {
  auto line = [&](const char* label, int n, int l, int i, int j, int in, int jn) {
    out.write_line(io::fstring("(A,6I6)", {label, n, l, i, j, in, jn}));
    out.write_line("");
  };
  for (int n = 1; n <= count; ++n) {
    const int l = list(n), i = IL(l), j = JL(l);
    if (north(n) != 0 && north(n) != none) {
      const int ln = other_list(north(n));
      const int in = IL(ln), jn = JL(ln);
      if (in != i) line(nlabel, n, l, i, j, in, jn);
      if (jn != j + 1) line(nlabel, n, l, i, j, in, jn);
    }
    if (south(n) != 0 && south(n) != none) {
      const int ls = other_list(south(n));
      const int is = IL(ls), js = JL(ls);
      if (is != i) line(slabel, n, l, i, j, is, js);
      if (js != j - 1) line(slabel, n, l, i, j, is, js);
    }
  }
}

}  // namespace

void build_red_black_lists() {
  NRED = 0;
  NBLACK = 0;
  for (int l = 2; l <= LA; ++l) ((IL(l) + JL(l)) % 2 == 0 ? NRED : NBLACK) += 1;
  LRED.allocate(NRED);
  LBLACK.allocate(NBLACK);
  ISRED.fill(0);
  IREDOF.fill(0);
  IBLKOF.fill(0);
  int nr = 0, nb = 0;
  for (int l = 2; l <= LA; ++l) {
    if ((IL(l) + JL(l)) % 2 == 0) {
      LRED(++nr) = l;
      IREDOF(l) = nr;
      ISRED(l) = 1;
    } else {
      LBLACK(++nb) = l;
      IBLKOF(l) = nb;
    }
  }
  for (IArr1* a : {&IRNB, &IRSB, &IREB, &IRWB}) a->allocate(NRED);
  for (IArr1* a : {&IBNR, &IBSR, &IBER, &IBWR}) a->allocate(NBLACK);
}

void fill_colour_tables() {
  colour_neighbours(LRED, NRED, IBLKOF, NBLACK + 1, 1, IRNB, IRSB, IREB, IRWB);
  colour_neighbours(LBLACK, NBLACK, IREDOF, NRED + 1, 0, IBNR, IBSR, IBER, IBWR);
}

void build_colour_tables() {
  fill_colour_tables();
  if (ISOLVER == 2) return;
  io::Unit& out = open_output_file("RBCM.DIA");
  report_colour(out, LRED, NRED, IRNB, IRSB, LBLACK, NBLACK + 1,
                " NERR, LR,LTMP,ITMP,JTMP,INTMP,JNTMP = ",
                " SERR, LR,LTMP,ITMP,JTMP,ISTMP,JSTMP = ");
  report_colour(out, LBLACK, NBLACK, IBNR, IBSR, LRED, NRED + 1,
                " NERR, LB,LTMP,ITMP,JTMP,INTMP,JNTMP = ",
                " SERR, LB,LTMP,ITMP,JTMP,ISTMP,JSTMP = ");
  io::close(1);
}

}  // namespace tamo
