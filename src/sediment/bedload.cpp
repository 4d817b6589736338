// Bed load of one sand class in one sediment step: the rate per unit width
// in every wet cell from the Shields parameter of the sand stress, its share
// onto the cell faces along the near-bed flow, the load leaving through the
// bed-load boundary cells of "SEDBLBC.INP", a limit that lets a cell lose at
// most half of the class's sand in its top bed layer within the step, and the
// net bed-load loss of every cell per unit plan area.
//
// The formulas (ISNDM2 of the class), with theta = BSTRSND / ((s-1) g d),
// G = d sqrt((s-1) g d) rho_s the transport scale (g/m/s) and F the class's
// volume fraction in the top layer:
//   0  FB BLPHI G F (G1 theta - G2 theta_c)^a (G3 sqrt(theta) - G4 sqrt(theta_c))^b
//   1  van Rijn:  FB phi G F (G1 theta - G2 theta_c)^a
//   2  FB phi G F (G1 theta)^a   where theta >= theta_c
//   3  Wu, Wang and Jia:  FB phi G F (G1 theta - G2 theta_c)^a
// FB is the bed-load share of SNDSUSFRAC and phi the coefficient of BLCOEF.
// A cell whose formula would raise a negative number to a fractional power,
// or whose hiding-corrected critical value of formula 1 has no finite value,
// carries no bed load.
//
// Read: BSTRSND, USTARBED, USTSAND, UBEDDIRX, UBEDDIRY, PARTRAT, WSETCOHA,
// KBT, BEDVFRAC, SEDD50, VFRCOH, SNDB, SHIELDSDG, EXPOSEPRB, HIDINGPRB, HP,
// U, V, WETMASK, SUB, SVB, PBMASK, DYFACU, DXFACV, RDXFACU, RDYFACV,
// RCELLAREA, DXCELL, DYCELL, BELV, LNCELL, LSCELL, UCWGTW, UCWGTE, VCWGTS,
// VCWGTN, DTSED and the class and bed-load tables of cards 41 and 42.
// Written: BLRATE, QSBDLDX, QSBDLDY, QSBLOUT, QSBLIN, QSBLLDXDY (= SNDFBL),
// CQSX, CQSY of the class.
#include <cmath>

#include "sediment/sediment.hpp"
#include "sediment/sediment_formulas.hpp"
#include "state/bed.hpp"
#include "state/constituents.hpp"
#include "state/drivers.hpp"
#include "state/geometry.hpp"
#include "state/grid.hpp"
#include "state/hydro.hpp"
#include "state/limits.hpp"
#include "state/sediment_step.hpp"

