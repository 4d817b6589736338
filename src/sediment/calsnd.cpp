// The sand step: settling, bed exchange and bed load of the non-cohesive
// classes in one sediment step, on sigma layers (CALSND) and on the
// generalized vertical grid (CALSNDGVC).
//
// For each sand class NX (sediment class NS = NSED + NX) the suspension
// settles implicitly from the surface down to layer 2,
//   HP DZC(K) (C'(K) - C(K)) / DTSED = SNDF(K-1) - SNDF(K),  SNDF(K-1) = -w C'(K),
// and the bottom layer exchanges sand with the top bed layer: erosion
// E = CEQLAY1 SEDRFAC w, the equilibrium concentration CEQLAY1 being the
// bottom-layer mean of the Rouse profile c (zref / z)^R above the reference
// height, minus the deposition w C'(1); the bed pays for that net flux and
// for its bed-load export, and is emptied exactly when it cannot.
//
// Read: SND, SNDSAV, SNDSUMW, SNDB, SNDB1, KBT, VRDBED, SDENBED, BEDVFRAC,
// VFRCOH, SEDD50, BSTRSND, USTARBED, USTSAND, SEDRFAC, HP, RHP, DZC, DZIC,
// PBMASK, the class tables of cards 41 and 42, DTSED, DTSEDI, S3TL, S2TL and,
// on the generalized grid, GVCSCL, GVCSCLI, GVCDZA.
// Written: SND, SNDB (top layer, with the rounding remainder SNDBREM of its
// mass), SNDB1, SNDBT (top layer, with hiding), SNDF,
// WSETCOHA (sand classes), QSBEDF, QWBEDF, SNDFDTAP, SNDFDTAN, SHIELDSDG,
// PHISTDBED, EXPOSEPRB, HIDINGPRB, GRAINPHI, SNDEQCL, DMAXSND, the work
// planes ROUSENUM .. SUSFRACL, the bed-load fields (through BEDLOAD) and
// "NEGSEDSND.OUT".
#include <omp.h>

#include <algorithm>
#include <cmath>

#include "platform/fformat.hpp"
#include "platform/units.hpp"
#include "sediment/sediment.hpp"
#include "sediment/sediment_formulas.hpp"
#include "state/bed.hpp"
#include "state/clock.hpp"
#include "state/constituents.hpp"
#include "state/controls.hpp"
#include "state/drivers.hpp"
#include "state/geometry.hpp"
#include "state/grid.hpp"
#include "state/hydro.hpp"
#include "state/limits.hpp"
#include "state/mixing.hpp"
#include "state/sediment_step.hpp"
#include "state/transport.hpp"

