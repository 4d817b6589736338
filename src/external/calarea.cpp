// Cross-section lookup of the one-dimensional channel network.
//
// Fields read: NCHSEC, ZCHSEC, ACHSECX, BCHSECX, CCHSECX, ACHSECY, BCHSECY,
// CCHSECY, LCTYPE, LSCELL, LNCELL, IL, JL, N, HP, H1P, the junction lists
// NJUNX, LJUNX, KJUNX, NJUNY, LJUNY, KJUNY and the open-boundary lists LELW,
// LELE, LELS, LELN. Fields written: ACHX, ACHY, ACHX1, ACHY1, PCHX, PCHY,
// BWCHX, BWCHY, BTOPCH, ACHU, PCHU, BWCHU, ACHV, PCHV, BWCHV and, in mode 3,
// HP. A cell receives only the values of its own direction.
#include <algorithm>

#include "external/channel.hpp"
#include "platform/fformat.hpp"
#include "platform/stop.hpp"
#include "platform/units.hpp"
#include "state/clock.hpp"
#include "state/forcing.hpp"
#include "state/geometry.hpp"
#include "state/grid.hpp"
#include "state/hydro.hpp"

namespace tamo {

namespace {

// The table segment m..m+1 of a cell that holds a lookup value, with the
// weights of its two points.
struct Segment {
  int m;
  float w_low, w_high;
};

// Searches column T of cell L for x: the first segment whose upper point is
// not below x (a value equal to an inner point stays on the lower segment,
// one below the first point extrapolates from the first segment). A value
// beyond the last point, or a table of fewer than two points, ends the run
// before anything of the cell is stored.
Segment find_segment(const RArr2& T, int L, float x, int IA) {
  const int n = std::min(NCHSEC(L), T.ubound(1));
  int m = 1;
  while (m + 1 <= n && x > T(m + 1, L)) ++m;
  if (m + 1 > n) {
    const char* text = " 1D CHAN ERROR N,I,J,IA = ";
    if (io::is_open(8)) io::fwrite(8, "(A,I10,3I5)", {text, N, L, IA});
    fatal(io::fstring("(A,I10,3I5)", {text, N, IL(L), JL(L), IA}), {6});
  }
  const float span = T(m + 1, L) - T(m, L);
  return {m, (T(m + 1, L) - x) / span, (x - T(m, L)) / span};
}

float interpolate(const RArr2& Q, int L, const Segment& s) {
  return s.w_low * Q(s.m, L) + s.w_high * Q(s.m + 1, L);
}

// Top width (m): the slope dA/dh of the area column A on the segment.
float top_width(const RArr2& A, int L, const Segment& s) {
  return (A(s.m + 1, L) - A(s.m, L)) / (ZCHSEC(s.m + 1, L) - ZCHSEC(s.m, L));
}

// Areas of the level one back, from H1P.
void areas_one_back() {
  for (int L = 2; L <= LA; ++L) {
    const Segment s = find_segment(ZCHSEC, L, H1P(L), 1);
    if (LCTYPE(L) == 6) ACHX1(L) = interpolate(ACHSECX, L, s);
    if (LCTYPE(L) == 7) ACHY1(L) = interpolate(ACHSECY, L, s);
  }
}

// New-level area, perimeter, wind width and top width from the depth HP.
void sections_from_depth() {
  for (int L = 2; L <= LA; ++L) {
    const Segment s = find_segment(ZCHSEC, L, HP(L), 2);
    if (LCTYPE(L) == 6) {
      ACHX(L) = interpolate(ACHSECX, L, s);
      PCHX(L) = interpolate(BCHSECX, L, s);
      BWCHX(L) = interpolate(CCHSECX, L, s);
      BTOPCH(L) = top_width(ACHSECX, L, s);
    } else if (LCTYPE(L) == 7) {
      ACHY(L) = interpolate(ACHSECY, L, s);
      PCHY(L) = interpolate(BCHSECY, L, s);
      BWCHY(L) = interpolate(CCHSECY, L, s);
      BTOPCH(L) = top_width(ACHSECY, L, s);
    }
  }
}

// Depth, perimeter and top width back from the new-level areas, first of
// the east-west cells, then of the north-south cells. The wind widths keep
// their set-up values.
void depths_from_areas() {
  struct Direction {
    int type;
    RArr1 &area, &perimeter;
    const RArr2 &area_table, &perimeter_table;
  };
  const Direction directions[] = {{6, ACHX, PCHX, ACHSECX, BCHSECX}, {7, ACHY, PCHY, ACHSECY, BCHSECY}};
  for (const Direction& d : directions)
    for (int L = 2; L <= LA; ++L) {
      if (LCTYPE(L) != d.type) continue;
      const Segment s = find_segment(d.area_table, L, d.area(L), 3);
      HP(L) = interpolate(ZCHSEC, L, s);
      d.perimeter(L) = interpolate(d.perimeter_table, L, s);
      BTOPCH(L) = top_width(d.area_table, L, s);
    }
}

// Areas of the open-boundary cells from HP: west, east, south, north lists.
void boundary_areas() {
  auto along = [](const IArr1& cells, int count, RArr1& area, const RArr2& table) {
    for (int n = 1; n <= count; ++n) {
      const int L = cells(n);
      area(L) = interpolate(table, L, find_segment(ZCHSEC, L, HP(L), 4));
    }
  };
  along(LELW, NELW, ACHX, ACHSECX);
  along(LELE, NELE, ACHX, ACHSECX);
  along(LELS, NELS, ACHY, ACHSECY);
  along(LELN, NELN, ACHY, ACHSECY);
}

// Face geometry: the mean of the two cells along the channel, then the
// junction faces. An east-west junction gives the face to its north
// (code 1), to its south (code 2) or both (3) the values of the branch
// cell beyond it; a north-south junction does the same for its east and
// west faces, for area and perimeter only.
void faces_and_junctions() {
  for (int L = 2; L <= LA; ++L) {
    if (LCTYPE(L) == 6) {
      ACHU(L) = 0.5f * (ACHX(L) + ACHX(L - 1));
      PCHU(L) = 0.5f * (PCHX(L) + PCHX(L - 1));
      BWCHU(L) = 0.5f * (BWCHX(L) + BWCHX(L - 1));
    } else if (LCTYPE(L) == 7) {
      const int LS = LSCELL(L);
      ACHV(L) = 0.5f * (ACHY(L) + ACHY(LS));
      PCHV(L) = 0.5f * (PCHY(L) + PCHY(LS));
      BWCHV(L) = 0.5f * (BWCHY(L) + BWCHY(LS));
    }
  }
  for (int j = 1; j <= NJUNX; ++j) {
    const int L = LJUNX(j), code = KJUNX(j);
    if (code == 1 || code == 3) {
      const int LN = LNCELL(L);
      ACHV(LN) = ACHY(LN);
      PCHV(LN) = PCHY(LN);
      BWCHV(LN) = BWCHY(LN);
    }
    if (code == 2 || code == 3) {
      const int LS = LSCELL(L);
      ACHV(L) = ACHY(LS);
      PCHV(L) = PCHY(LS);
      BWCHV(L) = BWCHY(LS);
    }
  }
  for (int j = 1; j <= NJUNY; ++j) {
    const int L = LJUNY(j), code = KJUNY(j);
    if (code == 1 || code == 3) {
      ACHU(L + 1) = ACHX(L + 1);
      PCHU(L + 1) = PCHX(L + 1);
    }
    if (code == 2 || code == 3) {
      ACHU(L) = ACHX(L - 1);
      PCHU(L) = PCHX(L - 1);
    }
  }
}

// "CALAREA.DIA" is created (empty) by the first depth update of a run; the
// set-up lookup marks the run as new.
bool diagnostic_file_made = false;

void make_diagnostic_file() {
  if (diagnostic_file_made) return;
  io::OpenOptions append;
  append.position = io::FilePosition::Append;
  const int unit = io::free_unit();
  io::open(unit, "CALAREA.DIA", append);
  io::close(unit);
  diagnostic_file_made = true;
}

}  // namespace

void CALAREA(int IA) {
  switch (IA) {
    case 2:
      diagnostic_file_made = false;
      sections_from_depth();
      faces_and_junctions();
      break;
    case 3:
      make_diagnostic_file();
      depths_from_areas();
      faces_and_junctions();
      break;
    case 4:
      boundary_areas();
      break;
    default:
      areas_one_back();
      break;
  }
}

}  // namespace tamo
