// The sediment and toxic process step on sigma layers (SSEDTOX) and the
// bed and depth update that follows the bed processes.
//
// One call advances every sediment, bed and toxic process over the sediment
// step DTSED, in a fixed order: the time-level weights and the step length;
// the class totals and volume fractions of the bed; the erodibility of the
// bed layers; copies of the state before the processes; the grain statistics
// of the sand bed; the bed shear stress, the bottom velocity and the
// stresses acting on the cohesive and on the sand classes; the cohesive
// step, the sand step and bank erosion; the update of the top bed layer
// (with the exchange between an active top layer and its parent); the
// water-bed toxic exchange, bed-layer management, the refreshed fractions
// and void ratios, consolidation; the move of the bed surface and of the
// water depth with it; the bed toxic step, toxic kinetics and the
// food-chain exposure output.
//
// The per-cell stretches touch only their own cell's entries and run over
// blocks of consecutive cells, on the threads in force for grids of more
// than NPARCELLS cells; every sum over cells, every file and every call
// into another routine runs on the calling thread, so a run gives the same
// result on any number of threads.
//
// Read: the class tables, the bed state SEDB, SNDB, SEDB1, SNDB1, HBED,
// VRDBED, VRDBED1, BDENBED, KBT, ZBEDB, TAUCRL; the flow QQ, U, V, UHDYE,
// VHDXE, HP, P, BELV, the face weights UCWGTE .. VCWGTS, the slope ratios
// BSLRX, BSLRY, QGWL, WETMASK, PBMASK, ZROUGH, ZBRSED, CELLAREA, RCELLAREA.
// Written: the step values of state/sediment_step.hpp, the derived bed state
// and stresses of state/sedtox.hpp, SEDBT, SNDBT, BEDVFRAC, BEDVFRAC1,
// VFRCOH, the erodibility arrays, BSTRCOH, BSTRSND, TAUBED, UBEDMAG, HBEDT,
// QSBEDF, QWBEDF, HBED, HBED1, VRDBED, VRDBED1, the layer masses of the
// active-layer exchange, VDRBEDSED, VDRBEDSND and, with a moving bed, BELV,
// BELV1, HP, H1P, RHP, P, P1, QMORPH and the concentrations of every class.
#include <omp.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "output/files.hpp"
#include "platform/cells.hpp"
#include "sediment/cell_sweep.hpp"
#include "platform/console.hpp"
#include "platform/fformat.hpp"
#include "platform/stop.hpp"
#include "platform/units.hpp"
#include "restart/restart.hpp"
#include "sediment/bank_erosion.hpp"
#include "sediment/bed.hpp"
#include "sediment/sediment.hpp"
#include "sediment/sediment_formulas.hpp"
#include "sediment/sedtox_members.hpp"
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
#include "state/limits.hpp"
#include "state/mixing.hpp"
#include "state/output.hpp"
#include "state/sedtox.hpp"
#include "state/sediment_v2.hpp"
#include "state/external.hpp"
#include "state/series.hpp"
#include "state/transport.hpp"

