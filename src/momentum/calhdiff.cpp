// Horizontal eddy viscosity and the horizontal diffusion of momentum.
//
// From the layer velocities: the tension strain rate at cell centres and
// the shear strain rate at cell corners (with the grid-curvature terms, and
// at closed faces zero shear or, with IHDIFF = 2, the log-law wall shear),
// a deformation-dependent viscosity AHDCOEF D^2 |strain| + AHBKG at the
// centres and corners, and from them the finished diffusion terms of each
// face and layer (m4/s2): HDFUX, the normal-stress flux of cell L less that
// of cell L-1; HDFUY, the shear flux at the north end of the U face less
// that at its south end; HDFVX, the same at the east and west ends of the V
// face; HDFVY, the normal-stress flux of the south neighbour less that of
// cell L. The next momentum forcing subtracts them.
//
// Reads U, V, HP, H1P, HPCOR (corner depth), the cell and face sizes,
// CELLAREA, DYDI, DXDJ, SUBINI, SVBINI (faces as set up), SUB, SVB (faces
// now), AHDCOEF, AHDPAR (wall roughness height, m), AHBKG and, with the
// wave field, WVDISS, WVHDFAC1, WVHDFAC2, WVPRD, HSTATIC, HSTATCOR; writes TENRATE,
// DVDYCEN, SHRRATE, DVDXCOR, AHCELL, AHCORN, HDFUX, HDFUY, HDFVX, HDFVY and,
// on the call with N = 2, "AHSXY.DIA", "AHNN.DIA", "AHDIFF.DIA", "AHD2.DIA".
//
// The sweeps over the layers run on the run's team where the cells times the
// layers repay it (layered_team): a grid of few cells in many layers as well
// as a wide one. Every value is formed from its own cell's inputs alone, so
// any team gives the serial bits.
#include <algorithm>
#include <cmath>
#include <string>

#include "forcing/forcing.hpp"
#include "input/satellite.hpp"
#include "momentum/momentum.hpp"
#include "platform/fformat.hpp"
#include "platform/stop.hpp"
#include "platform/units.hpp"
#include "state/clock.hpp"
#include "state/controls.hpp"
#include "state/flow.hpp"
#include "state/forcing.hpp"
#include "state/geometry.hpp"
#include "state/grid.hpp"
#include "state/hydro.hpp"
#include "state/run_threads.hpp"
#include "state/mixing.hpp"
#include "state/sizes.hpp"
#include "state/work.hpp"

