// Initial free-surface coefficients: the five-point system of every water
// cell formed once from the static face conductances, so that the first
// step, the red-black solvers and the transport-only mode start from a
// consistent set, with the solver copies and the compact red-black tables.
//
// Fields read: IRESTRAN, ISOLVER, IWDALT, G, DT, LA, LNCELL, LSCELL, PBMASK,
// RCELLAREA, FCONDU, FCONDV, NRED, NBLACK, LRED, LBLACK, ISRED, IREDOF,
// IBLKOF, the open-boundary entries NELS..NELN, LELS..LELN, IELS..IELN.
// Fields written: CC, CS, CW, CE, CN, CCI, CGCC, CGCS, CGCW, CGCE, CGCN,
// CGCCI; sized and filled here with the hydrodynamic start: CSR, CWR, CER,
// CNR, CGSR, CGWR, CGER, CGNR (red) and CSB, CWB, CEB, CNB, CGSB, CGWB,
// CGEB, CGNB (black).
#include "control/setup.hpp"
#include "state/clock.hpp"
#include "state/controls.hpp"
#include "state/forcing.hpp"
#include "state/geometry.hpp"
#include "state/grid.hpp"
#include "state/hydro.hpp"

namespace tamo {

namespace {

// Centre coefficient 1 (0 with the alternative wetting scheme, except at
// prescribed-elevation cells), neighbour coefficients -G DT**2 times the
// face conductance over the cell area (0 at prescribed-elevation cells),
// and the centre coefficient reduced by their sum. The solver copy takes a
// quarter of each neighbour coefficient.
void hydrodynamic_start() {
  for (int l = 2; l <= LA; ++l) CC(l) = CGCC(l) = 1.0f;
  if (IWDALT == 1)
    for (int l = 2; l <= LA; ++l) CC(l) = CGCC(l) = PBMASK(l) == 0.0f ? 1.0f : 0.0f;
  const float c = G * DT * DT;
  for (int l = 2; l <= LA; ++l) {
    const float f = -c * PBMASK(l) * RCELLAREA(l);
    CS(l) = f * FCONDV(l);
    CW(l) = f * FCONDU(l);
    CE(l) = f * FCONDU(l + 1);
    CN(l) = f * FCONDV(LNCELL(l));
  }
  for (int l = 2; l <= LA; ++l) {
    CGCS(l) = 0.25f * CS(l);
    CGCW(l) = 0.25f * CW(l);
    CGCE(l) = 0.25f * CE(l);
    CC(l) = CC(l) - CS(l) - CW(l) - CE(l) - CN(l);
  }
  for (int l = 2; l <= LA; ++l) {
    CCI(l) = 1.0f / CC(l);
    CGCN(l) = 0.25f * CN(l);
    CGCC(l) = CGCC(l) - CGCS(l) - CGCW(l) - CGCE(l) - CGCN(l);
  }
  for (int l = 2; l <= LA; ++l) CGCCI(l) = 1.0f / CGCC(l);

  // Compact tables of one colour, sized here by the colour's cell count:
  // the neighbour coefficients of each of its cells over the cell's centre
  // coefficient, for the system and for the solver copy.
  auto compact = [](const IArr1& cells, int count, RArr1& s, RArr1& w, RArr1& e, RArr1& n, RArr1& gs,
                    RArr1& gw, RArr1& ge, RArr1& gn) {
    for (RArr1* a : {&s, &w, &e, &n, &gs, &gw, &ge, &gn}) a->allocate(count);
    for (int i = 1; i <= count; ++i) {
      const int l = cells(i);
      s(i) = CS(l) * CCI(l);
      w(i) = CW(l) * CCI(l);
      e(i) = CE(l) * CCI(l);
      n(i) = CN(l) * CCI(l);
      gs(i) = CGCS(l) * CGCCI(l);
      gw(i) = CGCW(l) * CGCCI(l);
      ge(i) = CGCE(l) * CGCCI(l);
      gn(i) = CGCN(l) * CGCCI(l);
    }
  };
  compact(LRED, NRED, CSR, CWR, CER, CNR, CGSR, CGWR, CGER, CGNR);
  compact(LBLACK, NBLACK, CSB, CWB, CEB, CNB, CGSB, CGWB, CGEB, CGNB);

  // Boundary cut: an entry of flag 0 drops the links of its cell towards
  // the interior from the compact tables.
  auto cut = [](const IArr1& cells, const IArr1& flags, int count, RArr1& red, RArr1& gred,
                RArr1& black, RArr1& gblack) {
    for (int n = 1; n <= count; ++n) {
      if (flags(n) != 0) continue;
      const int l = cells(n);
      if (ISRED(l) == 1) {
        red(IREDOF(l)) = gred(IREDOF(l)) = 0.0f;
      } else {
        black(IBLKOF(l)) = gblack(IBLKOF(l)) = 0.0f;
      }
    }
  };
  cut(LELW, IELW, NELW, CER, CGER, CEB, CGEB);
  cut(LELE, IELE, NELE, CWR, CGWR, CWB, CGWB);
  cut(LELS, IELS, NELS, CNR, CGNR, CNB, CGNB);
  cut(LELN, IELN, NELN, CSR, CGSR, CSB, CGSB);
}

// A normalised five-point Laplacian of the face conductances; an interior
// neighbour of a prescribed-elevation cell is rebuilt without its link to
// that cell. A cell whose faces are all closed takes a divisor of 1.
void transport_only_start() {
  auto fill = [](int l, float s) {
    if (s == 0.0f) s = 1.0f;
    CC(l) = -PBMASK(l) / s;
  };
  for (int l = 2; l <= LA; ++l) {
    fill(l, FCONDV(l) + FCONDU(l) + FCONDU(l + 1) + FCONDV(LNCELL(l)));
    CS(l) = FCONDV(l) * CC(l);
    CW(l) = FCONDU(l) * CC(l);
    CE(l) = FCONDU(l + 1) * CC(l);
    CN(l) = FCONDV(LNCELL(l)) * CC(l);
  }
  auto water = [](int m) { return m >= 2 && m <= LA; };
  for (int n = 1; n <= NELE; ++n) {
    const int m = LELE(n) - 1;
    if (!water(m)) continue;
    CE(m) = 0.0f;
    fill(m, FCONDV(m) + FCONDU(m) + FCONDV(LNCELL(m)));
    CS(m) = FCONDV(m) * CC(m);
    CW(m) = FCONDU(m) * CC(m);
    CN(m) = FCONDV(LNCELL(m)) * CC(m);
  }
  for (int n = 1; n <= NELW; ++n) {
    const int m = LELW(n) + 1;
    if (!water(m)) continue;
    CW(m) = 0.0f;
    fill(m, FCONDV(m) + FCONDV(LNCELL(m)) + FCONDU(m + 1));
    CS(m) = FCONDV(m) * CC(m);
    CN(m) = FCONDV(LNCELL(m)) * CC(m);
    CE(m) = FCONDU(m + 1) * CC(m);
  }
  for (int n = 1; n <= NELN; ++n) {
    const int m = LSCELL(LELN(n));
    if (!water(m)) continue;
    CN(m) = 0.0f;
    fill(m, FCONDV(m) + FCONDU(m) + FCONDU(m + 1));
    CS(m) = FCONDV(m) * CC(m);
    CW(m) = FCONDU(m) * CC(m);
    CE(m) = FCONDU(m + 1) * CC(m);
  }
  for (int n = 1; n <= NELS; ++n) {
    const int m = LNCELL(LELS(n));
    if (!water(m)) continue;
    CS(m) = 0.0f;
    fill(m, FCONDU(m) + FCONDU(m + 1) + FCONDV(LNCELL(m)));
    CW(m) = FCONDU(m) * CC(m);
    CE(m) = FCONDU(m + 1) * CC(m);
    CN(m) = FCONDV(LNCELL(m)) * CC(m);
  }
}

}  // namespace

void set_initial_surface_system() {
  if (IRESTRAN != 0) {
    transport_only_start();
    return;
  }
  if (ISOLVER == 9) return;
  hydrodynamic_start();
}

}  // namespace tamo
