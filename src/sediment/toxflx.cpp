// Toxic water-bed exchange of one sediment step (TOXFLX), on sigma layers
// or on the generalized vertical layers moved down to 1..N.
//
// For every toxic: the equilibrium partition among the sorbing phases in
// every water layer (weight of a class c Kd f, of a power-law class
// c Kd f c**e; DOC and POC by the carbon switch; free fraction
// 1/(1 + sum of weights)) and every bed layer (pore water V against the
// class, DOC and POC weights: free V/(V + sum)); the toxic settling with the
// particles through every interior interface, depositing with them at the
// bed surface and eroding with them from the top bed layer; the dissolved
// toxic carried by the solids and pore-water volume crossing the bed
// surface; the sorbed toxic of the sand bed load (upwind per face, T(M) =
// TOXPFB TOXB / SNDB per unit sand mass); the top-down implicit settling
// sweep of the water column and the coupled solve of the bottom water layer
// with the top bed layer,
//   (h - F0) Tw - R Tb = h T1 - G,   F0 Tw + (1/dt + R) Tb = B/dt - V,
// h the layer thickness over the step, F0 the deposition coefficient
// (negative), R the erosion coefficient, G the settling from layer 2 and V
// the bed-load loss; the bank-erosion transfer of every pair; the budgets
// of the first toxic; and, under an active layer, the toxic carried by the
// sediment and pore water exchanged with the layer below.
//
// Read: SED, SND, SEDF, SNDF, SNDFBL, SEDB, SNDB, HBED, PORBED, KBT, DOCW,
// POCW, FPOCW, DOCB, POCB, FPOCB, QSBEDF, QWBEDF, QSBDLDX, QSBDLDY, QSBLOUT,
// the bank pair rates, QSEDLAY, QSNDLAY, QWLAY, HP, RHP, DZC, DZIC,
// CELLAREA, RCELLAREA, SUB, SVB, WETMASK, the toxic tables, DTSED, DTSEDI,
// S3TL, S2TL and on the generalized grid GVCSCL, GVCSCLI.
// Written: TOXPFW, TOXPFTW, TOXFDW, TOXCDW, TOXPFB, TOXPFTB, TOXFDB, TOXCDB,
// TOXF, TOXFB, TOXBLDIV, TOXFBLT, TOXBLB, TOXFBANK, TOXFCHAN, BETOXBK,
// BETOXCH, BETOXWC, TOX, TOXB, TOXB1, the budget series of the first toxic
// and "TOXFLX.DIA".
#include <algorithm>
#include <cmath>

#include "output/files.hpp"
#include "platform/cells.hpp"
#include "sediment/cell_sweep.hpp"
#include "platform/fformat.hpp"
#include "platform/units.hpp"
#include "sediment/bed.hpp"
#include "sediment/sedtox_members.hpp"
#include "sediment/toxbed.hpp"
#include "state/bed.hpp"
#include "state/clock.hpp"
#include "state/constituents.hpp"
#include "state/controls.hpp"
#include "state/geometry.hpp"
#include "state/grid.hpp"
#include "state/hydro.hpp"
#include "state/limits.hpp"
#include "state/constants.hpp"
#include "state/sediment_step.hpp"
#include "state/sedtox.hpp"
#include "state/series.hpp"

