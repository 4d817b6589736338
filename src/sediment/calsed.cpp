// The cohesive sediment step: for each cohesive class, the settling velocity
// of every water layer, implicit upwind settling through the column, erosion
// and deposition between the bottom layer and the top bed layer, the optional
// anti-diffusive correction of the settling, and the interface fluxes
// re-derived from each layer's mass change; after all classes the negative
// values are logged to "NEGSEDSND.OUT" and the bed-water flux is added to the
// output-period sums.
//
// Four routines share one kernel, instantiated by two switches: the
// version-2 rules (one deposition rule, the version-2 floc model, erosion
// exponents and settling floor) and the per-cell layer geometry of the
// generalized vertical arrangement (thickness HP GVCDZA GVCSCL of layer k).
// CALSED_PAR runs the same per-cell kernel over its own cell blocks.
//
// Reads the driver's step values DTSED, DTSEDI, SEDMIXGM, FOURBYPI, SEDRFAC,
// SEDSAV, BSTRCOH, TAUBED, UBEDMAG, CCVFAC, VFRCOH; the flow HP, RHP, QQ, U,
// V, AV, WVTAUB, WVDIR, PBMASK, ZROUGH; the bed KBT, BEDVFRAC, VRDBED,
// SDENBED and the erosion arrays of the top layer; the class tables. Writes
// SED, WSETCOHA, SEDF, SEDB and SEDBINI of the top layer with the rounding
// remainder SEDBREM of its mass, QSBEDF, QWBEDF,
// SEDFDTAP, SEDFDTAN, RSNDDEN, the floc state FLOCSIZE, WSETOUT, SEDAUX
// (one-layer floc laws) and, in the standard sigma step with ISURFERO = 0,
// TAUCRSURFA and ERATESURFA.
#include <algorithm>
#include <cmath>
#include <string>

#include "output/files.hpp"
#include "platform/cells.hpp"
#include "platform/fformat.hpp"
#include "platform/units.hpp"
#include "sediment/sediment.hpp"
#include "sediment/sediment_formulas.hpp"
#include "state/bed.hpp"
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
#include "state/sediment_step.hpp"
#include "state/sediment_v2.hpp"

