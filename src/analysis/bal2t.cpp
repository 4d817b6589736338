// Two-time-level balance: the opening of a period (BAL2T1) and what each
// pass adds to the outflow books: the open-boundary fluxes (BAL2T2), the
// sources and sinks (BAL2T3A), the bed exchange of the sediment and toxic
// step (BAL2T3B), stress work, shear dissipation and buoyancy mixing
// (BAL2T4), and the combined source-and-bed form BAL2T3.
//
// Every total and every increment of one call is summed in double precision
// in the order of the cells, layers and classes, then rounded once into its
// single-precision book, so that a book over many cell-layers is not lost
// in rounding. Volumes and energies are weighted by PBMASK (0 where the
// surface is prescribed), masses by SCONC (0 at the concentration boundary
// cells). In the channel network a channel cell holds CELLAREA times its
// flow section, so the water volume and the masses of salt, dye and the
// classes in the water column weigh it by its section in place of its
// depth; the energies, the momenta and the bed keep the depth and the plan
// area.
//
// Fields read: HP, H1P, H2P, P, BELV, UHDYE, VHDXE, U, V, UHDY2, VHDX2, SAL,
// SAL1, DYE, DYE1, SED, SED1, SND, SND1, TOX, TOX1, BUOY, AV, AB, KBT, HBED,
// SEDB, SNDB, TOXB, SEDF, SNDF, TOXF, TOXFB, TADFLUX, bank-erosion and bed-load
// fluxes, QMORPH, QSUME, QDRYLOSS, QGWL, the source, structure and pair
// tables with QSERT, CSERT, QWRSERT, CQWRSERT, BSTRX, BSTRY, TAUSX, TAUSY,
// CELLAREA, PBMASK, SCONC, DZC, Z, G, GI, RDYFACU, RDXFACV, RHU, RHV,
// GBUOYNOW, DT, DTDYN, IDTDYN, DTSEDSUM, NBALCNT, IBAL1ST, and in the
// channel network LCTYPE, ACHX, ACHY. Written: the books of src/state/balance.hpp and BUDCOL.
//
// For the three-level books it also keeps, at the start of each step, the
// open-boundary concentrations that the step's leapfrog pass advects from
// (SALOBC2, DYEOBC2, SEDOBC2, SNDOBC2, LOBCKEPT) and takes the faces of the
// centred and mid-level upwind schemes by ADVOPT and IADVALT.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "analysis/analysis.hpp"
#include "analysis/balance.hpp"
#include "forcing/forcing.hpp"
#include "platform/fformat.hpp"
#include "platform/units.hpp"
#include "state/balance.hpp"
#include "state/bed.hpp"
#include "state/boundaries.hpp"
#include "state/clock.hpp"
#include "state/constants.hpp"
#include "state/constituents.hpp"
#include "state/controls.hpp"
#include "state/drivers.hpp"
#include "state/forcing.hpp"
#include "state/geometry.hpp"
#include "state/grid.hpp"
#include "state/hydro.hpp"
#include "state/mixing.hpp"
#include "state/output.hpp"
#include "state/sediment_step.hpp"
#include "state/series.hpp"
#include "state/transport.hpp"
#include "waterquality/wqspan.hpp"

