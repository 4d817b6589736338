// Vertical eddy viscosity and diffusivity of turbulence closures 1 and 2 on
// sigma layers.
//
// At interface K of cell L, with the velocity scale q = sqrt(QQ) and the
// length scale l = TURBLEN x HP (m), the closure part is S x l x q: SV for
// the viscosity, SB for the diffusivity, both functions of the stability
// parameter GH = -GBUOYNOW HP l^2/HP^2 (dB/dsigma) / QQ. The result is
// stored divided by the depth (times RHP), AB also times PBMASK so that the
// diffusivity of constituents vanishes where an open boundary prescribes
// the surface.
//
// Closure 2 (CALAVB2) has closure constants B1, B2 per cell and interface
// (TURBB1, TURBB2): the neutral CTE2, CTE3, with B1 raised and B2 lowered
// in stable water by the gradient Richardson number, B2 through the
// buoyancy variance BUOYVAR of the last turbulence step. Its stability
// functions follow from B1, B2; it computes dry cells like wet ones and
// always forms QQDIF from the viscosity.
//
// Fields read: QQ, TURBLEN, BUOY, BUOYVAR, HP, RHP, WETMASK, IDRYST, PBMASK,
// LSCELL, DZIG, GBUOYNOW, N, KC, KS, LA, LC and the controls of cards 12,
// 121, 13 (ABDAMP the factor on the closure part, AVBKG, ABBKG, AVMINF,
// ABMINF, IAVBOPT1..3, ITURBOPT2, CTE2, CTE3, CTURBG, QQMIN), CLASSOPT(0).
// Fields written: AV, AB, RAVU, RAVV, QQDIF, GHLOWER (closure 1), TURBB1,
// TURBB2 (closure 2), AVMA, AVMI, ABMA, ABMI.
//
// A cell whose depth is not positive is passed over like a dry cell: it
// keeps its values and takes no part in the extremes.
//
// CALAVBGVC is closure 1 on generalized vertical layers: a cell's
// active layers KGVCP..KC are GVCSCL times thicker, so the stored values and
// GH carry GVCSCLI; interfaces below the active column have no mixing, and
// the face inverses and QQDIF are formed on the active layers only (also
// read: KGVCP, GVCSCLI, LGVCP, LGVCU, LGVCV, IL, JL).
#include <algorithm>
#include <cmath>
#include <string>

#include "internal/turbulence.hpp"
#include "platform/console.hpp"
#include "platform/fformat.hpp"
#include "platform/cells.hpp"
#include "state/clock.hpp"
#include "state/constants.hpp"
#include "state/controls.hpp"
#include "state/geometry.hpp"
#include "state/grid.hpp"
#include "state/external.hpp"
#include "state/hydro.hpp"
#include "state/mixing.hpp"

