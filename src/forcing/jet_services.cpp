// Services of the jet model: the discharge of a jet, the ambient water
// column of its cell and its vertical interpolation, the seawater density
// and the partitioning of toxics onto the particles of a jet element.
#include <algorithm>
#include <cmath>

#include "forcing/jetplume.hpp"
#include "output/files.hpp"
#include "platform/fformat.hpp"
#include "state/bed.hpp"
#include "state/clock.hpp"
#include "state/constants.hpp"
#include "state/constituents.hpp"
#include "state/controls.hpp"
#include "state/forcing.hpp"
#include "state/geometry.hpp"
#include "state/grid.hpp"
#include "state/hydro.hpp"
#include "state/series.hpp"

namespace tamo {

// The international one-atmosphere equation of state of seawater: the
// density of pure water, the terms in S, S^1.5 and S^2, evaluated in the
// precision R; suspended sediment adds 6.0e-7 of the density per g/m3. A
// negative salinity counts as fresh water (the S^1.5 term has no value).
// The coefficients are written once as doubles; each of them converts to
// the same float as its single-precision literal.
namespace {

constexpr double kRw[] = {999.842594, 6.793952e-2, -9.095290e-3, 1.001685e-4, -1.120083e-6, 6.536332e-9};
constexpr double kA[] = {8.24493e-1, -4.0899e-3, 7.6438e-5, -8.2467e-7, 5.3875e-9};
constexpr double kB[] = {-5.72466e-3, 1.0227e-4, -1.6546e-6};
constexpr double kC = 4.8314e-4, kSediment = 6.0e-7;
static_assert(static_cast<float>(kRw[0]) == 999.842594f && static_cast<float>(kRw[1]) == 6.793952e-2f &&
              static_cast<float>(kRw[2]) == -9.095290e-3f && static_cast<float>(kRw[3]) == 1.001685e-4f &&
              static_cast<float>(kRw[4]) == -1.120083e-6f && static_cast<float>(kRw[5]) == 6.536332e-9f &&
              static_cast<float>(kA[0]) == 8.24493e-1f && static_cast<float>(kA[1]) == -4.0899e-3f &&
              static_cast<float>(kA[2]) == 7.6438e-5f && static_cast<float>(kA[3]) == -8.2467e-7f &&
              static_cast<float>(kA[4]) == 5.3875e-9f && static_cast<float>(kB[0]) == -5.72466e-3f &&
              static_cast<float>(kB[1]) == 1.0227e-4f && static_cast<float>(kB[2]) == -1.6546e-6f &&
              static_cast<float>(kC) == 4.8314e-4f && static_cast<float>(kSediment) == 6.0e-7f);

template <class R>
R unesco_density(R S, R C, R T) {
  auto c = [](double v) { return static_cast<R>(v); };
  const R s = std::max(S, R(0));
  const R rw = c(kRw[0]) + T * (c(kRw[1]) + T * (c(kRw[2]) + T * (c(kRw[3]) + T * (c(kRw[4]) + T * c(kRw[5])))));
  const R a = c(kA[0]) + T * (c(kA[1]) + T * (c(kA[2]) + T * (c(kA[3]) + T * c(kA[4]))));
  const R b = c(kB[0]) + T * (c(kB[1]) + T * c(kB[2]));
  const R rho = rw + s * (a + std::sqrt(s) * b + s * c(kC));
  return rho * (R(1) + c(kSediment) * C);
}

}  // namespace

float DENSUNESCO(float S, float C, float T) { return unesco_density(S, C, T); }

double seawater_density(double S, double C, double T) { return unesco_density(S, C, T); }

namespace nearfield {

namespace {

int counted(int n) { return std::max(n, 0); }

// Current concentration of series column ns of constituent NC in layer 1;
// 0 where the table has no such column.
float layer1_series(int ns, int NC) {
  if (!CSERT.allocated() || NC > CSERT.ubound(3) || ns < CSERT.lbound(2) || ns > CSERT.ubound(2)) return 0.0f;
  return CSERT(1, ns, NC);
}

float rise_series(int ns, int NC) {
  if (!CQWRSERT.allocated() || NC > CQWRSERT.ubound(2) || ns < CQWRSERT.lbound(1) || ns > CQWRSERT.ubound(1))
    return 0.0f;
  return CQWRSERT(ns, NC);
}

// Constituent number of element concentration i.
int constituent_of(int i) {
  if (i < 3) return i + 1;
  i -= 3;
  if (i < counted(NTOX)) return NCTOX(i + 1);
  i -= counted(NTOX);
  if (i < counted(NSED)) return NCSED(i + 1);
  return NCSND(i - counted(NSED) + 1);
}

// Element concentration i of the field values of cell L, layer K.
float field_value(int i, int L, int K, bool previous) {
  const int nt = counted(NTOX), ns = counted(NSED);
  if (i == 0) return previous ? SAL1(L, K) : SAL(L, K);
  if (i == 1) return previous ? TEM1(L, K) : TEM(L, K);
  if (i == 2) return previous ? DYE1(L, K) : DYE(L, K);
  i -= 3;
  if (i < nt) return previous ? TOX1(L, K, i + 1) : TOX(L, K, i + 1);
  i -= nt;
  if (i < ns) return previous ? SED1(L, K, i + 1) : SED(L, K, i + 1);
  i -= ns;
  return previous ? SND1(L, K, i + 1) : SND(L, K, i + 1);
}

}  // namespace

int concentration_count() { return 3 + counted(NTOX) + counted(NSED) + counted(NSND); }
int sed_slot() { return 3 + counted(NTOX); }
int snd_slot() { return 3 + counted(NTOX) + counted(NSED); }

// Kind 1: the constant flow with its layer-1 concentrations of cards 30
// and 31 plus the flow series with its layer-1 series concentrations, each
// weighted by its share of the flow. Kind 2: the withdrawn flow takes the
// previous-level water of the withdrawal cell and layer plus the rise of
// the constant flow and of the series flow.
bool jet_source(int n, Discharge& d) {
  const int nc = concentration_count();
  d.c.assign(static_cast<std::size_t>(nc), 0.0f);
  const int kind = JPTYPE(n);
  float Qs = 0.0f;
  float Qc = 0.0f;
  if (kind == 1) {
    for (int K = 1; K <= KC; ++K) Qs += QSERT(K, NSERJP(n, 0));
    Qc = JPQCON(n);
  } else if (kind == 2) {
    Qs = QWRSERT(JPWRSER(n));
    Qc = JPWQCON(n);
  } else {
    d.Q0 = 0.0f;
    return false;
  }
  d.Q0 = Qc + Qs;
  if (d.Q0 <= 1e-16f) return false;
  const float fc = Qc / d.Q0, fs = Qs / d.Q0;
  if (kind == 1) {
    for (int i = 0; i < nc; ++i) {
      const int NC = constituent_of(i);
      d.c[i] = JPCQ(1, n, NC) * fc + layer1_series(NSERJP(n, NC), NC) * fs;
    }
  } else {
    const int Lw = LIJMAP(JPWCOL(n), JPWROW(n)), Kw = JPWLAY(n);
    for (int i = 0; i < nc; ++i) {
      const int NC = constituent_of(i);
      d.c[i] = JPCRISE(n, NC) * fc + field_value(i, Lw, Kw, true) + rise_series(JPWRSER(n), NC) * fs;
    }
  }
  return true;
}

float total_sediment(const float* c) {
  float s = 0.0f;
  for (int i = sed_slot(); i < concentration_count(); ++i) s += c[i];
  return s;
}

// Particle classes p = 1..NSED (cohesive, while that class is active) and
// NSED + 1..NSED + NSND (sand, while active) sorb each toxic in proportion
// to their concentration, under option 1 raised to the power TXP2WC; other
// options sorb nothing.
void partition(const float* c, float* tpf) {
  const int nt = counted(NTOX), ns = counted(NSED), nx = counted(NSND);
  const bool coh = TRANSW(6) > 0, sand = TRANSW(7) > 0;
  for (int NT = 1; NT <= nt; ++NT) {
    float R = 0.0f;
    for (int p = 1; p <= ns + nx; ++p) {
      if ((p <= ns && !coh) || (p > ns && !sand)) continue;
      if (!ITXSWC.allocated() || p > ITXSWC.ubound(1) || NT > ITXSWC.ubound(2)) continue;
      const float cp = c[3 + nt + p - 1];
      const int opt = ITXSWC(p, NT);
      if (opt != 0 && opt != 1) continue;
      const float f = opt == 1 && cp > 0.0f ? std::pow(cp, TXP2WC(p, NT)) : 1.0f;
      R += cp * TXPCWC(p, NT) * f;
    }
    tpf[NT - 1] = R / (1.0f + R);
  }
}

// One point per layer centre of cell L: the current at the cell centre
// turned east and north, the vertical current of the layer centre in fixed
// coordinates (the sigma velocity plus the motion of the sigma surface over
// the sloping bed and the moving free surface), and the constituents.
void build_ambient(int L) {
  Ambient& a = JPAMB;
  const int kc = KC;
  const int nc = concentration_count();
  a.np = kc;
  a.nv = kConc + nc;
  a.Z.resize(static_cast<std::size_t>(kc));
  a.val.resize(static_cast<std::size_t>(kc * a.nv));
  a.at.resize(static_cast<std::size_t>(a.nv));
  const int LN = LNCELL(L), LS = LSCELL(L);
  a.Z[0] = BELV(L) + 0.5f * HP(L) * DZC(1);
  for (int K = 2; K <= kc; ++K) a.Z[K - 1] = a.Z[K - 2] + 0.5f * HP(L) * (DZC(K - 1) + DZC(K));
  const float dpdt = (P(L) - P1(L)) * DTI;
  for (int K = 1; K <= kc; ++K) {
    float* v = &a.val[static_cast<std::size_t>((K - 1) * a.nv)];
    const float uc = 0.5f * (U(L, K) + U(L + 1, K));
    const float vc = 0.5f * (V(L, K) + V(LN, K));
    v[kUa] = ROTEU(L) * uc + ROTEV(L) * vc;
    v[kVa] = ROTNU(L) * uc + ROTNV(L) * vc;
    auto slope_sum = [&](const RArr1& B) {
      return (B(L + 1) - B(L)) * RDXFACU(L + 1) * U(L + 1, K) + (B(L) - B(L - 1)) * RDXFACU(L) * U(L, K) +
             (B(LN) - B(L)) * RDYFACV(LN) * V(LN, K) + (B(L) - B(LS)) * RDYFACV(L) * V(L, K);
    };
    const float sigma = ZZ(K);
    v[kWa] = 0.5f * (W(L, K - 1) + W(L, K) + (1.0f - sigma) * slope_sum(BELV)) +
             GI * sigma * (dpdt + 0.5f * slope_sum(P));
    v[kFa] = SFL(L, K);
    for (int i = 0; i < nc; ++i) v[kConc + i] = field_value(i, L, K, false);
    outfile::open_append(88, "JPBUG");
    io::fwrite(88, "(5I6,3E14.5)", {K, K, L, LN, LS, SAL(L, K), TEM(L, K), TOX.allocated() ? TOX(L, K, 1) : 0.0f});
    io::close(88);
  }
}

void JPSERINT(float z) {
  Ambient& a = JPAMB;
  const int n = a.np, nv = a.nv;
  float* out = a.at.data();
  const float* v = a.val.data();
  if (z < a.Z[0]) {
    std::copy(v, v + nv, out);
  } else if (z < a.Z[n - 1]) {
    int j = 0;
    while (!(z < a.Z[j + 1])) ++j;
    const float r = 1.0f / (a.Z[j + 1] - a.Z[j]);
    const float w0 = (a.Z[j + 1] - z) * r, w1 = (z - a.Z[j]) * r;
    const float* lo = v + j * nv;
    const float* hi = lo + nv;
    for (int q = 0; q < nv; ++q) out[q] = lo[q] * w0 + hi[q] * w1;
  } else {
    std::copy(v + (n - 1) * nv, v + n * nv, out);
  }
}

}  // namespace nearfield
}  // namespace tamo
