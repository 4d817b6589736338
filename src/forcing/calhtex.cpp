// Heat exchange of the temperature field with the atmosphere (full surface
// heat balance with short-wave penetration, or relaxation toward the air or
// a reference temperature), under ice and in dry cells, and with a
// heat-conducting bed layer.
//
// Heat fluxes are carried as deg C x m/s (W/m2 times 2.385e-7, the inverse
// volumetric heat capacity of water) and applied to the depth x temperature
// content of each layer.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "forcing/forcing.hpp"
#include "forcing/series_time.hpp"
#include "platform/fformat.hpp"
#include "platform/stop.hpp"
#include "platform/units.hpp"
#include "state/clock.hpp"
#include "state/constituents.hpp"
#include "state/controls.hpp"
#include "state/geometry.hpp"
#include "state/grid.hpp"
#include "state/hydro.hpp"
#include "state/limits.hpp"
#include "state/series.hpp"
#include "state/work.hpp"

namespace tamo {

namespace {

constexpr float kWattsToFlux = 2.385e-7f;  // (deg C m/s) per (W/m2)

// Share of the surface short-wave that reaches sigma height z of a column
// of depth H: two bands, each decaying with its extinction coefficient over
// the depth below the surface.
inline float band1_reach(float H, float z) { return std::exp(HTXCOF1 * H * (z - 1.0f)); }
inline float band2_reach(float H, float z) { return std::exp(HTXCOF2 * H * (z - 1.0f)); }

// Net heat flux into the surface layer of cell L at water temperature T,
// with the fraction fsol of the short-wave absorbed there (deg C m/s):
// short-wave, less the long-wave back radiation and the evaporative loss,
// less the linearised long-wave and sensible exchange with the air.
inline float surface_flux(int L, float T, float fsol) {
  const float TK = T + 273.0f;
  const float ES = forcing_detail::saturation_vapour_pressure(T);
  const float TK3 = TK * TK * TK;
  const float back = 1.312e-14f * TK3 * TK * (0.39f - 0.05f * std::sqrt(VAPRES(L))) * (1.0f - 0.8f * CLOUDCOV(L));
  const float evap = 0.445f * CEVAP(L) * WINDSPD(L) * (ES - VAPRES(L)) / ATMPRES(L);
  const float exch = (5.248e-14f * TK3 + 2.88e-4f * CSENS(L) * WINDSPD(L)) * (T - AIRTEM(L));
  return kWattsToFlux * SOLRAD(L) * fsol - (back + evap) - exch;
}

void check_atmosphere() {
  bool bad = false;
#pragma omp parallel for schedule(static) reduction(|| : bad) if (LA > NPARCELLS)
  for (int L = 2; L <= LA; ++L) bad = bad || !(ATMPRES(L) > 0.0f && VAPRES(L) >= 0.0f);
  if (bad)
    for (int L = 2; L <= LA; ++L) forcing_detail::check_atmosphere_cell(L);
}

// Full surface budget with the short-wave spread over the layers by its
// extinction (and, with a bed layer, the rest absorbed in the bottom layer).
// The layers are taken from the surface down, so that the reach of each
// band at a layer's upper interface is the one found at the lower
// interface of the layer above (kept per cell in WRK1, WRK2).
//
// On generalized vertical layers (Gvc) the active layers KGVCP..KC of a
// cell are GVCSCL times thicker: the bands decay over the stretched depth,
// each layer's content change carries GVCSCLI, the layers below the active
// column are emptied and what reaches the active bed stays in the bottom
// active layer.
template <bool Gvc>
void penetrating_budget(float DELT) {
  const int kc = KC;
  const float f1 = HTXCOF3, f2 = 1.0f - HTXCOF3;
  const bool bed = BEDHTX1 > 0.0f;
  // Depth over which the bands decay, and the stretch of a layer's share.
  auto depth = [](int L) { return Gvc ? std::max(HP(L), 0.0f) * GVCSCL(L) : std::max(HP(L), 0.0f); };
  auto share = [](int L) { return Gvc ? GVCSCLI(L) : 1.0f; };
#pragma omp parallel for schedule(static) if (LA > NPARCELLS)
  for (int L = 2; L <= LA; ++L) {
    const float H = std::max(HP(L), 0.0f), Hs = depth(L);
    const float T = TEM(L, kc);
    const float lo1 = band1_reach(Hs, Z(kc - 1)), lo2 = band2_reach(Hs, Z(kc - 1));
    const float fsol = f1 * (band1_reach(Hs, Z(kc)) - lo1) + f2 * (band2_reach(Hs, Z(kc)) - lo2);
    WRK3DB(L, kc) = H * T + DELT * DZIC(kc) * share(L) * surface_flux(L, T, fsol);
    WRK1(L) = lo1;
    WRK2(L) = lo2;
  }
  for (int K = kc - 1; K >= 1; --K) {
    const float zlo = Z(K - 1), rate = DELT * DZIC(K) * kWattsToFlux;
#pragma omp parallel for schedule(static) if (LA > NPARCELLS)
    for (int L = 2; L <= LA; ++L) {
      const float H = std::max(HP(L), 0.0f), Hs = depth(L);
      const float lo1 = band1_reach(Hs, zlo), lo2 = band2_reach(Hs, zlo);
      const float q = H * TEM(L, K) + rate * share(L) * SOLRAD(L) * (f1 * (WRK1(L) - lo1) + f2 * (WRK2(L) - lo2));
      WRK3DB(L, K) = Gvc && K < KGVCP(L) ? 0.0f : q;
      WRK1(L) = lo1;
      WRK2(L) = lo2;
    }
  }
  if (bed) {
    // What reaches the bed (the reach at the lowest active interface) stays
    // in the bottom active layer.
#pragma omp parallel for schedule(static) if (LA > NPARCELLS)
    for (int L = 2; L <= LA; ++L) {
      const int kb = Gvc ? KGVCP(L) : 1;
      const float rate = DELT * DZIC(kb) * kWattsToFlux;
      float r1 = WRK1(L), r2 = WRK2(L);
      if (Gvc) {
        r1 = band1_reach(depth(L), Z(kb - 1));
        r2 = band2_reach(depth(L), Z(kb - 1));
      }
      WRK3DB(L, kb) += rate * share(L) * SOLRAD(L) * (f1 * r1 + f2 * r2);
    }
  }
  for (int K = 1; K <= kc; ++K) {
#pragma omp parallel for schedule(static) if (LA > NPARCELLS)
    for (int L = 2; L <= LA; ++L) {
      if (HP(L) > 0.0f) TEM(L, K) = RHP(L) * WRK3DB(L, K);
      TEM(L, K) = std::max(TEM(L, K), 0.0f);
    }
  }
}

// Full surface budget with all short-wave absorbed in the surface layer
// (GVCSCL times thicker on generalized vertical layers).
template <bool Gvc>
void surface_budget(float DELT) {
  const int kc = KC;
#pragma omp parallel for schedule(static) if (LA > NPARCELLS)
  for (int L = 2; L <= LA; ++L) {
    const float H = std::max(HP(L), 0.0f);
    const float T = TEM(L, kc);
    const float share = Gvc ? GVCSCLI(L) : 1.0f;
    WRK3DB(L, kc) = H * T + DELT * DZIC(kc) * share * surface_flux(L, T, 1.0f);
    if (HP(L) > 0.0f) TEM(L, kc) = RHP(L) * WRK3DB(L, kc);
    TEM(L, kc) = std::max(TEM(L, kc), 0.0f);
  }
}

// Relaxation of the surface layer toward temperature target(L) at rate R
// times rate(L) / HP.
template <class Target, class Rate>
void relax_surface(float R, Target target, Rate rate) {
  const int kc = KC;
#pragma omp parallel for schedule(static) if (LA > NPARCELLS)
  for (int L = 2; L <= LA; ++L)
    TEM(L, kc) = std::max(TEM(L, kc) - R * rate(L) * RHP(L) * (TEM(L, kc) - target(L)), 0.0f);
}

void under_ice() {
  const int kc = KC;
  for (int K = 1; K <= kc; ++K) {
#pragma omp parallel for schedule(static) if (LA > NPARCELLS)
    for (int L = 2; L <= LA; ++L) TEM(L, K) = ICECOVF(L) * TEMICE + (1.0f - ICECOVF(L)) * TEM(L, K);
  }
}

void dry_cells() {
  const int kc = KC;
  for (int K = 1; K <= kc; ++K) {
#pragma omp parallel for schedule(static) if (LA > NPARCELLS)
    for (int L = 2; L <= LA; ++L)
      if (HP(L) < HDRYTH) TEM(L, K) = std::max(AIRTEM(L), 0.0f);
  }
}

// The full surface balance of heat option 1: budget, ice cover, dry cells
// and, once per bed step, the bed heat exchange.
template <bool Gvc>
void full_balance(int ISTL, float DELT) {
  if (HTXOPT != 0 && HTXOPT != 1) return;
  check_atmosphere();
  if (HTXOPT == 0)
    penetrating_budget<Gvc>(DELT);
  else
    surface_budget<Gvc>(DELT);
  if (ICEOPT == 1) under_ice();
  if (IWETDRY > 0) dry_cells();
  if (BEDHTX1 > 0.0f) {
    if (I2TLMODE >= 1 || (I2TLMODE == 0 && NCORCNT == NCORPER - 1)) {
      if (Gvc)
        CALHTBEDGVC(ISTL);
      else
        CALHTBED(ISTL);
    }
  }
}

float heat_step(int ISTL) {
  float DELT = ISTL == 3 ? 2.0f * DT : DT;
  if (I2TLMODE >= 1) DELT = IDTDYN != 0 ? DTDYN : DT;
  return DELT;
}

}  // namespace

// Reads HP, RHP, the atmospheric fields, ICECOVF and the heat parameters;
// writes TEM (and WRK3DB as scratch; TEMBL through CALHTBED).
void CALHTEX(int ISTL) {
  const float DELT = heat_step(ISTL);
  const int option = CLASSOPT(2);
  if (option == 1) {
    full_balance<false>(ISTL, DELT);
  } else if (option == 2) {
    relax_surface(DELT / DZC(KC), [](int L) { return AIRTEM(L); }, [](int L) { return CLOUDCOV(L); });
    if (ICEOPT == 1) under_ice();
  } else if (option == 3) {
    const float tref = TEMREF;
    relax_surface(DELT * HTXRATE3 * static_cast<float>(KC), [tref](int) { return tref; }, [](int) { return 1.0f; });
    if (ICEOPT == 1) under_ice();
  }
}

// CALHTEX on generalized vertical layers (also reads KGVCP, GVCSCL,
// GVCSCLI): option 1 over the stretched active layers; the relaxations of
// the surface layer, GVCSCL DZC(KC) HP thick, at their rate times GVCSCLI:
// option 2 toward the air temperature at the cloud-column rate, 3 toward
// the air temperature and 4 toward TEMREF, both at HTXRATE3 / DZC(KC).
void CALHTEXGVC(int ISTL) {
  const float DELT = heat_step(ISTL);
  const int option = CLASSOPT(2);
  auto air = [](int L) { return AIRTEM(L); };
  if (option == 1) {
    full_balance<true>(ISTL, DELT);
    return;
  }
  if (option == 2) {
    relax_surface(DELT / DZC(KC), air, [](int L) { return CLOUDCOV(L) * GVCSCLI(L); });
  } else if (option == 3 || option == 4) {
    const float tref = TEMREF, R = DELT * HTXRATE3 / DZC(KC);
    auto stretched = [](int L) { return GVCSCLI(L); };
    if (option == 3)
      relax_surface(R, air, stretched);
    else
      relax_surface(R, [tref](int) { return tref; }, stretched);
  } else {
    return;
  }
  if (ICEOPT == 1) under_ice();
}

namespace {

// "TEMBINIT.OUT", the bed temperatures at the start of the bed step: with
// the built profile a header and the water and base temperatures and the
// active thickness per cell, otherwise the bed levels alone. On generalized
// vertical layers the profile file has no header and no water and base
// temperatures.
template <bool Gvc>
void write_bed_file(bool profile, float DTBED, int NBEDSTART, const RArr1& thk) {
  const int nbed = NTEMBL - 1;
  forcing_detail::open_fresh(1, "TEMBINIT.OUT");
  const io::FFormat& fmt = io::cached_format("(3I5," + std::to_string(nbed + 3) + "F10.3)");
  io::Unit& out = io::get(1);
  static io::FList list;
  if (profile && !Gvc) io::fwrite(1, "(2I5,E13.4)", {N, NBEDSTART, DTBED});
  for (int L = 2; L <= LA; ++L) {
    list.clear();
    list << L << IL(L) << JL(L);
    if (profile && !Gvc) list << TEM(L, 1) << TEMB(L);
    for (int K = 1; K <= nbed; ++K) list << TEMBL(L, K);
    if (profile) list << thk(L);
    fmt.write(out, list);
  }
  io::close(1);
}

// The conducting bed under the bottom water layer KB of each cell: layer 1
// on sigma layers, the bottom active layer KGVCP, GVCSCL times thicker, on
// generalized vertical layers.
template <bool Gvc>
void bed_heat() {
  const int KB = NTEMBL;
  if (KB < 2)
    fatal({io::fstring("(A,I5)", {" BED HEAT LEVELS (CARD 46 ITEM 5 OF \"TAMO.INP\") =", KB}),
           " THE BED HEAT EXCHANGE NEEDS AT LEAST 2 (ONE BED LAYER AND THE WATER NODE)"},
          {6, 8});
  const float DTBED = I2TLMODE >= 1 ? (IDTDYN != 0 ? DTDYN : DT) : static_cast<float>(NCORPER) * DT;
  const int NBEDSTART = I2TLMODE >= 1 ? 1 : NCORPER - 1;
  float BELVMIN = BELV(2), BELVMAX = BELV(2);
  for (int L = 3; L <= LA; ++L) {
    BELVMIN = std::min(BELVMIN, BELV(L));
    BELVMAX = std::max(BELVMAX, BELV(L));
  }
  const float BEDTHK = BEDHTX1, BEDHTC = BEDHTX2, BEDKAPPA = BEDHTX3;
  const float BEDFLAT = BELVMAX - BELVMIN <= BEDTHK ? 1.0f : 0.0f;
  const float nbed = static_cast<float>(KB - 1);
  // Active bed thickness of every cell, in the per-cell scratch.
  RArr1& thk = WRK4;
  for (int L = 2; L <= LA; ++L) thk(L) = BEDTHK + BEDFLAT * (BELV(L) - BELVMIN);

  const bool profile = ITEMBPRF == 1 && N == NBEDSTART;
  if (profile) {
    for (int L = 2; L <= LA; ++L) {
      const float DZETA = thk(L) / std::sqrt(BEDKAPPA * 1.003823e7f);
      for (int K = 1; K <= KB - 1; ++K) {
        const float z = (static_cast<float>(K) - 0.5f) / nbed;
        const float tw = TEM(L, Gvc ? KGVCP(L) : 1);
        TEMBL(L, K) = TEMB(L) + (tw - TEMB(L)) * std::exp(DZETA * (z - 1.0f));
      }
    }
  }
  write_bed_file<Gvc>(profile, DTBED, NBEDSTART, thk);

  const float rdt = 1.0f / DTBED;
#pragma omp parallel if (LA > NPARCELLS)
  {
    thread_local std::vector<float> g;
    if (static_cast<int>(g.size()) < KB + 1) g.resize(static_cast<std::size_t>(KB + 1));
#pragma omp for schedule(static)
    for (int L = 2; L <= LA; ++L) {
      if (!(HP(L) > 0.0f)) continue;
      const float DZB = thk(L) / nbed;
      const float ALPHA = BEDKAPPA / (DZB * DZB);
      const int kw = Gvc ? KGVCP(L) : 1;
      const float HW = Gvc ? HP(L) * DZC(kw) * GVCSCL(L) : HP(L) * DZC(1);
      const float uc = 0.5f * (U(L, kw) + U(L + 1, kw));
      const float vc = 0.5f * (V(L, kw) + V(LNCELL(L), kw));
      const float UB = std::sqrt(uc * uc + vc * vc);
      const float COEF = 2.8e-7f / (HW * DZB) + BEDHTC * UB / DZB;
      // Rows K = 1..KB: sub-diagonal a, diagonal b, super-diagonal c.
      auto a = [&](int K) { return K < KB ? -ALPHA : -(DZB / HW) * COEF; };
      auto c = [&](int K) { return K < KB - 1 ? -ALPHA : (K == KB - 1 ? -COEF : 0.0f); };
      auto d = [&](int K) {
        if (K == KB) return TEM(L, kw) * rdt;
        return K == 1 ? TEMBL(L, 1) * rdt + ALPHA * TEMB(L) : TEMBL(L, K) * rdt;
      };
      // Forward elimination, the new values written over the old levels as
      // they are used; then back substitution.
      float BET = rdt - a(1) - c(1);
      float x = d(1) / BET;
      TEMBL(L, 1) = x;
      for (int K = 2; K <= KB; ++K) {
        g[K] = c(K - 1) / BET;
        BET = rdt - a(K) - c(K) - a(K) * g[K];
        const float dk = d(K);
        x = (dk - a(K) * x) / BET;
        TEMBL(L, K) = x;
      }
      for (int K = KB - 1; K >= 1; --K) TEMBL(L, K) -= g[K + 1] * TEMBL(L, K + 1);
      TEM(L, kw) = TEMBL(L, KB);
    }
  }
}

}  // namespace

// Reads BELV, HP, the bottom-layer U, V and TEM, TEMB and the bed
// parameters; writes TEMBL (levels 1..NTEMBL), TEM(., 1) and
// "TEMBINIT.OUT". A cell with no water (HP <= 0) is left as it is.
void CALHTBED(int /*ISTL*/) { bed_heat<false>(); }

// CALHTBED under the bottom active layer KGVCP of each cell (also reads
// KGVCP, GVCSCL); writes TEM(., KGVCP).
void CALHTBEDGVC(int /*ISTL*/) { bed_heat<true>(); }

}  // namespace tamo
