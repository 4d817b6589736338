// The free-surface (external-mode) step of the two-time-level sigma driver.
//
// Depth-integrated face transports are advanced with the surface gradient
// taken half at the old and half at the new level (trapezoidal in time), the
// bottom friction and assimilation damping implicit through the factors
// RFRICU, RFRICV; eliminating the new transports from continuity gives a
// five-point equation for the new surface potential P = G (HP + BELV):
//
//   CS P(LS) + CW P(L-1) + CC P(L) + CE P(L+1) + CN P(LN) = FP
//
// with CW = -G DT/4 SUB GCONDU RFRICU HUOLD (likewise the other faces; with
// the buoyancy on, GCONDBU in place of GCONDU, see baroclinic_forcing) and
// CC = CELLAREA/DT - CS - CW - CE - CN. The depth then follows from
// continuity with the mean of the old and new transports, so the volume of a
// closed basin is kept to rounding.
//
// Reads the previous state (HP, HU, HV, P, UHDYE, VHDXE and their levels),
// the geometry, the explicit momentum terms (CORFUE, CORFVE, EXFUE, EXFVE,
// VEGFUE, VEGFVE), the stresses (TAUSX, TAUSY, BSTRX, BSTRY), the friction
// data (STBX, STBY, BFIMPWT, BFEXPWT, U, V, UATV, VATU), the sources (QSUME,
// QSUM), the soil-water and evaporation data, RAMPFAC and the controls.
// Writes the new state, the system and its solver copy, the soil-water
// flows and the level copies; see README.md of this folder.
#include <algorithm>
#include <cmath>
#include <string>
#include <type_traits>
#include <vector>

#include "external/eqdump.hpp"
#include "external/external.hpp"
#include "external/step_stages.hpp"
#include "platform/cells.hpp"
#include "platform/console.hpp"
#include "platform/stop.hpp"
#include "restart/restart.hpp"
#include "solvers/solvers.hpp"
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
#include "state/drivers.hpp"
#include "state/flow.hpp"
#include "state/series.hpp"