namespace tamo {

namespace {

IArr1 ICRNU, ICRNV;  // corner codes of the south-west corner: 0 closed, 1 open, 2 and 3 walls

inline bool open(float s) { return s > 0.5f; }

}  // namespace

void CALHDIFF() {
  const int nl = std::max(NLAYM, 1);
  ThreadScratch& ts = thread_scratch();
  const ScratchSlabs shrse{&ts.TPSCR4, 0}, shrnw{&ts.TPSCR4, nl}, ahsw{&ts.TPSCR4, 2 * nl},
      ahse{&ts.TPSCR4, 3 * nl}, ahnw{&ts.TPSCR4, 4 * nl};
  ICRNU.ensure(std::max(NCELLM, 1));
  ICRNV.ensure(std::max(NCELLM, 1));
  const bool wall = IHDIFF == 2;
  const float coef = AHDCOEF;
  const float rs = coef > 0.0f ? 1.0f / std::sqrt(coef) : 0.0f;
  const float z0 = AHDPAR;
  // Wall factor: the strain u WF(D) / D at a closed face is the one at which
  // the viscosity stress equals the log-law wall stress of the velocity u.
  auto wf = [rs, z0](float d) {
    const float r = std::log(1.0f + 0.5f * d / z0);
    return rs * std::sqrt(0.16f / (r * r));
  };
  const bool dump = N == 2;

#pragma omp parallel if (layered_team())
  {
    for (int k = 1; k <= KC; ++k) {
#pragma omp for schedule(static) nowait
      for (int l = 1; l <= LC; ++l) {
        TENRATE(l, k) = DVDYCEN(l, k) = SHRRATE(l, k) = DVDXCOR(l, k) = 0.0f;
        HDFUX(l, k) = HDFUY(l, k) = HDFVX(l, k) = HDFVY(l, k) = 0.0f;
        shrse(l, k) = shrnw(l, k) = ahsw(l, k) = ahse(l, k) = ahnw(l, k) = 0.0f;
      }
    }
#pragma omp for schedule(static)
    for (int l = 2; l <= LA; ++l) {
      const bool u = open(SUBINI(l)), us = open(SUBINI(LSCELL(l)));
      ICRNU(l) = u && us ? 1 : !u && !us ? 0 : !u ? 2 : 3;
      const bool v = open(SVBINI(l)), vw = open(SVBINI(l - 1));
      ICRNV(l) = v && vw ? (SUBINI(l) >= 0.5f ? 1 : 3) : !v && !vw ? 0 : !v ? 2 : 3;
    }

    // Strain rates at the centre and the south-west corner.
    for (int k = 1; k <= KC; ++k) {
#pragma omp for schedule(static)
      for (int l = 2; l <= LA; ++l) {
        const int ls = LSCELL(l), ln = LNCELL(l);
        float t = (U(l + 1, k) - U(l, k)) / DXCELL(l);
        float s = 0.0f, d = 0.0f;
        if (ICRNU(l) == 1)
          s = 2.0f * (U(l, k) - U(ls, k)) / (DYFACU(ls) + DYFACU(l));
        else if (ICRNU(l) == 2 && wall)
          s = -U(ls, k) * wf(DYFACU(ls)) / DYFACU(ls);
        if (ICRNV(l) == 1) d = 2.0f * (V(l, k) - V(l - 1, k)) / (DXFACV(l) + DXFACV(l - 1));
        const float dvdy = (V(ln, k) - V(l, k)) / DYCELL(l);
        t = t - dvdy +
            0.5f * (DXDJ(l) * (V(ln, k) + V(l, k)) - DYDI(l) * (U(l, k) + U(l + 1, k))) / CELLAREA(l);
        if (wall) {
          if (ICRNV(l) == 2) d = -V(l - 1, k) * wf(DXFACV(l - 1)) / DXFACV(l - 1);
          if (ICRNU(l) == 3) s = U(l, k) * wf(DYFACU(l)) / DYFACU(l);
          if (ICRNV(l) == 3) d = V(l, k) * wf(DXFACV(l)) / DXFACV(l);
        }
        const float su = SUBINI(l), sv = SVBINI(l);
        const float ac = (CELLAREA(l) + su * CELLAREA(l - 1) +
                          sv * (CELLAREA(ls) + su * CELLAREA(LSWCELL(l)))) /
                         (1.0f + su + sv + su * sv);
        s += d - 0.5f *
                     (SUB(l) * SUB(ls) * (V(l - 1, k) + V(l, k)) * (DYFACV(l) - DYFACV(l - 1)) +
                      SVB(l - 1) * SVB(l) * (U(ls, k) + U(l, k)) * (DXFACU(l) - DXFACU(ls))) /
                     ac;
        TENRATE(l, k) = t;
        DVDYCEN(l, k) = dvdy;
        DVDXCOR(l, k) = d;
        SHRRATE(l, k) = s;
      }
      // Shear at the south-east and north-west corners; across a closed
      // set-up face the wall value.
#pragma omp for schedule(static)
      for (int l = 2; l <= LA; ++l) {
        const int ln = LNCELL(l);
        if (open(SUBINI(l + 1)))
          shrse(l, k) = SHRRATE(l + 1, k);
        else if (wall)
          shrse(l, k) = -V(l, k) * wf(DXFACV(l)) / DXFACV(l);
        if (open(SVBINI(ln)))
          shrnw(l, k) = SHRRATE(ln, k);
        else if (wall)
          shrnw(l, k) = -U(l, k) * wf(DYFACU(l)) / DYFACU(l);
      }
    }
  }
  const int kc = KC;
  if (dump) {
    open_output_file("AHSXY.DIA");
    for (int l = 2; l <= LA; ++l)
      io::fwrite(1, "(2I5,8E13.4)", {IL(l), JL(l), SHRRATE(l, kc), shrse(l, kc), shrnw(l, kc)});
    io::close(1);
  }

  // Viscosity at the centre and at the three corners each cell needs.
  if (coef <= 0.0f) {
#pragma omp parallel if (layered_team())
    for (int k = 1; k <= KC; ++k) {
#pragma omp for schedule(static)
      for (int l = 2; l <= LA; ++l)
        AHCELL(l, k) = AHCORN(l, k) = ahsw(l, k) = ahse(l, k) = ahnw(l, k) = AHBKG;
    }
  } else {
    if (dump) open_output_file("AHNN.DIA");
    auto t2 = [](int c, int k) { return TENRATE(c, k) * TENRATE(c, k); };
#pragma omp parallel if (layered_team())
    for (int k = 1; k <= KC; ++k) {
#pragma omp for schedule(static)
      for (int l = 2; l <= LA; ++l) {
        const int ls = LSCELL(l);
        const float su = SUBINI(l), sv = SVBINI(l);
        const float dx = open(su) ? 0.5f * (DXFACV(l) + DXFACV(l - 1)) : DXFACV(l);
        const float dy = open(sv) ? 0.5f * (DYFACU(ls) + DYFACU(l)) : DYFACU(l);
        const float d = std::min(dx, dy);
        const float tsum = su * (t2(l - 1, k) + sv * t2(LSWCELL(l), k)) + sv * t2(ls, k) + t2(l, k);
        AHCORN(l, k) = coef * d * d * std::sqrt(0.25f * tsum + SHRRATE(l, k) * SHRRATE(l, k)) + AHBKG;
      }
#pragma omp for schedule(static)
      for (int l = 2; l <= LA; ++l) {
        const float d = std::min(DXCELL(l), DYCELL(l));
        const float sne = SHRRATE(LNECELL(l), k), ssw = SHRRATE(l, k);
        AHCELL(l, k) =
            coef * d * d *
                std::sqrt(t2(l, k) + 0.25f * (sne * sne + ssw * ssw + shrse(l, k) * shrse(l, k) +
                                              shrnw(l, k) * shrnw(l, k))) +
            AHBKG;
        ahsw(l, k) = AHCORN(l, k);
        const int lse = LSECELL(l), ls = LSCELL(l);
        if (open(SUB(l + 1))) {
          ahse(l, k) = AHCORN(l + 1, k);
        } else if (wall) {
          const float dx = open(SUBINI(l + 1)) ? 0.5f * (DXFACV(l + 1) + DXFACV(l)) : DXFACV(l);
          const float tsum = t2(l, k) + SUBINI(l + 1) * t2(l + 1, k) + SVBINI(l) * t2(ls, k) +
                             SUBINI(lse) * SVBINI(l + 1) * t2(lse, k);
          ahse(l, k) = coef * dx * dx * std::sqrt(shrse(l, k) * shrse(l, k) + 0.25f * tsum) + AHBKG;
        } else {
          ahse(l, k) = 0.0f;
        }
      }
    }
    // North-west corners, with the lines of "AHNN.DIA" from the north walls
    // (on the step of the dump on one thread, so that they go out in cell
    // order).
#pragma omp parallel if (layered_team() && !dump)
    for (int k = 1; k <= KC; ++k) {
#pragma omp for schedule(static)
      for (int l = 2; l <= LA; ++l) {
        const int ln = LNCELL(l), lnw = LNWCELL(l);
        if (open(SVBINI(ln))) {
          ahnw(l, k) = AHCORN(ln, k);
        } else if (wall) {
          const float tsum = SVBINI(ln) * t2(ln, k) + SUBINI(ln) * SVBINI(lnw) * t2(lnw, k) + t2(l, k) +
                             SUBINI(l) * t2(l - 1, k);
          const float dy2 = DYFACU(l) * DYFACU(l);
          const float root = std::sqrt(shrnw(l, k) * shrnw(l, k) + 0.25f * tsum);
          ahnw(l, k) = coef * dy2 * root + AHBKG;
          if (dump && k == KC)
            io::fwrite(1, "(2I5,8E13.4)",
                       {IL(l), JL(l), shrnw(l, k), std::sqrt(0.25f * tsum), coef * dy2});
        } else {
          ahnw(l, k) = 0.0f;
        }
      }
    }
  }
  if (dump) {
    open_output_file("AHDIFF.DIA");
    for (int l = 2; l <= LA; ++l)
      io::fwrite(1, "(2I5,8E13.4)",
                 {IL(l), JL(l), AHCELL(l, kc), ahsw(l, kc), ahse(l, kc), ahnw(l, kc), shrnw(l, kc)});
    io::close(1);
  }

  // Breaking waves stir the water horizontally: the viscosity grows with
  // the cube root of the layer's wave dissipation times the depth, and with
  // the dissipation per unit depth times the squared wave period; ramped in
  // with the wave forcing. The corner copies keep the viscosity without it.
  if (IWAVEOPT >= 2 && (WVHDFAC1 > 0.0f || WVHDFAC2 > 0.0f)) {
    const float r = wave_ramp();
    const float cw = WVHDFAC2 * r * WVPRD * WVPRD;
#pragma omp parallel if (layered_team())
    for (int k = 1; k <= KC; ++k) {
#pragma omp for schedule(static)
      for (int l = 2; l <= LA; ++l) {
        const float q = WVDISS(l, k);
        const float qc = 0.25f * (WVDISS(LSWCELL(l), k) + WVDISS(LSCELL(l), k) + q + WVDISS(l - 1, k));
        // A dry static depth (cell or corner) takes no wave viscosity.
        if (HSTATIC(l) > 0.0f) AHCELL(l, k) += std::pow(r * q, 0.3333f) * WVHDFAC1 * HSTATIC(l) + q / HSTATIC(l) * cw;
        if (HSTATCOR(l) > 0.0f)
          AHCORN(l, k) += std::pow(r * qc, 0.3333f) * WVHDFAC1 * HSTATCOR(l) + qc / HSTATCOR(l) * cw;
      }
    }
  }

  // Diffusion terms of the faces: normal stresses with the current depth
  // and the centre viscosity, shear stresses with the corner depths and
  // corner viscosities; a closed set-up face contributes the flux of the
  // cell itself only.
#pragma omp parallel if (layered_team())
  for (int k = 1; k <= KC; ++k) {
#pragma omp for schedule(static)
    for (int l = 2; l <= LA; ++l) {
      const int ls = LSCELL(l), ln = LNCELL(l), lnw = LNWCELL(l), lse = LSECELL(l);
      HDFUX(l, k) = DYCELL(l) * HP(l) * AHCELL(l, k) * TENRATE(l, k) -
                    SUBINI(l) * DYCELL(l - 1) * HP(l - 1) * AHCELL(l - 1, k) * TENRATE(l - 1, k);
      const float hsw = HPCOR(l);
      const float hnw = (H1P(l) + SUBINI(l) * H1P(l - 1) + SVBINI(ln) * H1P(ln) +
                         SUBINI(ln) * SVBINI(lnw) * H1P(lnw)) /
                        (1.0f + SUBINI(l) + SVBINI(ln) + SUBINI(ln) * SVBINI(lnw));
      const float hse = (H1P(l) + SUBINI(l + 1) * H1P(l + 1) + SVBINI(l) * H1P(ls) +
                         SUBINI(lse) * SVBINI(l + 1) * H1P(lse)) /
                        (1.0f + SUBINI(l + 1) + SVBINI(l) + SUBINI(lse) * SVBINI(l + 1));
      const float dxu = DXFACU(l), dyu = DYFACU(l), dxv = DXFACV(l), dyv = DYFACV(l);
      const float dxn = open(SUBINI(ln))
                            ? DXFACU(ln)
                            : dxu + 0.5f * dyu * 2.0f * (dxu - DXFACU(ls)) / (DYFACU(ls) + dyu);
      const float dxs = open(SUBINI(ls))
                            ? DXFACU(ls)
                            : dxu - 0.5f * dyu * 2.0f * (DXFACU(ln) - dxu) / (DYFACU(ln) + dyu);
      const float dye = open(SVBINI(l + 1))
                            ? DYFACV(l + 1)
                            : dyv + 0.5f * dxv * 2.0f * (dyv - DYFACV(l - 1)) / (DXFACV(l - 1) + dxv);
      const float dyw = open(SVBINI(l - 1))
                            ? DYFACV(l - 1)
                            : dyv - 0.5f * dxv * 2.0f * (DYFACV(l + 1) - dyv) / (DXFACV(l + 1) + dxv);
      const float gsw = hsw * ahsw(l, k) * SHRRATE(l, k);
      HDFUY(l, k) = 0.5f * (hnw * ahnw(l, k) * shrnw(l, k) * (dxu + dxn) - gsw * (dxu + dxs));
      HDFVY(l, k) = SVBINI(l) * DXCELL(ls) * HP(ls) * AHCELL(ls, k) * TENRATE(ls, k) -
                    DXCELL(l) * HP(l) * AHCELL(l, k) * TENRATE(l, k);
      HDFVX(l, k) = 0.5f * (hse * ahse(l, k) * shrse(l, k) * (dyv + dye) - gsw * (dyv + dyw));
    }
  }
  if (dump) {
    open_output_file("AHD2.DIA");
    for (int l = 2; l <= LA; ++l)
      for (int k = 1; k <= KC; ++k)
        io::fwrite(1, "(4I5,6E13.4)",
                   {N, IL(l), JL(l), k, HDFUX(l, k), HDFVY(l, k), HDFUY(l, k), HDFVX(l, k),
                    AHCORN(l, k), SHRRATE(l, k)});
    io::close(1);
  }
}

}  // namespace tamo