namespace tamo {

StabilityConstants stability_constants(int classopt) {
  StabilityConstants c;
  c.c1 = 0.39201f;
  c.has_ghlower = true;
  switch (classopt) {
    case 1:
      c.c2 = 7.76005f, c.c3 = 34.67644f, c.c4 = 6.1272f, c.c5 = 0.493928f;
      c.ghlower = -0.028809184f;
      break;
    case 2:
      c.c2 = 8.67979f, c.c3 = 30.192f, c.c4 = 6.1272f, c.c5 = 0.493928f;
      c.ghlower = -0.033088237f;
      break;
    case 3:
      c.c2 = 14.5091f, c.c3 = 24.3883f, c.c4 = 3.2364f, c.c5 = 0.490025f;
      c.ghlower = -0.040962264f;
      break;
    default:
      c = StabilityConstants{};
  }
  return c;
}

float stability_sv(const StabilityConstants& c, float gh) {
  return c.c1 * (1.0f + c.c2 * gh) / ((1.0f + c.c3 * gh) * (1.0f + c.c4 * gh));
}

float stability_sb(const StabilityConstants& c, float gh) { return c.c5 / (1.0f + c.c3 * gh); }

namespace {

// Console line of a negative product under the geometric blend: the cell,
// the interface, the stored and the new viscosity, the reciprocal layer
// scale, the reciprocal depth and the depth.
void report_negative_viscosity(int l, int k, float stored, float avn) {
  const std::string line = io::fstring("(A,3I5,5E14.6)", {"NEG VIS ", IL(l), JL(l), k, stored, avn, GVCSCLI(l),
                                                          RHP(l), HP(l)});
#pragma omp critical(tamo_console)
  console_line(line);
}

// How the new coefficients of the step enter the stored ones.
enum class Update { Replace, Arithmetic, Geometric, Keep };

// Cells per block of the threaded loops: the interface loop runs inside a
// block, the cell loop innermost.
constexpr int kBlock = 512;

int cell_blocks() { return LA >= 2 ? (LA - 2) / kBlock + 1 : 0; }

// Cells of l0..l1 that dried in this step restart from the background
// values. On generalized vertical layers (Gvc) every stored value carries the
// reciprocal layer scale GVCSCLI of the cell as well.
template <bool Gvc>
void dried_cells(int l0, int l1) {
  for (int k = 1; k <= KS; ++k)
    for (int l = l0; l <= l1; ++l)
      if (IDRYST(l) == 1) {
        const float r = Gvc ? RHP(l) * GVCSCLI(l) : RHP(l);
        AV(l, k) = AVBKG * r;
        AB(l, k) = ABBKG * r;
      }
}

// Closure constants B1, B2 of closure 2 at the interfaces of cells l0..l1:
// the neutral values, raised (B1) and lowered (B2) in stable water by the
// gradient Richardson number RI = -HP GBUOYNOW (dB/dsigma) / QQ, B2 only
// where the last step left a buoyancy variance.
void closure_constants(int l0, int l1) {
  const int n = l1 - l0 + 1;
  const float b1c = CTE2, b2c = CTE3, g = GBUOYNOW;
  ConstRun hp = HP.ptr(l0);
  for (int k = 1; k <= KS; ++k) {
    const float dzig = DZIG(k);
    ConstRun qq = QQ.ptr(l0, k), tl = TURBLEN.ptr(l0, k), bv = BUOYVAR.ptr(l0, k);
    ConstRun b0 = BUOY.ptr(l0, k), b1 = BUOY.ptr(l0, k + 1);
    Run tb1 = TURBB1.ptr(l0, k), tb2 = TURBB2.ptr(l0, k);
#pragma omp simd
    for (int i = 0; i < n; ++i) {
      const float nb = (b1[i] - b0[i]) * dzig;
      const float ri = -(hp[i] * g * nb) / qq[i];
      const float e = std::exp(-3.11f * tl[i] * tl[i] * ri);
      const bool stable = ri > 0.0f && hp[i] > 0.0f;
      tb1[i] = stable ? b1c / (e + 1e-16f) : b1c;
      const float b2 = b2c / (1.0f + 0.61f * (1.0f - e) * nb * nb / (ri * bv[i]));
      tb2[i] = stable && bv[i] > 0.0f ? b2 : b2c;
    }
  }
}

// New coefficients at the computed cells of cells l0..l1 (steps 3 and 4),
// folding them into the extremes. Every cell's coefficients are formed in
// one branch-free run; only the computed cells keep them and enter the
// extremes, in cell order. Closure 1 computes the wet cells of positive
// depth with the constant set c, 1/QQ bounded by 1/QQMIN and GH bounded
// above when ITURBOPT2 > 0; closure 2 every cell of positive depth, wet or
// dry, with the cell's B1, B2, 1/QQ and GH unbounded above. On generalized
// vertical layers (Gvc, closure 1) the interval and depth of each interface
// carry the cell's layer scale, and an interface inside the inactive layers
// of a wet cell has no mixing and no part in the extremes; a negative
// product of the geometric blend is reported ("NEG VIS ") before the
// arithmetic mean replaces it.
template <bool kSecond, bool Gvc = false>
void new_coefficients(const StabilityConstants& c, Update update, int l0, int l1, float& avma,
                      float& avmi, float& abma, float& abmi) {
  const float bkg = IAVBOPT2 < 1 ? 1.0f : 0.0f;
  const float avbkg = bkg * AVBKG, abbkg = bkg * ABBKG;
  const float ghlower = GHLOWER, ghupper = CTURBG;
  const bool bounded_above = !kSecond && ITURBOPT2 > 0;
  const float qimax = 1.0f / QQMIN, abdamp = ABDAMP;
  const int n = l1 - l0 + 1;
  bool on[kBlock], live[kBlock];
  float avn_b[kBlock], abn_b[kBlock], av0_b[Gvc ? kBlock : 1];
  bool neg[Gvc ? kBlock : 1];
  ConstRun hp = HP.ptr(l0), rhp = RHP.ptr(l0), pbm = PBMASK.ptr(l0);
  const float* sci = Gvc ? GVCSCLI.ptr(l0) : nullptr;
  const bool* wet = WETMASK.ptr(l0);
  for (int i = 0; i < n; ++i) on[i] = (kSecond || wet[i]) && hp[i] > 0.0f;
  for (int k = 1; k <= KS; ++k) {
    const float gdz = GBUOYNOW * DZIG(k);
    ConstRun qqp = QQ.ptr(l0, k), tlp = TURBLEN.ptr(l0, k), b0 = BUOY.ptr(l0, k), b1 = BUOY.ptr(l0, k + 1);
    ConstRun tb1 = TURBB1.ptr(l0, k), tb2 = TURBB2.ptr(l0, k);
    Run avp = AV.ptr(l0, k), abp = AB.ptr(l0, k);
    const bool* act = Gvc ? LGVCP.ptr(l0, k) : nullptr;
#pragma omp simd
    for (int i = 0; i < n; ++i) {
      const float h = hp[i];
      const float qq = qqp[i], tl = tlp[i], r = Gvc ? rhp[i] * sci[i] : rhp[i];
      const float qi = kSecond ? 1.0f / qq : std::min(1.0f / qq, qimax);
      float gh = -(gdz * h * tl * tl * (b1[i] - b0[i]) * qi);
      if (Gvc) gh *= sci[i];
      gh = std::max(gh, ghlower);
      if (bounded_above) gh = std::min(gh, ghupper);
      const float ql = abdamp * tl * h * std::sqrt(qq);
      float sv, sb;
      if constexpr (kSecond) {
        const Closure2Stability s = closure2_stability(tb1[i], tb2[i], gh);
        sv = s.sv, sb = s.sb;
      } else {
        sv = stability_sv(c, gh), sb = stability_sb(c, gh);
      }
      const float avn = sv * ql + avbkg;
      const float abn = sb * ql + abbkg;
      avn_b[i] = avn;
      abn_b[i] = abn;
      const float avh = avn * r, abh = abn * r;
      const float av0 = avp[i], ab0 = abp[i];
      float av = avh, ab = abh;
      if (update == Update::Arithmetic) {
        av = 0.5f * (avh + av0);
        ab = 0.5f * (abh + ab0);
      } else if (update == Update::Geometric) {
        // A negative product (a negative stored value) has no geometric
        // mean: such a value takes the arithmetic mean instead.
        const float pv = av0 * r * avn, pb = ab0 * r * abn;
        av = pv >= 0.0f ? std::sqrt(pv) : 0.5f * (avh + av0);
        ab = pb >= 0.0f ? std::sqrt(pb) : 0.5f * (abh + ab0);
        if (Gvc) neg[i] = pv < 0.0f;
      }
      if (Gvc) {
        // Interfaces below the active column carry no mixing.
        av0_b[i] = av0;
        live[i] = on[i] && act[i];
        av = act[i] ? av : 0.0f;
        ab = act[i] ? ab : 0.0f;
      } else {
        live[i] = on[i];
      }
      avp[i] = on[i] ? av : av0;
      abp[i] = on[i] ? pbm[i] * ab : ab0;
    }
    if (Gvc && update == Update::Geometric)
      for (int i = 0; i < n; ++i)
        if (live[i] && neg[i]) report_negative_viscosity(l0 + i, k, av0_b[i], avn_b[i]);
    for (int i = 0; i < n; ++i) {
      if (!live[i]) continue;
      avma = std::max(avma, avn_b[i]);
      avmi = std::min(avmi, avn_b[i]);
      abma = std::max(abma, abn_b[i]);
      abmi = std::min(abmi, abn_b[i]);
    }
  }
}

// Lower bounds, reciprocal face viscosities and the turbulence diffusivity
// of cells l0..l1 (steps 5 to 7). On generalized vertical layers the bounds
// hold in the active layers only, a face viscosity is formed only where the
// face layer is active (0 elsewhere), and the turbulence diffusivity is 0 in
// the inactive layers, its bed value taken at the bottom active layer.
template <bool Gvc>
void derived_fields(bool floors, bool form_a, bool form_b, bool replace_b, int l0, int l1) {
  if (floors)
    for (int k = 1; k <= KS; ++k)
      for (int l = l0; l <= l1; ++l) {
        if (Gvc && !LGVCP(l, k)) continue;
        AV(l, k) = std::max(AV(l, k), AVMINF * RHP(l));
        AB(l, k) = std::max(AB(l, k), ABMINF * RHP(l));
      }
  for (int k = 1; k <= KS; ++k)
    for (int l = l0; l <= l1; ++l) {
      const float ru = 2.0f / (AV(l, k) + AV(l - 1, k));
      const float rv = 2.0f / (AV(l, k) + AV(LSCELL(l), k));
      RAVU(l, k) = !Gvc || LGVCU(l, k) ? ru : 0.0f;
      RAVV(l, k) = !Gvc || LGVCV(l, k) ? rv : 0.0f;
    }
  if (form_a) {
    if (!Gvc)
      for (int l = l0; l <= l1; ++l) QQDIF(l, 1) = 0.205f * AV(l, 1);
    for (int k = 2; k <= KS; ++k)
      for (int l = l0; l <= l1; ++l)
        QQDIF(l, k) = !Gvc || LGVCP(l, k) ? 0.205f * (AV(l, k - 1) + AV(l, k)) : 0.0f;
    if (Gvc)
      for (int l = l0; l <= l1; ++l) {
        const int kb = KGVCP(l);
        if (kb > 1) QQDIF(l, 1) = 0.0f;
        if (kb < KC) QQDIF(l, kb) = 0.205f * AV(l, kb);
      }
    for (int l = l0; l <= l1; ++l) QQDIF(l, KC) = 0.205f * AV(l, KS);
  }
  if (form_b) {
    // From the closure's own velocity and length scales, l q / HP = TURBLEN
    // sqrt(QQ), on the two interfaces that bound each layer.
    const float bkg = IAVBOPT2 < 1 ? AVBKG : 0.0f;
    for (int k = 1; k <= KC; ++k)
      for (int l = l0; l <= l1; ++l) {
        if (!(HP(l) > 0.0f)) continue;
        const int kb = Gvc ? KGVCP(l) : 1;
        if (Gvc && k < kb) {
          QQDIF(l, k) = 0.0f;
          continue;
        }
        const float top = TURBLEN(l, k) * std::sqrt(QQ(l, k));
        const float t = k == kb || k == KC ? top : TURBLEN(l, k - 1) * std::sqrt(QQ(l, k - 1)) + top;
        const float zn = bkg * RHP(l) + 0.314f * t;
        QQDIF(l, k) = replace_b ? zn : 0.5f * (QQDIF(l, k) + zn);
      }
  }
}

// Closure 1 with the constant set c, or closure 2 (second) with the
// closure constants of each cell and interface; closure 1 also on
// generalized vertical layers (Gvc).
template <bool Gvc = false>
void vertical_mixing(const StabilityConstants& c, Update update, bool form_a, bool form_b,
                     bool second = false) {
  if (c.has_ghlower) GHLOWER = c.ghlower;
  float avma = AVBKG, abma = ABBKG, avmi = 10.0f, abmi = 10.0f;

  // Closure 1: cells that dried in this step restart from the background
  // values, the dummy cells here, the water cells in their blocks before
  // their update. Closure 2 computes dry cells like wet ones.
  if (!second) {
    dried_cells<Gvc>(1, 1);
    if (LC > 1) dried_cells<Gvc>(LC, LC);
  }
  const int nb = cell_blocks();
  const bool renew = update != Update::Keep;
#pragma omp parallel for schedule(static) if (nb > 1) reduction(max : avma, abma) reduction(min : avmi, abmi)
  for (int b = 0; b < nb; ++b) {
    const int l0 = 2 + b * kBlock, l1 = std::min(LA, l0 + kBlock - 1);
    if (second) {
      closure_constants(l0, l1);
      if (renew) new_coefficients<true>(c, update, l0, l1, avma, avmi, abma, abmi);
    } else {
      dried_cells<Gvc>(l0, l1);
      if (renew) new_coefficients<false, Gvc>(c, update, l0, l1, avma, avmi, abma, abmi);
    }
  }
  AVMA = avma;
  AVMI = avmi;
  ABMA = abma;
  ABMI = abmi;

  const bool floors = IAVBOPT2 >= 1;
  const bool replace_b = IAVBOPT3 == 1 && N > 1;
#pragma omp parallel for schedule(static) if (nb > 1)
  for (int b = 0; b < nb; ++b) {
    const int l0 = 2 + b * kBlock, l1 = std::min(LA, l0 + kBlock - 1);
    derived_fields<Gvc>(floors, form_a, form_b, replace_b, l0, l1);
  }
}

// The blend of the newer form: new values at the first step whatever
// IAVBOPT3 says.
Update newer_update() {
  if (IAVBOPT3 == 0 || N == 1) return Update::Replace;
  if (N > 1 && IAVBOPT3 == 1) return Update::Arithmetic;
  if (N > 1 && IAVBOPT3 == 2) return Update::Geometric;
  return Update::Keep;
}

template <bool Gvc>
void newer_mixing() {
  const int opt = CLASSOPT(0);
  vertical_mixing<Gvc>(stability_constants(opt), newer_update(), opt <= 2 || IAVBOPT1 == 0,
                       opt == 3 || IAVBOPT1 == 1);
}

// The blend of the older closure-1 form and of closure 2, from the first
// step on.
Update blend_from_first_step() {
  return IAVBOPT3 == 0   ? Update::Replace
         : IAVBOPT3 == 1 ? Update::Arithmetic
         : IAVBOPT3 == 2 ? Update::Geometric
                         : Update::Keep;
}

}  // namespace

void CALAVB(int ISTL) { newer_mixing<false>(); }

void CALAVBGVC(int ISTL) { newer_mixing<true>(); }

void CALAVBOLD(int ISTL) { vertical_mixing(stability_constants(1), blend_from_first_step(), true, false); }

// Closure 2 keeps GHLOWER as the last closure-1 call left it (0 in a run of
// closure 2 alone, so that unstable water counts as neutral).
void CALAVB2(int ISTL) {
  vertical_mixing(StabilityConstants{}, blend_from_first_step(), true, false, true);
}

}  // namespace tamo