namespace tamo {

namespace {

// Site rule of the erosion option 99: the surface-erosion rate of the cells
// up to this index, and of the cells beyond it.
constexpr int kSiteLastLowCell = 265;
constexpr float kSiteRateLow = 7.2f;
constexpr float kSiteRateHigh = 12.8f;
// Critical stress that mass erosion never reaches (m2/s2).
constexpr float kNoMassErosion = 1.0e6f;
// Site split of the version-2 surface-erosion rates of the layered option.
constexpr int kSiteV2LastLowCell = 2042;

// The cell blocks of the multi-threaded step while it runs (first and last
// cell of block b at first[b], last[b]); null in the other forms, whose
// sweeps take the standard blocks of cell_sweep.hpp.
struct ParBlocks {
  std::vector<int> first, last;
  int count = 0;
};
const ParBlocks* g_par = nullptr;

// Runs f(lo, hi) over the cell blocks of the form in force: the step's own
// blocks on the threads in force, a thread taking a contiguous run of
// blocks in turn (serially inside another parallel region), or the standard
// sweep.
template <class F>
void over_cells(F f) {
  if (!g_par) return sediment::over_cells(f);
  const ParBlocks& b = *g_par;
#pragma omp parallel for schedule(static) if (!omp_in_parallel())
  for (int i = 0; i < b.count; ++i)
    if (b.first[i] <= b.last[i]) f(b.first[i], b.last[i]);
}

bool coh_on() { return TRANSW(6) >= 1; }
bool snd_on() { return TRANSW(7) >= 1; }

// ---- Step 1: time-level weights and step length ----------------------------

void set_step_length(int ISTL, int IS2TL) {
  if (ISTL == 3) {
    S3TL = 1.0f, S2TL = 0.0f, ISUD = 1, DTSED = 2.0f * DT;
  } else {
    S3TL = 0.0f, S2TL = 1.0f, ISUD = 0, DTSED = DT;
  }
  if (IS2TL == 1) {
    S3TL = 1.0f, S2TL = 0.0f, ISUD = 1;
    DTSED = IDTDYN != 0 ? DTDYN : DT;
  }
  // A three-level run calls the step once per correction period, so the
  // step covers the NCORPER steps of the period, which the transport step
  // sums into DTSEDSUM, not the 2 DT of one leapfrog pass.
  if (NSEDPER > 1 || (I2TLMODE == 0 && IS2TL != 1)) DTSED = DTSEDSUM;
}

// ---- Steps 5 and 16: class totals and volume fractions ---------------------

// Class volume fractions of layer K of cells lo..hi from the masses sed and
// snd, into frac; a layer without solids gets 0.
void volume_fractions(int lo, int hi, int K, const RArr3& sed, const RArr3& snd, RArr3& frac) {
  const bool coh = coh_on(), snd_ = snd_on();
  for (int L = lo; L <= hi; ++L) {
    float vol = 0.0f;
    if (coh)
      for (int ns = 1; ns <= NSED; ++ns) vol += SEDSVOL(ns) * sed(L, K, ns);
    if (snd_)
      for (int nx = 1; nx <= NSND; ++nx) vol += SEDSVOL(NSED + nx) * snd(L, K, nx);
    const float r = vol > 0.0f ? 1.0f / vol : 0.0f;
    for (int n = 1; n <= NSED + NSND; ++n) frac(L, K, n) = 0.0f;
    if (vol <= 0.0f) continue;
    if (coh)
      for (int ns = 1; ns <= NSED; ++ns) frac(L, K, ns) = SEDSVOL(ns) * sed(L, K, ns) * r;
    if (snd_)
      for (int nx = 1; nx <= NSND; ++nx) frac(L, K, NSED + nx) = SEDSVOL(NSED + nx) * snd(L, K, nx) * r;
  }
}

// Summed cohesive and sand fractions of the occupied layers, 0 above them.
void kind_fractions(int lo, int hi) {
  for (int K = 1; K <= KB; ++K)
    for (int L = lo; L <= hi; ++L) {
      float c = 0.0f, s = 0.0f;
      if (K <= KBT(L)) {
        for (int ns = 1; ns <= NSED; ++ns) c += BEDVFRAC(L, K, ns);
        for (int nx = 1; nx <= NSND; ++nx) s += BEDVFRAC(L, K, NSED + nx);
      }
      VFRCOH(L, K) = c, VFRSND(L, K) = s;
    }
}

void layer_sums(int L, int K) {
  float c = 0.0f, s = 0.0f;
  if (coh_on())
    for (int ns = 1; ns <= NSED; ++ns) c += SEDB(L, K, ns);
  if (snd_on())
    for (int nx = 1; nx <= NSND; ++nx) s += SNDB(L, K, nx);
  SEDBT(L, K) = c, SNDBT(L, K) = s, BEDMTOT(L, K) = c + s;
}

void bed_state(int lo, int hi) {
  for (int K = 1; K <= KB; ++K) {
    for (int L = lo; L <= hi; ++L) layer_sums(L, K);
    volume_fractions(lo, hi, K, SEDB, SNDB, BEDVFRAC);
    volume_fractions(lo, hi, K, SEDB1, SNDB1, BEDVFRAC1);
  }
  for (int L = lo; L <= hi; ++L) QSBEDF(L) = 0.0f, QWBEDF(L) = 0.0f;
  kind_fractions(lo, hi);
}

// ---- Step 6: erodibility of the bed layers ---------------------------------

template <bool V2>
void erodibility(int lo, int hi) {
  const int is = ISURFERO(1), im = IMASSERO(1);
  const float e0 = ESURF0(1), t0 = TCSURF0(1), vr = VRDREF(1);
  for (int K = 1; K <= KB; ++K)
    for (int L = lo; L <= hi; ++L) {
      const float rho = BDENBED(L, K), e = VRDBED(L, K);
      if (is == 0) TAUCRSURFA(L, K) = t0, ERATESURFA(L, K) = e0;
      if (im == 0) TAUCRMASSA(L, K) = kNoMassErosion, ERATEMASSA(L, K) = 0.0f;
      if (is > 0 && is < 99) {
        TAUCRSURFA(L, K) = TAUCRSURF(rho, t0, vr, e, e, is, L);
        ERATESURFA(L, K) = ERATESURF(rho, e0, vr, e, e, is);
      }
      if (im > 0) {
        TAUCRMASSA(L, K) = TAUCRMASS(rho, t0, vr, e, e, im);
        ERATEMASSA(L, K) = ERATEMASS(rho, e0, vr, e, e, im);
      }
      if (is == 99) {
        TAUCRSURFA(L, K) = TAUCRSURF(rho, t0, vr, e, VDRBEDSED(L, K), is, L);
        TAUCRMASSA(L, K) = kNoMassErosion;
        ERATESURFA(L, K) = L <= kSiteLastLowCell ? kSiteRateLow : kSiteRateHigh;
        ERATEMASSA(L, K) = 0.0f;
      }
      if (is == 999) {
        TAUCRSURFA(L, K) = TAUCRL(L, K);
        TAUCRMASSA(L, K) = kNoMassErosion;
        // The version-2 mode takes the surface-erosion rate of two site
        // groups of cells from its resuspension parameters.
        if constexpr (V2) ERATESURFA(L, K) = L > kSiteV2LastLowCell ? CRESUS1 : CRESUS3;
        else ERATESURFA(L, K) = e0;
        ERATEMASSA(L, K) = 0.0f;
      }
      ERATESURFA(L, K) *= PBMASK(L);
      ERATEMASSA(L, K) *= PBMASK(L);
    }
}

// ---- Step 7: copies before the processes -----------------------------------

void copies(int lo, int hi) {
  auto copy = [&](const RArr3& from, RArr3& to, int nk, int nc) {
    for (int n = 1; n <= nc; ++n)
      for (int K = 1; K <= nk; ++K)
        for (int L = lo; L <= hi; ++L) to(L, K, n) = from(L, K, n);
  };
  if (TRANSW(5) >= 1 && NTOX >= 1) copy(TOX, TOXSAV, KC, NTOX), copy(TOXB, TOXBSAV, KB, NTOX);
  if (coh_on() && NSED >= 1) copy(SED, SEDSAV, KC, NSED), copy(SEDB, SEDBSAV, KB, NSED);
  if (snd_on() && NSND >= 1) copy(SND, SNDSAV, KC, NSND), copy(SNDB, SNDBSAV, KB, NSND);
}

// ---- Step 8: grain statistics of the sand bed ------------------------------

void grain_statistics(int lo, int hi) {
  for (int K = 1; K <= KB; ++K)
    for (int L = lo; L <= hi; ++L) {
      float m = 0.0f, d50 = 0.0f, gsd = 0.0f;
      for (int nx = 1; nx <= NSND; ++nx) {
        m += SNDB(L, K, nx);
        d50 += SNDB(L, K, nx) * std::log(SEDDIAM(NSED + nx));
      }
      if (m > 0.0f) d50 /= m;
      for (int nx = 1; nx <= NSND; ++nx) {
        const float d = std::log(SEDDIAM(NSED + nx)) - d50;
        gsd += SNDB(L, K, nx) * d * d;
      }
      if (m > 0.0f) gsd /= m;
      // The spread is the exponential of the mass-weighted mean squared
      // deviation of ln d, without a square root, as the calibrated bed
      // roughness of existing models assumes.
      if (m > 0.0f) {
        d50 = std::exp(d50), gsd = std::exp(gsd);
      } else {
        d50 = 30.0f * ZROUGH(L), gsd = 1.0f;
      }
      SNDBT(L, K) = m;
      SEDD50(L, K) = d50, SEDGSD(L, K) = gsd;
      SEDD90(L, K) = d50 * std::pow(gsd, 1.28f);
      switch (ISEDOPT2) {
        case 0: SEDKSG(L, K) = SEDD50(L, K); break;
        case 1: SEDKSG(L, K) = 2.0f * SEDD50(L, K); break;
        case 2: SEDKSG(L, K) = SEDD90(L, K); break;
        case 3: SEDKSG(L, K) = 2.0f * SEDD90(L, K); break;
        default: break;
      }
    }
}

// ---- Step 9: bed stress, bottom velocity, stresses of the two kinds --------

bool g_nonfinite_logged = false;

template <bool V2>
void bed_stress(int lo, int hi, int* nonfinite) {
  const bool waves = IWAVEOPT >= 1;
  for (int L = lo; L <= hi; ++L) {
    const int LN = LNCELL(L);
    const float tc = QQ(L, 0) / CTE2P667;
    if (!waves) {
      TAUBED(L) = tc;
    } else {
      const double tw = WVTAUB(L);
      const double uc = 0.5 * CCVFAC(L) * (double(U(L, 1)) + U(L + 1, 1)) + 1.0e-12;
      const double vc = 0.5 * CCVFAC(L) * (double(V(L, 1)) + V(LN, 1));
      const double phi = std::atan2(vc, uc) - WVDIR(L);
      const double t = double(tc) * (tc + double(FOURBYPI) * tw * std::cos(phi)) + 0.5 * tw * tw;
      TAUBED(L) = static_cast<float>(std::sqrt(t > 0.0 ? t : 0.0));
    }
    USTARBED(L) = std::sqrt(TAUBED(L));
    if (IGVC == 0 || IGVC == 1) {
      const float ub = 0.5f * (UCWGTE(L) * U(L + 1, 1) + UCWGTW(L) * U(L, 1));
      const float vb = 0.5f * (VCWGTN(L) * V(LN, 1) + VCWGTS(L) * V(L, 1));
      const float mag = std::sqrt(ub * ub + vb * vb);
      UBEDMAG(L) = mag;
      if (mag > 0.0f) {
        UBEDDIRX(L) = ub / mag, UBEDDIRY(L) = vb / mag, CDBED(L) = TAUBED(L) / (mag * mag);
      } else {
        UBEDDIRX(L) = UBEDDIRY(L) = CDBED(L) = 0.0f;
      }
    }
    BEDSPFAC(L) = 1.0f;
    if (ISEDOPT3 > 0) {
      float fx = 0.5f * (UCWGTW(L) * BSLRX(L) + UCWGTE(L) * BSLRX(L + 1));
      float fy = 0.5f * (VCWGTS(L) * BSLRY(L) + VCWGTN(L) * BSLRY(LN));
      if (!(fx > 0.0f)) fx = 1.0f;
      if (!(fy > 0.0f)) fy = 1.0f;
      BEDSPFAC(L) = std::sqrt(fx * fx + fy * fy);
      // The version-2 mode lets a slope lower the stress but never raise it.
      if constexpr (V2) BEDSPFAC(L) = std::min(BEDSPFAC(L), 1.0f);
    }
    RATSQ(L) = RPOW(L) = 1.0f;
    if (KC > 1 && UBEDMAG(L) > 0.0f) {
      const float ubar = 0.5f * (UCWGTE(L) * UHDYE(L + 1) + UCWGTW(L) * UHDYE(L)) / (DYCELL(L) * HP(L));
      const float vbar = 0.5f * (VCWGTN(L) * VHDXE(LN) + VCWGTS(L) * VHDXE(L)) / (DXCELL(L) * HP(L));
      const float r = std::sqrt(ubar * ubar + vbar * vbar) / UBEDMAG(L);
      RATSQ(L) = r * r;
      RPOW(L) = std::pow(r, 2.28571f);
    }
    TCPREV(L) = BSTRCOH(L);
    BSTRCOH(L) = BSTRSND(L) = TAUBED(L);
    USTCOH(L) = USTSAND(L) = USTARBED(L);
    PARTRAT(L) = 0.0f;

    const int KT = KBT(L);
    const float fc = KT >= 1 ? VFRCOH(L, KT) : 0.0f, fs = KT >= 1 ? VFRSND(L, KT) : 0.0f;
    const float ksg = KT >= 1 ? SEDKSG(L, KT) : 0.0f;
    const float mag2 = UBEDMAG(L) * UBEDMAG(L);
    const int opt = ISEDSTRB;
    if ((opt == 1 || opt == 2) && WETMASK(L)) {
      float a = HP(L) * UBEDMAG(L) / (COEFR4 * COEFR5);
      if (a > 0.0f) a = 1.0f / a;
      const float b = TCPREV(L) > 0.0f ? UBEDMAG(L) / std::sqrt(TCPREV(L)) : 0.0f;
      const float c = ksg * RHP(L);
      const float a3 = std::pow(a, 0.333333f), b3 = std::pow(b, 0.333333f), c3 = std::pow(c, 0.333333f);
      const float a27 = std::pow(a, 2.0f / 7.0f);
      float x = 0.0f;
      if (CDBED(L) > 0.0f) x = 0.014f * BEDSPFAC(L) * RATSQ(L) * (a3 * b3 * fc + c3 * fs) / CDBED(L);
      x = std::pow(x, 0.75f);
      x = x < 1.0f ? x : 1.0f;
      if (x > 0.0f) x = 1.0f / x;
      PARTRAT(L) = x;
      if (TAUBED(L) > 0.0f) {
        BSTRCOH(L) = 0.026f * a27 * RPOW(L) * std::pow(x, 2.0f / 7.0f) * mag2;
        BSTRSND(L) = 0.014f * c3 * RATSQ(L) * std::pow(x, 0.333333f) * mag2;
      }
      if (opt == 2 || N == 1) BSTRCOH(L) = BSTRSND(L) = BSTRCOH(L) * fc + BSTRSND(L) * fs;
      USTCOH(L) = std::sqrt(BSTRCOH(L)), USTSAND(L) = std::sqrt(BSTRSND(L));
    } else if (opt >= 3 && opt <= 5) {
      float t = 0.0f;
      if (opt == 3) {
        const float q = std::log(HP(L) / ZBRSED(L)) - 1.0f;
        t = 0.16f / (q * q) * mag2;
      } else {
        float z0skin = fs * ksg / 30.0f, z0tot = ZROUGH(L);
        if constexpr (V2)
          if (opt == 5 && CDBED(L) > 0.0f) CDBED(L) = std::min(CDBED(L), 1.0f);
        if (CDBED(L) > 0.0f)
          z0tot = opt == 4 ? HP(L) / std::exp(1.0f + 0.4f / std::sqrt(CDBED(L)))
                           : HP(L) * std::pow(CDBED(L) / 0.04736f, 3.0f);
        if (BSTRCOH(L) > 0.0f) {
          const float zs = 0.041f * COEFR5 / std::sqrt(BSTRCOH(L));
          z0skin = std::max(z0skin + fc * zs, zs);
        }
        // In the version-2 mode the bed-slope factor enters the skin share
        // and divides the stress (it is 1 without the slope option).
        const float spf = BEDSPFAC(L);
        if (opt == 4) {
          float qt = std::log(HP(L) / z0tot) - 1.0f;
          const float ps = std::log(HP(L) / z0skin) - 1.0f;
          if constexpr (V2) qt *= std::sqrt(spf);
          float rr = 1.0f;
          for (int i = 0; i < 100; ++i) rr = qt / (std::log(rr * rr) + ps);
          rr = rr < 1.0f ? rr : 1.0f;
          t = rr * rr * TAUBED(L);
          if constexpr (V2) t /= spf;
        } else if constexpr (V2) {
          const float f = std::sqrt(std::sqrt(z0skin / z0tot)) * std::pow(spf, 0.75f);
          t = (f < 1.0f ? f : 1.0f) * TAUBED(L) / spf;
        } else {
          const float f = std::pow(z0skin / z0tot, 0.25f);
          t = (f < 1.0f ? f : 1.0f) * TAUBED(L);
        }
      }
      // A stress the formulas cannot form (a depth at the log-law singularity,
      // an empty roughness) leaves the total stress on both kinds.
      if (!std::isfinite(t)) {
        t = TAUBED(L);
        ++*nonfinite;
      }
      BSTRCOH(L) = BSTRSND(L) = t;
      USTCOH(L) = USTSAND(L) = std::sqrt(t);
    }
    HBEDT(L) = 0.0f;
    for (int K = 1; K <= KT; ++K) HBEDT(L) += HBED(L, K);
  }
}

// ---- Step 13: top bed layer ------------------------------------------------

// New thickness and void ratio of a layer that gains the volume rates of
// solids gs and water gw (m/s) over the step.
void grow_layer(int L, int K, float gs, float gw) {
  const float h0 = HBED(L, K), e0 = VRDBED(L, K);
  HBED1(L, K) = h0, VRDBED1(L, K) = e0;
  HBED(L, K) = h0 + DTSED * (gs + gw);
  const float hs = h0 / (1.0f + e0) + DTSED * gs;
  VRDBED(L, K) = hs > 0.0f ? HBED(L, K) / hs - 1.0f : 0.0f;
}

void top_layer(int lo, int hi) {
  const bool active = IBEDLAYM == 2;
  for (int L = lo; L <= hi; ++L) {
    const int KT = KBT(L);
    QWLAY(L) = QSVLAY(L) = 0.0f;
    if (KT < 1) continue;
    const float qs = QSBEDF(L), qw = QWBEDF(L);
    const bool exch = active && KT >= 2;
    if (exch) {
      auto exchange = [&](RArr3& mass, int c, int nc, RArr2& qlay) {
        const float rho = 1.0e6f * SEDSG(c);
        float f;
        if (IACTEXCH == 0) {
          const float q = qs + qw;
          const float qa = std::min(q / (1.0f + VRDBED1(L, KT)), 0.0f);
          const float qb = std::max(q / (1.0f + VRDBED1(L, KT - 1)), 0.0f);
          f = rho * (qa * BEDVFRAC(L, KT, c) + qb * BEDVFRAC(L, KT - 1, c));
        } else {
          f = rho * (std::max(qs, 0.0f) * BEDVFRAC(L, KT - 1, c) + std::min(qs, 0.0f) * BEDVFRAC(L, KT, c));
        }
        qlay(L, nc) = f;
        QWLAY(L) += (std::min(f, 0.0f) * VRDBED(L, KT) + std::max(f, 0.0f) * VRDBED(L, KT - 1)) / rho;
        QSVLAY(L) += f / rho;
        mass(L, KT, nc) += f * DTSED;
        mass(L, KT - 1, nc) -= f * DTSED;
      };
      if (coh_on())
        for (int ns = 1; ns <= NSED; ++ns) exchange(SEDB, ns, ns, QSEDLAY);
      if (snd_on())
        for (int nx = 1; nx <= NSND; ++nx) exchange(SNDB, NSED + nx, nx, QSNDLAY);
    }
    // Erosion (positive volume rates out of the bed) thins the top layer.
    grow_layer(L, KT, QSVLAY(L) - qs, QWLAY(L) - qw);
    if (exch) grow_layer(L, KT - 1, -QSVLAY(L), -QWLAY(L));
    // The layers the step did not touch carry their time-level blend.
    const int top = exch ? KT - 2 : KT - 1;
    for (int K = 1; K <= top; ++K) {
      HBED1(L, K) = S3TL * HBED(L, K) + S2TL * HBED1(L, K);
      VRDBED1(L, K) = S3TL * VRDBED(L, K) + S2TL * VRDBED1(L, K);
    }
  }
}

// ---- Step 16: fractions and void ratios after the bed processes ------------

void refresh_bed(int lo, int hi) {
  for (int K = 1; K <= KB; ++K) volume_fractions(lo, hi, K, SEDB, SNDB, BEDVFRAC);
  kind_fractions(lo, hi);
  for (int K = 1; K <= KB; ++K)
    for (int L = lo; L <= hi; ++L) {
      if (K > KBT(L)) {
        VDRBEDSND(L, K) = VDRBEDSED(L, K) = 0.0f;
        continue;
      }
      const float fc = VFRCOH(L, K), fs = VFRSND(L, K);
      VDRBEDSND(L, K) = VRDPOR;
      VDRBEDSED(L, K) = fc > 0.0f ? ((fc + fs) * VRDBED(L, K) - fs * VRDPOR) / fc : 0.0f;
    }
}

// ---- Step 18: bed and depth update -----------------------------------------

void move_bed_and_depth(int lo, int hi) {
  const bool gw = IGWOPT >= 2;
  for (int L = lo; L <= hi; ++L) {
    HBEDT1(L) = HBEDT(L);
    BELV1(L) = BELV(L), P1(L) = P(L), HOLDP(L) = HP(L), H1P(L) = HP(L);
    float h = 0.0f;
    for (int K = 1; K <= KBT(L); ++K) h += HBED(L, K);
    HBEDT(L) = h;
    DHB(L) = HBEDT1(L) == h ? 0.0f : HBEDT1(L) - h;
    BELV(L) = ZBEDB(L) + h;
    if (gw) {
      const float q = DTSED * QGWL(L) * RCELLAREA(L);
      HP(L) = HP(L) + DHB(L) + q;
      P(L) = P(L) + G * q;
    } else {
      HP(L) = HP(L) + DHB(L);
    }
    // A dry column cannot hold the rescaled concentrations: depth 0 counts
    // with the negative ones.
    NEGDEP(L) = HP(L) > 0.0f ? 0 : 1;
    RHP(L) = HP(L) > 0.0f ? 1.0f / HP(L) : 0.0f;
    QMORPH(L) = DTSEDI * CELLAREA(L) * (HP(L) - H1P(L));
  }
}

void rescale_concentrations(int lo, int hi) {
  auto scale = [&](RArr2& c) {
    for (int K = 1; K <= KC; ++K)
      for (int L = lo; L <= hi; ++L) c(L, K) = HOLDP(L) * c(L, K) / HP(L);
  };
  auto scale3 = [&](RArr3& c, int nc) {
    for (int n = 1; n <= nc; ++n)
      for (int K = 1; K <= KC; ++K)
        for (int L = lo; L <= hi; ++L) c(L, K, n) = HOLDP(L) * c(L, K, n) / HP(L);
  };
  if (TRANSW(1) >= 1) scale(SAL);
  if (TRANSW(2) >= 1) scale(TEM);
  if (TRANSW(3) >= 1) scale(DYE);
  if (TRANSW(4) >= 1) scale(SFL);
  if (TRANSW(5) >= 1) scale3(TOX, NTOX);
  if (TRANSW(6) >= 1) scale3(SED, NSED);
  if (TRANSW(7) >= 1) scale3(SND, NSND);
}

// The records of every cell the update left without depth, the crash dump
// (in the version-2 mode after a bed and a water-surface snapshot), the
// dry-loss file when dry losses are kept, and the stop.
[[noreturn]] void stop_on_negative_depth(bool v2) {
  if (io::is_open(8)) {
    const io::FFormat& first = io::cached_format("('NEG DEPTH DUE TO MORPH CHANGE',2I5,12F12.5)");
    const io::FFormat& more = io::cached_format("(29X,2I5,12F12.5)");
    for (int L = 2; L <= LA; ++L) {
      if (!NEGDEP(L)) continue;
      const int KT = KBT(L);
      const float h1 = KT >= 1 ? HBED1(L, KT) : 0.0f, h = KT >= 1 ? HBED(L, KT) : 0.0f;
      io::Unit& log = io::get(8);
      first.write(log, {IL(L), JL(L), h1, h, BELV1(L), BELV(L), H1P(L), HP(L), ZBEDB(L), DHB(L)});
      for (const RArr2* a : {&HBED, &HBED1}) {
        io::FList row;
        row << L << KT;
        for (int K = 1; K <= KT; ++K) row << (*a)(L, K);
        row << HBEDT(L);
        more.write(log, row);
      }
      more.write(log, {L, KT, DTSED, QSBEDF(L), QWBEDF(L)});
    }
  }
  SedToxMembers& m = sedtox_members();
  if (v2) m.BEDBINOUT(0), m.SURFCON();
  m.RSTWRITE(1);
  if (IDRYOPT < 0) {
    const int u = io::free_unit();
    outfile::recreate(u, "DRYLOSS.OUT");
    const io::FFormat& f = io::cached_format("(2I6,4E14.6)");
    for (int L = 2; L <= LA; ++L)
      if (DRYLOSSV(L) > 0.0f) f.write(io::get(u), {IL(L), JL(L), DRYLOSSV(L), DRYLOSSV(L) / CELLAREA(L), 0.0f});
    io::close(u);
  }
  fatal("NEG DEPTH DUE TO MORPH CHANGE");
}

// The version-2 mode dries a cell the bed change has left without depth: it
// takes the drying depth HDRYTH, counts as dry with its depth held, and is
// logged. Only a drying depth of zero or less leaves it fatal.
void dry_emptied_cells() {
  const io::FFormat& line = io::cached_format("(' CELL DRIED BY MORPH CHANGE',2I5,F12.5)");
  for (int L = 2; L <= LA; ++L) {
    if (!NEGDEP(L)) continue;
    HP(L) = HDRYTH, IDRYST(L) = 2, WETMASK(L) = false;
    RHP(L) = HDRYTH > 0.0f ? 1.0f / HDRYTH : 0.0f;
    if (io::is_open(8)) line.write(io::get(8), {IL(L), JL(L), HP(L)});
    NEGDEP(L) = HP(L) > 0.0f ? 0 : 1;
  }
}

void bed_and_depth_update(bool v2) {
  over_cells(move_bed_and_depth);
  if (v2) dry_emptied_cells();
  for (int L = 2; L <= LA; ++L)
    if (NEGDEP(L)) stop_on_negative_depth(v2);
  over_cells(rescale_concentrations);
}

// Adds (sign 1) or withdraws (sign -1) the bank-erosion volume rates of
// every bank and channel cell pair to the bed-surface rates.
void bank_pair_rates(float sign) {
  for (int np = 1; np <= NBEPAIR; ++np) {
    const int LB = LIJMAP(IBEBANK(np), JBEBANK(np)), LCH = LIJMAP(IBECHAN(np), JBECHAN(np));
    if (LB >= 2 && LB <= LA) QSBEDF(LB) += sign * BEVOLSBK(np), QWBEDF(LB) += sign * BEVOLWBK(np);
    if (LCH >= 2 && LCH <= LA) QSBEDF(LCH) += sign * BEVOLSCH(np), QWBEDF(LCH) += sign * BEVOLWCH(np);
  }
}

// Raises the bottom-layer concentration of cohesive class 1 in every
// backwater cell to the backwater minimum.
void backwater_minimum() {
  for (int i = 1; i <= NBKWTR; ++i) {
    const int L = LBKWTR(i);
    if (L < 1 || L > LC) continue;
    if (TSSMINBW > SED(L, 1, 1)) SED(L, 1, 1) = TSSMINBW;
  }
}

// ---- Steps 4 and 20: diagnostics files --------------------------------------

struct Diagnostics {
  int unit[5] = {0, 0, 0, 0, 0};

