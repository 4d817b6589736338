// Explicit momentum forcing of the one-dimensional channel network: upwind
// advection of momentum by the present layer flows, the horizontal
// diffusion the viscosity routine left, and the ramped wave force. No
// Coriolis, vegetation, jet, body or non-hydrostatic term, and no shear
// forcing: the channel network runs on one layer.
//
// Reads U, V (U1, V1 in a leapfrog pass), UHDY, VHDX, SFULLC, SMOMU2,
// SMOMV2, SMOMU3, SMOMV3, HDFUX..HDFVY (IHDIFF > 0), WVFX, WVFY
// (IWAVEOPT >= 2), NWVRAMP, N, DZC. Writes EXFU, EXFV and their depth
// integrals EXFUE, EXFVE; the momentum fluxes in the calling thread's
// scratch.
#include "forcing/forcing.hpp"
#include "momentum/kernels.hpp"
#include "momentum/momentum.hpp"
#include "momentum/pass.hpp"
#include "state/controls.hpp"
#include "state/flow.hpp"

namespace tamo {

using namespace momentum_detail;

void CALEXP1D(int ISTL) {
  const PassWork w = pass_work();
  clear_edges(w, false);
  // The advected momentum: one level back in a leapfrog pass.
  const RArr2& qu = ISTL == 3 ? U1 : U;
  const RArr2& qv = ISTL == 3 ? V1 : V;
  fluxes(w, false, UHDY, VHDX, W, qu, qv, 0.5f, 0.5f);

  sweep_blocks([&](int l0, int n) {
    const int *lnc = LNCELL.ptr(l0), *lsc = LSCELL.ptr(l0);
    ConstRun s2u = SMOMU2.ptr(l0), s2v = SMOMV2.ptr(l0);
    for (int k = 1; k <= KC; ++k) {
      ConstRun xuu = w.fuu.ptr(l0, k), xvu = w.fvu.ptr(l0, k), xuv = w.fuv.ptr(l0, k),
               xvv = w.fvv.ptr(l0, k);
      Run eu = EXFU.ptr(l0, k), ev = EXFV.ptr(l0, k);
#pragma omp simd
      for (int i = 0; i < n; ++i) {
        const int dn = lnc[i] - l0, ds = lsc[i] - l0;
        eu[i] = s2u[i] * (xuu[i] - xuu[i - 1] + xvu[dn] - xvu[i]);
        ev[i] = s2v[i] * (xuv[i + 1] - xuv[i] + xvv[i] - xvv[ds]);
      }
    }
  });
  diffusion_and_body_forces(false);

  // Depth integrals; the wave force enters them once, directly, and the
  // layer forces after the integration.
  const bool waves = IWAVEOPT >= 2;
  const float r = waves ? wave_ramp() : 0.0f;
  sweep_blocks([&](int l0, int n) {
    ConstRun s2u = SMOMU2.ptr(l0), s2v = SMOMV2.ptr(l0);
    Run eue = EXFUE.ptr(l0), eve = EXFVE.ptr(l0);
    for (int i = 0; i < n; ++i) eue[i] = eve[i] = 0.0f;
    for (int k = 1; k <= KC; ++k) {
      const float dz = DZC(k);
      Run eu = EXFU.ptr(l0, k), ev = EXFV.ptr(l0, k);
      ConstRun fu = waves ? WVFX.ptr(l0, k) : eu, fv = waves ? WVFY.ptr(l0, k) : ev;
#pragma omp simd
      for (int i = 0; i < n; ++i) {
        eue[i] += dz * eu[i];
        eve[i] += dz * ev[i];
      }
      if (!waves) continue;
#pragma omp simd
      for (int i = 0; i < n; ++i) {
        const float wu = r * s2u[i] * fu[i], wv = r * s2v[i] * fv[i];
        eue[i] += dz * wu;
        eve[i] += dz * wv;
        eu[i] += wu;
        ev[i] += wv;
      }
    }
  });
}

}  // namespace tamo