namespace tamo {

namespace {

double step_length() { return IDTDYN != 0 ? DTDYN : DT; }
double zmid(int K) { return 0.5 * (static_cast<double>(Z(K - 1)) + Z(K)); }
double area(int L) { return CELLAREA(L); }

double bed_volume() {
  double s = 0;
  for (int L = 2; L <= LA; ++L)
    for (int K = 1; K <= KBT(L) && K <= HBED.ubound(2); ++K) s += double(HBED(L, K)) * PBMASK(L) * area(L);
  return s;
}

double bed_mass(const RArr3& b, int n) {
  double s = 0;
  for (int L = 2; L <= LA; ++L)
    for (int K = 1; K <= KBT(L) && K <= b.ubound(2); ++K) s += double(SCONC(L)) * area(L) * b(L, K, n);
  return s;
}

}  // namespace

// ---- Totals of the opening and of the report ------------------------------

const RArr1& water_column(const RArr1& h) {
  if (I1DCHAN <= 0) return h;
  for (int L = 1; L <= LC; ++L)
    BUDCOL(L) = !wq_section_measure(L) ? h(L) : LCTYPE(L) == 6 ? ACHX(L) : ACHY(L);
  return BUDCOL;
}

double water_volume(const RArr1& h) {
  double s = 0;
  for (int L = 2; L <= LA; ++L) s += double(PBMASK(L)) * area(L) * h(L);
  return s;
}

namespace {
// Thickness share of layer K of cell L relative to DZC(K): 1 on sigma
// layers; on generalized vertical layers the stretch GVCSCL of the active
// layers and 0 below the bottom active layer KGVCP.
inline double layer_stretch(int L, int K) {
  if (IGVC != 1) return 1.0;
  return K >= KGVCP(L) ? double(GVCSCL(L)) : 0.0;
}
// Layer scale of the face of cell L (1 on sigma layers).
inline float face_stretch_u(int L) { return IGVC == 1 ? GVCSCU(L) : 1.0f; }
inline float face_stretch_v(int L) { return IGVC == 1 ? GVCSCV(L) : 1.0f; }
}  // namespace

double layer_mass(const RArr1& h, const RArr2& c) {
  double s = 0;
  for (int K = 1; K <= KC; ++K)
    for (int L = 2; L <= LA; ++L) s += double(SCONC(L)) * DZC(K) * layer_stretch(L, K) * area(L) * h(L) * c(L, K);
  return s;
}

double class_mass(const RArr1& h, const RArr3& c, int n) {
  double s = 0;
  for (int K = 1; K <= KC; ++K)
    for (int L = 2; L <= LA; ++L)
      s += double(SCONC(L)) * DZC(K) * layer_stretch(L, K) * area(L) * h(L) * c(L, K, n);
  return s;
}

BalanceTotals balance_totals(Level level, bool with_classes) {
  const bool prev = level == Level::previous;
  const RArr1 &h = prev ? H1P : HP, &p = prev ? P1 : P, &qu = prev ? UHDY1E : UHDYE, &qv = prev ? VHDX1E : VHDXE;
  const RArr1 &rhu = prev ? RH1U : RHU, &rhv = prev ? RH1V : RHV;
  const RArr2 &u = prev ? U1 : U, &v = prev ? V1 : V, &buoy = prev ? BUOY1 : BUOY;
  BalanceTotals t;
  double umo = 0, vmo = 0, ppe = 0, bbe = 0, uue = 0, vve = 0;
  for (int L = 2; L <= LA; ++L) {
    const int LN = LNCELL(L);
    const double w = double(PBMASK(L)) * area(L) * h(L);
    umo += 0.5 * w * (double(RDYFACU(L)) * rhu(L) * qu(L) + double(RDYFACU(L + 1)) * rhu(L + 1) * qu(L + 1));
    vmo += 0.5 * w * (double(RDXFACV(L)) * rhv(L) * qv(L) + double(RDXFACV(LN)) * rhv(LN) * qv(LN));
    ppe += 0.5 * PBMASK(L) * area(L) * (double(GI) * p(L) * p(L) - double(G) * BELV(L) * BELV(L));
  }
  for (int K = 1; K <= KC; ++K)
    for (int L = 2; L <= LA; ++L) {
      const int LN = LNCELL(L);
      const double w = double(PBMASK(L)) * area(L) * h(L);
      bbe += double(DZC(K)) * GBUOYNOW * w * (BELV(L) + zmid(K) * h(L)) * buoy(L, K);
      const double us = double(u(L, K)) + u(L + 1, K), vs = double(v(L, K)) + v(LN, K);
      uue += 0.125 * DZC(K) * w * us * us;
      vve += 0.125 * DZC(K) * w * vs * vs;
    }
  // The water and what it carries: in the channel network the sections in
  // place of the depths of the channel cells.
  const RArr1& col = water_column(h);
  t.water = water_volume(col);
  t.umo = umo;
  t.vmo = vmo;
  t.ppe = ppe;
  t.bbe = bbe;
  t.uue = uue;
  t.vve = vve;
  t.sal = layer_mass(col, prev ? SAL1 : SAL);
  t.dye = layer_mass(col, prev ? DYE1 : DYE);
  if (!with_classes) return t;
  t.bed = bed_volume();
  const RArr1& colp = water_column(HP);
  for (int n = 1; n <= NSED; ++n) t.sedw.push_back(class_mass(colp, SED, n)), t.sedb.push_back(bed_mass(SEDB, n));
  for (int n = 1; n <= NSND; ++n) t.sndw.push_back(class_mass(colp, SND, n)), t.sndb.push_back(bed_mass(SNDB, n));
  for (int n = 1; n <= NTOX; ++n) t.toxw.push_back(class_mass(colp, TOX, n)), t.toxb.push_back(bed_mass(TOXB, n));
  return t;
}

// A period opens at the run's first step (the counter at its start-up 1,
// no report yet) and at the step after each report (the counter at 0), so
// that each period starts from the volume at which the one before ended
// and no step falls between two periods.
void BAL2T1() {
  if (NBALCNT > 1 || (NBALCNT == 1 && IBAL1ST != 1)) return;
  for (RArr1* a : {&SEDBEG2T, &SEDBEG2TW, &SEDBEG2TB, &SNDBEG2T, &SNDBEG2TW, &SNDBEG2TB, &TOXBEG2T, &TOXBEG2TW,
                   &TOXBEG2TB, &SEDOUT2T, &SEDFLUX2T, &SNDOUT2T, &SNDFLUX2T, &SBLOUT2T, &SNDFBL2T, &TOXOUT2T,
                   &TOXFLUXW2T, &TOXFLUXB2T, &TADFLUX2T, &TOXFBL2T, &TOXBLB2T})
    a->fill(0.0f);
  VOLOUT = WVOLOUT = BVOLOUT2T = SALOUT = DYEOUT = UMOOUT = VMOOUT = UUEOUT = VVEOUT = PPEOUT = BBEOUT = 0.0f;
  VOLMORPH2T = DYEOUT2T = 0.0f;
  const BalanceTotals t = balance_totals();
  VOLBEG = WVOLBEG2T = static_cast<float>(t.water);
  UMOBEG = static_cast<float>(t.umo);
  VMOBEG = static_cast<float>(t.vmo);
  PPEBEG = static_cast<float>(t.ppe);
  AMOBEG = std::sqrt(UMOBEG * UMOBEG + VMOBEG * VMOBEG);
  BBEBEG = static_cast<float>(t.bbe);
  UUEBEG = static_cast<float>(t.uue);
  VVEBEG = static_cast<float>(t.vve);
  SALBEG = static_cast<float>(t.sal);
  DYEBEG = DYEBEG2T = static_cast<float>(t.dye);
  for (int n = 1; n <= NSED; ++n) {
    SEDBEG2TW(n) = static_cast<float>(t.sedw[n - 1]);
    SEDBEG2TB(n) = static_cast<float>(t.sedb[n - 1]);
    SEDBEG2T(n) = static_cast<float>(t.sedw[n - 1] + t.sedb[n - 1]);
  }
  for (int n = 1; n <= NSND; ++n) {
    SNDBEG2TW(n) = static_cast<float>(t.sndw[n - 1]);
    SNDBEG2TB(n) = static_cast<float>(t.sndb[n - 1]);
    SNDBEG2T(n) = static_cast<float>(t.sndw[n - 1] + t.sndb[n - 1]);
  }
  for (int n = 1; n <= NTOX; ++n) {
    TOXBEG2TW(n) = static_cast<float>(t.toxw[n - 1]);
    TOXBEG2TB(n) = static_cast<float>(t.toxb[n - 1]);
    TOXBEG2T(n) = static_cast<float>(t.toxw[n - 1] + t.toxb[n - 1]);
  }
  BVOLBEG2T = static_cast<float>(t.bed);
  VOLBEG2T = WVOLBEG2T + BVOLBEG2T;
}

namespace {

// The concentration of c carried through the face between the boundary
// cell L and its interior neighbour C, W the upwind one of the two (C when
// the water leaves), by the scheme of BoundaryFields.
inline float face_value(const RArr2& c, const RArr2* now, int scheme, int L, int C, int W, int K) {
  if (scheme == 1) return W == C ? c(C, K) : 0.5f * ((*now)(L, K) + (*now)(C, K));
  if (scheme == 2) return 0.5f * ((*now)(W, K) + c(W, K));
  return c(W, K);
}

// One open-boundary side: boundary cells, interior neighbour, face flow and
// the sign that makes the layer volume positive when water leaves.
template <class Interior, class Flow>
void boundary_side(const BoundaryFields& f, const FArray<int, 1>& cells, int count, double sign, Interior interior,
                   Flow flow, double dt, double* out) {
  const RArr2 &sal = *f.sal, &dye = *f.dye, &buoy = *f.buoy;
  const RArr1& h2 = *f.h_other;
  for (int K = 1; K <= KC; ++K)
    for (int i = 1; i <= std::min(count, static_cast<int>(cells.size())); ++i) {
      const int L = cells(i), C = interior(L);
      const double F = sign * DZC(K) * flow(L, C, K) * dt;
      const int W = F > 0.0 ? C : L;
      out[0] += F;
      out[1] += F * face_value(sal, f.sal_now, f.sal_scheme, L, C, W, K);
      out[2] += F * face_value(dye, f.dye_now, f.dye_scheme, L, C, W, K);
      out[3] += double(G) * F *
                (0.5 * (double(BELV(L)) + BELV(C)) + zmid(K) * 0.25 * (double(HP(L)) + h2(L) + HP(C) + h2(C)));
      out[4] += double(GBUOYNOW) * F * (BELV(W) + zmid(K) * HP(W)) * buoy(W, K);
      int q = 5;
      if (f.sed)
        for (int n = 1; n <= NSED; ++n) out[q++] += F * (*f.sed)(W, K, n);
      if (f.snd)
        for (int n = 1; n <= NSND; ++n) out[q++] += F * (*f.snd)(W, K, n);
      if (f.tox)
        for (int n = 1; n <= NTOX; ++n) out[q++] += F * (*f.tox)(W, K, n);
    }
}

}  // namespace

void boundary_fluxes(const BoundaryFields& f, double dt, double* o) {
  // Layer flows of a face times its layer scale (1 on sigma layers).
  boundary_side(f, LOBS, NOBS, -1.0, [](int L) { return LNCELL(L); },
                [](int, int C, int K) { return face_stretch_v(C) * VHDX2(C, K); }, dt, o);
  boundary_side(f, LOBW, NOBW, -1.0, [](int L) { return L + 1; },
                [](int L, int, int K) { return face_stretch_u(L + 1) * UHDY2(L + 1, K); }, dt, o);
  boundary_side(f, LOBE, NOBE, 1.0, [](int L) { return L - 1; },
                [](int L, int, int K) { return face_stretch_u(L) * UHDY2(L, K); }, dt, o);
  boundary_side(f, LOBN, NOBN, 1.0, [](int L) { return LSCELL(L); },
                [](int L, int, int K) { return face_stretch_v(L) * VHDX2(L, K); }, dt, o);
}

void keep_leapfrog_boundary_levels() {
  if (!SALOBC2.allocated()) return;
  auto keep = [](int L) {
    for (int K = 1; K <= KC; ++K) {
      SALOBC2(L, K) = SAL1(L, K);
      DYEOBC2(L, K) = DYE1(L, K);
      for (int n = 1; n <= NSED; ++n) SEDOBC2(L, K, n) = SED1(L, K, n);
      for (int n = 1; n <= NSND; ++n) SNDOBC2(L, K, n) = SND1(L, K, n);
    }
  };
  auto side = [&](const FArray<int, 1>& cells, int count, auto interior) {
    for (int i = 1; i <= std::min(count, static_cast<int>(cells.size())); ++i) {
      keep(cells(i));
      keep(interior(cells(i)));
    }
  };
  side(LOBS, NOBS, [](int L) { return LNCELL(L); });
  side(LOBW, NOBW, [](int L) { return L + 1; });
  side(LOBE, NOBE, [](int L) { return L - 1; });
  side(LOBN, NOBN, [](int L) { return LSCELL(L); });
  LOBCKEPT = N;
}

namespace {

// The face rule of BoundaryFields for the class c in a leapfrog pass: the
// centred (ADVOPT 1) and the mid-level upwind (ADVOPT 2) flux-corrected
// schemes; the others take the face upwind.
int leapfrog_face_scheme(int c) {
  const int a = ADVOPT(c);
  if (IADVALT == 1 && a >= 4) return 0;
  return a == 1 || a == 2 ? a : 0;
}

}  // namespace

BoundaryFields three_level_boundary_fields(bool leapfrog) {
  if (!(leapfrog && LOBCKEPT == N && SALOBC2.allocated())) return {&SAL1, &DYE1, &H2P, &BUOY1, &SED1, &SND1};
  BoundaryFields f{&SALOBC2, &DYEOBC2, &H2P, &BUOY1, &SEDOBC2, &SNDOBC2};
  f.sal_scheme = leapfrog_face_scheme(1);
  f.dye_scheme = leapfrog_face_scheme(3);
  f.sal_now = &SAL1;
  f.dye_now = &DYE1;
  return f;
}

void balance_boundary_notes() {
  if (IBALSW <= 0) return;
  struct Side {
    const char* name;
    int elevation_count;
    const IArr1& elevation;
    int constituent_count;
    const FArray<int, 1>& constituent;
  };
  const Side sides[] = {{"SOUTH", NELS, LELS, NOBS, LOBS},
                        {"WEST", NELW, LELW, NOBW, LOBW},
                        {"EAST", NELE, LELE, NOBE, LOBE},
                        {"NORTH", NELN, LELN, NOBN, LOBN}};
  io::FList list;
  std::vector<std::string> lines;
  for (const Side& s : sides)
    for (int n = 1; n <= s.elevation_count; ++n) {
      const int L = s.elevation.value_or(n, 0);
      if (L < 2 || L > LA) continue;
      bool listed = false;
      for (int i = 1; i <= std::min(s.constituent_count, static_cast<int>(s.constituent.size())) && !listed; ++i)
        listed = s.constituent(i) == L;
      if (listed) continue;
      const std::string tail = std::string(" (") + s.name + " SIDE): IT IS NO CONSTITUENT OPEN BOUNDARY (CARDS 47 TO 66)";
      list.clear();
      list << " NOTE: THE BALANCE LEAVES OUT THE FLOW THROUGH THE ELEVATION OPEN BOUNDARY CELL I,J =" << IL(L)
           << JL(L) << tail;
      io::cached_format("(A,2I5,A)").format(list.items(), lines);
      for (int u : {7, 8})
        if (io::Unit* unit = io::find(u))
          for (const std::string& line : lines) unit->write_line(line);
    }
}

namespace {

// Whether the pass advected class c: then its previous level holds the
// concentrations of the step's start, from which the upwind flux through
// every open-boundary face was taken.
bool advected(int c) {
  if (TRANSW(c) != 1 || I1DCHAN < 0) return false;
  return I1DCHAN > 0 || ADVOPT(c) < 4 || (IADVALT == 1 && ADVOPT(c) <= 5);
}

}  // namespace

// What crosses an open boundary is booked at the concentration the
// advection carried through its face: the upwind one of the step's start
// (the previous level after the pass), not the one after the transport,
// which differs by a change of the order of the step. A class the pass did
// not advect is booked at its present concentration.
void BAL2T2() {
  const double dt = step_length();
  double* o = BAL2OUT.data();
  std::fill(o, o + 5 + NSED + NSND + NTOX, 0.0);
  auto moved = [](int c, const auto& now, const auto& start) { return advected(c) ? &start : &now; };
  boundary_fluxes({moved(1, SAL, SAL1), moved(3, DYE, DYE1), &H1P, &BUOY, moved(6, SED, SED1), moved(7, SND, SND1),
                   moved(5, TOX, TOX1)},
                  dt, o);
  add(VOLOUT, o[0]);
  add(WVOLOUT, o[0]);
  add(SALOUT, o[1]);
  add(DYEOUT, o[2]);
  add(PPEOUT, o[3]);
  add(BBEOUT, o[4]);
  int q = 5;
  for (int n = 1; n <= NSED; ++n) add(SEDOUT2T, n, o[q++]);
  for (int n = 1; n <= NSND; ++n) add(SNDOUT2T, n, o[q++]);
  for (int n = 1; n <= NTOX; ++n) add(TOXOUT2T, n, o[q++]);
}

namespace {

int cell_at(int i, int j) {
  return i >= LIJMAP.lbound(1) && i <= LIJMAP.ubound(1) && j >= LIJMAP.lbound(2) && j <= LIJMAP.ubound(2)
             ? LIJMAP(i, j)
             : 0;
}

}  // namespace

// Source and structure flows are booked times their width factors, the
// volume the continuity and the transport receive.
double source_outflow(int NC, ConcRef cs, ConcRef c1, double dt, bool with_series_factor) {
  double out = 0;
  for (int ns = 1; ns <= NQSIJ; ++ns) {
    const int L = LQS(ns);
    const int sq = NSERQS(ns, 0), sc = NSERQS(ns, NC);
    const double f = with_series_factor ? QSSERFAC(ns) : 1.0f, w = QSWFAC(ns);
    for (int K = 1; K <= KC; ++K) {
      const double qc = w * QSS(K, ns), qs = w * QSERT(K, sq);
      out -= dt * (std::max(qc, 0.0) * CQS(K, ns, NC) + f * std::max(qs, 0.0) * CSERT(K, sc, NC) +
                   (std::min(qc, 0.0) + f * std::min(qs, 0.0)) * cs(L, K));
    }
  }
  for (int n = 1; n <= NQCTL; ++n) {
    if (!structure_leaves_model(n)) continue;
    const int LU = cell_at(ICTLUP(n), JCTLUP(n));
    const double w = QCTLWFAC(n);
    for (int K = 1; K <= KC; ++K) out += dt * (w * QCTL(K, n)) * c1(LU, K);
  }
  for (int n = 1; n <= NQWR; ++n) {
    const int LU = cell_at(IWRUP(n), JWRUP(n)), KU = KWRUP(n);
    const int LD = cell_at(IWRDN(n), JWRDN(n));
    const int s = NSERWR(n);
    const double c = c1(LU, KU);
    out += dt * (double(QWR(n)) + QWRSERT(s)) * c;
    if (LD != 1 && LD != LC && LD != 0)
      out -= dt * (QWR(n) * (c + CQWR(n, NC)) + QWRSERT(s) * (c + CQWRSERT(s, NC)));
  }
  return out;
}

double bed_load_leaving(int n) {
  double out = 0;
  for (int m = 1; m <= NSBLBC; ++m)
    if (LSBLBCD(m) == 0) out += QSBLOUT(LSBLBCU(m), n);
  if (IBEDLOAD == 0) return out;
  // What the faces and a bed-load boundary bring into an open-boundary
  // cell, whose bed keeps nothing: the neighbour's bed lost it.
  for (int L = 2; L <= LA; ++L) {
    if (PBMASK(L) != 0.0f) continue;
    const int LN = LNCELL(L);
    out -= double(QSBDLDX(L + 1, n)) - QSBDLDX(L, n) + QSBDLDY(LN, n) - QSBDLDY(L, n) + QSBLOUT(L, n) -
           QSBLIN(L, n);
  }
  return out;
}

// Potential energy brought by the constant source flows (times their width
// factor), at the layer middle between the source cell and the one before.
double constant_source_energy(double dt) {
  double s = 0;
  for (int K = 1; K <= KC; ++K)
    for (int ns = 1; ns <= NQSIJ; ++ns) {
      const int L = LQS(ns);
      s -= double(G) * dt * (double(QSWFAC(ns)) * QSS(K, ns)) *
           (0.5 * (double(BELV(L)) + BELV(L - 1)) + zmid(K) * 0.25 * (double(HP(L)) + H2P(L) + HP(L - 1) + H2P(L - 1)));
    }
  return s;
}

namespace {

// Mass of constituent NC leaving by sources, structures and pairs, at the
// one concentration field c of the level the two-level books read.
double outflow_at(int NC, ConcRef c, double dt) { return source_outflow(NC, c, c, dt, true); }

// The source terms of every transported constituent into its book; the
// previous-level (cur = false) or present-level concentrations.
void source_books(double dt, bool cur) {
  if (TRANSW(1) > 0) {
    const RArr2& c = cur ? SAL : SAL1;
    add(SALOUT, outflow_at(1, {&c}, dt));
  }
  if (TRANSW(3) > 0) {
    const RArr2& c = cur ? DYE : DYE1;
    const double d = outflow_at(3, {&c}, dt);
    add(DYEOUT, d);
    add(DYEOUT2T, d);
  }
}

template <class Class>
void class_source_books(double dt, bool cur, Class after_each) {
  if (TRANSW(5) > 0)
    for (int n = 1; n <= NTOX; ++n) {
      const RArr3& c = cur ? TOX : TOX1;
      add(TOXOUT2T, n, outflow_at(NCTOX(n), {nullptr, &c, n}, dt));
      after_each(5, n);
    }
  if (TRANSW(6) > 0)
    for (int n = 1; n <= NSED; ++n) {
      const RArr3& c = cur ? SED : SED1;
      add(SEDOUT2T, n, outflow_at(NCSED(n), {nullptr, &c, n}, dt));
      after_each(6, n);
    }
  if (TRANSW(7) > 0)
    for (int n = 1; n <= NSND; ++n) {
      const RArr3& c = cur ? SND : SND1;
      add(SNDOUT2T, n, outflow_at(NCSND(n), {nullptr, &c, n}, dt));
      after_each(7, n);
    }
}

double cell_sources(double dt, bool with_groundwater) {
  double s = 0;
  for (int L = 2; L <= LA; ++L)
    s -= ((with_groundwater ? double(QGWL(L)) : 0.0) + QSUME(L) - QDRYLOSS(L)) * dt;
  return s;
}

// Bed terms of one class of the sediment and toxic step over dts.
void bed_terms(int cls, int n, double dts, bool bank) {
  // The bank and channel fluxes hold the sum over the pairs at each cell, so
  // each cell is booked once, however many pairs share it.
  auto pairs = [&](const RArr2& fb, const RArr2& fc) {
    double s = 0;
    if (!bank || ISBANKERO <= 0 || NBEPAIR <= 0) return s;
    for (int L = 2; L <= LA; ++L) s += area(L) * dts * (double(fb(L, n)) + fc(L, n));
    return s;
  };
  if (cls == 5) {
    if (NSBLBC > 0) add(TOXBLB2T, n, double(TOXBLB(n)) * dts);
    double w = 0, b = 0, a = 0;
    for (int L = 2; L <= LA; ++L) {
      w += area(L) * dts * TOXF(L, 0, n);
      b += area(L) * dts * TOXFB(L, std::clamp(KBT(L), 1, TOXFB.ubound(2)), n);
      a += area(L) * dts * TADFLUX(L, n);
    }
    add(TOXFLUXW2T, n, w);
    add(TOXFLUXB2T, n, b + pairs(TOXFBANK, TOXFCHAN));
    add(TADFLUX2T, n, a);
    add(TOXFBL2T, n, double(TOXFBLT(n)) * dts);
  } else if (cls == 6) {
    double f = 0;
    for (int L = 2; L <= LA; ++L) f += area(L) * dts * SEDF(L, 0, n);
    add(SEDFLUX2T, n, f + pairs(SEDFBANK, SEDFCHAN));
  } else if (cls == 7) {
    if (NSBLBC > 0 || IBEDLOAD != 0) add(SBLOUT2T, n, bed_load_leaving(n) * dts);
    double f = 0, bl = 0;
    for (int L = 2; L <= LA; ++L) {
      f += area(L) * dts * (double(SNDF(L, 0, n)) - QSBLLDXDY(L, n));
      bl += area(L) * dts * QSBLLDXDY(L, n);
    }
    add(SNDFLUX2T, n, f + pairs(SNDFBANK, SNDFCHAN));
    add(SNDFBL2T, n, bl);
  }
}

}  // namespace

void BAL2T3A() {
  const double dt = step_length();
  const double v = cell_sources(dt, false);
  add(VOLOUT, v);
  add(WVOLOUT, v);
  add(PPEOUT, constant_source_energy(dt));
  source_books(dt, false);
  class_source_books(dt, false, [](int, int) {});
}

void BAL2T3B(int ISED) {
  if (ISED != 1) return;
  const double dts = DTSEDSUM;
  double x = 0;
  for (int L = 2; L <= LA; ++L) x += double(QMORPH(L)) * dts;
  add(WVOLOUT, -x);
  add(BVOLOUT2T, x);
  add(VOLMORPH2T, x);
  if (TRANSW(5) > 0)
    for (int n = 1; n <= NTOX; ++n) bed_terms(5, n, dts, true);
  if (TRANSW(6) > 0)
    for (int n = 1; n <= NSED; ++n) bed_terms(6, n, dts, true);
  if (TRANSW(7) > 0)
    for (int n = 1; n <= NSND; ++n) bed_terms(7, n, dts, true);
}

void BAL2T3(int ISED) {
  const double dt = step_length(), dts = DTSEDSUM;
  add(VOLOUT, cell_sources(dt, true));
  add(WVOLOUT, cell_sources(dt, false));
  if (ISED == 1) {
    double x = 0;
    for (int L = 2; L <= LA; ++L) x += double(QMORPH(L)) * dts;
    add(WVOLOUT, -x);
  }
  add(PPEOUT, constant_source_energy(dt));
  source_books(dt, true);
  class_source_books(dt, true, [&](int cls, int n) {
    if (ISED == 1) bed_terms(cls, n, dts, false);
  });
}

namespace {

// Cells per block of the work and mixing sums: the terms of a block are
// formed first, over contiguous cells so that they vectorize, and then
// added one by one in cell order to the double sums.
constexpr int kBlock = 512;

// Adds the terms of one block, in cell order, to three double sums. Kept
// scalar on purpose: three independent chains of additions run faster
// than a vector loop that must still add element by element.
__attribute__((optimize("no-tree-vectorize"))) void add_in_order(int m, const double* t1, const double* t2,
                                                               const double* t3, double& s1, double& s2,
                                                               double& s3) {
  double a = s1, b = s2, c = s3;
  for (int i = 0; i < m; ++i) a += t1[i], b += t2[i], c += t3[i];
  s1 = a, s2 = b, s3 = c;
}

}  // namespace

void work_and_mixing(double dt, double& uu, double& vv, double& bb) {
  double tu[kBlock], tv[kBlock], tb[kBlock];
  float vn1[kBlock], vn2[kBlock];
  // Work of the bottom and surface stresses, in cell order; with it the
  // per-cell weights of the interface terms (buoyancy mixing and shear
  // dissipation), the same at every interface.
  const double hdt = 0.5 * dt, dtg = dt * double(GBUOYNOW), dt2 = 2.0 * dt;
  for (int L0 = 2; L0 <= LA; L0 += kBlock) {
    const int m = std::min(kBlock, LA - L0 + 1);
    const float *pb = PBMASK.ptr(L0), *a = CELLAREA.ptr(L0), *sc = SCONC.ptr(L0), *h = HP.ptr(L0);
    const float *u1 = U.ptr(L0, 1), *uk = U.ptr(L0, KC), *bx = BSTRX.ptr(L0), *sx = TAUSX.ptr(L0);
    const float *v1 = V.ptr(L0, 1), *vk = V.ptr(L0, KC), *by = BSTRY.ptr(L0), *sy = TAUSY.ptr(L0);
    const int* ln = LNCELL.ptr(L0);
    double *wb = BAL4WB.ptr(L0), *ws = BAL4WS.ptr(L0);
    float byn[kBlock], syn[kBlock];
    for (int i = 0; i < m; ++i) {
      vn1[i] = V(ln[i], 1), vn2[i] = V(ln[i], KC);
      byn[i] = BSTRY(ln[i]), syn[i] = TAUSY(ln[i]);
    }
    for (int i = 0; i < m; ++i) {
      const double w = hdt * pb[i] * double(a[i]);
      tu[i] = w * (double(u1[i]) * bx[i] + double(u1[i + 1]) * bx[i + 1] - double(uk[i]) * sx[i] -
                   double(uk[i + 1]) * sx[i + 1]);
      tv[i] = w * (double(v1[i]) * by[i] + double(vn1[i]) * byn[i] - double(vk[i]) * sy[i] -
                   double(vn2[i]) * syn[i]);
      wb[i] = dtg * sc[i] * double(a[i]) * h[i];
      ws[i] = dt2 * pb[i] * double(a[i]);
    }
    for (int i = 0; i < m; ++i) uu += tu[i], vv += tv[i];
  }
  // Buoyancy mixing and shear dissipation at the interior interfaces, in
  // interface and then cell order.
  for (int K = 1; K <= KC - 1; ++K) {
    const double dz = double(DZC(K)) + DZC(K + 1);
    for (int L0 = 2; L0 <= LA; L0 += kBlock) {
      const int m = std::min(kBlock, LA - L0 + 1);
      const float *ab = AB.ptr(L0, K), *av = AV.ptr(L0, K), *b0 = BUOY.ptr(L0, K), *b1 = BUOY.ptr(L0, K + 1);
      const float *u0 = U.ptr(L0, K), *u1 = U.ptr(L0, K + 1), *v0 = V.ptr(L0, K), *v1 = V.ptr(L0, K + 1);
      const double *wb = BAL4WB.ptr(L0), *ws = BAL4WS.ptr(L0);
      const int* ln = LNCELL.ptr(L0);
      for (int i = 0; i < m; ++i) vn1[i] = V(ln[i], K), vn2[i] = V(ln[i], K + 1);
      for (int i = 0; i < m; ++i) {
        tb[i] = wb[i] * ab[i] * (double(b1[i]) - b0[i]);
        const double du = 0.5 * (double(u1[i]) + u1[i + 1]) - 0.5 * (double(u0[i]) + u0[i + 1]);
        const double dv = 0.5 * (double(v1[i]) + vn2[i]) - 0.5 * (double(v0[i]) + vn1[i]);
        const double c = ws[i] * av[i] / dz;
        tu[i] = c * du * du;
        tv[i] = c * dv * dv;
      }
      add_in_order(m, tb, tu, tv, bb, uu, vv);
    }
  }
}

void BAL2T4() {
  double uu = 0, vv = 0, bb = 0;
  work_and_mixing(step_length(), uu, vv, bb);
  add(UUEOUT, uu);
  add(VVEOUT, vv);
  add(BBEOUT, bb);
}

}  // namespace tamo
