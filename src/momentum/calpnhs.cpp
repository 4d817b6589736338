// Non-hydrostatic pressure of the sigma layers.
//
// The vertical velocity in space through each interface, WPHYS, is the
// sigma velocity W plus the motion of the interface itself, interpolated
// between the moving bed and the moving surface with the centre height of
// the layer below:
//
//   WPHYS(0)  = dBELV/dt            WPHYS(KC) = (dP/dt + u.grad P) / g
//   WPHYS(K)  = W(K) + (1 - ZZ(K)) (dBELV/dt + u.grad BELV)
//                    + ZZ(K) (dP/dt + u.grad P) / g
//
// Its rate of change times the depth, its horizontal upwind divergence D
// and its vertical upwind flux Fz are integrated from the surface down into
// the kinematic pressure of each layer centre (m2/s2), less the vertical
// momentum the withdrawal-return jets put through their faces:
//
//   PN(KC) = -Fz(KC) + DZC(KC)/2 (0.75 D(KC) + 0.25 D(KS))
//   PN(K)  = PN(K+1) + Fz(K+1) - Fz(K) - S(K) + (DZC(K) + DZC(K+1))/2 D(K)
//
// and PNHYDS takes the mean of its old value and PN. Reads U, V, UHDY,
// VHDX, W, HP, H1P, P, P1, BELV, BELV1 and the pairs of the withdrawal-return
// table; writes PNHYDS, WPHYS, WPHYS1, and "pnhyds.dia" at the second step.
//
// The column sweeps run on the run's team where the cells times the layers
// repay it (layered_team); each column is its own, so any team gives the
// serial bits.
#include <algorithm>
#include <cmath>

#include "input/satellite.hpp"
#include "momentum/momentum.hpp"
#include "momentum/kernels.hpp"
#include "platform/fformat.hpp"
#include "platform/units.hpp"
#include "state/clock.hpp"
#include "state/constants.hpp"
#include "state/controls.hpp"
#include "state/flow.hpp"
#include "state/forcing.hpp"
#include "state/geometry.hpp"
#include "state/hydro.hpp"
#include "state/run_threads.hpp"
#include "state/sizes.hpp"
#include "state/work.hpp"