  void open() {
    if (ISEDDIAG != 1) return;
    for (int i = 0; i < 5; ++i) {
      const std::string name = "SSEDTOX" + std::to_string(i) + ".DIA";
      unit[i] = io::free_unit();
      if (N == 1) outfile::recreate(unit[i], name);
      else outfile::open_append(unit[i], name);
    }
  }
  io::Unit* first() const { return unit[0] > 0 ? io::find(unit[0]) : nullptr; }
  void close() {
    for (int& u : unit)
      if (u > 0 && io::is_open(u)) io::close(u), u = 0;
  }
};

bool call_caltoxb_now() { return NCALTOXB >= 1 && ICALTOXB >= NCALTOXB && DTTOXSUM > 0.0f; }

}  // namespace

namespace {

// One sediment and toxic step; V2 selects the version-2 mode.
template <bool V2>
void sedtox_step(int ISTL, int IS2TL) {
  SedToxMembers& m = sedtox_members();
  // The multi-threaded form calls the sigma members whatever the grid.
  const bool sigma = IGVC == 0 || g_par, general = IGVC == 1 && !g_par;
  const bool coh = coh_on(), snd = snd_on(), tox = TRANSW(5) >= 1;
  if constexpr (V2) backwater_minimum();

  // 1-3. Weights, step length and the derived constants.
  set_step_length(ISTL, IS2TL);
  if (N == 1 && io::is_open(8)) {
    io::list_write(8, {"S3TL,S2TL,ISUD"});
    io::list_write(8, {S3TL, S2TL, ISUD});
  }
  FOURBYPI = 4.0f / PI;
  DTSEDI = 1.0f / DTSED;
  SEDMIXGM = std::sqrt(SEDCOEF7 * SEDCOEF8);
  for (int L = 2; L <= LA; ++L) SEDRFAC(L) = 1.0f;

  // 4. Diagnostics files.
  Diagnostics dia;
  dia.open();

  // 5-9. Derived bed state, erodibility, copies, grain statistics, stresses.
  for (int K = 1; K <= KB; ++K)
    for (int L : {1, LC}) SEDBT(L, K) = SNDBT(L, K) = BEDMTOT(L, K) = 0.0f;
  over_cells(bed_state);
  if (coh) over_cells(erodibility<V2>);
  over_cells(copies);
  if (snd) over_cells(grain_statistics);
  int nonfinite = 0;
  if (g_par) {
    const ParBlocks& pb = *g_par;
#pragma omp parallel for schedule(static) reduction(+ : nonfinite) if (!omp_in_parallel())
    for (int b = 0; b < pb.count; ++b)
      if (pb.first[b] <= pb.last[b]) bed_stress<V2>(pb.first[b], pb.last[b], &nonfinite);
  } else {
    const int nb = cell_block_count(2, LA);
#pragma omp parallel for schedule(static) reduction(+ : nonfinite) if (LA - 1 > NPARCELLS)
    for (int b = 0; b < nb; ++b) {
      const CellBlock c = cell_block(2, LA, b);
      bed_stress<V2>(c.l0, c.l0 + c.n - 1, &nonfinite);
    }
  }
  if (nonfinite > 0 && !g_nonfinite_logged && io::is_open(8)) {
    io::list_write(8, {" SSEDTOX: BED STRESS OF THE SEDIMENT KINDS NOT FINITE IN", nonfinite,
                       "CELLS; THE TOTAL BED STRESS IS USED THERE"});
    g_nonfinite_logged = true;
  }

  // 10-12. Cohesive step, sand step, bank erosion and its bed volume rates.
  if (coh) {
    if (sigma) V2 ? m.CALSEDV2() : m.CALSED();
    if (general) V2 ? m.CALSEDV2GVC() : m.CALSEDGVC();
  }
  if (snd) {
    if (sigma) m.CALSND();
    if (general) m.CALSNDGVC();
  }
  if ((coh || snd) && ISBANKERO >= 1) {
    if (sigma) m.BANKEROS(DTSED);
    if (general) m.BANKEROSGVC(DTSED);
    bank_pair_rates(1.0f);
  }

  // 13. Top bed layer.
  over_cells(top_layer);
  // The version-2 mode lets only the top-layer update see the bank rates.
  if (V2 && (coh || snd) && ISBANKERO >= 1) bank_pair_rates(-1.0f);

  // 14-17. Toxic exchange, layer management, fractions, consolidation.
  if (tox) {
    if (sigma) m.TOXFLX(ToxGrid::Sigma);
    if (general) m.TOXFLX(ToxGrid::Generalized);
  }
  if (coh || snd) m.BEDLAYER(dia.first());
  over_cells(refresh_bed);
  if (coh || snd) {
    const ConsolidationStep step{DTSED, &VFRCOH, &VFRSND, &SEDD50};
    if (ICONSOL == 9) m.BEDCONS9(step);
    else m.BEDCONS(step);
  }

  // 18. Bed surface and water depth.
  if (IPWFLOW >= 1 || IGWOPT >= 2) bed_and_depth_update(V2);

  // 19. Bed toxic step, kinetics, food-chain output.
  if (tox) {
    if (call_caltoxb_now()) {
      m.CALTOXB();
      ICALTOXB = 0;
      io::list_write(6, {"CALLED CALTOXB N = ", N});
    }
    m.TOXKIN();
    if (IFOODCH >= 1) m.FOODCHAIN(0);
  }

  // 20.
  dia.close();
}

bool g_par_cap_reported = false;

}  // namespace

void sedtox_par_blocks(int nblk, int* first, int* last) {
  const int m = nblk >= 1 ? (LA - 1) / nblk : 0;
  for (int i = 1; i <= nblk; ++i) {
    first[i - 1] = (i - 1) * m + 2;
    last[i - 1] = i == nblk ? LA : i * m + 1;
  }
}

int sedtox_par_block_count() {
  int nt = std::max(NDM, NTHRQ);
  if (nt < 1) nt = std::max(omp_get_num_procs(), 1);
  return NTHRQ >= 1 ? NTHRQ : nt;
}

void SSEDTOX(int ISTL, int IS2TL) { sedtox_step<false>(ISTL, IS2TL); }

// The multi-threaded form: the step over NTHRQ blocks of consecutive cells
// (the thread count when NTHRQ is not positive), the per-cell stretches
// spread over the threads, every call and file on the calling thread. The
// thread count max(NDM, NTHRQ), or the processor count, capped at the
// processor count, stays set after the return.
void SSEDTOX_PAR(int ISTL, int IS2TL) {
  const int nprocs = std::max(omp_get_num_procs(), 1);
  int nt = std::max(NDM, NTHRQ);
  if (nt < 1) nt = nprocs;
  const int nblk = sedtox_par_block_count();
  if (nt > nprocs) {
    if (!g_par_cap_reported) {
      g_par_cap_reported = true;
      if (io::Unit* log = io::find(8))
        log->write_line(" SSEDTOX_PAR: " + std::to_string(nt) + " THREADS ASKED FOR ON " + std::to_string(nprocs) +
                        " PROCESSORS; THE " + std::to_string(nblk) + " BLOCKS RUN ON " + std::to_string(nprocs) +
                        " THREADS");
    }
    nt = nprocs;
  }
  if (!omp_in_parallel()) omp_set_num_threads(nt);
  static ParBlocks blocks;
  if (static_cast<int>(blocks.first.size()) < nblk) blocks.first.resize(nblk), blocks.last.resize(nblk);
  blocks.count = nblk;
  sedtox_par_blocks(nblk, blocks.first.data(), blocks.last.data());
  struct Reset {
    ~Reset() { g_par = nullptr; }
  } reset;
  g_par = &blocks;
  sedtox_step<false>(ISTL, IS2TL);
}

// The version-2 form: backwater minimum, the site erosion rates of the
// layered option, a capped bed-slope factor in the skin-stress options,
// the version-2 cohesive step, bank rates withdrawn after the top-layer
// update and cells dried rather than stopped by a bed change.
void SSEDTOXV2(int ISTL, int IS2TL) { sedtox_step<true>(ISTL, IS2TL); }

}  // namespace tamo