namespace tamo {

namespace {

// x^e, or NaN where x < 0 and e is not a whole number (no real value).
inline float real_pow(float x, float e) {
  if (x < 0.0f && e != std::floor(e)) return std::nanf("");
  return std::pow(x, e);
}

inline bool takes_part(int L) { return WETMASK(L) && HP(L) > 0.0f; }

// Bed-load rate per unit width (g/m/s) of class NX in cell L.
float bedload_rate(int L, int NX, int NS, float d, float gpd, float rsnd) {
  const int kt = KBT(L);
  const float theta = BSTRSND(L) / gpd;
  const float G = d * std::sqrt(gpd) / rsnd;
  const float F = BEDVFRAC(L, kt, NS), C = VFRCOH(L, kt), d50 = SEDD50(L, kt);
  const float ea = BLDCOEF(NX, 1), eb = BLDCOEF(NX, 2), g1 = BLDCOEF(NX, 3), g2 = BLDCOEF(NX, 4),
              g3 = BLDCOEF(NX, 5), g4 = BLDCOEF(NX, 6), c0 = BLDCOEF(NX, 7);
  const float coh = ICOHSND == 2 ? 1.0f + (FMAXSND - 1.0f) * (1.0f - std::exp(-CFSND * C)) : 1.0f;
  auto share = [&] {
    return SNDSUSFRAC(WSETCOHA(L, 1, NS), USTARBED(L), USTSAND(L), RSNDSUS(NX), ISNDSUSF(NX), ISNDUST(NX), 1);
  };
  const float pe = EXPOSEPRB(L, NX), ph = HIDINGPRB(L, NX);
  float rate = 0.0f;
  switch (ISNDM2(NS)) {
    case 0: {
      const float tc = SHIELDS(NS) * coh;
      if (!(c0 > 0.0f)) break;
      const float fb = share();
      if (theta > tc) {
        const float f1 = ea > 0.0f ? real_pow(g1 * theta - g2 * tc, ea) : 1.0f;
        const float f2 = eb > 0.0f ? real_pow(g3 * std::sqrt(theta) - g4 * std::sqrt(tc), eb) : 1.0f;
        rate = fb * c0 * G * f1 * F * f2;
      }
      break;
    }
    case 1: {
      float tc = SHIELDS(NS);
      float phi = BLCOEF(d, gpd, d50, HP(L), pe, ph, SHIELDS(NS) * coh, c0, 1);
      if (IBEDLAYM == 1) {
        const float lg = std::log10(19.0f * d / d50);
        if (lg == 0.0f) return 0.0f;  // the hiding correction has no value at 19 d = D50
        tc = 1.66667f / (lg * lg) * SHIELDSDG(L);
        phi *= std::pow(d / d50, 0.3f);
      }
      tc *= coh;
      const float fb = share();
      if (theta > tc) rate = real_pow(g1 * theta - g2 * tc, ea) * fb * phi * G * F;
      break;
    }
    case 2: {
      float tc = 0.0f;
      switch (ISNDM7(NS)) {
        case 1:
          tc = SHIELDS(NS);
          break;
        case 2:
          tc = d50 * SHIELDSDG(L) / d;
          break;
        case 3:
          tc = 0.03f * std::pow(ph / pe, 0.6f);
          break;
        default:
          break;
      }
      tc *= coh;
      if (theta >= tc) {
        float phi = BLCOEF(d, gpd, d50, HP(L), pe, ph, tc, c0, 2);
        if (PARTRAT(L) > 0.0f) phi /= std::pow(PARTRAT(L), 0.333f);
        rate = share() * phi * G * F * real_pow(g1 * theta, ea);
      }
      break;
    }
    case 3: {
      const float tc = 0.03f * std::pow(ph / pe, 0.6f) * coh;
      const float phi = BLCOEF(d, gpd, d50, HP(L), pe, ph, tc, c0, 3);
      const float fb = share();
      if (theta > tc) rate = fb * F * phi * G * real_pow(g1 * theta - g2 * tc, ea);
      break;
    }
    default:
      break;
  }
  if (ICOHSND == 1) rate *= std::exp(-CFSND * C);
  return std::isnan(rate) ? 0.0f : rate;
}

}  // namespace

void BEDLOAD(int NX, int NS, float d, float gpd, float rsnd) {
  for (int L = 1; L <= LC; ++L) {
    BLRATE(L) = 0.0f;
    QSBLLDXDY(L, NX) = QSBDLDX(L, NX) = QSBDLDY(L, NX) = QSBLOUT(L, NX) = QSBLIN(L, NX) = 0.0f;
  }
  if (IBEDLOAD == 0) return;

#pragma omp parallel for schedule(static) if (LA > NPARCELLS)
  for (int L = 2; L <= LA; ++L)
    if (takes_part(L)) BLRATE(L) = bedload_rate(L, NX, NS, d, gpd, rsnd) * PBMASK(L);

  // Shares onto the faces, in cell order: where two cells send into one
  // face, the later cell's value stands.
  if (IBLFACE == 0 || IBLFACE == 1) {
    for (int L = 2; L <= LA; ++L) {
      if (!takes_part(L)) continue;
      const float B = BLRATE(L), u = UBEDDIRX(L), v = UBEDDIRY(L);
      const int lx = u >= 0.0f ? L + 1 : L, ly = v >= 0.0f ? LNCELL(L) : L;
      const float sx = SUB(lx), sy = SVB(ly);
      float qx = sx * B * u, qy = sy * B * v;
      if (IBLFACE == 1) {
        // A negligible or closed direction sends the whole rate the other way.
        if (std::fabs(u) * sx < 1.0e-9f) qy = sy * (v >= 0.0f ? 1.0f : -1.0f) * std::fabs(B);
        if (std::fabs(v) * sy < 1.0e-9f) qx = sx * (u >= 0.0f ? 1.0f : -1.0f) * std::fabs(B);
      }
      QSBDLDX(lx, NX) = qx;
      QSBDLDY(ly, NX) = qy;
    }
  } else if (IBLFACE == 2) {
    for (int L = 2; L <= LA; ++L) {
      const int LS = LSCELL(L);
      QSBDLDX(L, NX) = 0.5f * SUB(L) * (BLRATE(L) * UBEDDIRX(L) + BLRATE(L - 1) * UBEDDIRX(L - 1));
      QSBDLDY(L, NX) = 0.5f * SVB(L) * (BLRATE(L) * UBEDDIRY(L) + BLRATE(LS) * UBEDDIRY(LS));
    }
  }
  // Rates per unit width to g/s through the face.
  for (int L = 2; L <= LA; ++L)
    if (takes_part(L)) {
      QSBDLDX(L, NX) *= SUB(L) * DYFACU(L);
      QSBDLDY(L, NX) *= SVB(L) * DXFACV(L);
    }
  // No bed load up a bed slope steeper than BLSLOPE in its direction.
  if (BLSLOPE > 0.0f)
    for (int L = 2; L <= LA; ++L) {
      if (!takes_part(L)) continue;
      const int LS = LSCELL(L);
      const float sx = (BELV(L) - BELV(L - 1)) * RDXFACU(L), sy = (BELV(L) - BELV(LS)) * RDYFACV(L);
      if (QSBDLDX(L, NX) > 0.0f && sx > BLSLOPE) QSBDLDX(L, NX) = 0.0f;
      if (QSBDLDX(L, NX) < 0.0f && -sx > BLSLOPE) QSBDLDX(L, NX) = 0.0f;
      if (QSBDLDY(L, NX) > 0.0f && sy > BLSLOPE) QSBDLDY(L, NX) = 0.0f;
      if (QSBDLDY(L, NX) < 0.0f && -sy > BLSLOPE) QSBDLDY(L, NX) = 0.0f;
    }
  // Load leaving the model through the bed-load boundary cells.
  for (int m = 1; m <= NSBLBC; ++m) {
    const int L = LSBLBCU(m), R = LSBLBCD(m);
    const float B = BLRATE(L), u = UBEDDIRX(L), v = UBEDDIRY(L);
    switch (KSBLBC(m)) {
      case 1:
        if (u > 0.0f) QSBLOUT(L, NX) = DYCELL(L) * B * u;
        break;
      case -1:
        if (u < 0.0f) QSBLOUT(L, NX) = -DYCELL(L) * B * u;
        break;
      case 2:
        if (v > 0.0f) QSBLOUT(L, NX) = DXCELL(L) * B * v;
        break;
      case -2:
        if (v < 0.0f) QSBLOUT(L, NX) = -DXCELL(L) * B * v;
        break;
      default:
        continue;
    }
    if (R > 0) QSBLIN(R, NX) = QSBLOUT(L, NX);
  }
  // A cell loses at most half of the class's sand in its top layer.
  for (int L = 2; L <= LA; ++L) {
    if (!takes_part(L)) continue;
    float& qx = UBEDDIRX(L) >= 0.0f ? QSBDLDX(L + 1, NX) : QSBDLDX(L, NX);
    float& qy = UBEDDIRY(L) >= 0.0f ? QSBDLDY(LNCELL(L), NX) : QSBDLDY(L, NX);
    const float sx = UBEDDIRX(L) >= 0.0f ? 1.0f : -1.0f, sy = UBEDDIRY(L) >= 0.0f ? 1.0f : -1.0f;
    const float Q = (sx * qx + sy * qy + QSBLOUT(L, NX)) * RCELLAREA(L);
    QSBLLDXDY(L, NX) = Q;
    const float B = SNDB(L, KBT(L), NX);
    if (B - DTSED * Q < 0.0f && std::fabs(Q) > 0.0f) {
      const float f = 0.5f * B / (DTSED * Q);
      qx *= f;
      qy *= f;
      QSBLOUT(L, NX) *= f;
    }
  }
  // A boundary cell with a receiving cell passes on its unlimited outflow.
  for (int m = 1; m <= NSBLBC; ++m)
    if (LSBLBCD(m) > 0) QSBLOUT(LSBLBCU(m), NX) = QSBLIN(LSBLBCD(m), NX);

  for (int L = 2; L <= LA; ++L) {
    CQSY(L, NX) = 0.0f;
    if (!takes_part(L)) {
      CQSX(L, NX) = 0.0f;
      continue;
    }
    const int LN = LNCELL(L);
    const float uc = 0.5f * (UCWGTW(L) * U(L, 1) + UCWGTE(L) * U(L + 1, 1));
    const float vc = 0.5f * (VCWGTS(L) * V(L, 1) + VCWGTN(L) * V(LN, 1));
    const float speed = std::sqrt(uc * uc + vc * vc);
    CQSX(L, NX) = speed > 0.0f ? BLRATE(L) / (HP(L) * speed) : 0.0f;
    QSBLLDXDY(L, NX) = (QSBDLDX(L + 1, NX) - QSBDLDX(L, NX) + QSBDLDY(LN, NX) - QSBDLDY(L, NX) +
                        QSBLOUT(L, NX) - QSBLIN(L, NX)) *
                       RCELLAREA(L) * PBMASK(L);
  }
  // A cell that does not take part keeps the 0 of the reset.
}

}  // namespace tamo