namespace tamo {

using namespace external_detail;

namespace external_detail {

// The n cells from l0 of from copied into to.
inline void copy_run(RArr1& to, const RArr1& from, int l0, int n) {
  std::copy_n(from.ptr(l0), n, to.ptr(l0));
}

// f(l0, n) for each block of n consecutive water cells from l0, over
// 2..LA, the blocks threaded on the surface team (each cell's values depend
// on no other's, so any thread count gives the same bits).
template <class F>
void for_cell_blocks(F&& f) {
  const int la = LA;
  const int nb = cell_block_count(2, la);
#pragma omp parallel for schedule(static) if (surface_team(la))
  for (int b = 0; b < nb; ++b) {
    const CellBlock c = cell_block(2, la, b);
    f(c.l0, c.n);
  }
}

// f over every block, then g over every block once every block's f is
// done (and with h a third sweep after g, h(l0, n) a flag for the block),
// in one parallel region: each thread takes the same blocks in every
// sweep, and a barrier parts them. Whether h raised its flag anywhere.
template <class F, class G, class... H>
bool for_cell_blocks(F&& f, G&& g, H&&... h) {
  static_assert(sizeof...(H) <= 1);
  const int la = LA;
  const int nb = cell_block_count(2, la);
  int any = 0;
#pragma omp parallel if (surface_team(la))
  {
#pragma omp for schedule(static)
    for (int b = 0; b < nb; ++b) {
      const CellBlock c = cell_block(2, la, b);
      f(c.l0, c.n);
    }
#pragma omp for schedule(static)
    for (int b = 0; b < nb; ++b) {
      const CellBlock c = cell_block(2, la, b);
      g(c.l0, c.n);
    }
    if constexpr (sizeof...(H) > 0) {
#pragma omp for schedule(static) reduction(| : any)
      for (int b = 0; b < nb; ++b) {
        const CellBlock c = cell_block(2, la, b);
        any |= (h(c.l0, c.n) | ...);
      }
    }
  }
  return any != 0;
}

void delete_dumps() {
  if (N == 1)
    for (const char* f : {"FUV1.OUT", "EQCOEF1.OUT", "EQTERM1.OUT", "FP1.OUT"}) delete_file(f);
  if (N == 2)
    for (const char* f : {"FUV2.OUT", "EQCOEF2.OUT", "EQTERM2.OUT", "FP2.OUT"}) delete_file(f);
  for (const char* f : {"FUV.OUT", "EQCOEF.OUT", "EQTERM.OUT", "FP.OUT"}) delete_file(f);
}

// External baroclinic forcing of each face from the buoyancy integrals:
// the depth-integrated pressure gradient of the density excess, with the
// new term extrapolated from the old one when IAB2T = 1.
//
// The part of the force that multiplies the difference of the cell depths,
// -HWFACU1 HU (BDEP(L-1) + BDEP(L)) (HP(L) - HP(L-1)), is split with
// HP = P/G - BELV into a slope of the free surface and a bed-elevation
// remainder. The slope part is not added here: it enters the face
// conductance of the surface gradient, GCONDBU = GCONDU + RDXFACU HWFACU1
// (BDEP(L-1) + BDEP(L))/G, and so is taken half at the old and half at the
// new level in the implicit solve, like the gravity wave it belongs to.
// Taken explicitly at the start-of-step depth alone it would grow a two-cell
// surface oscillation in any basin of uniform salinity at rest. The total
// force of a steady state is unchanged; only the bed remainder and the
// moment and column terms stay explicit here.
namespace {

// The force and conductance of n consecutive faces of one direction, each
// field a run from the first face; the integrals and bed of the cell on the
// other side of each face (west or south) in the runs named with n.
void face_force_run(int n, float wo, float wn, float gi, ConstRun hwfac, ConstRun h,
                    ConstRun bdep, ConstRun bdepn, ConstRun bmom, ConstRun bmomn, ConstRun bint,
                    ConstRun bintn, ConstRun belv, ConstRun belvn, ConstRun gcond, ConstRun rfac,
                    Run baro, Run gcondb) {
  for (int i = 0; i < n; ++i) {
    const float b = bdepn[i] + bdep[i];
    baro[i] = wo * baro[i] - wn * hwfac[i] * h[i] *
                                 (-b * (belv[i] - belvn[i]) + 2.0f * h[i] * (bmom[i] - bmomn[i]) +
                                  (bintn[i] + bint[i]) * (belv[i] - belvn[i]));
    gcondb[i] = pick(gcond[i] != 0.0f, gcond[i] + rfac[i] * hwfac[i] * b * gi, 0.0f);
  }
}

}  // namespace

void buoyancy_face_forcing(float wo, float wn) {
  CALEBI();
  const float gi = GI;
  for_cell_blocks([&](int l0, int n) {
    // The south neighbour of each cell, gathered.
    float bds[kCellBlock], bms[kCellBlock], bis[kCellBlock], bes[kCellBlock];
    for (int i = 0; i < n; ++i) {
      const int LS = LSCELL(l0 + i);
      bds[i] = BDEP(LS);
      bms[i] = BMOM(LS);
      bis[i] = BINT(LS);
      bes[i] = BELV(LS);
    }
    face_force_run(n, wo, wn, gi, HWFACU1.ptr(l0), HU.ptr(l0), BDEP.ptr(l0), BDEP.ptr(l0 - 1),
                   BMOM.ptr(l0), BMOM.ptr(l0 - 1), BINT.ptr(l0), BINT.ptr(l0 - 1), BELV.ptr(l0),
                   BELV.ptr(l0 - 1), GCONDU.ptr(l0), RDXFACU.ptr(l0), BAROEXU.ptr(l0),
                   GCONDBU.ptr(l0));
    face_force_run(n, wo, wn, gi, HWFACV1.ptr(l0), HV.ptr(l0), BDEP.ptr(l0), bds, BMOM.ptr(l0),
                   bms, BINT.ptr(l0), bis, BELV.ptr(l0), bes, GCONDV.ptr(l0), RDYFACV.ptr(l0),
                   BAROEXV.ptr(l0), GCONDBV.ptr(l0));
  });
}

void two_level_buoyancy_forcing() {
  buoyancy_face_forcing(IAB2T == 1 ? -0.5f : 0.0f, IAB2T == 1 ? 1.5f : 1.0f);
}

// On generalized vertical layers the bracket of the face force is
//   T = 2 GVCSCU HU (BMOMGVC(L,KU) - BMOMGVC(L-1,KU))
//     + (BINTGVC(L,KU) + BINTGVC(L-1,KU)) (ZETA(L) - ZETA(L-1))
//     + (BDEPGVC - BINTGVC summed over both cells at KU) (D(L) - D(L-1)),
// D = GVCSCL HP the stretched column depth, ZETA = HP + BELV. With the
// virtual bed B = ZETA - D, D(L) - D(L-1) = dZETA - dB, so the surface
// slope carries the factor BDEP(L-1) + BDEP(L) as on sigma layers and goes
// into the conductance; the moment term and the virtual-bed remainder stay
// explicit, in the sigma form's order of operations (a grid of all-active
// cells forces its faces to the bit as the sigma grid does). Over a z-like step of a lake at rest the virtual beds of both
// sides are level and the layer integrals equal, so the face feels no force.
void two_level_buoyancy_forcing_gvc() {
  buoyancy_face_forcing_gvc(IAB2T == 1 ? -0.5f : 0.0f, IAB2T == 1 ? 1.5f : 1.0f);
}

namespace {

bool same_layout(const RArr2& a, const RArr2& b) {
  for (int d = 1; d <= 2; ++d)
    if (a.lbound(d) != b.lbound(d) || a.ubound(d) != b.ubound(d)) return false;
  return true;
}

// The three integrals of rows k of the cells c, gathered: the row of a
// face's bottom active layer differs from face to face. The three are
// allocated together, so one offset serves all three (shared); each takes
// its own otherwise.
void gather_rows(int n, const int* c, const int* k, bool shared, float* d, float* m, float* b) {
  if (!shared) {
    for (int i = 0; i < n; ++i) {
      d[i] = BDEPGVC(c[i], k[i]);
      m[i] = BMOMGVC(c[i], k[i]);
      b[i] = BINTGVC(c[i], k[i]);
    }
    return;
  }
  const float *pd = BDEPGVC.data(), *pm = BMOMGVC.data(), *pb = BINTGVC.data();
  // The rows asked for ahead of the gather, so that their lines arrive
  // together rather than one miss after another.
  for (int i = 0; i < n; i += 8) {
    const std::ptrdiff_t o = BDEPGVC.ptr(c[i], k[i]) - pd;
    __builtin_prefetch(pd + o);
    __builtin_prefetch(pm + o);
    __builtin_prefetch(pb + o);
  }
  for (int i = 0; i < n; ++i) {
    const std::ptrdiff_t o = BDEPGVC.ptr(c[i], k[i]) - pd;
    d[i] = pd[o];
    m[i] = pm[o];
    b[i] = pb[o];
  }
}

// The force and conductance of n consecutive faces of one direction on
// generalized vertical layers, each field a run from the first face: the
// virtual beds vb of the cells and vbn of their west or south neighbours,
// the integrals of both at the face's bottom active layer (d, m, i of the
// cell; dn, mn, in of the neighbour), the face layer scale gs.
void face_force_run_gvc(int n, float wo, float wn, float gi, ConstRun hwfac, ConstRun h,
                        ConstRun gs, ConstRun vb, ConstRun vbn, ConstRun d, ConstRun dn,
                        ConstRun m, ConstRun mn, ConstRun in, ConstRun ic, ConstRun gcond,
                        ConstRun rfac, Run baro, Run gcondb) {
  for (int i = 0; i < n; ++i) {
    const float b = dn[i] + d[i];
    const float hs = gs[i] * h[i];
    baro[i] = wo * baro[i] - wn * hwfac[i] * hs *
                                 (-b * (vb[i] - vbn[i]) + 2.0f * hs * (m[i] - mn[i]) +
                                  (in[i] + ic[i]) * (vb[i] - vbn[i]));
    gcondb[i] = pick(gcond[i] != 0.0f, gcond[i] + rfac[i] * hwfac[i] * gs[i] * b * gi, 0.0f);
  }
}

}  // namespace

void buoyancy_face_forcing_gvc(float wo, float wn) {
  CALEBIGVC();
  const bool shared = same_layout(BDEPGVC, BMOMGVC) && same_layout(BDEPGVC, BINTGVC);
  // Water of the reference density everywhere: every integral is +0, and
  // a run of +0 stands for the gathered rows.
  const bool zero = buoyancy_integrals_zero();
  static const float zeros[kCellBlock] = {};
  const float gi = GI;
  for_cell_blocks([&](int l0, int n) {
    // Virtual beds (BELV itself where every layer is active) of the cells
    // from l0 - 1 and of each cell's south neighbour.
    float vb[kCellBlock + 1], vbs[kCellBlock];
    int cells[kCellBlock], west[kCellBlock];
    const int* ls = LSCELL.ptr(l0);
    for (int i = 0; i <= n; ++i) {
      const int L = l0 - 1 + i;
      vb[i] = BELV(L) + (1.0f - GVCSCL(L)) * HP(L);
    }
    for (int i = 0; i < n; ++i) {
      const int LS = ls[i];
      vbs[i] = BELV(LS) + (1.0f - GVCSCL(LS)) * HP(LS);
      cells[i] = l0 + i;
      west[i] = l0 + i - 1;
    }
    float d[kCellBlock], dn[kCellBlock], m[kCellBlock], mn[kCellBlock], ic[kCellBlock],
        in[kCellBlock];
    auto faces = [&](const int* nb, const int* k, ConstRun vbn, ConstRun hwfac, ConstRun h,
                     ConstRun gs, ConstRun gcond, ConstRun rfac, Run baro, Run gcondb) {
      if (zero) {
        face_force_run_gvc(n, wo, wn, gi, hwfac, h, gs, vb + 1, vbn, zeros, zeros, zeros, zeros,
                           zeros, zeros, gcond, rfac, baro, gcondb);
        return;
      }
      gather_rows(n, cells, k, shared, d, m, ic);
      gather_rows(n, nb, k, shared, dn, mn, in);
      face_force_run_gvc(n, wo, wn, gi, hwfac, h, gs, vb + 1, vbn, d, dn, m, mn, in, ic, gcond,
                         rfac, baro, gcondb);
    };
    faces(west, KGVCU.ptr(l0), vb, HWFACU1.ptr(l0), HU.ptr(l0), GVCSCU.ptr(l0), GCONDU.ptr(l0),
          RDXFACU.ptr(l0), BAROEXU.ptr(l0), GCONDBU.ptr(l0));
    faces(ls, KGVCV.ptr(l0), vbs, HWFACV1.ptr(l0), HV.ptr(l0), GVCSCV.ptr(l0), GCONDV.ptr(l0),
          RDYFACV.ptr(l0), BAROEXV.ptr(l0), GCONDBV.ptr(l0));
  });
}

namespace {

// The explicit transport of n consecutive faces of one direction, each
// field a run from the first face: the old transport q, half the old
// surface gradient across the face (potentials p of the cell and pn of its
// west or south neighbour) on the face depth h, and the stresses, Coriolis
// (subtracted on V faces, minus), baroclinic and advective terms.
template <bool Minus>
void explicit_run(int n, float dt, float hdt, float wexp, float ramp, ConstRun q, ConstRun sw,
                  ConstRun g, ConstRun h, ConstRun p, ConstRun pn, ConstRun rfac, ConstRun taus,
                  ConstRun bstr, ConstRun area, ConstRun cor, ConstRun baro, ConstRun exf, Run f) {
  for (int i = 0; i < n; ++i) {
    const float a = (taus[i] - wexp * bstr[i]) * area[i];
    const float c = Minus ? a - cor[i] : a + cor[i];
    f[i] = q[i] + sw[i] * (-hdt * g[i] * h[i] * (p[i] - pn[i]) +
                           dt * rfac[i] * (c + baro[i] - ramp * exf[i]));
  }
}

}  // namespace

void explicit_face_transports(float dt, float hdt, const RArr1& qu, const RArr1& qv,
                              const RArr1& p0, const RArr1& hu, const RArr1& hv, BedStresses bed) {
  explicit_face_transports(dt, hdt, qu, qv, p0, hu, hv, surface_conductance_u(),
                           surface_conductance_v(), bed);
}

namespace {

// The explicit transports of the n cells from l0 (see
// explicit_face_transports); each cell reads its own switches and the
// potentials of its west and south neighbours.
void explicit_block(int l0, int n, float dt, float hdt, const RArr1& qu, const RArr1& qv,
                    const RArr1& p0, const RArr1& hu, const RArr1& hv, const RArr1& gu,
                    const RArr1& gv, const RArr1& bx, const RArr1& by) {
  const float wexp = BFEXPWT, ramp = RAMPFAC;
  float ps[kCellBlock];  // the potential of each cell's south neighbour
  for (int i = 0; i < n; ++i) ps[i] = p0(LSCELL(l0 + i));
  explicit_run<false>(n, dt, hdt, wexp, ramp, qu.ptr(l0), SUB.ptr(l0), gu.ptr(l0), hu.ptr(l0),
                      p0.ptr(l0), p0.ptr(l0 - 1), RDXFACU.ptr(l0), TAUSX.ptr(l0), bx.ptr(l0),
                      AREAU.ptr(l0), CORFUE.ptr(l0), BAROEXU.ptr(l0), EXFUE.ptr(l0),
                      FUHDYE.ptr(l0));
  explicit_run<true>(n, dt, hdt, wexp, ramp, qv.ptr(l0), SVB.ptr(l0), gv.ptr(l0), hv.ptr(l0),
                     p0.ptr(l0), ps, RDYFACV.ptr(l0), TAUSY.ptr(l0), by.ptr(l0),
                     AREAV.ptr(l0), CORFVE.ptr(l0), BAROEXV.ptr(l0), EXFVE.ptr(l0),
                     FVHDXE.ptr(l0));
}

}  // namespace

void explicit_face_transports(float dt, float hdt, const RArr1& qu, const RArr1& qv,
                              const RArr1& p0, const RArr1& hu, const RArr1& hv, const RArr1& gu,
                              const RArr1& gv, BedStresses bed) {
  const RArr1& bx = bed.x ? *bed.x : BSTRX;
  const RArr1& by = bed.y ? *bed.y : BSTRY;
  for_cell_blocks(
      [&](int l0, int n) { explicit_block(l0, n, dt, hdt, qu, qv, p0, hu, hv, gu, gv, bx, by); });
}

}  // namespace external_detail

namespace {

void dump_fuv() {
  write_dump_with_copies("FUV", kLevel, [](int L, io::FList& r) {
    r << UHDY1E(L) << GCONDU(L) << HUOLD(L) << P1(L) << P1(L - 1) << TAUSX1(L) << BSTRX1(L)
      << CORFUE(L) << BAROEXU(L) << EXFUE(L);
  });
}

}  // namespace

namespace external_detail {

namespace {

void save_face_depth_cells(int l0, int n) {
  copy_run(HUOLD, HU, l0, n);
  copy_run(HVOLD, HV, l0, n);
}

}  // namespace

void save_face_depths() { for_cell_blocks(save_face_depth_cells); }

namespace {

// The face depths of the surface gradient of the n cells from l0, as the
// pass forms them.
void solve_depth_cells(const PassLevels& lv, int l0, int n) {
  switch (lv.depths) {
    case SolveDepths::Kept:
      return;
    case SolveDepths::Present:
      copy_run(lv.hu, HU, l0, n);
      copy_run(lv.hv, HV, l0, n);
      return;
    case SolveDepths::Mean: {
      ConstRun hu = HU.ptr(l0), hv = HV.ptr(l0), h1u = H1U.ptr(l0), h1v = H1V.ptr(l0);
      Run su = lv.hu.ptr(l0), sv = lv.hv.ptr(l0);
      for (int i = 0; i < n; ++i) {
        su[i] = 0.5f * (hu[i] + h1u[i]);
        sv[i] = 0.5f * (hv[i] + h1v[i]);
      }
      return;
    }
  }
}

}  // namespace

// What the implicit face damping takes in: the ratio of the bottom-layer
// velocity to the depth mean (layered), the vegetation drag, the
// assimilation damping, the bottom velocity at each face's bottom active
// layer (gvc) instead of layer 1.
struct Drag {
  bool layered, veg, assim, gvc;
};

// The factors of n consecutive faces, each field a run from the first
// face; the bottom-layer velocities ub, vb gathered by the caller. Every
// form of D a loop of its own without branches on the options, so that
// each vectorises and does nothing for what is off.
template <Drag D>
void drag_run(int n, float dt, float wimp, ConstRun uhe, ConstRun vhe, ConstRun hu, ConstRun hv,
              ConstRun ub, ConstRun vb, ConstRun vatu, ConstRun uatv, ConstRun rhu, ConstRun rhv,
              ConstRun stbx, ConstRun stby, ConstRun vegu, ConstRun vegv, ConstRun aimu,
              ConstRun aimv, Run rfu, Run rfv, Run fu, Run fv) {
  for (int i = 0; i < n; ++i) {
    // The implicit drag acts on the depth mean through the ratio of the
    // bottom-layer velocity to it. Near slack water the bottom layer can
    // flow against the mean: a negative ratio would make the drag push the
    // flow and the factor exceed 1 or change sign, so it counts as no
    // implicit drag. A face without mean flow takes the ratio 1 (formed as
    // 1/1, so that the loop needs no branch).
    float ru = 1.0f, rv = 1.0f;
    if constexpr (D.layered) {
      const bool mu = uhe[i] != 0.0f, mv = vhe[i] != 0.0f;
      ru = max_of(pick(mu, hu[i] * ub[i], 1.0f) / pick(mu, uhe[i], 1.0f), 0.0f);
      rv = max_of(pick(mv, hv[i] * vb[i], 1.0f) / pick(mv, vhe[i], 1.0f), 0.0f);
    }
    float gu = 0.0f, gv = 0.0f, au = 1.0f, av = 1.0f;
    if constexpr (D.veg) {
      gu = vegu[i];
      gv = vegv[i];
    }
    if constexpr (D.assim) {
      au = 1.0f + aimu[i];
      av = 1.0f + aimv[i];
    }
    const float su = std::sqrt(ub[i] * ub[i] + vatu[i] * vatu[i]);
    const float sv = std::sqrt(vb[i] * vb[i] + uatv[i] * uatv[i]);
    const float u = 1.0f / (au + dt * (wimp * rhu[i] * stbx[i] * su * ru + gu));
    const float v = 1.0f / (av + dt * (wimp * rhv[i] * stby[i] * sv * rv + gv));
    rfu[i] = u;
    rfv[i] = v;
    fu[i] *= u;
    fv[i] *= v;
  }
}

// The factors of the n faces from l0; each face reads its own cell's
// fields alone.
template <Drag D>
void drag_block(int l0, int n, float dt) {
  const float wimp = BFIMPWT;
  {
    // The bottom velocity of each face: layer 1, or on generalized
    // vertical layers the face's bottom active layer, gathered.
    float ug[kCellBlock], vg[kCellBlock];
    const float* ub = U.ptr(l0, 1);
    const float* vb = V.ptr(l0, 1);
    if constexpr (D.gvc) {
      // Layer K of a face lies (K - 1) layer lengths beyond its layer 1.
      const int su = U.extent(1), sv = V.extent(1);
      const int *ku = KGVCU.ptr(l0), *kv = KGVCV.ptr(l0);
      // The rows the gather reads, asked for ahead of it so that their
      // lines arrive together rather than one miss after another.
      for (int i = 0; i < n; i += 8) {
        __builtin_prefetch(ub + i + (ku[i] - 1) * su);
        __builtin_prefetch(vb + i + (kv[i] - 1) * sv);
      }
      gather_at_layers(ug, ub, ku, su, KC, n);
      gather_at_layers(vg, vb, kv, sv, KC, n);
      ub = ug;
      vb = vg;
    }
    drag_run<D>(n, dt, wimp, UHE.ptr(l0), VHE.ptr(l0), HU.ptr(l0), HV.ptr(l0), ub, vb,
                VATU.ptr(l0), UATV.ptr(l0), RHU.ptr(l0), RHV.ptr(l0), STBX.ptr(l0), STBY.ptr(l0),
                D.veg ? VEGFUE.ptr(l0) : nullptr, D.veg ? VEGFVE.ptr(l0) : nullptr,
                D.assim ? UVDAIMPU.ptr(l0) : nullptr, D.assim ? UVDAIMPV.ptr(l0) : nullptr,
                RFRICU.ptr(l0), RFRICV.ptr(l0), FUHDYE.ptr(l0), FVHDXE.ptr(l0));
  }
}

// One sweep of the factors over blocks of faces.
template <Drag D>
void drag_sweep(float dt) {
  for_cell_blocks([dt](int l0, int n) { drag_block<D>(l0, n, dt); });
}

// A form of the drag as a type, for the sweeps that take it as a template.
template <Drag D>
struct DragForm {
  static constexpr Drag value = D;
};

// f(DragForm<D>{}) for the run's full drag: the layer ratio with more than
// one layer, the vegetation with IVEGSW > 0, the assimilation damping, and
// with gvc the bottom active layer.
template <class F>
void with_drag_form(bool gvc, F&& f) {
  auto on = [&](auto layered, auto veg) {
    if (gvc)
      f(DragForm<Drag{layered.value, veg.value, true, true}>{});
    else
      f(DragForm<Drag{layered.value, veg.value, true, false}>{});
  };
  const bool veg = IVEGSW > 0;
  using T = std::true_type;
  using F0 = std::false_type;
  if (KC > 1)
    veg ? on(T{}, T{}) : on(T{}, F0{});
  else
    veg ? on(F0{}, T{}) : on(F0{}, F0{});
}

void friction_factors(float dt, bool drag, bool gvc) {
  const int la = LA;
  RFRICU(1) = RFRICV(1) = RFRICU(LC) = RFRICV(LC) = 0.0f;
  if (!drag) {
    for (int L = 2; L <= la; ++L) {
      RFRICU(L) = 1.0f / (1.0f + UVDAIMPU(L));
      RFRICV(L) = 1.0f / (1.0f + UVDAIMPV(L));
    }
    return;
  }
  with_drag_form(gvc, [dt](auto form) { drag_sweep<decltype(form)::value>(dt); });
}

void bottom_drag_factors(float dt) {
  RFRICU(1) = RFRICV(1) = RFRICU(LC) = RFRICV(LC) = 0.0f;
  drag_sweep<Drag{false, false, false, false}>(dt);
}

namespace {

// The faces of the n water cells from l0 restored and their right sides
// cleared; whether a north face of theirs lies in the dummy cell LC (in_lc)
// or 1 (in_1).
void restore_block(int l0, int n, bool& in_lc, bool& in_1) {
  auto restore = [l0, n](RArr1& to, const RArr1& from) { copy_run(to, from, l0, n); };
  restore(HWFACU1, HWFACU);
  restore(HWFACV1, HWFACV);
  restore(SUB, SUBINI);
  restore(SVB, SVBINI);
  std::fill_n(FP.ptr(l0), n, 0.0f);
  std::fill_n(FPEXPL.ptr(l0), n, 0.0f);
  const int* ln = LNCELL.ptr(l0);
  const int lc = LC;
  bool a = false, b = false;
  for (int i = 0; i < n; ++i) {
    a |= ln[i] == lc;
    b |= ln[i] == 1;
  }
  in_lc = in_lc || a;
  in_1 = in_1 || b;
}

// Beyond the water cells: the east face of the last cell and the north
// faces that lie in a dummy cell, and the dummy cells' right sides.
void restore_dummy_faces(bool north_in_lc, bool north_in_1) {
  const int la = LA, lc = LC;
  if (la >= 2) {
    SUB(lc) = SUBINI(lc);
    HWFACU1(lc) = HWFACU(lc);
  }
  for (int L : {1, lc})
    if (L == lc ? north_in_lc : north_in_1) {
      SVB(L) = SVBINI(L);
      HWFACV1(L) = HWFACV(L);
    }
  FP(1) = FPEXPL(1) = FP(lc) = FPEXPL(lc) = 0.0f;
}

}  // namespace

// Each cell's transports read its own switches before the restore of its
// own block sets them back, and its own face depths, formed first in the
// block.
namespace {

// The sweep of explicit_drag_restore, then on one thread the dummy faces
// and then(), then (with a block function after) a sweep of after once
// every face stands, all in one threaded region.
template <class Then, class... After>
void explicit_drag_restore_then(float dt, float hdt, const PassLevels& lv, bool gvc, Then&& then,
                                After&&... after) {
  RFRICU(1) = RFRICV(1) = RFRICU(LC) = RFRICV(LC) = 0.0f;
  const RArr1& gu = surface_conductance_u();
  const RArr1& gv = surface_conductance_v();
  const RArr1& bx = lv.bed.x ? *lv.bed.x : BSTRX;
  const RArr1& by = lv.bed.y ? *lv.bed.y : BSTRY;
  with_drag_form(gvc, [&](auto form) {
    constexpr Drag D = decltype(form)::value;
    const int la = LA;
    const int nb = cell_block_count(2, la);
    bool north_in_lc = false, north_in_1 = false;
#pragma omp parallel if (surface_team(la))
    {
#pragma omp for schedule(static) reduction(|| : north_in_lc, north_in_1)
      for (int b = 0; b < nb; ++b) {
        const CellBlock c = cell_block(2, la, b);
        solve_depth_cells(lv, c.l0, c.n);
        explicit_block(c.l0, c.n, dt, hdt, lv.qu, lv.qv, lv.p0, lv.hu, lv.hv, gu, gv, bx, by);
        drag_block<D>(c.l0, c.n, dt);
        restore_block(c.l0, c.n, north_in_lc, north_in_1);
      }
#pragma omp single
      {
        restore_dummy_faces(north_in_lc, north_in_1);
        then();
      }
      if constexpr (sizeof...(After) > 0) {
#pragma omp for schedule(static)
        for (int b = 0; b < nb; ++b) {
          const CellBlock c = cell_block(2, la, b);
          (after(c.l0, c.n), ...);
        }
      }
    }
  });
}

}  // namespace

void explicit_drag_restore(float dt, float hdt, const PassLevels& lv, bool gvc) {
  explicit_drag_restore_then(dt, hdt, lv, gvc, [] {});
}

void restore_faces_and_clear() {
  const int la = LA;
  bool north_in_lc = false, north_in_1 = false;
  const int nb = cell_block_count(2, la);
#pragma omp parallel for schedule(static) reduction(|| : north_in_lc, north_in_1) if (surface_team(la))
  for (int b = 0; b < nb; ++b) {
    const CellBlock c = cell_block(2, la, b);
    restore_block(c.l0, c.n, north_in_lc, north_in_1);
  }
  restore_dummy_faces(north_in_lc, north_in_1);
}

void old_level_continuity(float dt, const RArr1& p0, const RArr1& qu, const RArr1& qv) {
  old_level_continuity<kLiveRounding>(dt, p0, qu, qv);
}

namespace {

// The storage and old divergence of the cells lo..hi added to FPEXPL.
template <Rounding R>
void old_level_cells(int lo, int hi, float dt, const RArr1& p0, const RArr1& qu,
                     const RArr1& qv) {
  const float hg = 0.5f * G, dti = 1.0f / dt;
  for (int L = lo; L <= hi; ++L) {
    const float pb = PBMASK(L);
    const int LN = LNCELL(L);
    const float storage = R.reciprocal_storage ? CELLAREA(L) * dti * p0(L) : CELLAREA(L) * p0(L) / dt;
    const float div = R.north_first ? qv(LN) + qu(L + 1) - qu(L) - qv(L)
                                    : qu(L + 1) - qu(L) + qv(LN) - qv(L);
    FPEXPL(L) += pb * (storage - hg * div);
  }
}

}  // namespace

template <Rounding R>
void old_level_continuity(float dt, const RArr1& p0, const RArr1& qu, const RArr1& qv) {
  for_cell_blocks([&](int l0, int n) { old_level_cells<R>(l0, l0 + n - 1, dt, p0, qu, qv); });
}
template void old_level_continuity<kEarlierRounding>(float, const RArr1&, const RArr1&,
                                                     const RArr1&);
template void old_level_continuity<kLiveRounding>(float, const RArr1&, const RArr1&, const RArr1&);

namespace {

// The right side FP of the n cells from l0.
void right_side_block(int l0, int n, float hg, float g, bool gw) {
  float north[kCellBlock];  // the switched explicit flow through each cell's north face
  for (int i = 0; i < n; ++i) {
    const int LN = LNCELL(l0 + i);
    north[i] = SVB(LN) * FVHDXE(LN);
  }
  for (int i = 0; i < n; ++i) {
    const int L = l0 + i;
    const float pb = PBMASK(L);
    FP(L) = FPEXPL(L) - pb * hg *
                            (SUB(L + 1) * FUHDYE(L + 1) - SUB(L) * FUHDYE(L) + north[i] -
                             SVB(L) * FVHDXE(L) - 2.0f * QSUME(L));
    if (gw) FP(L) -= pb * g * (INFILQ(L) + EVAPQ(L));
  }
}

}  // namespace

void right_side() {
  const float hg = 0.5f * G, g = G;
  const bool gw = IGWATER > 0;
  for_cell_blocks([&](int l0, int n) { right_side_block(l0, n, hg, g, gw); });
}

void dump_fp(int istl) {
  write_dump_with_copies("FP", istl, [](int L, io::FList& r) {
    r << FPEXPL(L) << FUHDYE(L) << FUHDYE(L + 1) << FVHDXE(L) << FVHDXE(LNCELL(L)) << QSUME(L)
      << INFILQ(L) << EVAPQ(L);
  });
}

void coefficients(float dt, const RArr1& hu, const RArr1& hv) {
  coefficients<kLiveRounding>(dt, hu, hv, surface_conductance_u(), surface_conductance_v());
}

namespace {

// The rows of n consecutive cells, each field a run from the first cell:
// the couplings through the west (u) and south (v) faces of each cell, its
// east face (the next u entry) and north face (gathered by the caller,
// n), and the centre with the storage over the pass. A cell without a
// continuity row (PBMASK 0, an open-boundary cell) keeps the row its
// boundary entry gave it.
template <Rounding R>
void rows_run(int n, float c, float dt, float dti, ConstRun pbm, ConstRun area, ConstRun su,
              ConstRun gu, ConstRun ru, ConstRun hu, ConstRun sv, ConstRun gv, ConstRun rv,
              ConstRun hv, ConstRun sn, ConstRun gn, ConstRun rn, ConstRun hn, Run cs, Run cw,
              Run ce, Run cn, Run cc) {
  for (int i = 0; i < n; ++i) {
    const float pb = pbm[i];
    const bool row = !(pb <= 0.0f);
    const float s = -c * pb * sv[i] * gv[i] * rv[i] * hv[i];
    const float w = -c * pb * su[i] * gu[i] * ru[i] * hu[i];
    const float e = -c * pb * su[i + 1] * gu[i + 1] * ru[i + 1] * hu[i + 1];
    const float nn = -c * pb * sn[i] * gn[i] * rn[i] * hn[i];
    const float storage = R.reciprocal_storage ? area[i] * dti : area[i] / dt;
    const float d = pb * (storage - s - w - e - nn);
    cs[i] = pick(row, s, cs[i]);
    cw[i] = pick(row, w, cw[i]);
    ce[i] = pick(row, e, ce[i]);
    cn[i] = pick(row, nn, cn[i]);
    cc[i] = pick(row, d, cc[i]);
  }
}

}  // namespace

namespace {

// The rows of the n cells from l0 (c = G dt/4, dti = 1/dt).
template <Rounding R>
void coefficient_block(int l0, int n, float c, float dt, float dti, const RArr1& hu,
                       const RArr1& hv, const RArr1& gu, const RArr1& gv) {
  // The north face of each cell, gathered.
  float sn[kCellBlock], gn[kCellBlock], rn[kCellBlock], hn[kCellBlock];
  for (int i = 0; i < n; ++i) {
    const int LN = LNCELL(l0 + i);
    sn[i] = SVB(LN);
    gn[i] = gv(LN);
    rn[i] = RFRICV(LN);
    hn[i] = hv(LN);
  }
  rows_run<R>(n, c, dt, dti, PBMASK.ptr(l0), CELLAREA.ptr(l0), SUB.ptr(l0), gu.ptr(l0),
              RFRICU.ptr(l0), hu.ptr(l0), SVB.ptr(l0), gv.ptr(l0), RFRICV.ptr(l0), hv.ptr(l0), sn,
              gn, rn, hn, CS.ptr(l0), CW.ptr(l0), CE.ptr(l0), CN.ptr(l0), CC.ptr(l0));
}

}  // namespace

template <Rounding R>
void coefficients(float dt, const RArr1& hu, const RArr1& hv, const RArr1& gu, const RArr1& gv) {
  const float c = 0.25f * G * dt, dti = 1.0f / dt;
  for_cell_blocks([&](int l0, int n) { coefficient_block<R>(l0, n, c, dt, dti, hu, hv, gu, gv); });
}
template void coefficients<kEarlierRounding>(float, const RArr1&, const RArr1&, const RArr1&,
                                             const RArr1&);
template void coefficients<kLiveRounding>(float, const RArr1&, const RArr1&, const RArr1&,
                                          const RArr1&);

void remove_prescribed_couplings(bool negative_prescribes) {
  auto fixed = [negative_prescribes](int flag) { return flag == 0 || (negative_prescribes && flag < 0); };
  for (int i = 1; i <= NELW; ++i)
    if (fixed(IELW(i))) CW(LELW(i) + 1) = 0.0f;
  for (int i = 1; i <= NELE; ++i)
    if (fixed(IELE(i))) CE(LELE(i) - 1) = 0.0f;
  for (int i = 1; i <= NELS; ++i)
    if (fixed(IELS(i))) CS(LNCELL(LELS(i))) = 0.0f;
  for (int i = 1; i <= NELN; ++i)
    if (fixed(IELN(i))) CN(LSCELL(LELN(i))) = 0.0f;
}

void non_positive_diagonal(int lmin, int istl, const RArr1& hu, const RArr1& hv) {
  report_line(io::list_string({"NEG DIAGONAL AT  ", IL(lmin), JL(lmin)}));
  write_dump("EQCOEFNEGDIA.OUT", true, istl, [&hu, &hv](int L, io::FList& r) {
    r << CS(L) << CW(L) << CC(L) << CE(L) << CN(L) << HP(L) << hu(L) << hv(L) << RFRICU(L)
      << RFRICV(L);
  });
  RSTWRITE(1);
  stop_run(1, "NEG DIAGONAL AT  ");
}

float smallest_diagonal(int& lmin) { return smallest_diagonal<kLiveRounding>(lmin); }

namespace {

// The smallest diagonal and its cell over the blocks of the water cells:
// each block's in cell order, then the blocks' in block order under the
// same choice among equal values, which is the choice of one pass in cell
// order. The block results live here between calls (sized with the grid).
struct DiagonalMinima {
  std::vector<float> cc;
  std::vector<int> cell;  // 0: no diagonal of the block at or below the start value
};

DiagonalMinima& diagonal_minima(int nb) {
  static DiagonalMinima m;
  if (static_cast<int>(m.cc.size()) < nb) {
    m.cc.resize(nb);
    m.cell.resize(nb);
  }
  return m;
}

constexpr float kDiagonalStart = 1.0e18f;

template <Rounding R>
bool better_diagonal(float c, float than) {
  return R.first_of_equal ? c < than : c <= than;
}

// The smallest diagonal of block b (the n cells from l0) and its cell.
template <Rounding R>
void block_minimum(DiagonalMinima& m, int b, int l0, int n) {
  float ccmin = kDiagonalStart;
  int at = 0;
  for (int L = l0; L < l0 + n; ++L)
    if (better_diagonal<R>(CC(L), ccmin)) {
      ccmin = CC(L);
      at = L;
    }
  m.cc[b] = ccmin;
  m.cell[b] = at;
}

// The blocks' minima in block order.
template <Rounding R>
float combined_minimum(const DiagonalMinima& m, int nb, int& lmin) {
  float ccmin = kDiagonalStart;
  lmin = 2;
  for (int b = 0; b < nb; ++b)
    if (m.cell[b] != 0 && better_diagonal<R>(m.cc[b], ccmin)) {
      ccmin = m.cc[b];
      lmin = m.cell[b];
    }
  return ccmin;
}

}  // namespace

template <Rounding R>
float smallest_diagonal(int& lmin) {
  const int la = LA;
  const int nb = cell_block_count(2, la);
  DiagonalMinima& m = diagonal_minima(nb);
#pragma omp parallel for schedule(static) if (surface_team(la))
  for (int b = 0; b < nb; ++b) {
    const CellBlock c = cell_block(2, la, b);
    block_minimum<R>(m, b, c.l0, c.n);
  }
  return combined_minimum<R>(m, nb, lmin);
}
template float smallest_diagonal<kEarlierRounding>(int&);
template float smallest_diagonal<kLiveRounding>(int&);

float finish_system(int istl, const RArr1& hu, const RArr1& hv, bool negative_prescribes) {
  // Smallest diagonal (the last cell of equal values), the prescribed
  // couplings removed, unit dummy diagonals. The solver copy, right side
  // included, is formed after this by solver_copies.
  int lmin = 2;
  const float ccmin = smallest_diagonal(lmin);
  return finish_system(ccmin, lmin, istl, hu, hv, negative_prescribes);
}

float finish_system(float ccmin, int lmin, int istl, const RArr1& hu, const RArr1& hv,
                    bool negative_prescribes) {
  remove_prescribed_couplings(negative_prescribes);
  CC(1) = CC(LC) = 1.0f;
  if (!(ccmin > 0.0f)) non_positive_diagonal(lmin, istl, hu, hv);
  return ccmin;
}

namespace {

// The row of cell L divided by the smallest diagonal (s its reciprocal).
inline void scaled_row(int L, float s) {
  CGCC(L) = CC(L) * s;
  CGCS(L) = CS(L) * s;
  CGCW(L) = CW(L) * s;
  CGCE(L) = CE(L) * s;
  CGCN(L) = CN(L) * s;
  CGFP(L) = FP(L) * s;
  CGCCI(L) = 1.0f / CGCC(L);
}

}  // namespace

void solver_copies(float ccmin) {
  if (ISOLVER == 99) {
    symmetric_scaling(true);
    return;
  }
  const float s = 1.0f / ccmin;
  const int lc = LC;
#pragma omp parallel for schedule(static) if (surface_team(lc))
  for (int L = 1; L <= lc; ++L) scaled_row(L, s);
}

void system_and_copies(float dt, const RArr1& hu, const RArr1& hv, int istl,
                       bool negative_prescribes) {
  const float hg = 0.5f * G, g = G;
  const bool gw = IGWATER > 0;
  const float c = 0.25f * G * dt, dti = 1.0f / dt;
  const RArr1& gu = surface_conductance_u();
  const RArr1& gv = surface_conductance_v();
  const int la = LA, lc = LC;
  const int nb = cell_block_count(2, la);
  DiagonalMinima& m = diagonal_minima(nb);
  float ccmin = kDiagonalStart;
  int lmin = 2;
  bool divide = false;  // the rows divided in this region: a sound diagonal, solver 9 or 9999
  // The rows, then on one thread the smallest diagonal and the prescribed
  // couplings, then the solver copy, in one region: each sweep reads what
  // the one before wrote anywhere in the grid, so a barrier parts them.
#pragma omp parallel if (surface_team(la))
  {
#pragma omp for schedule(static)
    for (int b = 0; b < nb; ++b) {
      const CellBlock k = cell_block(2, la, b);
      right_side_block(k.l0, k.n, hg, g, gw);
      coefficient_block<kLiveRounding>(k.l0, k.n, c, dt, dti, hu, hv, gu, gv);
      block_minimum<kLiveRounding>(m, b, k.l0, k.n);
    }
#pragma omp single
    {
      ccmin = combined_minimum<kLiveRounding>(m, nb, lmin);
      remove_prescribed_couplings(negative_prescribes);
      CC(1) = CC(LC) = 1.0f;
      divide = ccmin > 0.0f && ISOLVER != 99;
    }
    if (divide) {
      const float s = 1.0f / ccmin;
#pragma omp for schedule(static)
      for (int L = 1; L <= lc; ++L) scaled_row(L, s);
    }
  }
  if (!divide) {
    if (!(ccmin > 0.0f)) non_positive_diagonal(lmin, istl, hu, hv);
    solver_copies(ccmin);
  }
}

}  // namespace external_detail

namespace {

void solve() {
  if (ICOMPACT != 0)
    CONGRADC(kLevel);
  else if (ISOLVER == 9 || ISOLVER == 99)
    CONGRAD(kLevel);
  else if (ISOLVER == 9999)
    RELAX2T();
  if (ISOLVER == 99) symmetric_unscaling();
}

}  // namespace

namespace external_detail {

void dump_equation(int istl, const RArr1& hu, const RArr1& hv, const DumpTail& eqcoef_tail) {
  write_dump_with_copies(
      "EQCOEF", istl,
      [](int L, io::FList& r) {
        r << CS(L) << CW(L) << CC(L) << CE(L) << CN(L) << FP(L) << GI * P(L);
      },
      eqcoef_tail);
  write_dump_with_copies("EQTERM", istl, [&hu, &hv](int L, io::FList& r) {
    r << SUB(L) << SVB(L) << GCONDU(L) << GCONDV(L) << hu(L) << hv(L);
  });
}

void transports_and_continuity(float dt, float hdt, const RArr1& hu, const RArr1& hv,
                               const OldLevel& o) {
  transports_and_continuity<kLiveRounding>(dt, hdt, hu, hv, o, surface_conductance_u(),
                                           surface_conductance_v());
}

namespace {

// New transports q (and per unit width qw) of n consecutive faces of one
// direction from the solved potential p (pn that of the west or south
// neighbour), each field a run from the first face.
void transport_run(int n, float hdt, ConstRun sw, ConstRun f, ConstRun g, ConstRun r, ConstRun h,
                   ConstRun p, ConstRun pn, ConstRun width, Run q, Run qw) {
  for (int i = 0; i < n; ++i) {
    q[i] = sw[i] * (f[i] - hdt * g[i] * r[i] * h[i] * (p[i] - pn[i]));
    qw[i] = q[i] * width[i];
  }
}

// Depths by continuity of n consecutive cells from the older level (oh,
// ou, ov) and the new transports (uq, read at i + 1 for the east face;
// north the summed new and old north-face flows), the soil-water losses
// with Gw; P-following at prescribed cells; P from the depth.
template <Rounding R, bool Gw>
void continuity_run(int n, float dt, float g, float gi, ConstRun oh, ConstRun ou, ConstRun ov,
                    ConstRun uq, ConstRun vq, ConstRun north, ConstRun ra, ConstRun qs,
                    ConstRun inf, ConstRun eva, ConstRun pbm, ConstRun belv, Run hp, Run p) {
  for (int i = 0; i < n; ++i) {
    float h;
    if constexpr (R.north_first) {
      const float d =
          0.5f * (north[i] + uq[i + 1] + ou[i + 1] - uq[i] - ou[i] - vq[i] - ov[i]);
      const float e = Gw ? inf[i] + eva[i] : 0.0f;
      h = dt * ra[i] * (qs[i] - d - e) + oh[i];
    } else {
      h = oh[i] + dt * ra[i] *
                      (qs[i] - 0.5f * (uq[i + 1] + ou[i + 1] - uq[i] - ou[i] + north[i] - vq[i] -
                                       ov[i]));
      if constexpr (Gw) h -= dt * ra[i] * (inf[i] + eva[i]);
    }
    const float pb = pbm[i];
    const float d = pb * h + (1.0f - pb) * (gi * p[i] - belv[i]);
    hp[i] = d;
    p[i] = g * (d + belv[i]);
  }
}

}  // namespace

// The transports, then the depths by continuity, then (with a block
// function then, non-zero on a bad face depth) the face depths, each sweep
// of blocks once the one before stands everywhere; whether then found a bad
// depth.
template <Rounding R, class... Then>
bool transport_sweeps(float dt, float hdt, const RArr1& hu, const RArr1& hv, const OldLevel& o,
                      const RArr1& gu, const RArr1& gv, Then&&... then) {
  // The east and north faces of a block's cells are those of the next
  // cells: the depths follow once every transport stands.
  const bool gw = IGWATER > 0;
  const float g = G, gi = GI;
  auto transports = [&](int l0, int n) {
    float ps[kCellBlock];  // the potential of each cell's south neighbour
    for (int i = 0; i < n; ++i) ps[i] = P(LSCELL(l0 + i));
    transport_run(n, hdt, SUB.ptr(l0), FUHDYE.ptr(l0), gu.ptr(l0), RFRICU.ptr(l0), hu.ptr(l0),
                  P.ptr(l0), P.ptr(l0 - 1), RDYFACU.ptr(l0), UHDYE.ptr(l0), UHE.ptr(l0));
    transport_run(n, hdt, SVB.ptr(l0), FVHDXE.ptr(l0), gv.ptr(l0), RFRICV.ptr(l0), hv.ptr(l0),
                  P.ptr(l0), ps, RDXFACV.ptr(l0), VHDXE.ptr(l0), VHE.ptr(l0));
  };
  auto continuity = [&](int l0, int n) {
    float north[kCellBlock];
    for (int i = 0; i < n; ++i) {
      const int LN = LNCELL(l0 + i);
      north[i] = VHDXE(LN) + o.v(LN);
    }
    auto run = [&](auto sweep) {
      sweep(n, dt, g, gi, o.h.ptr(l0), o.u.ptr(l0), o.v.ptr(l0), UHDYE.ptr(l0), VHDXE.ptr(l0),
            north, RCELLAREA.ptr(l0), QSUME.ptr(l0), gw ? INFILQ.ptr(l0) : nullptr,
            gw ? EVAPQ.ptr(l0) : nullptr, PBMASK.ptr(l0), BELV.ptr(l0), HP.ptr(l0), P.ptr(l0));
    };
    if (gw)
      run(continuity_run<R, true>);
    else
      run(continuity_run<R, false>);
  };
  return for_cell_blocks(transports, continuity, then...);
}

template <Rounding R>
void transports_and_continuity(float dt, float hdt, const RArr1& hu, const RArr1& hv,
                               const OldLevel& o, const RArr1& gu, const RArr1& gv) {
  transport_sweeps<R>(dt, hdt, hu, hv, o, gu, gv);
}
template void transports_and_continuity<kEarlierRounding>(float, float, const RArr1&,
                                                          const RArr1&, const OldLevel&,
                                                          const RArr1&, const RArr1&);
template void transports_and_continuity<kLiveRounding>(float, float, const RArr1&, const RArr1&,
                                                       const OldLevel&, const RArr1&,
                                                       const RArr1&);

namespace {

// Which depths a face-depth sweep tests: none, those the step cannot divide
// by (zero, infinite or not a number), or the non-finite ones alone (the
// wet/dry passes, where a dry cell has depth 0).
enum class DepthTest { None, ZeroOrNonFinite, NonFinite };

template <DepthTest T>
inline int bad_depth(float h) {
  const int nonfinite = !(std::fabs(h) <= 3.402823466e38f);
  if constexpr (T == DepthTest::ZeroOrNonFinite) return (h == 0.0f) | nonfinite;
  return nonfinite;
}

// 1/h, and 0 where h is 0 (a closed face of depth 0), without a branch.
inline float reciprocal_or_zero(float h) {
  const bool open = h != 0.0f;
  return pick(open, 1.0f / pick(open, h, 1.0f), 0.0f);
}

// Face depths HU, HV of n consecutive cells from their cell depths and the
// south neighbours' plan areas aw and (stretched) depths hs, each field a
// run from the first cell; with Recip the reciprocals RHP, RHU, RHV too.
// With Gvc the stretched depths over the stretched face areas. Returns
// non-zero when test T finds a bad cell depth or depth of a face open at
// set-up.
template <bool Gvc, bool Recip, DepthTest T>
int face_depth_run(int n, ConstRun dx, ConstRun dy, ConstRun dxw, ConstRun dyw, ConstRun aw,
                   ConstRun hs, ConstRun hp, ConstRun hpw, ConstRun gs, ConstRun gsw, ConstRun gu,
                   ConstRun gv, ConstRun dxu, ConstRun dyu, ConstRun dxv, ConstRun dyv,
                   ConstRun subini, ConstRun svbini, Run hu, Run hv, Run rhp, Run rhu, Run rhv) {
  int any = 0;
  for (int i = 0; i < n; ++i) {
    float u, v;
    if constexpr (Gvc) {
      const float c = dx[i] * dy[i] * gs[i] * hp[i];
      u = 0.5f * (c + dxw[i] * dyw[i] * gsw[i] * hpw[i]) / (gu[i] * dxu[i] * dyu[i]);
      v = 0.5f * (c + aw[i] * hs[i]) / (gv[i] * dxv[i] * dyv[i]);
    } else {
      const float c = dx[i] * dy[i] * hp[i];
      u = 0.5f * (c + dxw[i] * dyw[i] * hpw[i]) / (dxu[i] * dyu[i]);
      v = 0.5f * (c + aw[i] * hs[i]) / (dxv[i] * dyv[i]);
    }
    hu[i] = u;
    hv[i] = v;
    if constexpr (Recip) {
      rhp[i] = reciprocal_or_zero(hp[i]);
      rhu[i] = reciprocal_or_zero(u);
      rhv[i] = reciprocal_or_zero(v);
    }
    if constexpr (T != DepthTest::None)
      any |= bad_depth<T>(hp[i]) | ((subini[i] > 0.5f) & bad_depth<T>(u)) |
             ((svbini[i] > 0.5f) & bad_depth<T>(v));
  }
  return any;
}

// The face depths (and with Recip their reciprocals) of every water cell
// in one sweep of blocks; whether test T found a bad depth.
template <bool Gvc, bool Recip, DepthTest T>
int face_depth_block(int l0, int n) {
  float aw[kCellBlock], hs[kCellBlock];  // the south neighbour's plan area and depth
  for (int i = 0; i < n; ++i) {
    const int LS = LSCELL(l0 + i);
    aw[i] = DXCELL(LS) * DYCELL(LS);
    hs[i] = Gvc ? GVCSCL(LS) * HP(LS) : HP(LS);
  }
  return face_depth_run<Gvc, Recip, T>(
      n, DXCELL.ptr(l0), DYCELL.ptr(l0), DXCELL.ptr(l0 - 1), DYCELL.ptr(l0 - 1), aw, hs,
      HP.ptr(l0), HP.ptr(l0 - 1), Gvc ? GVCSCL.ptr(l0) : nullptr,
      Gvc ? GVCSCL.ptr(l0 - 1) : nullptr, Gvc ? GVCSCU.ptr(l0) : nullptr,
      Gvc ? GVCSCV.ptr(l0) : nullptr, DXFACU.ptr(l0), DYFACU.ptr(l0), DXFACV.ptr(l0),
      DYFACV.ptr(l0), SUBINI.ptr(l0), SVBINI.ptr(l0), HU.ptr(l0), HV.ptr(l0),
      Recip ? RHP.ptr(l0) : nullptr, Recip ? RHU.ptr(l0) : nullptr,
      Recip ? RHV.ptr(l0) : nullptr);
}

template <bool Gvc, bool Recip, DepthTest T>
bool face_depth_sweep() {
  const int la = LA;
  const int nb = cell_block_count(2, la);
  int any = 0;
#pragma omp parallel for schedule(static) reduction(| : any) if (surface_team(la))
  for (int b = 0; b < nb; ++b) {
    const CellBlock c = cell_block(2, la, b);
    any |= face_depth_block<Gvc, Recip, T>(c.l0, c.n);
  }
  return any != 0;
}

template <bool Recip, DepthTest T>
bool face_depth_sweep(bool gvc) {
  return gvc ? face_depth_sweep<true, Recip, T>() : face_depth_sweep<false, Recip, T>();
}

}  // namespace

void face_depth_means(bool gvc) { face_depth_sweep<false, DepthTest::None>(gvc); }

// The face-depth sweep tests every depth it forms; only a bad one takes the
// reporting path, which names each bad cell and face and stops.
void transports_continuity_and_depths(float dt, float hdt, const RArr1& hu, const RArr1& hv,
                                      const OldLevel& o, int istl, bool gvc) {
  const RArr1& gu = surface_conductance_u();
  const RArr1& gv = surface_conductance_v();
  constexpr DepthTest T = DepthTest::ZeroOrNonFinite;
  const bool bad =
      gvc ? transport_sweeps<kLiveRounding>(dt, hdt, hu, hv, o, gu, gv,
                                            face_depth_block<true, true, T>)
          : transport_sweeps<kLiveRounding>(dt, hdt, hu, hv, o, gu, gv,
                                            face_depth_block<false, true, T>);
  if (bad) zero_depth_stop(istl, hu, hv);
}

void finite_face_depths(int istl, const RArr1& hu, const RArr1& hv, bool gvc) {
  if (face_depth_sweep<true, DepthTest::NonFinite>(gvc)) non_finite_depth_stop(istl, hu, hv);
}

namespace {

void withdrawal_cells(int lo, int hi, float dt, const RArr1& h, bool gvc);
void shift_level_cells(int l0, int n);

// The explicit transports, their damping and the faces restored, a sweep
// each (the dumps and the half-implicit forms).
void fixed_face_terms(float dt, float hdt, bool gvc) {
  const int la = LA;
  if (I2TLMODE == 2) {
    // The half-implicit momentum forcing has already advanced the
    // transports by every explicit term, the half slope of the old
    // surface included.
#pragma omp parallel for schedule(static) if (surface_team(la))
    for (int L = 2; L <= la; ++L) {
      FUHDYE(L) = SUB(L) * EXFUE(L);
      FVHDXE(L) = SVB(L) * EXFVE(L);
    }
  } else {
    explicit_face_transports(dt, hdt, UHDYE, VHDXE, P, HUOLD, HVOLD);
  }
  if (IEQDUMP > 0) dump_fuv();
  if (KC >= 1) friction_factors(dt, I2TLMODE != 2, gvc);
  // The half-implicit momentum forcing takes the whole bed stress
  // explicitly: only the assimilation damping acts on its transports.
  if (KC >= 1 && I2TLMODE == 2) {
#pragma omp parallel for schedule(static) if (surface_team(la))
    for (int L = 2; L <= la; ++L) {
      FUHDYE(L) *= RFRICU(L);
      FVHDXE(L) *= RFRICV(L);
    }
  }
  restore_faces_and_clear();
}

}  // namespace

void fixed_terms(float dt, bool gvc, bool save_depths) {
  const float hdt = 0.5f * dt;
  auto boundaries = [dt, hdt] {
    if (NELS + NELW + NELE + NELN > 0) SETOPBC2T(dt, hdt, 1.0f / dt);
  };
  // One sweep: the withdrawal limit reads the previous depths before the
  // shift makes them the level before last, and the storage and old
  // divergence read the present level, which the shift only copies; each
  // cell's terms depend on no other cell's writes.
  const bool limit = IGWATER >= 0;
  auto old_level = [&](int l0, int n) {
    if (limit) withdrawal_cells(l0, l0 + n - 1, dt, H1P, gvc);
    shift_level_cells(l0, n);
    old_level_cells<kLiveRounding>(l0, l0 + n - 1, dt, P, UHDYE, VHDXE);
  };
  if (I2TLMODE != 2 && IEQDUMP <= 0 && KC >= 1) {
    explicit_drag_restore_then(dt, hdt,
                               {UHDYE, VHDXE, P, HUOLD, HVOLD,
                                save_depths ? SolveDepths::Present : SolveDepths::Kept},
                               gvc, boundaries, old_level);
  } else {
    if (save_depths) save_face_depths();
    fixed_face_terms(dt, hdt, gvc);
    boundaries();
    for_cell_blocks(old_level);
  }
}

void three_level_old_level(float dt, bool gvc, bool shift) {
  const bool limit = IGWATER >= 0;
  auto old = [&](int l0, int n) {
    if (limit) withdrawal_cells(l0, l0 + n - 1, dt, H1P, gvc);
    old_level_cells<kLiveRounding>(l0, l0 + n - 1, dt, P1, UHDY1E, VHDX1E);
  };
  if (shift)
    for_cell_blocks(old, shift_level_cells);
  else
    for_cell_blocks(old);
}

void divergence_report(float dt, const OldLevel& o) {
  ResidualExtremes x;
  for (int L = 2; L <= LA; ++L) {
    const float pb = PBMASK(L);
    if (pb == 0.0f) continue;
    const int LN = LNCELL(L);
    const float r =
        pb * (CELLAREA(L) * (HP(L) - o.h(L)) / dt - QSUME(L) + INFILQ(L) + EVAPQ(L) +
              0.5f * (UHDYE(L + 1) + o.u(L + 1) - UHDYE(L) - o.u(L) + VHDXE(LN) +
                      o.v(LN) - VHDXE(L) - o.v(L)));
    x.add(r, L);
  }
  x.lines("E13.5");
}

// Saturation vapour pressure (mb) at water temperature T (deg C).
float saturation_vapour(float T) {
  return std::pow(10.0f, (0.7859f + 0.03477f * T) / (1.0f + 0.00412f * T));
}

// Evaporation rate (m/s) from the transfer coefficient, wind and vapour
// pressures of the cell.
float evaporation_rate(int L) {
  const float es = saturation_vapour(TEM(L, KC));
  return CEVAP(L) * 0.0007464f * WINDSPD(L) * (es - VAPRES(L)) / ATMPRES(L);
}

// Removes from the cell sources the part of a withdrawal the cell cannot
// give in this step, taken from the layers in proportion to their
// thickness; with soil water, also forms infiltration and evaporation.
void withdrawal_limit(float dt, bool gvc) { withdrawal_limit(dt, H1P, gvc); }

namespace {

// The withdrawal limit of the cells lo..hi (see withdrawal_limit).
void withdrawal_cells(int lo, int hi, float dt, const RArr1& h, bool gvc) {
  const float hd = HDRYTH;
  const bool gw = IGWATER > 0;
  const bool own_evap = EVAPFAC < 0.0f;
  for (int L = lo; L <= hi; ++L) {
    const float Q = QSUME(L);
    float qnew = Q;
    if (!gw) {
      if (Q <= 0.0f)
        qnew = h(L) <= hd ? 0.0f : std::max(Q, -(h(L) - hd) * CELLAREA(L) / dt);
    } else {
      GWEVAPQ(L) = 0.0f;
      if (H1P(L) > hd) {
        if (own_evap) EVAPFLX(L) = evaporation_rate(L);
        EVAPQ(L) = EVAPFLX(L) * CELLAREA(L);
        INFILQ(L) = BELV(L) > AGWELV(L)
                        ? CELLAREA(L) * std::min((h(L) - hd) / dt - EVAPFLX(L),
                                                 std::min(GWCOEF2, (BELV(L) - AGWELV(L)) *
                                                                       GWCOEF1 / dt))
                        : 0.0f;
        if (Q < 0.0f)
          qnew = std::max(Q, -std::max(CELLAREA(L) * (h(L) - hd) / dt - INFILQ(L) - EVAPQ(L),
                                       0.0f));
      } else {
        INFILQ(L) = 0.0f;
        EVAPQ(L) = 0.0f;
        qnew = std::max(Q, 0.0f);
      }
    }
    const float d = Q - qnew;
    if (d != 0.0f) {
      if (gvc) {
        const float ds = d * GVCSCL(L);
        for (int K = KGVCP(L); K <= KC; ++K) QSUM(L, K) -= ds * DZC(K);
      } else {
        for (int K = 1; K <= KC; ++K) QSUM(L, K) -= d * DZC(K);
      }
    }
    QSUME(L) = qnew;
  }
}

}  // namespace

void withdrawal_limit(float dt, const RArr1& h, bool gvc) {
  if (IGWATER < 0) return;
  for_cell_blocks([&](int l0, int n) { withdrawal_cells(l0, l0 + n - 1, dt, h, gvc); });
}

void symmetric_scaling(bool scale_guess) {
  const int la = LA;
#pragma omp parallel for schedule(static) if (surface_team(la))
  for (int L = 2; L <= la; ++L) {
    const float cc = CC(L);
    CGCS(L) = CS(L) / std::sqrt(cc * CC(LSCELL(L)));
    CGCW(L) = CW(L) / std::sqrt(CC(L - 1) * cc);
    CGCE(L) = CE(L) / std::sqrt(CC(L + 1) * cc);
    CGCN(L) = CN(L) / std::sqrt(cc * CC(LNCELL(L)));
    CGFP(L) = FP(L) / std::sqrt(cc);
    CGCC(L) = CGCCI(L) = 1.0f;
    if (scale_guess) P(L) *= std::sqrt(cc);
  }
  for (int L : {1, LC}) {
    CGCC(L) = CGCCI(L) = 1.0f;
    CGCS(L) = CGCW(L) = CGCE(L) = CGCN(L) = CGFP(L) = 0.0f;
  }
}

void symmetric_unscaling() {
  for (int L = 2; L <= LA; ++L) P(L) /= std::sqrt(CC(L));
}

namespace {

// Whole runs of cells copied field by field, in the order the levels
// depend on each other (the level before last takes the previous one
// before the previous one takes the present).
void shift_level_cells(int l0, int n) {
  {
    auto shift = [l0, n](RArr1& to, const RArr1& from) { copy_run(to, from, l0, n); };
    shift(AGWELV2, AGWELV1);
    shift(H2P, H1P);
    shift(VHDX2E, VHDX1E);
    shift(UHDY2E, UHDY1E);
    shift(U1ATV, UATV);
    shift(V1ATU, VATU);
    shift(UHDY1E, UHDYE);
    shift(P1, P);
    shift(H1U, HU);
    shift(H1V, HV);
    shift(RH1U, RHU);
    shift(RH1V, RHV);
    shift(AGWELV1, AGWELV);
    shift(H1P, HP);
    shift(VHDX1E, VHDXE);
  }
}

}  // namespace

void level_shifts() { for_cell_blocks(shift_level_cells); }

// Soil-water table: raised by infiltration, lowered by evaporation from it,
// kept between its lower bound and the bed.
void soil_water(float dt, const RArr1& before, bool gvc) {
  const int la = LA;
  const bool own_evap = EVAPFAC < 0.0f;
#pragma omp parallel for schedule(static) if (surface_team(la))
  for (int L = 2; L <= la; ++L) {
    QSUM(L, KC) -= EVAPQ(L);
    QSUM(L, gvc ? KGVCP(L) : 1) -= INFILQ(L);
    float a = before(L) + dt * RCELLAREA(L) * INFILQ(L) / GWCOEF1;
    a = std::min(a, BELV(L));
    const float e = own_evap ? evaporation_rate(L) : EVAPFLX(L);
    GWEVAPQ(L) = CELLAREA(L) * std::min(std::max(e - EVAPQ(L) * RCELLAREA(L), 0.0f),
                                        std::max((a - BELAGW(L)) * GWCOEF1 / dt, 0.0f));
    a -= dt * RCELLAREA(L) * GWEVAPQ(L) / GWCOEF1;
    AGWELV(L) = std::max(a, BELAGW(L));
  }
}

}  // namespace external_detail

namespace {

// One step on sigma layers, or with gvc on generalized vertical layers:
// the baroclinic bracket at each face's bottom active layer, friction and
// withdrawal on the active layers, stretched face depths, and the solve on
// the thread count of the run.
void two_level_step(bool gvc) {
  if (LA < 2) return;
  if (IEQDUMP == 1) delete_dumps();
  const float dt = IDTDYN != 0 ? DTDYN : DT;
  const float hdt = 0.5f * dt;

  if (gvc) {
    if (BSC > 1.0e-6f) two_level_buoyancy_forcing_gvc();
  } else if (BSC > 1.0e-6f && I2TLMODE != 2) {
    two_level_buoyancy_forcing();
  }
  fixed_terms(dt, gvc, true);
  if (IEQDUMP > 0) {
    right_side();
    dump_fp(kLevel);
    coefficients(dt, HUOLD, HVOLD);
    solver_copies(finish_system(kLevel, HUOLD, HVOLD, false));
  } else {
    system_and_copies(dt, HUOLD, HVOLD, kLevel, false);
  }
  if (gvc)
    threaded_solve(kLevel);
  else
    solve();
  if (IEQDUMP > 0) dump_equation(kLevel, HUOLD, HVOLD);
  const OldLevel old{H1P, UHDY1E, VHDX1E};
  transports_continuity_and_depths(dt, hdt, HUOLD, HVOLD, old, kLevel, gvc);
  if (IGWATER > 0) soil_water(dt, AGWELV1, gvc);
  if (INEGDCHK > 0) {
    if (IMODEV2 == 0)
      NEGDEPDIA(0.0f, 0.0f, kLevel);
    else if (IMODEV2 == 1)
      NEGDEPCHK();
  }
  if (IDIVEX == 1) divergence_report(dt, old);
}

}  // namespace

void CALPUV2T() { two_level_step(false); }

// On generalized vertical layers (HDMT2TGVC, IWETDRY = 0); also reads
// KGVCP, KGVCU, KGVCV, GVCSCL, GVCSCU, GVCSCV and the integrals BINTGVC,
// BMOMGVC, BDEPGVC.
void CALPUV2TGVC() { two_level_step(true); }

}  // namespace tamo
