/*
 * Sets up the global model state for the transport tests: plain controls, a ringed rectangular
 * basin, and flows whose depths and vertical velocities balance in volume. build_transport_basin
 * comes first, since it resets the controls and allocates the boundary tables that
 * add_open_boundary fills. A pass then runs as flows, transport step, next_pass: the flow helpers
 * compute HP from H1P, and next_pass moves HP into H1P. The state lives in globals, so a setting
 * that the resets do not cover lasts into the next test.
 */
#include "transport/transport_fixture.hpp"

#include <algorithm>
#include <cmath>
#include <vector>

#include "control/setup.hpp"
#include "state/bed.hpp"
#include "state/boundaries.hpp"
#include "state/clock.hpp"
#include "state/constants.hpp"
#include "state/constituents.hpp"
#include "state/controls.hpp"
#include "state/external.hpp"
#include "state/forcing.hpp"
#include "state/geometry.hpp"
#include "state/grid.hpp"
#include "state/hydro.hpp"
#include "state/mixing.hpp"
#include "state/series.hpp"
#include "support/grid_fixture.hpp"

namespace tamo::testing {

namespace {

void reset_transport_controls() {
  for (int c = 0; c <= 8; ++c) {
    TRANSW(c) = 0;
    CLASSOPT(c) = 0;
    ADVOPT(c) = 0;
    ADVOPT2(c) = 0;
    ADVOPT3(c) = 0;
  }
  IDTDHDT = IDTDYN = 0;
  IRESAVG = 0;
  IHDIFF = 0;
  I2TLMODE = 1;
  IBALSW = IBUDGET = 0;
  I1DCHAN = 0;
  IADVALT = 0;
  ISETVEL = 0;
  ITOXALL = 0;
  DYEDECAY = 0.0f;
  NSEDPER = 1;
  ISEDCNT = ICALTOXB = 0;
  IMODEV2 = 0;
  IRESTRAN = 0;
  NCMAX = 4;
  N = 1;
  DT = 60.0f;
  DT2 = 120.0f;
  DTDYN = 0.0f;
  TEMREF = 0.0f;
  TSADV = TSSED = TVDIF = 0.0f;
}

void allocate_boundary_side(IArr1& lob, IArr1& nrcv, IArr2& isob, RArr3& cob, RArr3& cout,
                            IArr3& nout) {
  // Room for two open cells per side, which is the limit for calls of add_open_boundary on that
  // side.
  const int m = 2, nc = std::max(NCMAX, 1), k = std::max(KC, 1);
  lob.allocate(m);
  nrcv.allocate(m);
  isob.allocate(m, nc);
  cob.allocate(m, 2, nc);
  cout.allocate(m, k, nc);
  nout.allocate(m, k, nc);
}

}  // namespace

void build_transport_basin(const ScratchDir& dir, int nx, int ny, int kc, float h) {
  reset_grid_controls();
  reset_transport_controls();
  set_cell_map(ringed_map(nx, ny), kc);
  run_with_logs(dir, [h] { build_grid_through_geometry(uniform_depth(h, -h)); });
  WTLBOT.allocate(kc);
  WTLTOP.allocate(kc);
  for (int k = 1; k <= kc; ++k) {
    // Bottom and top weights are linear in the layer index and sum to 1: three layers get 1, 0.5,
    // 0 for the bottom. A single layer takes 0.5 of each, since kc - 1 would be a zero divisor.
    WTLBOT(k) = kc > 1 ? float(kc - k) / float(kc - 1) : 0.5f;
    WTLTOP(k) = kc > 1 ? float(k - 1) / float(kc - 1) : 0.5f;
  }
  for (int l = 1; l <= LC; ++l) {
    const bool water = l >= 2 && l <= LA;
    HP(l) = H1P(l) = H2P(l) = HU(l) = HV(l) = water ? h : 0.0f;
    RHP(l) = RHU(l) = RHV(l) = water ? 1.0f / h : 0.0f;
    WETMASK(l) = true;
    IDRYST(l) = 0;
  }
  for (RArr2* a : {&UHDY2, &VHDX2, &U2, &V2, &SAL, &SAL1, &TEM, &TEM1, &DYE, &DYE1, &AB, &AHCELL,
                   &QSUM})
    a->fill(0.0f);
  W2.fill(0.0f);
  CSERT.allocate(kc, Dim(0, 2), NCMAX);
  QSERT.allocate(kc, Dim(0, 1));
  QWRSERT.allocate(Dim(0, 1));
  CQWRSERT.allocate(Dim(0, 1), NCMAX);
  allocate_boundary_side(LOBS, NRCVS, ISOBS, COBS, COUTS, NOUTS);
  allocate_boundary_side(LOBW, NRCVW, ISOBW, COBW, COUTW, NOUTW);
  allocate_boundary_side(LOBE, NRCVE, ISOBE, COBE, COUTE, NOUTE);
  allocate_boundary_side(LOBN, NRCVN, ISOBN, COBN, COUTN, NOUTN);
}

int cell(int i, int j) { return LIJMAP(i + 1, j + 1); }

void close_continuity(float dt) {
  for (int K = 1; K <= KC; ++K)
    for (int L = 2; L <= LA; ++L) {
      // Closed faces are cleared in a loop of their own, because the balance of cell L also reads
      // the flows of its neighbours L + 1 and LN.
      UHDY2(L, K) *= SUB(L);
      VHDX2(L, K) *= SVB(L);
    }
  for (int L = 2; L <= LA; ++L) {
    const int LN = LNCELL(L);
    double depth_div = 0.0;
    for (int K = 1; K <= KC; ++K)
      depth_div += DZC(K) * (UHDY2(L, K) - UHDY2(L + 1, K) + VHDX2(L, K) - VHDX2(LN, K));
    // Depth is counted from H1P, not from the present HP, so a repeated call with the same flows
    // gives the same result.
    HP(L) = H1P(L) + dt * RCELLAREA(L) * float(depth_div);
    RHP(L) = 1.0f / HP(L);
    const float dh = (HP(L) - H1P(L)) / dt;
    W2(L, 0) = 0.0f;
    for (int K = 1; K < KC; ++K) {
      const float div = RCELLAREA(L) * (UHDY2(L, K) - UHDY2(L + 1, K) + VHDX2(L, K) - VHDX2(LN, K));
      // Over the whole column DZC * div sums to dh, so this recurrence comes back to 0 at the
      // surface but for rounding. W2(L, KC) is therefore set to exactly 0 instead of being summed.
      W2(L, K) = W2(L, K - 1) + DZC(K) * (div - dh);
    }
    W2(L, KC) = 0.0f;
  }
  for (int K = 1; K <= KC; ++K)
    for (int L = 2; L <= LA; ++L) {
      U2(L, K) = UHDY2(L, K) / (DYFACU(L) * HU(L));
      V2(L, K) = VHDX2(L, K) / (DXFACV(L) * HV(L));
    }
}

void next_pass() {
  for (int L = 2; L <= LA; ++L) {
    // H2P takes the old H1P before HP overwrites it; the other order would lose a time level.
    H2P(L) = H1P(L);
    H1P(L) = HP(L);
  }
}

double column_mass(const RArr2& c) {
  double m = 0.0;
  for (int K = 1; K <= KC; ++K)
    for (int L = 2; L <= LA; ++L)
      m += double(c(L, K)) * double(HP(L)) * double(CELLAREA(L)) * double(DZC(K));
  return m;
}

void add_open_boundary(char side, int L, int period, float c1, float c2) {
  int* count = side == 'S' ? &NOBS : side == 'W' ? &NOBW : side == 'E' ? &NOBE : &NOBN;
  IArr1& lob = side == 'S' ? LOBS : side == 'W' ? LOBW : side == 'E' ? LOBE : LOBN;
  IArr1& nrcv = side == 'S' ? NRCVS : side == 'W' ? NRCVW : side == 'E' ? NRCVE : NRCVN;
  RArr3& cob = side == 'S' ? COBS : side == 'W' ? COBW : side == 'E' ? COBE : COBN;
  const int n = ++*count;
  lob(n) = L;
  nrcv(n) = period;
  for (int nc = 1; nc <= NCMAX; ++nc) {
    cob(n, 1, nc) = c1;
    cob(n, 2, nc) = c2;
  }
  SCONC(L) = 0.0f;
}

void gyre_flows(int nx, int ny, int pass) {
  const float sgn = (pass / 10) % 2 == 0 ? 1.0f : -1.0f;
  const float pi = 3.14159265f;
  auto psi = [&](int i, int j, int k) {
    if (i <= 1 || i >= nx + 1 || j <= 1 || j >= ny + 1) return 0.0f;
    return 250.0f * std::sin(pi * float(i - 1) / nx) * std::sin(pi * float(j - 1) / ny) *
           (1.5f - float(k - 1)) * sgn;
  };
  for (int k = 1; k <= KC; ++k)
    for (int j = 1; j <= ny; ++j)
      for (int i = 1; i <= nx; ++i) {
        const int L = cell(i, j);
        // These differences of psi between cell corners cancel around a cell, so the gyre adds no
        // divergence to any layer.
        UHDY2(L, k) = psi(i, j + 1, k) - psi(i, j, k);
        VHDX2(L, k) = -(psi(i + 1, j, k) - psi(i, j, k));
        // Through the interior faces three layers carry 20, 3 and -20, a mean of 1. That takes 60
        // * 1 / 10000 = 0.006 m per pass from the west column and adds it to the east one, until
        // the sign turns and brings it back.
        if (i > 1) UHDY2(L, k) += (k == 1 ? 20.0f : k == KC ? -20.0f : 3.0f) * sgn;
      }
  close_continuity(DT);
}

void gvc_gyre_flows(int nx, int ny, int pass) {
  const float sgn = (pass / 10) % 2 == 0 ? 1.0f : -1.0f;
  const float pi = 3.14159265f;
  auto psi = [&](int i, int j) {
    if (i <= 1 || i >= nx + 1 || j <= 1 || j >= ny + 1) return 0.0f;
    return 250.0f * std::sin(pi * float(i - 1) / nx) * std::sin(pi * float(j - 1) / ny) * sgn;
  };
  for (int k = 1; k <= KC; ++k)
    for (int j = 1; j <= ny; ++j)
      for (int i = 1; i <= nx; ++i) {
        const int L = cell(i, j);
        // mid is the mean index of the open layers KGVCU(L) to KC, so k - mid sums to 0 over them:
        // for layers 2 to 5 it is 3.5, with offsets -1.5, -0.5, 0.5 and 1.5.
        const float mid = 0.5f * float(KGVCU(L) + KC);
        UHDY2(L, k) = SUBK1(L, k) * (psi(i, j + 1) - psi(i, j) + 15.0f * (float(k) - mid) * sgn);
        VHDX2(L, k) = SVBK1(L, k) * -(psi(i + 1, j) - psi(i, j));
      }
  for (int L = 2; L <= LA; ++L) {
    const int LN = LNCELL(L);
    auto div = [&](int K) {
      return RCELLAREA(L) * (GVCSCU(L) * UHDY2(L, K) - GVCSCU(L + 1) * UHDY2(L + 1, K) + GVCSCV(L) * VHDX2(L, K) -
                             GVCSCV(LN) * VHDX2(LN, K));
    };
    double total = 0.0;
    for (int K = 1; K <= KC; ++K) total += DZC(K) * div(K);
    HP(L) = H1P(L) + DT * float(total);
    RHP(L) = 1.0f / HP(L);
    const float dh = (HP(L) - H1P(L)) / DT;
    // The zeroing also covers level KGVCP(L) - 1, which the sum below starts from, and the surface
    // level KC, which it does not reach.
    for (int K = 0; K <= KC; ++K) W2(L, K) = 0.0f;
    for (int K = KGVCP(L); K < KC; ++K) W2(L, K) = W2(L, K - 1) + DZC(K) * (div(K) - GVCSCL(L) * dh);
  }
  for (int K = 1; K <= KC; ++K)
    for (int L = 2; L <= LA; ++L) {
      U2(L, K) = UHDY2(L, K) / (DYFACU(L) * HU(L));
      V2(L, K) = VHDX2(L, K) / (DXFACV(L) * HV(L));
    }
}

void allocate_source_tables() {
  const int nc = NCMAX;
  LQS.allocate(1);
  QSS.allocate(KC, 1);
  CQS.allocate(KC, 1, nc);
  NSERQS.allocate(1, Dim(0, nc));
  QSSERFAC.allocate(1);
  QSSERFAC(1) = 1.0f;
  QSWFAC.allocate(1);
  QSWFAC(1) = 1.0f;
  QCTLWFAC.allocate(1);
  QCTLWFAC(1) = 1.0f;
  for (IArr1* a : {&ICTLUP, &JCTLUP, &ICTLDN, &JCTLDN, &ICTLKIND, &IWRUP, &JWRUP, &KWRUP, &IWRDN, &JWRDN,
                   &KWRDN, &NSERWR, &ICHNTYP, &LCHNH, &LCHNU, &LCHNV})
    a->allocate(1);
  QCTL.allocate(KC, 1);
  QWR.allocate(1);
  CQWR.allocate(1, nc);
  QCHNU.allocate(1);
  QCHNV.allocate(1);
}

void build_channel(const ScratchDir& dir, const Channel& c, int kc) {
  build_transport_basin(dir, c.along_j ? 1 : c.n, c.along_j ? c.n : 1, kc);
  TRANSW(1) = 1;
  // At Courant number 1 the flow replaces one cell volume per step; 0.5 gives 0.5 * 10000 * 2 / 60
  // = 166.7 m3/s.
  const float q = c.cr * CELLAREA(c.at(2)) * HP(c.at(2)) / DT;
  for (int K = 1; K <= KC; ++K)
    for (int m = 2; m <= c.n; ++m) (c.along_j ? VHDX2 : UHDY2)(c.at(m), K) = q;
  close_continuity(DT);
  add_open_boundary(c.along_j ? 'S' : 'W', c.at(1), 0, 10.0f, 10.0f);
  add_open_boundary(c.along_j ? 'N' : 'E', c.at(c.n), 0, 10.0f, 10.0f);
  // close_continuity saw flow on just one side of the end cells: at Courant number 0.5 it took the
  // first from 2 m to 1 m and the last to 3 m.
  for (int m : {1, c.n}) HP(c.at(m)) = H1P(c.at(m));  // the boundary cells exchange with the outside
  for (int K = 1; K <= KC; ++K)
    for (int m = 1; m <= c.n; ++m) {
      const float s = m >= 10 && m <= 20 ? 30.0f : 0.0f;
      SAL(c.at(m), K) = SAL1(c.at(m), K) = s;
    }
}

}  // namespace tamo::testing