namespace tamo {

namespace {

// max(x, 0) and min(x, 0), a NaN giving 0.
inline float pos(float x) { return x > 0.0f ? x : 0.0f; }
inline float neg(float x) { return x < 0.0f ? x : 0.0f; }

// Layer thicknesses of the two grids: the depth HP times the layer's share of
// it on sigma layers; on the generalized grid the scaled depth GVCSCL HP times
// the share of the grid layer whose water the compact layer holds.
struct SigmaGrid {
  static float depth(int L) { return HP(L); }
  static float rdepth(int L) { return RHP(L); }
  static float share(int /*L*/, int K) { return DZC(K); }
  static float rshare(int /*L*/, int K) { return DZIC(K); }
};
struct GeneralGrid {
  static float depth(int L) { return GVCSCL(L) * HP(L); }
  static float rdepth(int L) { return GVCSCLI(L) * RHP(L); }
  static float share(int L, int K) { return GVCDZA(L, K); }
  static float rshare(int L, int K) { return 1.0f / GVCDZA(L, K); }
};

// Model time in input time units, for the log lines.
float time_label() {
  if (IDTDYN == 0) return (DT * static_cast<float>(N) + TUNIT * TSTART) / TUNIT;
  return static_cast<float>(TIMESEC / TUNIT);
}

// Step 3: grain-size spread, hiding and exposure of the top bed layer.
void bed_mixture() {
  if (IBEDLAYM < 0) return;
  if (IBEDLAYM == 0) {
    PHISTDBED.fill(0.0f);
    for (int NX = 1; NX <= NSND; ++NX)
      for (int L = 1; L <= LC; ++L) EXPOSEPRB(L, NX) = HIDINGPRB(L, NX) = 1.0f;
    return;
  }
  bool phi = false, hide = false;
  for (int NX = 1; NX <= NSND; ++NX) {
    const int NS = NSED + NX;
    phi = phi || ISNDBL(NS) == 1;
    hide = hide || ISNDBL(NS) == 1 || ISNDM2(NS) >= 2;
  }
  if (phi) {
    for (int NX = 1; NX <= NSND; ++NX) {
      const int NS = NSED + NX;
      GRAINPHI(NS) = -std::log(1000.0f * SEDDIAM(NS)) / std::log(2.0f);
    }
#pragma omp parallel for schedule(static) if (LA > NPARCELLS)
    for (int L = 2; L <= LA; ++L) {
      const int kt = KBT(L);
      float W = 0.0f, mean = 0.0f;
      for (int NX = 1; NX <= NSND; ++NX) W += BEDVFRAC(L, kt, NSED + NX);
      if (W <= 0.0f) W = 1.0f;
      for (int NX = 1; NX <= NSND; ++NX) mean += BEDVFRAC(L, kt, NSED + NX) * GRAINPHI(NSED + NX);
      mean /= W;
      float var = 0.0f;
      for (int NX = 1; NX <= NSND; ++NX) {
        const float dphi = GRAINPHI(NSED + NX) - mean;
        var += BEDVFRAC(L, kt, NSED + NX) * dphi * dphi;
      }
      PHISTDBED(L, kt) = std::sqrt(var / W);
    }
  }
  if (hide) {
#pragma omp parallel for schedule(static) if (LA > NPARCELLS)
    for (int L = 2; L <= LA; ++L) {
      const int kt = KBT(L);
      float total = 0.0f;
      for (int NX = 1; NX <= NSND; ++NX) total += SNDB(L, kt, NX);
      SNDBT(L, kt) = total;
      for (int i = 1; i <= NSND; ++i) {
        const float di = SEDDIAM(NSED + i);
        float pe = 0.0f, ph = 0.0f;
        for (int j = 1; j <= NSND; ++j) {
          const float dj = SEDDIAM(NSED + j);
          pe += SNDB(L, kt, j) * di / (di + dj);
          ph += SNDB(L, kt, j) * dj / (di + dj);
        }
        EXPOSEPRB(L, i) = total > 0.0f ? pe / total : 1.0f;
        HIDINGPRB(L, i) = total > 0.0f ? ph / total : 1.0f;
      }
    }
  }
}

// Cells 2..LA split into one contiguous block per thread; below NPARCELLS
// cells one thread does them all. Every cell's work is its own, so the
// result does not depend on the thread count.
template <class F>
void over_cell_blocks(F f) {
#pragma omp parallel if (LA > NPARCELLS)
  {
    const long n = LA - 1, nt = omp_get_num_threads(), t = omp_get_thread_num();
    f(2 + static_cast<int>(n * t / nt), 1 + static_cast<int>(n * (t + 1) / nt));
  }
}

// Steps 5.2 to 5.4 of class NX on cells lb..le: settling velocities, the
// Rouse number of the bottom layer, and no settling in open-boundary cells.
void settling_velocities(int NX, int lb, int le) {
  const int NS = NSED + NX;
  const float ws = WSEDCL(NS);
  if (NHINDSND == 0) {
    for (int K = 1; K <= KC; ++K)
      for (int L = lb; L <= le; ++L) WSETCOHA(L, K, NS) = ws;
  } else if (NHINDSND > 0) {
    for (int K = 1; K <= KC; ++K)
      for (int L = lb; L <= le; ++L) WSETCOHA(L, K, NS) = ws * HINDSET(SNDSUMW(L, K), SEDSVOL(NS), NHINDSND);
  }
  const RArr1& ustar = ISNDROUSE(NX) == 0 ? USTARBED : USTSAND;
  for (int L = lb; L <= le; ++L) {
    const float w = WSETCOHA(L, 1, NS), u = ustar(L);
    ROUSENUM(L) = u > 0.0f ? w / (CTE1 * u) : w * 250000.0f;
  }
  for (int K = 1; K <= KC; ++K)
    for (int L = lb; L <= le; ++L) WSETCOHA(L, K, NS) *= PBMASK(L);
}

// Steps 5.7 to 5.10 on cells lb..le: the suspended share, the reference
// height and concentration, and the equilibrium concentration of the
// bottom layer (single layer: of the whole column).
void equilibrium(int NX, float d, float gpd, int lb, int le) {
  const int NS = NSED + NX;
  const float half = 0.5f * DZC(1);
  const float rdz1 = KC >= 2 ? DZIC(1) : 1.0f;
  const float cmud = ICOHSND == 2 ? FMAXSND - 1.0f : 0.0f;
  for (int L = lb; L <= le; ++L) {
    const int kt = KBT(L);
    const float w = WSETCOHA(L, 1, NS), taub = BSTRSND(L), d50 = SEDD50(L, kt);
    SUSFRACL(L) = SNDSUSFRAC(w, USTARBED(L), USTSAND(L), RSNDSUS(NX), ISNDSUSF(NX), ISNDUST(NX), 2);
    const float z = std::min(SNDZREF(d, gpd, TCSURF0(NS), taub, d50, HP(L), ISNDBL(NS), SEDSG(NS), w), half);
    ZREFSND(L) = z;
    float c = SNDEQCONC(d, SEDSG(NS), w, TCSURF0(NS), taub, d50, PHISTDBED(L, kt), z, VRDBED(L, kt), ISNDBL(NS),
                        IBEDLAYM);
    const float vcoh = VFRCOH(L, kt);
    if (ISNDBL(NS) == 1) {
      const float M = 1.0f + cmud * (1.0f - std::exp(-CFSND * vcoh));
      const float theta = taub / gpd;
      float crit = -1.0f;
      switch (ISNDM6(NS)) {
        case 1:
          crit = SHIELDS(NS) * M;
          break;
        case 2:
          crit = d50 * SHIELDSDG(L) / d * M;
          break;
        case 3:
          crit = 0.03f * std::pow(HIDINGPRB(L, NX) / EXPOSEPRB(L, NX), 0.6f) * M;
          break;
        default:
          break;
      }
      if (theta < crit) c = 0.0f;
    }
    if (ICOHSND == 1) c *= std::exp(-CFSND * vcoh);
    CEQREF(L) = c;
    // Mean of c (zeta / z)^R over the bottom layer above the reference
    // height, zeta the height relative to the layer.
    float c1 = 0.0f;
    if (z > 0.0f) {
      const float zeta = z * rdz1, rzeta = 1.0f / zeta, R = ROUSENUM(L);
      if (R < 0.999f || R > 1.001f)
        c1 = c * (std::pow(zeta, R - 1.0f) - 1.0f) / ((1.0f - R) * (rzeta - 1.0f));
      else
        c1 = c * std::log(rzeta) / (rzeta - 1.0f);
    }
    CEQLAY1(L) = pos(c1) * SUSFRACL(L) * BEDVFRAC(L, kt, NS);
  }
  if (KC == 1)
    for (int L = lb; L <= le; ++L) SNDEQCL(L, NX) = CEQLAY1(L);
}

// Steps 5.6 and 5.11 to 5.13 and 7 of class NX on cells lb..le.
template <class Grid>
void settle_and_exchange(int NX, int lb, int le) {
  const int NS = NSED + NX;
  const float dt = DTSED, rdt = DTSEDI, v = 1.0f / (1.0e6f * SEDSG(NS));
  // A cell without water exchanges nothing in this call.
  auto dry = [](int L) { return !(HP(L) > 0.0f); };

  // Settling from the surface down to layer 2.
  if (KC >= 2) {
    for (int L = lb; L <= le; ++L) SNDF(L, KC, NX) = 0.0f;
    for (int K = KC; K >= 2; --K)
      for (int L = lb; L <= le; ++L) {
        if (dry(L)) {
          SNDF(L, K - 1, NX) = 0.0f;
          continue;
        }
        const float a = Grid::rdepth(L) * Grid::rshare(L, K) * dt, w = WSETCOHA(L, K, NS);
        const float c = (pos(SND(L, K, NX)) - a * SNDF(L, K, NX)) / (1.0f + a * w);
        SND(L, K, NX) = c;
        SNDF(L, K - 1, NX) = -w * c;
      }
  } else {
    for (int L = lb; L <= le; ++L) SNDF(L, 1, NX) = 0.0f;
  }

  // Exchange of the bottom layer with the top bed layer.
  const bool single = KC == 1;
  const bool sdens = single && IMODEV2 == 1 && ICONSOL == 1 && TCONSOL < 0.0f;
  const bool volume = !single || IMODEV2 == 0 || IMODEV2 == 1;
  for (int L = lb; L <= le; ++L) {
    if (dry(L)) {
      SNDF(L, 0, NX) = 0.0f;
      continue;
    }
    const int kt = KBT(L);
    const float w = WSETCOHA(L, 1, NS);
    const float a = Grid::rdepth(L) * dt * Grid::rshare(L, 1);
    const float F1 = single ? 0.0f : SNDF(L, 1, NX);
    // Single layer: the deposition velocity of the column mean.
    float wd = w;
    if (single) {
      const float R = ROUSENUM(L);
      wd = 2.0f * (1.0f + R) / (R * (1.0f - ZREFSND(L)) + 2.0f) * w;
    }
    const float E = w > 0.0f ? CEQLAY1(L) * SEDRFAC(L) * wd : 0.0f;
    float C = (pos(SND(L, 1, NX)) + (E - F1) * a) / (1.0f + wd * a);
    float F = E - wd * C;
    const float B = SNDB(L, kt, NX), Fbl = SNDFBL(L, NX);
    // The bed's new mass with the remainder its field could not hold before.
    float& rem = SNDBREM(L, NX);
    const bool empty = double(B) + rem - (double(F) + Fbl) * dt < 0.0;
    if (empty) {
      // The bed gives what it holds and no more.
      F = B * rdt - Fbl;
      C = SNDSAV(L, 1, NX) + (F - F1) * a;
    }
    SND(L, 1, NX) = C;
    SNDB1(L, kt, NX) = S3TL * B + S2TL * SNDB1(L, kt, NX);
    const float f0 = F + Fbl;
    SNDB(L, kt, NX) = carried_bed_mass(B, rem, -double(f0) * dt, empty);
    SNDF(L, 0, NX) = f0;
    if (sdens) {
      if (SDENBED(L, kt) > 0.0f) {
        QSBEDF(L) += f0 * 0.001f / SDENBED(L, kt);
        QWBEDF(L) += VRDBED(L, kt) * 0.001f * f0 / SDENBED(L, kt);
      }
    } else if (volume) {
      // Eroded sand frees the pores of the bed layer; deposits bring the
      // pores of new sand.
      QSBEDF(L) += f0 * v;
      QWBEDF(L) += (pos(f0) * VRDBED(L, kt) + neg(f0) * VRDDEP(NS)) * v;
    }
    SNDFDTAP(L, NX) += pos(f0) * dt;
    SNDFDTAN(L, NX) += neg(f0) * dt;
  }
  if (single) return;

  // Anti-diffusive correction: velocities that steepen the profile the
  // upwind settling has smoothed, applied by an implicit upwind step.
  if (CLASSOPT(7) == 1) {
    for (int K = 1; K <= KC - 1; ++K) {
      const float dzs = DZC(K + 1) / (DZC(K) + DZC(K + 1));
      for (int L = lb; L <= le; ++L) {
        if (dry(L)) continue;
        const float w = WSETCOHA(L, K + 1, NS), cu = SND(L, K + 1, NX), cl = SND(L, K, NX);
        const float D = KC == 2 ? 0.5f * (2.0f * cu + 1.0e-16f) : 0.5f * (cu + cl + 1.0e-16f);
        const float grow = 1.0f + w * dt * Grid::rdepth(L) * Grid::rshare(L, K + 1);
        WSETCOHA(L, K + 1, NS) = -grow * w * dzs * (cu - cl) / D;
      }
    }
    // Tridiagonal solve from the bottom layer up, GAMVD holding the
    // elimination factors; wb, wt the velocities at a layer's bottom and top.
    for (int L = lb; L <= le; ++L) {
      if (dry(L)) continue;
      float pivot = 0.0f;
      for (int K = 1; K <= KC; ++K) {
        const float m = Grid::depth(L) * Grid::share(L, K) * rdt;
        const float wb = K > 1 ? WSETCOHA(L, K, NS) : 0.0f, wt = K < KC ? WSETCOHA(L, K + 1, NS) : 0.0f;
        const float lower = neg(wb), diag = m + pos(wb) - neg(wt);
        const float rhs = m * SND(L, K, NX);
        if (K == 1) {
          pivot = diag;
          SND(L, 1, NX) = rhs / pivot;
        } else {
          pivot = diag - lower * GAMVD(L, K);
          SND(L, K, NX) = (rhs - lower * SND(L, K - 1, NX)) / pivot;
        }
        if (K < KC) GAMVD(L, K + 1) = -pos(wt) / pivot;
      }
      for (int K = KC - 1; K >= 1; --K) SND(L, K, NX) -= GAMVD(L, K + 1) * SND(L, K + 1, NX);
    }
  }

  // Interface fluxes rebuilt from the concentration changes of the step.
  for (int L = lb; L <= le; ++L) {
    if (dry(L)) continue;
    SNDF(L, KC - 1, NX) =
        Grid::depth(L) * Grid::share(L, KC) * (SND(L, KC, NX) - SNDSAV(L, KC, NX)) * rdt;
  }
  for (int K = KC - 1; K >= 2; --K)
    for (int L = lb; L <= le; ++L) {
      if (dry(L)) continue;
      SNDF(L, K - 1, NX) =
          SNDF(L, K, NX) + Grid::depth(L) * Grid::share(L, K) * (SND(L, K, NX) - SNDSAV(L, K, NX)) * rdt;
    }
}

// Step 6: every negative concentration and bed mass of the step, appended
// to "NEGSEDSND.OUT"; nothing is clamped.
void log_negatives() {
  io::OpenOptions append;
  append.position = io::FilePosition::Append;
  io::open(1, "NEGSEDSND.OUT", append);
  const float t = time_label();
  for (int NX = 1; NX <= NSND; ++NX)
    for (int K = 1; K <= KC; ++K)
      for (int L = 2; L <= LA; ++L)
        if (SND(L, K, NX) < 0.0f)
          io::fwrite(1, "(A,F12.4,4I5,E13.4)",
                     {" TIME,NS,I,J,K,NEGSND = ", t, NX, IL(L), JL(L), K, SND(L, K, NX)});
  for (int NX = 1; NX <= NSND; ++NX)
    for (int L = 2; L <= LA; ++L) {
      const int kt = KBT(L);
      if (SNDB(L, kt, NX) < 0.0f)
        io::fwrite(1, "(A,F12.4,4I5,2E13.4)",
                   {" TIME,NS,I,J,NEGSNDB,SNDF = ", t, NX, IL(L), JL(L), kt, SNDB(L, kt, NX), SNDF(L, 0, NX)});
    }
  io::close(1);
}

template <class Grid>
void sand_step() {
  const bool on = TRANSW(7) > 0;
  DMAXSND = 0.0f;
  if (on) {
    for (int NX = 1; NX <= NSND; ++NX) DMAXSND = std::max(DMAXSND, SEDDIAM(NSED + NX));
    bed_mixture();
  }
  // Critical Shields parameter of the top layer's mean sand diameter, with
  // the specific gravity of the first sand class.
  if (NSND > 0) {
    const float s = SEDSG(NSED + 1);
#pragma omp parallel for schedule(static) if (LA > NPARCELLS)
    for (int L = 2; L <= LA; ++L) {
      float tau = 0.0f, dstar = 0.0f, uc = 0.0f;
      CRSHIELDS(tau, SHIELDSDG(L), SEDD50(L, KBT(L)), s, dstar, uc);
    }
  }
  if (on) {
    // The sand sum after advection, for hindered settling: SND is as the
    // transport step left it.
    if (NHINDSND > 0)
      over_cell_blocks([](int lb, int le) {
        for (int K = 1; K <= KC; ++K) {
          for (int L = lb; L <= le; ++L) SNDSUMW(L, K) = 0.0f;
          for (int NX = 1; NX <= NSND; ++NX)
            for (int L = lb; L <= le; ++L) SNDSUMW(L, K) += SND(L, K, NX);
        }
      });
    for (int NX = 1; NX <= NSND; ++NX) {
      const int NS = NSED + NX;
      const float d = SEDDIAM(NS), gpd = (SEDSG(NS) - 1.0f) * G * d, rsnd = 1.0f / (1.0e6f * SEDSG(NS));
      over_cell_blocks([NX](int lb, int le) { settling_velocities(NX, lb, le); });
      if (IBEDLOAD != 0) {
        BEDLOAD(NX, NS, d, gpd, rsnd);
      } else {
        for (RArr2* a : {&QSBDLDX, &QSBDLDY, &QSBLOUT, &QSBLIN, &QSBLLDXDY})
          for (int L = 1; L <= LC; ++L) (*a)(L, NX) = 0.0f;
      }
      over_cell_blocks([=](int lb, int le) {
        equilibrium(NX, d, gpd, lb, le);
        settle_and_exchange<Grid>(NX, lb, le);
      });
    }
  }
  log_negatives();
}

}  // namespace

void CALSND() { sand_step<SigmaGrid>(); }

void CALSNDGVC() { sand_step<GeneralGrid>(); }

}  // namespace tamo
