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
// GH carry GVCSCLI (the loops over the blocks of water cells test a layer
// against KGVCP, which LGVCP repeats per layer); interfaces below the
// active column have no mixing, and
// the face inverses and QQDIF are formed on the active layers only (also
// read: KGVCP, GVCSCLI, LGVCP, LGVCU, LGVCV, IL, JL).
//
// CALAVBKG (CALAVBKGGVC on generalized vertical layers) is the vertical
// mixing of a run without a closure (ITURBOPT neither 1 nor 2, or closure
// 1 with a negative CLASSOPT(0)): AV = AVBKG and AB = ABBKG in m2/s at
// every interface, stored divided by the depth of the step as the readers
// expect, with the face inverses RAVU, RAVV; no PBMASK factor, QQDIF and
// the extremes untouched.

#include <algorithm>
#include <cmath>
#include <limits>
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

// Cells of l0..l1 that dried in this step restart from the background
// values. On generalized vertical layers (Gvc) every stored value carries the
// reciprocal layer scale GVCSCLI of the cell as well.
template <bool Gvc>
void dried_cells(int l0, int l1) {
  const int n = l1 - l0 + 1;
  const float avbkg = AVBKG, abbkg = ABBKG;
  const int* dry = IDRYST.ptr(l0);
  ConstRun rhp = RHP.ptr(l0);
  const float* sci = Gvc ? GVCSCLI.ptr(l0) : nullptr;
  // A block without a dried cell keeps every value.
  bool any = false;
  for (int i = 0; i < n; ++i) any |= dry[i] == 1;
  if (!any) return;
  for (int k = 1; k <= KS; ++k) {
    Run av = AV.ptr(l0, k), ab = AB.ptr(l0, k);
#pragma omp simd
    for (int i = 0; i < n; ++i) {
      const bool d = dry[i] == 1;
      const float r = Gvc ? rhp[i] * sci[i] : rhp[i];
      av[i] = pick(d, avbkg * r, av[i]);
      ab[i] = pick(d, abbkg * r, ab[i]);
    }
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
// arithmetic mean replaces it. All: every cell of the block is computed,
// so each keeps its new values with no choice per cell (but that of its
// active layers).
template <bool kSecond, bool Gvc, Update update, bool All>
void new_coefficients(const StabilityConstants& c, const float* on, int l0, int l1, float& avma_out,
                      float& avmi_out, float& abma_out, float& abmi_out) {
  const float bkg = IAVBOPT2 < 1 ? 1.0f : 0.0f;
  const float avbkg = bkg * AVBKG, abbkg = bkg * ABBKG;
  const float ghlower = GHLOWER, ghupper = CTURBG;
  const bool bounded_above = !kSecond && ITURBOPT2 > 0;
  const float qimax = 1.0f / QQMIN, abdamp = ABDAMP;
  constexpr float inf = std::numeric_limits<float>::infinity();
  const int n = l1 - l0 + 1;
  // What the report of a negative product needs, kept per cell.
  constexpr bool report = Gvc && update == Update::Geometric;
  float avn_b[report ? kBlock : 1], av0_b[report ? kBlock : 1];
  unsigned char neg[report ? kBlock : 1], live[report ? kBlock : 1];
  ConstRun hp = HP.ptr(l0), rhp = RHP.ptr(l0), pbm = PBMASK.ptr(l0);
  const float* sci = Gvc ? GVCSCLI.ptr(l0) : nullptr;
  const int* kbp = Gvc ? KGVCP.ptr(l0) : nullptr;
  // The extremes over the block, carried per vector lane: a cell that takes
  // no part enters as an infinity that changes no extreme.
  float avma = avma_out, avmi = avmi_out, abma = abma_out, abmi = abmi_out;
  for (int k = 1; k <= KS; ++k) {
    const float gdz = GBUOYNOW * DZIG(k);
    ConstRun qqp = QQ.ptr(l0, k), tlp = TURBLEN.ptr(l0, k), b0 = BUOY.ptr(l0, k), b1 = BUOY.ptr(l0, k + 1);
    // B1 and B2 of the cells enter closure 2 alone (closure 1 holds no B2).
    ConstRun tb1 = TURBB1.ptr(l0, k), tb2 = kSecond ? TURBB2.ptr(l0, k) : nullptr;
    Run avp = AV.ptr(l0, k), abp = AB.ptr(l0, k);
#pragma omp simd reduction(max : avma, abma) reduction(min : avmi, abmi)
    for (int i = 0; i < n; ++i) {
      const float h = hp[i];
      const float qq = qqp[i], tl = tlp[i], r = Gvc ? rhp[i] * sci[i] : rhp[i];
      const float qi = kSecond ? 1.0f / qq : min_of(1.0f / qq, qimax);
      float gh = -(gdz * h * tl * tl * (b1[i] - b0[i]) * qi);
      if (Gvc) gh *= sci[i];
      gh = max_of(gh, ghlower);
      gh = pick(bounded_above, min_of(gh, ghupper), gh);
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
      const float avh = avn * r, abh = abn * r;
      const float av0 = avp[i], ab0 = abp[i];
      float av = avh, ab = abh;
      if constexpr (update == Update::Arithmetic) {
        av = 0.5f * (avh + av0);
        ab = 0.5f * (abh + ab0);
      } else if constexpr (update == Update::Geometric) {
        // A negative product (a negative stored value) has no geometric
        // mean: such a value takes the arithmetic mean instead.
        const float pv = av0 * r * avn, pb = ab0 * r * abn;
        av = pick(pv >= 0.0f, std::sqrt(pv), 0.5f * (avh + av0));
        ab = pick(pb >= 0.0f, std::sqrt(pb), 0.5f * (abh + ab0));
        if (report) neg[i] = pv < 0.0f;
      }
      const bool c = All || on[i] != 0.0f;
      bool in = c;
      if (Gvc) {
        // Interfaces below the active column carry no mixing.
        in = in & (k >= kbp[i]);
        av = pick(k >= kbp[i], av, 0.0f);
        ab = pick(k >= kbp[i], ab, 0.0f);
      }
      if (report) {
        avn_b[i] = avn;
        av0_b[i] = av0;
        live[i] = in;
      }
      avp[i] = All ? av : pick(c, av, av0);
      abp[i] = All ? pbm[i] * ab : pick(c, pbm[i] * ab, ab0);
      avma = max_of(avma, pick(in, avn, -inf));
      avmi = min_of(avmi, pick(in, avn, inf));
      abma = max_of(abma, pick(in, abn, -inf));
      abmi = min_of(abmi, pick(in, abn, inf));
    }
    if (report)
      for (int i = 0; i < n; ++i)
        if (live[i] && neg[i]) report_negative_viscosity(l0 + i, k, av0_b[i], avn_b[i]);
  }
  avma_out = avma;
  avmi_out = avmi;
  abma_out = abma;
  abmi_out = abmi;
}

// The new coefficients with the blend, and whether the block is computed
// throughout, chosen once per call, so that the cell loop carries no
// branch on them.
template <bool kSecond, bool Gvc, bool All>
void new_coefficients(const StabilityConstants& c, Update update, const float* on, int l0, int l1,
                      float& avma, float& avmi, float& abma, float& abmi) {
  switch (update) {
    case Update::Replace:
      return new_coefficients<kSecond, Gvc, Update::Replace, All>(c, on, l0, l1, avma, avmi, abma, abmi);
    case Update::Arithmetic:
      return new_coefficients<kSecond, Gvc, Update::Arithmetic, All>(c, on, l0, l1, avma, avmi, abma, abmi);
    case Update::Geometric:
      return new_coefficients<kSecond, Gvc, Update::Geometric, All>(c, on, l0, l1, avma, avmi, abma, abmi);
    case Update::Keep:
      return;
  }
}

// Whether each cell of l0..l1 is computed (1) or not (0), indexed from l0:
// a float mask, which the vector loop reads as cheaply as the fields.
// Closure 1 computes the wet cells of positive depth, closure 2 every cell
// of positive depth. Returns whether every cell of the block is computed.
template <bool kSecond>
bool computed_cells(float* on, int l0, int l1) {
  const int n = l1 - l0 + 1;
  ConstRun hp = HP.ptr(l0);
  const bool* wet = WETMASK.ptr(l0);
  bool all = true;
  for (int i = 0; i < n; ++i) {
    const bool c = (kSecond || wet[i]) && hp[i] > 0.0f;
    on[i] = c ? 1.0f : 0.0f;
    all = all && c;
  }
  return all;
}

template <bool kSecond, bool Gvc = false>
void new_coefficients(const StabilityConstants& c, Update update, int l0, int l1, float& avma, float& avmi,
                      float& abma, float& abmi) {
  float on[kBlock];
  const bool all = computed_cells<kSecond>(on, l0, l1);
  if (all) return new_coefficients<kSecond, Gvc, true>(c, update, on, l0, l1, avma, avmi, abma, abmi);
  new_coefficients<kSecond, Gvc, false>(c, update, on, l0, l1, avma, avmi, abma, abmi);
}

// Lower bounds of the stored values of cells l0..l1 (step 5), on
// generalized vertical layers in the active layers only. They end the
// block's own update, before any cell reads a neighbour's viscosity.
template <bool Gvc>
void lower_bounds(int l0, int l1) {
  const int n = l1 - l0 + 1;
  ConstRun rhp = RHP.ptr(l0);
  const float avmin = AVMINF, abmin = ABMINF;
  const int* kbp = Gvc ? KGVCP.ptr(l0) : nullptr;
  for (int k = 1; k <= KS; ++k) {
    Run av = AV.ptr(l0, k), ab = AB.ptr(l0, k);
#pragma omp simd
    for (int i = 0; i < n; ++i) {
      const bool in = !Gvc || k >= kbp[i];
      av[i] = pick(in, max_of(av[i], avmin * rhp[i]), av[i]);
      ab[i] = pick(in, max_of(ab[i], abmin * rhp[i]), ab[i]);
    }
  }
}

// Reciprocal face viscosities and the turbulence diffusivity of cells
// l0..l1 (steps 6 and 7), from the bounded values of the cells and their
// west and south neighbours. On generalized vertical layers a face
// viscosity is formed only where the face layer is active (0 elsewhere),
// and the turbulence diffusivity is 0 in the inactive layers, its bed value
// taken at the bottom active layer.
template <bool Gvc>
void derived_fields(bool form_a, bool form_b, bool replace_b, int l0, int l1) {
  const int n = l1 - l0 + 1;
  ConstRun rhp = RHP.ptr(l0), hp = HP.ptr(l0);
  // The south faces read the south neighbour's viscosity: at one offset
  // along the runs of the block where the neighbour rows are runs too.
  const NeighbourRuns south(LSCELL.ptr(l0), l0, n);
  for (int k = 1; k <= KS; ++k) {
    ConstRun av = AV.ptr(l0, k);
    Run ravu = RAVU.ptr(l0, k), ravv = RAVV.ptr(l0, k);
    const unsigned char* fu = Gvc ? flags(LGVCU.ptr(l0, k)) : nullptr;
    const unsigned char* fv = Gvc ? flags(LGVCV.ptr(l0, k)) : nullptr;
    south.each([&](auto sth, int i0, int i1) {
#pragma omp simd
      for (int i = i0; i < i1; ++i) {
        const float ru = 2.0f / (av[i] + av[i - 1]);
        const float rv = 2.0f / (av[i] + av[sth(i)]);
        ravu[i] = Gvc ? pick(fu[i], ru, 0.0f) : ru;
        ravv[i] = Gvc ? pick(fv[i], rv, 0.0f) : rv;
      }
    });
  }
  if (form_a) {
    // On generalized layers the first active interface of a column takes
    // its own viscosity alone, as the bed interface of a sigma column does.
    const int* kbp = Gvc ? KGVCP.ptr(l0) : nullptr;
    if (KS >= 1) {
      ConstRun av1 = AV.ptr(l0, 1);
      Run qd = QQDIF.ptr(l0, 1);
#pragma omp simd
      for (int i = 0; i < n; ++i) {
        const float d = 0.205f * av1[i];
        qd[i] = Gvc ? pick(kbp[i] == 1, d, 0.0f) : d;
      }
    }
    for (int k = 2; k <= KS; ++k) {
      ConstRun av0 = AV.ptr(l0, k - 1), av1 = AV.ptr(l0, k);
      Run qd = QQDIF.ptr(l0, k);
#pragma omp simd
      for (int i = 0; i < n; ++i) {
        const float d = 0.205f * (av0[i] + av1[i]);
        qd[i] = Gvc ? pick(kbp[i] == k, 0.205f * av1[i], pick(k >= kbp[i], d, 0.0f)) : d;
      }
    }
    {
      ConstRun avs = AV.ptr(l0, KS);
      Run qd = QQDIF.ptr(l0, KC);
#pragma omp simd
      for (int i = 0; i < n; ++i) qd[i] = 0.205f * avs[i];
    }
  }
  if (form_b) {
    // From the closure's own velocity and length scales, l q / HP = TURBLEN
    // sqrt(QQ), on the two interfaces that bound each layer; a cell whose
    // depth is not positive keeps its value.
    const float bkg = IAVBOPT2 < 1 ? AVBKG : 0.0f;
    const int* kbp = Gvc ? KGVCP.ptr(l0) : nullptr;
    for (int k = 1; k <= KC; ++k) {
      ConstRun tl = TURBLEN.ptr(l0, k), qq = QQ.ptr(l0, k);
      ConstRun tlb = TURBLEN.ptr(l0, k > 1 ? k - 1 : k), qqb = QQ.ptr(l0, k > 1 ? k - 1 : k);
      Run qd = QQDIF.ptr(l0, k);
#pragma omp simd
      for (int i = 0; i < n; ++i) {
        const int kb = Gvc ? kbp[i] : 1;
        const float top = tl[i] * std::sqrt(qq[i]);
        const bool edge = k == kb || k == KC;
        // The interface below exists whenever it is read (k > kb >= 1).
        const float t = pick(edge, top, tlb[i] * std::sqrt(qqb[i]) + top);
        const float zn = bkg * rhp[i] + 0.314f * t;
        float v = pick(replace_b, zn, 0.5f * (qd[i] + zn));
        if (Gvc) v = pick(k < kb, 0.0f, v);
        qd[i] = pick(hp[i] > 0.0f, v, qd[i]);
      }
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
  const SweepBlocks blocks(2, LA, true, kBlock);
  const bool renew = update != Update::Keep;
  const bool floors = IAVBOPT2 >= 1;
  const bool replace_b = IAVBOPT3 == 1 && N > 1;
  // One parallel region, two sweeps.
#pragma omp parallel if (blocks.count > 1)
  {
#pragma omp for schedule(static) reduction(max : avma, abma) reduction(min : avmi, abmi)
    for (int b = 0; b < blocks.count; ++b) {
      const CellBlock cb = blocks[b];
      const int l0 = cb.l0, l1 = cb.l0 + cb.n - 1;
      if (second) {
        closure_constants(l0, l1);
        if (renew) new_coefficients<true>(c, update, l0, l1, avma, avmi, abma, abmi);
      } else {
        dried_cells<Gvc>(l0, l1);
        if (renew) new_coefficients<false, Gvc>(c, update, l0, l1, avma, avmi, abma, abmi);
      }
      if (floors) lower_bounds<Gvc>(l0, l1);
    }

    // The face inverses read the neighbours' bounded values, all of which
    // the sweep above has set by its closing barrier.
#pragma omp for schedule(static)
    for (int b = 0; b < blocks.count; ++b) {
      const CellBlock cb = blocks[b];
      const int l0 = cb.l0, l1 = cb.l0 + cb.n - 1;
      derived_fields<Gvc>(form_a, form_b, replace_b, l0, l1);
    }
  }
  AVMA = avma;
  AVMI = avmi;
  ABMA = abma;
  ABMI = abmi;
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

// The background values of card 12 at the interfaces of cells l0..l1,
// stored divided by the depth like the closure's results (on generalized
// vertical layers also times GVCSCLI, and none below the active column).
// A cell whose depth is not positive keeps its values.
template <bool Gvc>
void background_coefficients(int l0, int l1) {
  const int n = l1 - l0 + 1;
  const float avbkg = AVBKG, abbkg = ABBKG;
  ConstRun hp = HP.ptr(l0), rhp = RHP.ptr(l0);
  const float* sci = Gvc ? GVCSCLI.ptr(l0) : nullptr;
  for (int k = 1; k <= KS; ++k) {
    Run av = AV.ptr(l0, k), ab = AB.ptr(l0, k);
    const unsigned char* act = Gvc ? flags(LGVCP.ptr(l0, k)) : nullptr;
#pragma omp simd
    for (int i = 0; i < n; ++i) {
      const float r = Gvc ? rhp[i] * sci[i] : rhp[i];
      const bool in = !Gvc || act[i] != 0;
      const bool wet = hp[i] > 0.0f;
      av[i] = pick(wet, pick(in, avbkg * r, 0.0f), av[i]);
      ab[i] = pick(wet, pick(in, abbkg * r, 0.0f), ab[i]);
    }
  }
}

// Vertical mixing without a closure: the background viscosity and
// diffusivity at the depth of this step, then the face inverses from them.
template <bool Gvc>
void background_mixing() {
  background_coefficients<Gvc>(1, 1);
  if (LC > 1) background_coefficients<Gvc>(LC, LC);
  const SweepBlocks blocks(2, LA, true, kBlock);
#pragma omp parallel if (blocks.count > 1)
  {
#pragma omp for schedule(static)
    for (int b = 0; b < blocks.count; ++b) {
      const CellBlock cb = blocks[b];
      background_coefficients<Gvc>(cb.l0, cb.l0 + cb.n - 1);
    }
#pragma omp for schedule(static)
    for (int b = 0; b < blocks.count; ++b) {
      const CellBlock cb = blocks[b];
      derived_fields<Gvc>(false, false, false, cb.l0, cb.l0 + cb.n - 1);
    }
  }
}

}  // namespace

void CALAVBKG(int ISTL) { background_mixing<false>(); }

void CALAVBKGGVC(int ISTL) { background_mixing<true>(); }

void CALAVB(int ISTL) { newer_mixing<false>(); }

void CALAVBGVC(int ISTL) { newer_mixing<true>(); }

void CALAVBOLD(int ISTL) { vertical_mixing(stability_constants(1), blend_from_first_step(), true, false); }

// Closure 2 keeps GHLOWER as the last closure-1 call left it (0 in a run of
// closure 2 alone, so that unstable water counts as neutral).
void CALAVB2(int ISTL) {
  vertical_mixing(StabilityConstants{}, blend_from_first_step(), true, false, true);
}

}  // namespace tamo