namespace tamo {

namespace {

// The divisor of the top bed layer's fractions, per cell, for the toxic at
// hand (allocated once).
RArr1 g_top;

using sediment::over_cells;

// c**e for a positive concentration, 1 otherwise.
inline float power_factor(float c, float e) { return c > 0.0f ? std::pow(c, e) : 1.0f; }

// Water-column partition weight of class n (cohesive 1..NSED, sand
// NSED + 1..) per unit concentration c of the class, in layer K of cell L:
// Kd f, times c**e for the power-law option; 0 for any other option.
inline float class_ratio(int L, int K, int n, int NT, float c) {
  const int opt = ITXSWC(n, NT);
  if (opt != 0 && opt != 1) return 0.0f;
  const float k = TXPCWC(n, NT) * FPOCW(L, K, n);
  return opt == 1 ? k * power_factor(c, TXP2WC(n, NT)) : k;
}

// Weight of carbon phase j (1 DOC, 2 POC) at carbon concentration c.
inline float carbon_weight(int j, int NT, float c) {
  const int opt = ITXC1(j, NT);
  if (opt != 0 && opt != 1) return 0.0f;
  const float w = c * TXC1A(j, NT);
  return opt == 1 ? w * power_factor(c, TXC1B(j, NT)) : w;
}

bool coh() { return TRANSW(6) > 0 && NSED > 0; }
bool snd() { return TRANSW(7) > 0 && NSND > 0; }

// Phase fractions of the water column, and the sorbed shares of the
// settling and depositing particles (TOXF at the interior interfaces and at
// the bed surface, per unit concentration of the layer the flux leaves).
void water_partition(int NT, int lo, int hi) {
  const int nc = NSED + NSND, pdoc = nc + 1, ppoc = nc + 2;
  const bool doc = toxic_has_doc(NT), poc = toxic_has_poc(NT);
  for (int K = 1; K <= KC; ++K)
    for (int L = lo; L <= hi; ++L) {
      for (int p = 1; p <= ppoc; ++p) TOXPFW(L, K, p, NT) = 0.0f;
      if (coh())
        for (int ns = 1; ns <= NSED; ++ns)
          TOXPFW(L, K, ns, NT) = SED(L, K, ns) * class_ratio(L, K, ns, NT, SED(L, K, ns));
      if (snd())
        for (int nx = 1; nx <= NSND; ++nx)
          TOXPFW(L, K, NSED + nx, NT) = SND(L, K, nx) * class_ratio(L, K, NSED + nx, NT, SND(L, K, nx));
      if (doc) TOXPFW(L, K, pdoc, NT) = carbon_weight(1, NT, DOCW(L, K));
      if (poc) TOXPFW(L, K, ppoc, NT) = carbon_weight(2, NT, POCW(L, K));
      float s = 0.0f;
      for (int p = 1; p <= ppoc; ++p) s += TOXPFW(L, K, p, NT);
      const float f = 1.0f / (1.0f + s);
      for (int p = 1; p <= ppoc; ++p) TOXPFW(L, K, p, NT) *= f;
      TOXFDW(L, K, NT) = f;
      TOXCDW(L, K, NT) = doc ? TOXPFW(L, K, pdoc, NT) : 0.0f;
      TOXPFTW(L, K, NT) = s * f - TOXCDW(L, K, NT);
    }
  for (int K = 0; K <= KS; ++K)
    for (int L = lo; L <= hi; ++L) TOXF(L, K, NT) = 0.0f;
  // Interfaces K = 1..KS carry the particles of layer K + 1 down.
  for (int K = 1; K <= KC - 1; ++K)
    for (int L = lo; L <= hi; ++L) {
      float t = 0.0f;
      if (coh())
        for (int ns = 1; ns <= NSED; ++ns) t += SEDF(L, K, ns) * class_ratio(L, K + 1, ns, NT, SED(L, K + 1, ns));
      if (snd())
        for (int nx = 1; nx <= NSND; ++nx)
          t += SNDF(L, K, nx) * class_ratio(L, K + 1, NSED + nx, NT, SND(L, K + 1, nx));
      TOXF(L, K, NT) = t * TOXFDW(L, K + 1, NT);
    }
  // Deposition at the bed surface; the bed load of sand is moved apart.
  for (int L = lo; L <= hi; ++L) {
    float t = 0.0f;
    if (coh())
      for (int ns = 1; ns <= NSED; ++ns)
        t += std::min(SEDF(L, 0, ns), 0.0f) * class_ratio(L, 1, ns, NT, SED(L, 1, ns));
    if (snd())
      for (int nx = 1; nx <= NSND; ++nx)
        t += std::min(SNDF(L, 0, nx) - SNDFBL(L, nx), 0.0f) * class_ratio(L, 1, NSED + nx, NT, SND(L, 1, nx));
    TOXF(L, 0, NT) = t * TOXFDW(L, 1, NT);
  }
}

// Erosion coefficient of the top bed layer: the sorbed toxic leaving with
// the eroded particles per unit toxic of the layer.
void erosion_coefficient(int NT, int lo, int hi) {
  for (int L = lo; L <= hi; ++L) {
    const int k = KBT(L);
    if (k < 1) continue;
    float t = 0.0f;
    if (coh())
      for (int ns = 1; ns <= NSED; ++ns) t += std::max(SEDF(L, 0, ns), 0.0f) * TXPCBD(ns, NT) * FPOCB(L, k, ns);
    if (snd())
      for (int nx = 1; nx <= NSND; ++nx)
        t += std::max(SNDF(L, 0, nx) - SNDFBL(L, nx), 0.0f) * TXPCBD(NSED + nx, NT) * FPOCB(L, k, NSED + nx);
    TOXFB(L, k, NT) = HBED(L, k) > 0.0f && g_top(L) > 0.0f ? t / g_top(L) : 0.0f;
  }
}

int bank_cell(int np) { return LIJMAP(IBEBANK(np), JBEBANK(np)); }
int channel_cell(int np) { return LIJMAP(IBECHAN(np), JBECHAN(np)); }

// Particulate bank-erosion coefficients of every pair per unit bed toxic of
// its bank cell.
void bank_coefficients(int NT) {
  for (int np = 1; np <= NBEPAIR; ++np) {
    const int Lb = bank_cell(np), k = KBT(Lb);
    float bk = 0.0f, ch = 0.0f, wc = 0.0f;
    if (k >= 1) {
      if (coh())
        for (int ns = 1; ns <= NSED; ++ns) {
          const float c = TXPCBD(ns, NT) * FPOCB(Lb, k, ns);
          bk += BESEDBK(np, ns) * c, ch += BESEDCH(np, ns) * c, wc += BESEDWC(np, ns) * c;
        }
      if (snd())
        for (int nx = 1; nx <= NSND; ++nx) {
          const float c = TXPCBD(NSED + nx, NT) * FPOCB(Lb, k, NSED + nx);
          bk += BESNDBK(np, nx) * c, ch += BESNDCH(np, nx) * c, wc += BESNDWC(np, nx) * c;
        }
    }
    const bool ok = k >= 1 && HBED(Lb, k) > 0.0f && g_top(Lb) > 0.0f;
    BETOXBK(np, NT) = ok ? bk / g_top(Lb) : 0.0f;
    BETOXCH(np, NT) = ok ? ch / g_top(Lb) : 0.0f;
    BETOXWC(np, NT) = ok ? wc / g_top(Lb) : 0.0f;
  }
}

// Toxic per unit mass of sand class NX in the top layer of cell M.
inline float sand_toxic(int M, int NX, int NT) {
  const int k = KBT(M);
  if (k < 1 || !(SNDB(M, k, NX) > 0.0f)) return 0.0f;
  return TOXPFB(M, k, NSED + NX, NT) * TOXB(M, k, NT) / SNDB(M, k, NX);
}

// Net toxic bed-load loss of every cell per unit area (upwind on each face
// open to flow) and the first toxic's face bed load over the step.
void bed_load(int NT, int lo, int hi) {
  const bool book = ITOXALL == 1 && NT == 1;
  for (int nx = 1; nx <= NSND; ++nx)
    for (int L = lo; L <= hi; ++L) {
      if (!WETMASK(L)) continue;
      const int LN = LNCELL(L), LS = LSCELL(L);
      const float c = sand_toxic(L, nx, NT);
      const float ce = SUB(L + 1) > 0.5f ? sand_toxic(L + 1, nx, NT) : 0.0f;
      const float cw = SUB(L) > 0.5f ? sand_toxic(L - 1, nx, NT) : 0.0f;
      const float cn = SVB(LN) > 0.5f ? sand_toxic(LN, nx, NT) : 0.0f;
      const float cs = SVB(L) > 0.5f ? sand_toxic(LS, nx, NT) : 0.0f;
      const float qe = QSBDLDX(L + 1, nx), qw = QSBDLDX(L, nx), qn = QSBDLDY(LN, nx), qs = QSBDLDY(L, nx);
      const float out = std::max(qe, 0.0f) * SUB(L + 1) - SUB(L) * std::min(qw, 0.0f) +
                        std::max(qn, 0.0f) * SVB(LN) - SVB(L) * std::min(qs, 0.0f);
      TOXBLDIV(L, NT) += RCELLAREA(L) * (out * c + SUB(L + 1) * std::min(qe, 0.0f) * ce -
                                         SUB(L) * std::max(qw, 0.0f) * cw + SVB(LN) * std::min(qn, 0.0f) * cn -
                                         SVB(L) * std::max(qs, 0.0f) * cs);
      if (book) {
        TOXBLXC(L, nx) += (std::min(qw, 0.0f) * c + std::max(qw, 0.0f) * cw) * SUB(L) * DTSED;
        TOXBLYC(L, nx) += (c * std::min(qs, 0.0f) + std::max(qs, 0.0f) * cs) * SVB(L) * DTSED;
      }
    }
}

// The bed load of the boundary entries: out of the model where the entry
// has no receiving cell (those first), else handed on to the receiving cell.
void bed_load_boundaries(int NT) {
  double out = 0.0;
  for (int pass = 0; pass < 2; ++pass)
    for (int i = 1; i <= NSBLBC; ++i) {
      const int L = LSBLBCU(i), R = LSBLBCD(i);
      if ((R == 0) != (pass == 0)) continue;
      for (int nx = 1; nx <= NSND; ++nx) {
        const float c = sand_toxic(L, nx, NT), q = QSBLOUT(L, nx);
        TOXBLDIV(L, NT) += RCELLAREA(L) * q * c;
        if (R == 0) out += double(c) * q;
        else TOXBLDIV(R, NT) -= RCELLAREA(R) * q * c;
      }
    }
  TOXBLB(NT) = static_cast<float>(out);
}

// Dissolved toxic carried by the solids and pore-water volume crossing the
// bed surface: down with the bottom water's, up with the top layer's.
void volume_flows(int NT, int lo, int hi) {
  for (int L = lo; L <= hi; ++L) {
    const float qs = QSBEDF(L), qw = QWBEDF(L);
    TOXF(L, 0, NT) += (std::min(qs, 0.0f) + std::min(qw, 0.0f)) * (1.0f - TOXPFTW(L, 1, NT));
    const int k = KBT(L);
    if (k >= 1 && HBED(L, k) > 0.0f)
      TOXFB(L, k, NT) += (std::max(qs, 0.0f) + std::max(qw, 0.0f)) / HBED(L, k) * (1.0f - TOXPFTB(L, k, NT));
  }
}

void bank_dissolved(int NT) {
  for (int np = 1; np <= NBEPAIR; ++np) {
    const int Lb = bank_cell(np), k = KBT(Lb);
    const float f = k >= 1 && HBED(Lb, k) > 0.0f ? (1.0f - TOXPFTB(Lb, k, NT)) / HBED(Lb, k) : 0.0f;
    BETOXBK(np, NT) += (BEVOLSBK(np) + BEVOLWBK(np)) * f;
    BETOXCH(np, NT) += (BEVOLSCH(np) + BEVOLWCH(np)) * f;
    BETOXWC(np, NT) += (BEVOLSWC(np) + BEVOLWWC(np)) * f;
  }
}

// The implicit settling sweep from the surface down and the coupled solve
// of the bottom water layer with the top bed layer, written through the
// fluxes so that water and bed change by exactly opposite amounts.
void column_update(int NT, ToxGrid grid, int lo, int hi) {
  const float r = DTSEDI;
  for (int L = lo; L <= hi; ++L) {
    const float scale = grid == ToxGrid::Generalized ? GVCSCL(L) : 1.0f;
    auto h = [&](int K) { return HP(L) * DZC(K) * scale * DTSEDI; };
    if (KC >= 2) {
      TOX(L, KC, NT) = TOX(L, KC, NT) * h(KC) / (h(KC) - TOXF(L, KC - 1, NT));
      for (int K = KC - 1; K >= 2; --K)
        TOX(L, K, NT) = (TOX(L, K, NT) * h(K) - TOXF(L, K, NT) * TOX(L, K + 1, NT)) / (h(K) - TOXF(L, K - 1, NT));
    }
    const float h1 = h(1), t1 = TOX(L, 1, NT);
    const float g = KC >= 2 ? TOXF(L, 1, NT) * TOX(L, 2, NT) : 0.0f;
    const int k = KBT(L);
    if (k < 1) {
      TOXF(L, 0, NT) = 0.0f;
      TOX(L, 1, NT) = (h1 * t1 - g) / h1;
      continue;
    }
    const float f0 = TOXF(L, 0, NT), R = TOXFB(L, k, NT), B = TOXB(L, k, NT), V = TOXBLDIV(L, NT);
    const float wr = h1 * t1 - g, br = r * B - V;
    const float d = (h1 - f0) * (r + R) + f0 * R;
    const float tw = ((r + R) * wr + R * br) / d, tb = ((h1 - f0) * br - f0 * wr) / d;
    TOXB1(L, k, NT) = KC >= 2 ? S3TL * B + S2TL * TOXB1(L, k, NT) : B;
    TOXF(L, 0, NT) = f0 * tw;
    TOXFB(L, k, NT) = R * tb;
    TOX(L, 1, NT) = (wr + TOXF(L, 0, NT) + TOXFB(L, k, NT)) / h1;
    TOXB(L, k, NT) = DTSED * (br - TOXF(L, 0, NT) - TOXFB(L, k, NT));
  }
}

// Exchange budgets of the first toxic by phase, free and complexed.
void book_exchange(int lo, int hi) {
  const int slots = NSED + NSND + 2;
  for (int L = lo; L <= hi; ++L) {
    const int k = KBT(L);
    if (k < 1) continue;
    const float F = TOXF(L, 0, 1), U = TOXFB(L, k, 1), A = CELLAREA(L) * DTSED;
    for (int p = 1; p <= slots; ++p) {
      const float x = TOXPFW(L, 1, p, 1) * F * A + TOXPFB(L, k, p, 1) * A * U;
      TOXBWC(L, p) += x, TOXB2WC(L, p) += std::max(x, 0.0f), TOXW2BC(L, p) += std::min(x, 0.0f);
    }
    const float d = (TOXFDW(L, 1, 1) * F + TOXFDB(L, k, 1) * U) * A;
    TOXBWP(L) += d, TOXB2WP(L) += std::max(d, 0.0f), TOXW2BP(L) += std::min(d, 0.0f);
    const float c = (TOXCDW(L, 1, 1) * F + TOXCDB(L, k, 1) * U) * A;
    TOXBWD(L) += c, TOXB2WD(L) += std::max(c, 0.0f), TOXW2BD(L) += std::min(c, 0.0f);
  }
}

// Bank-erosion transfer of every pair in order, and the cell sums the
// balances book.
void bank_transfer(int NT, ToxGrid grid) {
  const bool book = ITOXALL == 1 && NT == 1;
  for (int np = 1; np <= NBEPAIR; ++np) {
    const int Lb = bank_cell(np), Lc = channel_cell(np);
    const int kb = KBT(Lb), kc = KBT(Lc);
    const float tb = kb >= 1 ? TOXB(Lb, kb, NT) : 0.0f;
    BETOXBK(np, NT) *= tb, BETOXCH(np, NT) *= tb, BETOXWC(np, NT) *= tb;
    if (kb >= 1) TOXB(Lb, kb, NT) -= DTSED * BETOXBK(np, NT);
    const float s = grid == ToxGrid::Generalized ? GVCSCLI(Lc) : 1.0f;
    TOX(Lc, 1, NT) += DTSED * DZIC(1) * RHP(Lc) * s * BETOXWC(np, NT);
    if (kc >= 1) TOXB(Lc, kc, NT) -= DTSED * BETOXCH(np, NT);
    TOXFBANK(Lb, NT) += BETOXBK(np, NT);
    TOXFCHAN(Lc, NT) += BETOXCH(np, NT);
    if (book) {
      TOXBEBK(Lb) -= CELLAREA(Lb) * DTSED * BETOXBK(np, NT);
      TOXBEWC(Lc) += CELLAREA(Lc) * DTSED * BETOXWC(np, NT);
      TOXBECH(Lc) -= CELLAREA(Lc) * DTSED * BETOXCH(np, NT);
    }
  }
}

// Toxic moved with the sediment and pore water exchanged between an active
// top layer and the layer below it.
void active_layer_exchange(int NT, int lo, int hi) {
  for (int L = lo; L <= hi; ++L) {
    const int k = KBT(L);
    if (k < 2) continue;
    float a = 0.0f;
    auto sorbed = [&](float q, const RArr3& mass, int n, int p) {
      const int from = q > 0.0f ? k - 1 : k;
      if (q != 0.0f && mass(L, from, n) > 0.0f) a += q * TOXPFB(L, from, p, NT) / mass(L, from, n) * TOXB(L, from, NT);
    };
    for (int ns = 1; ns <= NSED; ++ns) sorbed(QSEDLAY(L, ns), SEDB, ns, ns);
    for (int nx = 1; nx <= NSND; ++nx) sorbed(QSNDLAY(L, nx), SNDB, nx, NSED + nx);
    const float qw = QWLAY(L);
    if (qw != 0.0f) {
      const int from = qw > 0.0f ? k - 1 : k;
      const float v = PORBED(L, from) * HBED(L, from);
      if (v > 0.0f) a += qw * (1.0f - TOXPFTB(L, from, NT)) * TOXB(L, from, NT) / v;
    }
    TOXB(L, k, NT) += DTSED * a;
    TOXB(L, k - 1, NT) -= DTSED * a;
  }
}

// ---- "TOXFLX.DIA" -------------------------------------------------------------

void dump_coefficients(const RArr1& top) {
  const int u = io::free_unit();
  outfile::recreate(u, "TOXFLX.DIA");
  const io::FFormat& f = io::cached_format("(2I5,7E14.5)");
  for (int L = 2; L <= LA; ++L) {
    const int k = KBT(L);
    const float h = k >= 1 ? HBED(L, k) : 0.0f;
    const float sum = k >= 1 && top(L) > 0.0f ? top(L) - PORBED(L, k) * HBED(L, k) : 0.0f;
    f.write(io::get(u), {IL(L), JL(L), h, sum, k >= 1 ? TOXFB(L, k, 1) : 0.0f, TOXF(L, 0, 1)});
  }
  io::close(u);
}

// Pair entry of a row: the pair rates for rows up to the number of pairs,
// zeros beyond.
float pair_entry(const RArr2& a, int i) { return i <= NBEPAIR ? a(i, 1) : 0.0f; }

template <class F>
void append_rows(F row) {
  const int u = io::free_unit();
  outfile::open_append(u, "TOXFLX.DIA");
  for (int i = 2; i <= LA; ++i) row(io::get(u), i);
  io::close(u);
}

void dump_bank_rates(bool with_sediment) {
  append_rows([&](io::Unit& u, int i) {
    if (with_sediment) {
      const int k = KBT(i);
      io::cached_format("(3I5,7E14.5)")
          .write(u, {N, IL(i), JL(i), k >= 1 ? HBED(i, k) : 0.0f, pair_entry(BESEDBK, i), pair_entry(BESEDCH, i),
                     pair_entry(BESEDWC, i)});
    }
    io::cached_format("(29X,7E14.5)")
        .write(u, {pair_entry(BETOXBK, i), pair_entry(BETOXCH, i), pair_entry(BETOXWC, i)});
  });
}

}  // namespace

void TOXFLX(ToxGrid grid) {
  if (NTOX <= 0) return;
  g_top.ensure(LC);
  bool carbon_classes = false;
  for (int NT = 1; NT <= NTOX; ++NT) carbon_classes = carbon_classes || ITXPOPT(NT) >= 2;
  if (IPOCBD == 4 && carbon_classes) FOCBCLASS(1);
  for (int NT = 1; NT <= NTOX; ++NT)
    for (int L = 1; L <= LC; ++L) TOXFBANK(L, NT) = TOXFCHAN(L, NT) = 0.0f;
  const bool banks = ISBANKERO > 0;
  for (int NT = 1; NT <= NTOX; ++NT) {
    const bool first = NT == 1;
    over_cells([&](int lo, int hi) { water_partition(NT, lo, hi); });
    toxic_bed_partition(NT, &g_top);
    over_cells([&](int lo, int hi) { erosion_coefficient(NT, lo, hi); });
    if (banks) bank_coefficients(NT);
    if (first && ISEDDIAG == 1 && N == 1) dump_coefficients(g_top);
    if (first && ISEDDIAG == 2) dump_bank_rates(true);

    // Bed load.
    over_cells([&](int lo, int hi) {
      for (int L = lo; L <= hi; ++L) TOXBLDIV(L, NT) = 0.0f;
    });
    TOXBLB(NT) = 0.0f;
    if (IBEDLOAD > 0) over_cells([&](int lo, int hi) { bed_load(NT, lo, hi); });
    if (NSBLBC > 0) bed_load_boundaries(NT);
    if (IBEDLOAD > 0) {
      double total = 0.0;
      for (int L = 2; L <= LA; ++L) total += double(CELLAREA(L)) * TOXBLDIV(L, NT);
      TOXFBLT(NT) = static_cast<float>(total);
    }

    over_cells([&](int lo, int hi) { volume_flows(NT, lo, hi); });
    if (banks) bank_dissolved(NT);
    if (first && ISEDDIAG == 2 && banks) dump_bank_rates(false);

    over_cells([&](int lo, int hi) { column_update(NT, grid, lo, hi); });
    if (banks) bank_transfer(NT, grid);
    if (first && ITOXALL == 1) over_cells(book_exchange);
    if (first && ISEDDIAG == 2 && KC == 1)
      append_rows([](io::Unit& u, int L) {
        const int k = KBT(L);
        io::cached_format("(29X,7E14.5)").write(u, {k >= 1 ? TOXB(L, k, 1) : 0.0f, TOX(L, 1, 1)});
      });
    if (IBEDLAYM >= 2) over_cells([&](int lo, int hi) { active_layer_exchange(NT, lo, hi); });
  }
}

}  // namespace tamo