namespace tamo {

namespace {

using namespace momentum_detail;

// Horizontal advection u.grad X of a cell field X by the face velocities
// of layer k, the mean of the two faces of each direction.
inline float advect(const RArr1& x, int l, int k) {
  const int ls = LSCELL(l), ln = LNCELL(l);
  return 0.5f * (U(l, k) * RDXFACU(l) * (x(l) - x(l - 1)) + U(l + 1, k) * RDXFACU(l + 1) * (x(l + 1) - x(l)) +
                 V(l, k) * RDYFACV(l) * (x(l) - x(ls)) + V(ln, k) * RDYFACV(ln) * (x(ln) - x(l)));
}

void write_dump() {
  open_output_file("pnhyds.dia");
  io::FList row;
  for (int l = 2; l <= LA; ++l) {
    row.clear();
    row << IL(l) << JL(l);
    for (int k = 1; k <= KC; ++k) row << PNHYDS(l, k);
    io::fwrite(1, "(2I5,10E14.5)", row);
  }
  io::close(1);
}

}  // namespace

void CALPNHS() {
  const float dt = IDTDYN != 0 ? DTDYN : DT;
  const float rdt = 1.0f / dt;
  const float gi = GI;
  const int kc = KC, ks = KC - 1;
  const int nl = std::max(NLAYM, 1);
  const bool dump = N == 2;

  // Work fields: the horizontal fluxes on the interfaces in block 2, the
  // vertical fluxes at the layer centres and the jet sources in block 4,
  // the unfiltered pressure in block 1 (the shear solve is done with it).
  ThreadScratch& ts = thread_scratch();
  const ScratchSlabs fx{&ts.TPSCR2, 0}, fy{&ts.TPSCR2, nl};
  const ScratchSlabs fz{&ts.TPSCR4, 0}, src{&ts.TPSCR4, nl}, pn{&ts.TPSCR1, 0};

  if (N == 1) WPHYS1.fill(0.0f);

  // Interface velocities in space.
#pragma omp parallel for schedule(static) if (layered_team())
  for (int l = 2; l <= LA; ++l) {
    const float db = (BELV(l) - BELV1(l)) * rdt;
    const float dp = (P(l) - P1(l)) * rdt;
    WPHYS(l, 0) = db;
    WPHYS(l, kc) = gi * (dp + advect(P, l, kc));
    for (int k = 1; k <= ks; ++k)
      WPHYS(l, k) = W(l, k) + (1.0f - ZZ(k)) * (db + advect(BELV, l, k)) + ZZ(k) * gi * (dp + advect(P, l, k));
  }

  // Upwind fluxes of WPHYS: through the west and south faces on the
  // interior interfaces (none on the surface), vertically at the layer
  // centres; the dummy cells carry none.
  for (int l : {1, LC})
    for (int k = 1; k <= kc; ++k) fx(l, k) = fy(l, k) = fz(l, k) = src(l, k) = 0.0f;
#pragma omp parallel for schedule(static) if (layered_team())
  for (int l = 2; l <= LA; ++l) {
    const int ls = LSCELL(l);
    for (int k = 1; k <= ks; ++k) {
      fx(l, k) = upwind(0.5f * (UHDY(l, k) + UHDY(l, k + 1)), WPHYS(l - 1, k), WPHYS(l, k));
      fy(l, k) = upwind(0.5f * (VHDX(l, k) + VHDX(l, k + 1)), WPHYS(ls, k), WPHYS(l, k));
    }
    fx(l, kc) = fy(l, kc) = 0.0f;
    for (int k = 1; k <= kc; ++k) {
      fz(l, k) = upwind(0.5f * (W(l, k - 1) + W(l, k)), WPHYS(l, k - 1), WPHYS(l, k));
      src(l, k) = 0.0f;
    }
  }

  // Vertical momentum of the jets at their faces, in table order: the
  // withdrawal takes it out, the return (by the sine of its angle above the
  // horizontal) puts it in; ends meeting in one cell and layer add up.
  for_each_jet_end([&](const JetEnd& e) {
    float s = -1.0f;
    if (e.ret) s = std::fabs(WRANGD(e.n) - 90.0f) < 1.0f ? 1.0f : std::sin(0.017453f * WRANGD(e.n));
    src(jet_face_cell(e), e.k) += s * e.q * e.q / (e.width * H1P(e.l) * DZC(e.k));
  });

  // Downward integration of the vertical momentum balance, the time
  // filter, and the interface velocities kept for the next pass.
#pragma omp parallel for schedule(static) if (layered_team())
  for (int l = 2; l <= LA; ++l) {
    const int ln = LNCELL(l);
    const float ra = RCELLAREA(l);
    auto dk = [&](int k) {
      return (HP(l) * WPHYS(l, k) - H1P(l) * WPHYS1(l, k)) * rdt +
             (fx(l + 1, k) - fx(l, k) + fy(ln, k) - fy(l, k)) * ra;
    };
    float below = dk(kc);
    pn(l, kc) = -fz(l, kc) + 0.5f * DZC(kc) * (0.75f * below + 0.25f * dk(ks));
    for (int k = ks; k >= 1; --k) {
      below = dk(k);
      pn(l, k) = pn(l, k + 1) + fz(l, k + 1) - fz(l, k) - src(l, k) + 0.5f * (DZC(k) + DZC(k + 1)) * below;
    }
    for (int k = 0; k <= kc; ++k) WPHYS1(l, k) = WPHYS(l, k);
    for (int k = 1; k <= kc; ++k) PNHYDS(l, k) = 0.5f * (PNHYDS(l, k) + pn(l, k));
  }
  if (dump) write_dump();
}

}  // namespace tamo