namespace tamo {

namespace {

// Grids with fewer water cells than this run on one thread.
constexpr int kThreadCells = 4096;
// Cells per block of the column stage of CALSED.
constexpr int kBlockCells = 256;
// Repetitions of the version-2 floc-size iteration before it counts as failed.
constexpr int kFlocIterations = 100;

// max(x, 0) and min(x, 0), with NaN giving 0.
inline float pos(float x) { return pick(x > 0.0f, x, 0.0f); }
inline float neg(float x) { return pick(x < 0.0f, x, 0.0f); }

// Layer geometry of cell L: thickness and inverse thickness of layer K as
// fractions of the depth, and half the inverse centre spacing of interface K
// (the option-2 shear).
template <bool GVC>
struct Geo {
  static float dz(int L, int K) {
    if constexpr (GVC) return GVCDZA(L, K) * GVCSCL(L);
    else return DZC(K);
  }
  static float dzi(int L, int K) {
    if constexpr (GVC) return (1.0f / GVCDZA(L, K)) * GVCSCLI(L);
    else return DZIC(K);
  }
  static float half_gi(int L, int K) {
    if constexpr (GVC) return std::sqrt(GVCDZC(L, K)) * GVCSCLI(L);
    else return 0.5f * DZIG(K);
  }
};

// Current-only bed stress tc = QQ(L,0) / CTE2P667.
inline float current_stress(int L) { return QQ(L, 0) / CTE2P667; }

// Combined wave-current bed stress of cell L; tc where the wave stress is 0.
float wave_current_stress(int L, float tc) {
  const float tb = WVTAUB(L);
  if (tb == 0.0f) return std::sqrt(pos(tc * tc));
  const int ln = LNCELL(L);
  const float cuv = CCVFAC(L);
  const float phi = std::atan2(0.5f * cuv * (V(L, 1) + V(ln, 1)), 0.5f * cuv * (U(L, 1) + U(L + 1, 1)) + 1.0E-12f) -
                    WVDIR(L);
  return std::sqrt(pos(tc * (tc + FOURBYPI * tb * std::cos(phi)) + 0.5f * tb * tb));
}

// Velocity shear across the interface below layer K >= 2, summed over the
// two faces of each direction.
float velocity_shear(int L, int K) {
  const int ln = LNCELL(L);
  const float du = U(L + 1, K) - U(L + 1, K - 1) + U(L, K) - U(L, K - 1);
  const float dv = V(ln, K) - V(ln, K - 1) + V(L, K) - V(L, K - 1);
  return std::sqrt(du * du + dv * dv);
}

// Floc law of the standard one-layer step (settling laws 98 and 99): the
// floc size relaxes towards its equilibrium with the turbulence and the
// concentration over the step, and sets the bottom-layer settling velocity.
void floc_standard(int ns, int L) {
  if (!(HP(L) > 0.0f)) return;
  const int opt = ISETVEL;
  const float sed = SED(L, 1, ns);
  if (opt == 99) {
    // Floc size recovered from the transported carrier SEDAUX.
    const float q = SEDAUX(L, 1) * WSETOUT(L, 1);
    const float f = 172.0f * sed / q;
    FLOCSIZE(L, 1) = (SEDAUX(L, 1) > 0.0f && q > 0.0f && std::isfinite(f)) ? f : 0.0004f;
  }
  const float tc = current_stress(L);
  const float us = std::sqrt(tc);
  const float c = 1.0E-6f * sed;
  float w;
  if (us > 0.0f && c > 0.0f) {
    const float a1 = (UBEDMAG(L) + 2.5f * us) / RHP(L);
    const float a2 = 2.5f * us / ZROUGH(L);
    const float x = ICOHF9(ns) >= 2 ? c * a2 : c * a1;
    const float f = FLOCSIZE(L, 1);
    const float k1 = 5.0f * (c * std::pow(f, 0.2f) + 3.0f * std::sqrt(x) * std::pow(f, 1.2f));
    const float k2 = 460000.0f * (c * std::pow(f, 0.18f) + 3.5f * x * std::pow(f, 1.18f));
    const float e = std::exp(k1 * DTSED);
    const float fn = f * e / (1.0f - f * k2 * (1.0f - e));
    FLOCSIZE(L, 1) = fn;
    const float w0 = 1.0E6f * WSEDCL(ns);
    const float w1 = 0.268f * std::pow(10000.0f * fn, 1.56f);
    const float w2 = w1 / (w1 / w0 + 1.0f);
    const float d = (ICOHF9(ns) == 1 || ICOHF9(ns) == 3) ? std::exp(-0.07f * a2) : std::exp(-0.07f * a1);
    w = 1.0E-6f * (80.0f + (w2 - 80.0f) * d);
  } else {
    w = 8.0E-5f;
    FLOCSIZE(L, 1) = 0.0004f;
  }
  WSETCOHA(L, 1, ns) = w;
  if (opt == 99) {
    float fs = FLOCSIZE(L, 1);
    if (!(fs > 0.0f)) fs = FLOCSIZE(L, 1) = 0.0004f;
    SEDAUX(L, 1) = 172.0f * sed / (w * fs);
  }
}

// Version-2 floc model of the one-layer step: the floc size D is carried as
// SEDAUX = SED D and iterated to its balance of growth and break-up under
// the near-bed shear rate. Returns false where the iteration fails (no
// convergence within its cap, or a size that is not finite or not
// positive); the cell then takes the no-flow settling.
bool floc_v2(int ns, int L) {
  if (!(HP(L) > 0.0f)) return true;
  const float sed = SED(L, 1, ns);
  FLOCSIZE(L, 1) = sed > 0.0f ? SEDAUX(L, 1) / sed : 0.001f;
  const float u = std::sqrt(current_stress(L));
  const float c = 0.000001f * sed;
  bool ok = true;
  if (u > 0.0f && c > 0.0f) {
    const float g = 2.5f * u * (0.4f * UBEDMAG(L) / u + 1.0f) * RHP(L);
    float d = FLOCSIZE(L, 1), delta = 0.0f;
    bool converged = false;
    for (int it = 0; it < kFlocIterations; ++it) {
      const float dn = d + 300.0f * DTSED * (3.0f * std::sqrt(c * g) * std::pow(d, 1.2f) + c * std::pow(d, 0.2f)) *
                               (1.0f - 460000.0f * (3.5f * c * g * std::pow(d, 2.18f) + c * std::pow(d, 1.18f)));
      delta = std::fabs(dn - d);
      d = dn;
      if (!(std::isfinite(d) && d > 0.0f)) break;
      if (delta <= 0.00001f) {
        converged = true;
        break;
      }
    }
    if (converged) {
      FLOCCHG = delta;
      FLOCSIZE(L, 1) = d;
      SEDAUX(L, 1) = sed * d;
      WSETCOHA(L, 1, ns) = 0.000001f * ((0.268f * std::pow(10000.0f * d, 1.56f) - 80.0f) * std::exp(-0.07f * g) + 80.0f);
      return true;
    }
    ok = false;
  }
  FLOCSIZE(L, 1) = 0.001f;
  SEDAUX(L, 1) = 0.001f * sed;
  WSETCOHA(L, 1, ns) = WSEDCL(ns);
  return ok;
}

// Settling velocities of every layer of cell L for class ns, with the
// open-boundary factor (step C3 and C4). Returns false where the version-2
// floc iteration failed.
template <bool V2, bool GVC>
bool settling_velocities(int ns, int L, int kc) {
  using G = Geo<GVC>;
  const int opt = ISETVEL;
  bool ok = true;
  if (kc >= 2) {
    if (opt == 0) {
      for (int K = 1; K <= kc; ++K) WSETCOHA(L, K, ns) = WSEDCL(ns);
    } else if (opt == 1) {
      for (int K = 1; K <= kc; ++K) WSETCOHA(L, K, ns) = WSETCOH(L, SED(L, K, ns), 0.0f, opt);
    } else if (opt == 2) {
      const float tw = wave_current_stress(L, current_stress(L));
      WSETCOHA(L, 1, ns) = WSETCOH(L, SED(L, 1, ns), 2.0f * G::dzi(L, 1) * RHP(L) * std::sqrt(tw) / CTE1, opt);
      for (int K = 2; K <= kc; ++K)
        WSETCOHA(L, K, ns) = WSETCOH(L, SED(L, K, ns), G::half_gi(L, K - 1) * RHP(L) * velocity_shear(L, K), opt);
    } else if (opt >= 3) {
      WSETCOHA(L, 1, ns) = WSETCOH(L, SED(L, 1, ns), wave_current_stress(L, current_stress(L)), opt);
      for (int K = 2; K <= kc; ++K)
        WSETCOHA(L, K, ns) =
            WSETCOH(L, SED(L, K, ns), 0.5f * DZIG(K - 1) * AV(L, K - 1) * velocity_shear(L, K), opt);
    }
    // The version-2 step keeps the open-boundary cells settling with more
    // than one layer.
    if constexpr (!V2)
      for (int K = 1; K <= kc; ++K) WSETCOHA(L, K, ns) *= PBMASK(L);
    return true;
  }

  // One layer.
  const float tc = current_stress(L);
  switch (opt) {
    case 0:
      WSETCOHA(L, 1, ns) = WSEDCL(ns);
      break;
    case 1:
      WSETCOHA(L, 1, ns) = WSETCOH(L, SED(L, 1, ns), 0.0f, opt);
      break;
    case 2: {
      const float t = IWAVEOPT != 0 ? wave_current_stress(L, tc) : tc;
      WSETCOHA(L, 1, ns) = WSETCOH(L, SED(L, 1, ns), 2.0f * G::dzi(L, 1) * RHP(L) * std::sqrt(t) / CTE1, opt);
      break;
    }
    case 3:
    case 4: {
      const float t = IWAVEOPT != 0 ? 0.5f * wave_current_stress(L, tc) + 0.5f * QQ(L, 1) / CTE2P667 : 0.5f * tc;
      WSETCOHA(L, 1, ns) = WSETCOH(L, SED(L, 1, ns), t, opt);
      break;
    }
    case 5:
      WSETCOHA(L, 1, ns) = WSETCOH(L, SED(L, 1, ns), std::sqrt(RHP(L) * RHP(L) * std::sqrt(tc) * UBEDMAG(L)), opt);
      break;
    default:
      // Laws 6 to 97 and negative options keep the velocity of earlier calls.
      if (opt >= 98) {
        if constexpr (V2) ok = floc_v2(ns, L);
        else floc_standard(ns, L);
      }
  }
  if constexpr (V2)
    if (opt > 0) WSETCOHA(L, 1, ns) = std::max(WSETCOHA(L, 1, ns), WSEDCL(ns));
  WSETCOHA(L, 1, ns) *= PBMASK(L);
  WSETOUT(L, 1) = WSETCOHA(L, 1, ns);
  return ok;
}

// Probability that the settling flux of the bottom layer deposits.
template <bool V2>
float deposition_probability(int ns, int L, int kc) {
  const float td = TAUDEP(ns);
  const auto linear = [td](float b) { return td > b ? (td - b) / td : 0.0f; };
  float p;
  if (V2 || kc != 2) {
    p = linear(kc == 1 ? TAUBED(L) : BSTRCOH(L));
  } else {
    const float t = BSTRCOH(L), tc = current_stress(L);
    switch (IDEPOPT(ns)) {
      case 0: p = linear(t); break;
      case 1: p = linear(tc); break;
      case 2: p = t <= td ? 1.0f : DEPPROB(td, t); break;
      case 3: p = tc <= td ? 1.0f : DEPPROB(td, tc); break;
      default: p = 0.0f;
    }
  }
  return SED(L, 1, ns) > SEDMIXGM ? 1.0f : p;
}

// Erosion rate (g/m2/s) of class ns from the top bed layer of cell L: mass
// erosion above the critical stress of mass erosion, else surface erosion of
// the normalised excess stress, capped by what the layer holds.
template <bool V2>
float erosion_rate(int ns, int L, int kc) {
  const int kt = KBT(L);
  const float rf = SEDRFAC(L);
  const float emax = pos(DTSEDI * rf * SEDB(L, kt, ns));
  const float t = BSTRCOH(L), tcs = TAUCRSURFA(L, kt);
  float e;
  if (t > TAUCRMASSA(L, kt)) {
    e = rf * ERATEMASSA(L, kt) * BEDVFRAC(L, kt, ns);
  } else if (t > tcs) {
    const int iso = ISURFERO(1);
    const bool split = kc == 1 && iso >= 99;
    float f = 1.0f, d = tcs;
    if constexpr (V2) {
      if (iso >= 2 && !split) d = TCSURF0(1);
    } else {
      if (iso == 2 || iso == 3) d = TCSURF0(1);
      else if (iso == 4) f = 0.0f;
    }
    // A zero normalising stress makes the excess infinite: the rate is then
    // the cap, or 0 where the rate or the fraction is 0.
    const float x = pos((t - f * tcs) / d);
    const float sf = (TRANSW(7) > 0 && SED40H(1) != 0.0f) ? std::pow(VFRCOH(L, kt), SED40H(1)) : 1.0f;
    float p = EROEXP(ns);
    if (split) {
      if constexpr (V2) p = L <= 2042 ? CRESUS4 : CRESUS2;
      else p = L <= 2042 ? 0.949f : 1.59f;
    }
    e = rf * ERATESURFA(L, kt) * BEDVFRAC(L, kt, ns) * sf * std::pow(x, p);
  } else {
    return 0.0f;
  }
  if (std::isnan(e)) e = 0.0f;
  return e < emax ? e : emax;
}

// Erosion and deposition of the bottom layer of cell L (step C6).
template <bool V2, bool GVC>
void bed_exchange(int ns, int L, int kc) {
  const int kt = KBT(L);
  const float bed = SEDB(L, kt, ns);
  SEDBINI(L, kt, ns) = bed;
  if (!(HP(L) > 0.0f)) {
    // A cell without water exchanges nothing.
    SEDF(L, 0, ns) = 0.0f;
    return;
  }
  const float e = erosion_rate<V2>(ns, L, kc);
  const float p = deposition_probability<V2>(ns, L, kc);
  const float r = DTSED * RHP(L) * Geo<GVC>::dzi(L, 1);
  const float wd = p * WSETCOHA(L, 1, ns);
  const float fin = SEDF(L, 1, ns);
  const float s = (pos(SED(L, 1, ns)) + (e - fin) * r) / (1.0f + wd * r);
  float f = e - wd * s;
  // The bed's new mass with the remainder its field could not hold before.
  float& rem = SEDBREM(L, ns);
  const bool empty = double(bed) + rem - double(DTSED) * f < 0.0;
  if (!empty) {
    SED(L, 1, ns) = s;
  } else {
    // The layer cannot supply the net erosion: all of it goes, nothing deposits.
    f = DTSEDI * bed;
    SED(L, 1, ns) = SEDSAV(L, 1, ns) + (f - fin) * r;
  }
  SEDF(L, 0, ns) = f;
  SEDB(L, kt, ns) = carried_bed_mass(bed, rem, -double(DTSED) * f, empty);
  if (V2 && kc == 1 && ICONSOL == 1 && TCONSOL < 0.0f) {
    QSBEDF(L) += 0.001f * f / SDENBED(L, kt);
    QWBEDF(L) += 0.001f * VRDBED(L, kt) * f / SDENBED(L, kt);
  } else {
    QSBEDF(L) += RSNDDEN * f;
    QWBEDF(L) += RSNDDEN * (VRDBED(L, kt) * pos(f) + VRDDEP(ns) * neg(f));
  }
  if constexpr (!V2) {
    if (kc == 1 && ISETVEL == 99) SEDAUX(L, 1) = SEDAUX(L, 1) / (1.0f + wd * r);
    if (kc == 1 && ISETVEL >= 99) SEDAUX(L, 1) = SEDAUX(L, 1) + f * FLOCSIZE(L, 1) * r;
  }
}

// Unit-stride view of layer K of a cell block: the thickness fraction and
// its inverse per cell, from the per-cell arrangement or the grid's layer.
template <bool GVC>
struct LayerSlice {
  const float* __restrict a = nullptr;   // GVCDZA of the block's cells
  const float* __restrict s = nullptr;   // GVCSCL
  const float* __restrict si = nullptr;  // GVCSCLI
  float dzc = 0.0f, dzic = 0.0f;
  LayerSlice(int K, int lf) {
    if constexpr (GVC) {
      a = &GVCDZA(lf, K), s = &GVCSCL(lf), si = &GVCSCLI(lf);
    } else {
      dzc = DZC(K), dzic = DZIC(K);
    }
  }
  float dz(int i) const {
    if constexpr (GVC) return a[i] * s[i];
    else return dzc;
  }
  float dzi(int i) const {
    if constexpr (GVC) return (1.0f / a[i]) * si[i];
    else return dzic;
  }
};

// One forward elimination step of the tridiagonal solve for n cells: the
// factor g of layer K from the upper coefficient cm and pivot bm of layer
// K - 1, the pivot b of layer K and its forward solution x.
void eliminate(int n, const float* __restrict cm, const float* __restrict bm, const float* __restrict xm,
               const float* __restrict a, const float* __restrict r, float* __restrict b, float* __restrict g,
               float* __restrict x) {
  for (int i = 0; i < n; ++i) {
    const float gi = cm[i] / bm[i];
    g[i] = gi;
    const float bi = b[i] - a[i] * gi;
    b[i] = bi;
    x[i] = (r[i] - a[i] * xm[i]) / bi;
  }
}

// Coefficients of layer K of the re-solve for n cells, from the storage
// term M = HP dz / DTSED and the correction velocities of the interfaces
// below (wlo, when below) and above (wup, when above): a couples to the
// layer below, c to the layer above, b is the main coefficient, r the
// right side.
template <bool GVC>
void coefficients(int n, const LayerSlice<GVC> g, const float* __restrict hp, const float* __restrict c,
                  const float* __restrict wlo, const float* __restrict wup, bool below, bool above,
                  float* __restrict pa, float* __restrict pb, float* __restrict pc, float* __restrict pr) {
  const float rdts = DTSEDI;
  for (int i = 0; i < n; ++i) {
    const float m = hp[i] * g.dz(i) * rdts;
    const float wli = wlo[i], wui = wup[i];
    const float wl = pick(below, wli, 0.0f);
    const float wu = pick(above, wui, 0.0f);
    pa[i] = neg(wl);
    pb[i] = m + pos(wl) - neg(wu);
    pc[i] = -pos(wu);
    pr[i] = m * c[i];
  }
}

// The two-layer system of the re-solve by Cramer's rule for n cells; cells
// without water keep their concentrations s1, s2.
void cramer(int n, const float* __restrict hp, const float* __restrict b1, const float* __restrict c1,
            const float* __restrict r1, const float* __restrict a2, const float* __restrict b2,
            const float* __restrict r2, float* __restrict s1, float* __restrict s2) {
  for (int i = 0; i < n; ++i) {
    const float det = b1[i] * b2[i] - c1[i] * a2[i];
    const bool wet = hp[i] > 0.0f;
    const float x1 = (r1[i] * b2[i] - c1[i] * r2[i]) / det;
    const float x2 = (b1[i] * r2[i] - a2[i] * r1[i]) / det;
    s1[i] = pick(wet, x1, s1[i]);
    s2[i] = pick(wet, x2, s2[i]);
  }
}

// Anti-diffusive correction of the settling (step C7) over the n cells from
// lf: the velocity WAD(K) that sharpens the profile at each interior
// interface, stored in WSETCOHA(L,K+1), and the implicit upwind re-solve of
// the column with it, with no flux through the bed or the surface. The
// coefficient planes hold a (coupling to the layer below), b, c (to the
// layer above) and the right side.
template <bool GVC>
void antidiffusion(int ns, int kc, int lf, int n) {
  const int ks = kc - 1;
  const float* __restrict hp = &HP(lf);
  const float* __restrict rhp = &RHP(lf);
  const float dts = DTSED;
  for (int K = 1; K <= ks; ++K) {
    const LayerSlice<GVC> lo(K, lf), up(K + 1, lf);
    const float* __restrict cl = &SED(lf, K, ns);
    const float* __restrict cu = &SED(lf, K + 1, ns);
    float* __restrict w = &WSETCOHA(lf, K + 1, ns);
    for (int i = 0; i < n; ++i) {
      const float dl = lo.dz(i), du = up.dz(i);
      const float wad = -(1.0f + w[i] * dts * rhp[i] * up.dzi(i)) * du * w[i] * ((cu[i] - cl[i]) / (dl + du)) /
                        (0.5f * (cu[i] + cl[i] + 1.0E-16f));
      w[i] = pick(hp[i] > 0.0f, wad, w[i]);
    }
  }
  for (int K = 1; K <= kc; ++K)
    coefficients(n, LayerSlice<GVC>(K, lf), hp, &SED(lf, K, ns), &WSETCOHA(lf, K, ns),
                 &WSETCOHA(lf, std::min(K + 1, kc), ns), K >= 2, K <= ks, &SEDTDA(lf, K), &SEDTDB(lf, K),
                 &SEDTDC(lf, K), &SEDTDR(lf, K));
  if (kc == 2) {
    cramer(n, hp, &SEDTDB(lf, 1), &SEDTDC(lf, 1), &SEDTDR(lf, 1), &SEDTDA(lf, 2), &SEDTDB(lf, 2), &SEDTDR(lf, 2),
           &SED(lf, 1, ns), &SED(lf, 2, ns));
    return;
  }
  // Elimination without pivoting: every column is diagonally dominant. The
  // main-diagonal plane receives the pivots.
  {
    const float* __restrict r = &SEDTDR(lf, 1);
    const float* __restrict b = &SEDTDB(lf, 1);
    float* __restrict x = &SEDTDX(lf, 1);
    for (int i = 0; i < n; ++i) x[i] = r[i] / b[i];
  }
  for (int K = 2; K <= kc; ++K)
    eliminate(n, &SEDTDC(lf, K - 1), &SEDTDB(lf, K - 1), &SEDTDX(lf, K - 1), &SEDTDA(lf, K), &SEDTDR(lf, K),
              &SEDTDB(lf, K), &SEDTDG(lf, K), &SEDTDX(lf, K));
  for (int K = ks; K >= 1; --K) {
    const float* __restrict g = &SEDTDG(lf, K + 1);
    const float* __restrict xp = &SEDTDX(lf, K + 1);
    float* __restrict x = &SEDTDX(lf, K);
    for (int i = 0; i < n; ++i) x[i] = x[i] - g[i] * xp[i];
  }
  for (int K = 1; K <= kc; ++K) {
    const float* __restrict x = &SEDTDX(lf, K);
    float* __restrict c = &SED(lf, K, ns);
    for (int i = 0; i < n; ++i) c[i] = pick(hp[i] > 0.0f, x[i], c[i]);
  }
}

// Steps C5 to C8 of class ns over the cells lf..ll: the settling sweep, the
// bed exchange, the anti-diffusive correction and the interface fluxes from
// the mass change of each layer. Each cell reads and writes only its own
// column, so any division of the cells into blocks gives the same result.
template <bool V2, bool GVC>
void column_stage(int ns, int kc, int lf, int ll) {
  const int n = ll - lf + 1;
  const float* __restrict hp = &HP(lf);
  const float* __restrict rhp = &RHP(lf);
  const float dts = DTSED, rdts = DTSEDI;
  {
    float* __restrict top = &SEDF(lf, kc, ns);
    for (int i = 0; i < n; ++i) top[i] = 0.0f;
  }
  for (int K = kc; K >= 2; --K) {
    const LayerSlice<GVC> g(K, lf);
    const float* __restrict w = &WSETCOHA(lf, K, ns);
    const float* __restrict fin = &SEDF(lf, K, ns);
    float* __restrict c = &SED(lf, K, ns);
    float* __restrict fout = &SEDF(lf, K - 1, ns);
    for (int i = 0; i < n; ++i) {
      const float r = dts * rhp[i] * g.dzi(i);
      const float cn = (pos(c[i]) - fin[i] * r) / (1.0f + r * w[i]);
      const bool wet = hp[i] > 0.0f;
      c[i] = pick(wet, cn, c[i]);
      fout[i] = pick(wet, -w[i] * cn, 0.0f);
    }
  }
  for (int L = lf; L <= ll; ++L) bed_exchange<V2, GVC>(ns, L, kc);
  if (kc < 2) return;
  if (CLASSOPT(6) == 1) antidiffusion<GVC>(ns, kc, lf, n);
  // Interface fluxes from the top down: each interface carries the mass
  // change of every layer above it.
  for (int K = kc; K >= 2; --K) {
    const LayerSlice<GVC> g(K, lf);
    const float* __restrict c = &SED(lf, K, ns);
    const float* __restrict c0 = &SEDSAV(lf, K, ns);
    const float* __restrict fup = &SEDF(lf, K, ns);
    float* __restrict f = &SEDF(lf, K - 1, ns);
    const bool surface = K == kc;
    for (int i = 0; i < n; ++i) {
      const float d = hp[i] * g.dz(i) * rdts * (c[i] - c0[i]);
      f[i] = surface ? d : fup[i] + d;
    }
  }
}

// Surface-erosion constants of every bed layer (step C2): the class values,
// or the critical-stress map where one was read.
void bed_surface_constants(int ns) {
  if (ISURFERO(ns) != 0) return;
  for (int K = 1; K <= KB; ++K)
    for (int L = 2; L <= LA; ++L) {
      TAUCRSURFA(L, K) = ILAYTAUC != 0 ? TAUCRL(L, K) : TCSURF0(ns);
      ERATESURFA(L, K) = ESURF0(ns);
    }
}

// Negative concentrations and bed masses, appended to "NEGSEDSND.OUT", which
// is opened and closed on every call; then the output-period sums of the
// bed-water flux (steps T1 and T2).
void report_and_sums() {
  const float time = outfile::model_time();
  outfile::open_append(1, "NEGSEDSND.OUT");
  io::Unit& out = io::get(1);
  const int nsed = std::max(NSED, 0);
  io::FList row;
  for (int ns = 1; ns <= nsed; ++ns)
    for (int K = 1; K <= KC; ++K)
      for (int L = 2; L <= LA; ++L)
        if (SED(L, K, ns) < 0.0f) {
          row.clear();
          row << " TIME,NS,I,J,K,NEGSED = " << time << ns << IL(L) << JL(L) << K << SED(L, K, ns);
          io::cached_format("(A,F12.4,4I5,E13.4)").write(out, row);
        }
  for (int ns = 1; ns <= nsed; ++ns)
    for (int L = 2; L <= LA; ++L)
      if (SEDB(L, KBT(L), ns) < 0.0f) {
        row.clear();
        row << " TIME,NS,I,J,NEGSEDB,SEDF = " << time << ns << IL(L) << JL(L) << KBT(L) << SEDB(L, KBT(L), ns)
            << SEDF(L, 0, ns);
        io::cached_format("(A,F12.4,4I5,2E13.4)").write(out, row);
      }
  io::close(1);
  for (int ns = 1; ns <= nsed; ++ns)
    for (int L = 2; L <= LA; ++L) {
      SEDFDTAN(L, ns) += DTSED * neg(SEDF(L, 0, ns));
      SEDFDTAP(L, ns) += DTSED * pos(SEDF(L, 0, ns));
    }
}

void log_floc_failures(int count) {
  if (count == 0) return;
  if (io::Unit* log = io::find(8))
    log->write_line(" FLOC SIZE NOT CONVERGED IN " + std::to_string(count) + " CELLS AT TIME " +
                    std::to_string(outfile::model_time()) + ": NO-FLOW SETTLING USED");
}

// The settling velocities of class ns over all cells: threaded on large
// grids unless the caller keeps them on its own thread; the version-2 floc
// iteration stays in cell order, for its last change and its failure count.
template <bool V2, bool GVC>
void all_settling(int ns, int kc, bool threaded) {
  const bool serial_floc = V2 && kc == 1 && ISETVEL >= 98;
  if (serial_floc || !threaded) {
    int failed = 0;
    for (int L = 2; L <= LA; ++L) failed += settling_velocities<V2, GVC>(ns, L, kc) ? 0 : 1;
    log_floc_failures(failed);
    return;
  }
#pragma omp parallel for schedule(static) if (LA - 1 >= kThreadCells)
  for (int L = 2; L <= LA; ++L) settling_velocities<V2, GVC>(ns, L, kc);
}

// One call of a cohesive step. nblk <= 0: CALSED's own blocking, threaded
// throughout on large grids; nblk >= 1: the settling velocities on the
// calling thread and the column stage over nblk blocks of the block tables.
template <bool V2, bool GVC>
void cohesive_step(int nblk) {
  const int kc = KC;
  if (TRANSW(6) > 0 && NSED >= 1 && kc >= 1) {
    const int ncell = LA - 1;
    // Block tables: every block but the last holds m cells.
    const int nb = nblk >= 1 ? nblk : std::max((ncell + kBlockCells - 1) / kBlockCells, 1);
    const int m = nblk >= 1 ? ncell / nb : kBlockCells;
    for (int ns = 1; ns <= NSED; ++ns) {
      RSNDDEN = 1.0f / (1.0E6f * SEDSG(ns));
      if constexpr (!V2 && !GVC) bed_surface_constants(ns);
      all_settling<V2, GVC>(ns, kc, nblk <= 0);
      const bool threaded = nblk >= 1 || ncell >= kThreadCells;
#pragma omp parallel for schedule(static) if (threaded)
      for (int nd = 1; nd <= nb; ++nd) {
        const int lf = 2 + (nd - 1) * m;
        const int ll = nd == nb ? LA : std::min(1 + nd * m, LA);
        if (lf <= ll) column_stage<V2, GVC>(ns, kc, lf, ll);
      }
    }
  }
  report_and_sums();
}

}  // namespace

void CALSED() { cohesive_step<false, false>(0); }
void CALSEDGVC() { cohesive_step<false, true>(0); }
void CALSEDV2() { cohesive_step<true, false>(0); }
void CALSEDV2GVC() { cohesive_step<true, true>(0); }
// A block count below 1 is taken as one block, so that the column work
// always runs.
void CALSED_PAR(int NBLK) { cohesive_step<false, false>(std::max(NBLK, 1)); }

void cohesive_startup_warnings() {
  if (TRANSW(6) > 0 && KC == 1 && ISETVEL >= 98 && NSED > 1) {
    const std::string line = " WARNING: SETTLING LAW ISETVEL = " + std::to_string(ISETVEL) +
                             " (CARD 36 ITEM 6) WITH NSED = " + std::to_string(NSED) +
                             ": THE COHESIVE CLASSES SHARE ONE FLOC STATE";
    for (int u : {6, 8})
      if (io::Unit* unit = io::find(u)) unit->write_line(line);
  }
}

}  // namespace tamo
