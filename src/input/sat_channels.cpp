// Channel files of the satellite stage: the sub-grid channel connections of
// "MODCHAN.INP", and the tabulated cross-sections ("CHANSEC.INP") and
// junctions ("CHANJUN.INP") of the one-dimensional channel network.
//
// Fields written: NMDCH and the connection tables with their controls and
// exchange flows; NCHSEC, CHSECREF, ZCHSEC and the section areas and widths
// along I and J; NJUNX, NJUNY and the junction tables. Fields read:
// IMDCHAN, I1DCHAN, LCTYPE and the cell map.
#include <algorithm>
#include <string>
#include <vector>

#include "input/sat_files.hpp"
#include "input/satellite.hpp"
#include "platform/fformat.hpp"
#include "state/controls.hpp"
#include "state/geometry.hpp"
#include "platform/stop.hpp"
#include "state/grid.hpp"

namespace tamo {

namespace {

// "MODCHAN.INP": the counts and controls, then one connection per read in
// layout 1 (seven integers) or layout 2 (the same and the connection length
// and dry depth). The exchange flows start at zero. A partner given as
// column 1, row 1 stands for no partner: the land cell 1. Layout 1 gives no
// length: it is left negative, for the set-up's default of a quarter of the
// host's width.
void read_modchan() {
  NMDCH = 0;
  if (IMDCHAN <= 0) return;
  SatelliteFile f("MODCHAN.INP", 8);
  if (IMDCHAN != 1 && IMDCHAN != 2) return;
  f.read_untested(NMDCH, IMDCHOUT, NMDCHOUT);
  f.read_untested(MDCHITM, MDCHOPT, MDCHWT);
  const int n = std::max(NMDCH, 0);
  for (IArr1* a : {&ICHNTYP, &ICHNH, &JCHNH, &ICHNU, &JCHNU, &ICHNV, &JCHNV, &LCHNH, &LCHNU, &LCHNV})
    a->allocate(n);
  for (RArr1* a : {&CHNLEN, &CHNDRY, &QCHNU, &QCHNV, &QCHNU1, &QCHNV1}) a->allocate(n);
  for (int m = 1; m <= n; ++m) {
    if (IMDCHAN == 1) {
      f.read_untested(ICHNTYP(m), ICHNH(m), JCHNH(m), ICHNU(m), JCHNU(m), ICHNV(m), JCHNV(m));
      CHNLEN(m) = -1.0f;
    } else
      f.read_untested(ICHNTYP(m), ICHNH(m), JCHNH(m), ICHNU(m), JCHNU(m), ICHNV(m), JCHNV(m),
                      CHNLEN(m), CHNDRY(m));
    QCHNU(m) = QCHNV(m) = QCHNU1(m) = QCHNV1(m) = 0.0f;
  }
  f.close();
  channel_link_cells();
}

// The lookup of a channel cell interpolates in its table of depths and of
// the areas along its direction, and the channel equations take the width
// across the channel as 1 m: a water cell that is no channel cell, a table
// of fewer than two points, depths or areas that do not rise from point to
// point, or a cross width other than 1 m cannot be computed.
void check_section(int l, int points) {
  const std::string cell = " CHANSEC.INP: THE CELL I,J = " + std::to_string(IL(l)) + "," + std::to_string(JL(l));
  const int type = LCTYPE(l);
  if (type != 6 && type != 7)
    fatal(cell + " HAS CELL TYPE " + std::to_string(type) + ": ONLY CHANNEL CELLS (TYPE 6 OR 7) TAKE A SECTION",
          {6, 8, 7});
  if (points < 2) fatal(cell + " HAS " + std::to_string(points) + " SECTION POINTS: AT LEAST 2 ARE NEEDED", {6, 8, 7});
  const RArr2& area = type == 6 ? ACHSECX : ACHSECY;
  for (int m = 2; m <= points; ++m)
    if (!(ZCHSEC(m, l) > ZCHSEC(m - 1, l)) || !(area(m, l) > area(m - 1, l)))
      fatal(cell + ": THE DEPTH AND THE AREA OF SECTION POINT " + std::to_string(m) +
                " DO NOT BOTH EXCEED THOSE OF POINT " + std::to_string(m - 1),
            {6, 8, 7});
  const float cross = type == 6 ? DYCELL(l) : DXCELL(l);
  if (cross != 1.0f)
    fatal(io::fstring("(A,A,1PE12.4,A)", {cell, type == 6 ? " HAS DYCELL =" : " HAS DXCELL =", cross,
                                          " M: A CHANNEL CELL IS 1 M WIDE ACROSS ITS FLOW (SET IT IN DXDY.INP)"}),
          {6, 8, 7});
}

// "CHANSEC.INP": one record per water cell (any order), each followed, for
// a channel cell of type 6 (flow along I) or 7 (flow along J), by its
// section points: elevation, area and the two widths. The record's factor
// scales lengths and elevations (areas by its square); flag 0 makes the
// elevations relative to the scaled reference elevation.
void read_chansec() {
  struct Point {
    float z, a, b, c;
  };
  struct Section {
    int l, flag, type;
    float ref, fac;
    std::vector<Point> points;
  };
  SatelliteFile f("CHANSEC.INP", 21);
  NCHSEC.allocate(LC);
  std::vector<Section> sections;
  int most = 0;
  for (int r = 1; r <= LC - 2; ++r) {
    int i = 0, j = 0, flag = 0, count = 0;
    float ref = 0.0f, fac = 0.0f;
    f.read_untested(i, j, flag, count, ref, fac);
    Section s{f.cell_at(i, j, r), flag, 0, ref, fac, {}};
    s.type = LCTYPE(s.l);
    NCHSEC(s.l) = count;
    if (s.type == 6 || s.type == 7)
      for (int m = 1; m <= count; ++m) {
        Point p{};
        f.read_untested(p.z, p.a, p.b, p.c);
        s.points.push_back(p);
      }
    most = std::max(most, static_cast<int>(s.points.size()));
    sections.push_back(std::move(s));
  }
  f.close();

  CHSECREF.allocate(LC);
  for (RArr2* a : {&ZCHSEC, &ACHSECX, &BCHSECX, &CCHSECX, &ACHSECY, &BCHSECY, &CCHSECY})
    a->allocate(std::max(most, 1), LC);
  for (const Section& s : sections) {
    const int l = s.l;
    CHSECREF(l) = s.ref;
    const bool along_i = s.type == 6;
    RArr2& a = along_i ? ACHSECX : ACHSECY;
    RArr2& b = along_i ? BCHSECX : BCHSECY;
    RArr2& c = along_i ? CCHSECX : CCHSECY;
    RArr2& a_other = along_i ? ACHSECY : ACHSECX;
    RArr2& b_other = along_i ? BCHSECY : BCHSECX;
    RArr2& c_other = along_i ? CCHSECY : CCHSECX;
    for (int m = 1; m <= static_cast<int>(s.points.size()); ++m) {
      const Point& p = s.points[static_cast<std::size_t>(m - 1)];
      ZCHSEC(m, l) = p.z;
      a(m, l) = p.a;
      b(m, l) = p.b;
      c(m, l) = p.c;
      a_other(m, l) = 1.0f;
      b_other(m, l) = 1.0f;
      c_other(m, l) = 0.0f;
    }
    const float fac = s.fac;
    CHSECREF(l) = fac * CHSECREF(l);
    for (int m = 1; m <= static_cast<int>(s.points.size()); ++m) {
      ZCHSEC(m, l) *= fac;
      BCHSECX(m, l) *= fac;
      CCHSECX(m, l) *= fac;
      BCHSECY(m, l) *= fac;
      CCHSECY(m, l) *= fac;
      ACHSECX(m, l) *= fac * fac;
      ACHSECY(m, l) *= fac * fac;
      if (s.flag == 0) ZCHSEC(m, l) -= CHSECREF(l);
    }
  }
  for (const Section& s : sections) check_section(s.l, static_cast<int>(s.points.size()));
}

// "CHANJUN.INP": the junction count, then per junction its cell, its kind
// (1 or 2; other kinds are passed over) and its code.
void read_chanjun() {
  NJUNX = NJUNY = 0;
  SatelliteFile f("CHANJUN.INP", 17);
  int count = 0;
  f.read_untested(count);
  const int n = std::max(count, 0);
  for (IArr1* a : {&LJUNX, &KJUNX, &LJUNY, &KJUNY}) a->allocate(n);
  for (int r = 1; r <= n; ++r) {
    int i = 0, j = 0, kind = 0, code = 0;
    f.read_untested(i, j, kind, code);
    if (kind == 1) {
      ++NJUNX;
      LJUNX(NJUNX) = f.cell_at(i, j, r);
      KJUNX(NJUNX) = code;
    } else if (kind == 2) {
      ++NJUNY;
      LJUNY(NJUNY) = f.cell_at(i, j, r);
      KJUNY(NJUNY) = code;
    }
  }
}

}  // namespace

void channel_link_cells() {
  if (NMDCH <= 0) return;
  for (IArr1* a : {&LCHNH, &LCHNU, &LCHNV}) a->ensure(NMDCH);
  auto partner = [](int i, int j, int m) { return i == 1 && j == 1 ? 1 : record_cell_at("MODCHAN.INP", i, j, m); };
  for (int m = 1; m <= NMDCH; ++m) {
    LCHNH(m) = record_cell_at("MODCHAN.INP", ICHNH(m), JCHNH(m), m);
    LCHNV(m) = partner(ICHNV(m), JCHNV(m), m);
    LCHNU(m) = partner(ICHNU(m), JCHNU(m), m);
  }
}

void check_channel_links() {
  for (int m = 1; m <= NMDCH; ++m) {
    const int type = ICHNTYP(m);
    if (type != 1 && type != 2) continue;
    const std::string head = "  CONNECTION " + std::to_string(m) + " OF FILE MODCHAN.INP";
    const int lh = LCHNH(m);
    const int lp = type == 1 ? LCHNU(m) : LCHNV(m);
    if (lp <= 1)
      fatal(head + " HAS TYPE " + std::to_string(type) + " AND NO PARTNER", {6, 8, 7});
    for (int l : {lh, lp})
      if (PBMASK(l) == 0.0f)
        fatal(head + " JOINS THE OPEN-BOUNDARY CELL I,J = " + std::to_string(IL(l)) + "," +
                  std::to_string(JL(l)),
              {6, 8, 7});
    const float half = 0.5f * (type == 1 ? DYCELL(lp) : DXCELL(lp));
    if (CHNLEN(m) + half == 0.0f) fatal(head + " HAS LENGTH 0", {6, 8, 7});
  }
}

void read_channel_files() {
  read_modchan();
  if (I1DCHAN > 0) {
    read_chansec();
    read_chanjun();
  }
}

}  // namespace tamo
