// The free-surface step of the one-dimensional channel network.
//
// Every call is a two-level step of DT from the latest level n to n+1. A
// channel face carries the flow area ACHU of its section, the wetted
// perimeter PCHU on which the bottom stress acts and the wind width BWCHU
// on which the wind acts:
//
//   FUHDYE = RFRICU (UHDYE + SUB [DT (BWCHU TAUSX - PCHU BFEXPWT BSTRX
//            + (FBUOYU - RAMPFAC EXFUE)/DXFACU) - DT/2 GCONDU ACHU (P(L) - P(L-1))]),
//   UHDYE  = SUB (FUHDYE - DT/2 GCONDU RFRICU ACHU (P(L) - P(L-1))),
//
// with Manning's law (IBSTROPT3 > 0, ZROUGH read as Manning's n) giving the
// drag coefficient STBX = G n^2 (P/A)^0.333 and the kinematic stress
// BSTRX = STBX |u| UHDYE / ACHU. Continuity of the flow area A of a cell of
// plan area CELLAREA with the mean of the old and new face flows,
//
//   CELLAREA (A - A_n) / DT = QSUME - 1/2 div(UHDYE + UHDY1E),
//
// with dA = BTOPCH dh gives the five-point system for P = G (HP + BELV)
// with the storage BTOPCH CELLAREA / DT on its diagonal. The new areas are
// turned back into depths through the section tables.
//
// Reads the latest level, the section geometry (ACHU, PCHU, BWCHU, ACHV,
// PCHV, BWCHV, BTOPCH, ACHX, ACHY), EXFUE, EXFVE, TAUSX, TAUSY, BSTRX,
// BSTRY, STBX, STBY, VATU, UATV, U, V, ZROUGH, the sources, the
// open-boundary tables and series. Writes the new and shifted levels,
// ACHX1, ACHY1, ACHSTART, ACHNEW, HUSOLV, HVSOLV, FUHDYE, FVHDXE, RFRICU,
// RFRICV, the system and its solver copy, UHE, VHE and the diagnostic files.
#include <cmath>

#include "external/channel.hpp"
#include "external/eqdump.hpp"
#include "external/step_stages.hpp"
#include "platform/stop.hpp"
#include "restart/restart.hpp"
#include "solvers/solvers.hpp"
#include "state/clock.hpp"
#include "state/constants.hpp"
#include "state/controls.hpp"
#include "state/drivers.hpp"
#include "state/external.hpp"
#include "state/flow.hpp"
#include "state/forcing.hpp"
#include "state/geometry.hpp"
#include "state/grid.hpp"
#include "state/hydro.hpp"
#include "state/series.hpp"

namespace tamo {

using namespace external_detail;

namespace {

// Wetted perimeter over flow area (1/m, the reciprocal of the hydraulic
// radius); 0 for a face without area.
float perimeter_ratio(float p, float a) { return a > 0.0f ? p / a : 0.0f; }

// Bottom-layer speed at the U and V face (m/s).
float speed_u(int L) { return std::sqrt(VATU(L) * VATU(L) + U(L, 1) * U(L, 1)); }
float speed_v(int L) { return std::sqrt(UATV(L) * UATV(L) + V(L, 1) * V(L, 1)); }

// Manning's drag coefficient G n^2 (P/A)^0.333 of a face.
float manning(float ratio, int L) { return G * ZROUGH(L) * ZROUGH(L) * std::pow(ratio, 0.333f); }

// Manning's drag and the kinematic bottom stress of every face.
void manning_drag() {
  for (int L = 2; L <= LA; ++L) {
    STBX(L) = manning(perimeter_ratio(PCHU(L), ACHU(L)), L);
    STBY(L) = manning(perimeter_ratio(PCHV(L), ACHV(L)), L);
    BSTRX(L) = ACHU(L) > 0.0f ? STBX(L) * speed_u(L) * UHDYE(L) / ACHU(L) : 0.0f;
    BSTRY(L) = ACHV(L) > 0.0f ? STBY(L) * speed_v(L) * VHDXE(L) / ACHV(L) : 0.0f;
  }
}

// Explicit face flows from the latest level, then the implicit Manning
// friction factors (1 without Manning's law).
void explicit_flows(float delt, float deltd2) {
  const RArr1& gu = surface_conductance_u();
  const RArr1& gv = surface_conductance_v();
  for (int L = 2; L <= LA; ++L) {
    HUSOLV(L) = ACHU(L);
    HVSOLV(L) = ACHV(L);
  }
  for (int L = 2; L <= LA; ++L) {
    const int LS = LSCELL(L);
    FUHDYE(L) = UHDYE(L) + SUB(L) * (delt * (BWCHU(L) * TAUSX(L) - PCHU(L) * BFEXPWT * BSTRX(L) +
                                             (FBUOYU(L) - RAMPFAC * EXFUE(L)) * RDXFACU(L)) -
                                     gu(L) * deltd2 * HUSOLV(L) * (P(L) - P(L - 1)));
    FVHDXE(L) = VHDXE(L) + SVB(L) * (delt * (BWCHV(L) * TAUSY(L) - PCHV(L) * BFEXPWT * BSTRY(L) +
                                             (FBUOYV(L) - RAMPFAC * EXFVE(L)) * RDYFACV(L)) -
                                     gv(L) * deltd2 * HVSOLV(L) * (P(L) - P(LS)));
  }
  for (int L = 2; L <= LA; ++L) RFRICU(L) = RFRICV(L) = 1.0f;
  for (int L : {1, LC}) RFRICU(L) = RFRICV(L) = 0.0f;
  if (IBSTROPT3 <= 0) return;
  const float implicit = BFIMPWT * delt;
  for (int L = 2; L <= LA; ++L) {
    const float ru = perimeter_ratio(PCHU(L), ACHU(L)), rv = perimeter_ratio(PCHV(L), ACHV(L));
    RFRICU(L) = 1.0f / (1.0f + ru * implicit * manning(ru, L) * speed_u(L));
    RFRICV(L) = 1.0f / (1.0f + rv * implicit * manning(rv, L) * speed_v(L));
    FUHDYE(L) *= RFRICU(L);
    FVHDXE(L) *= RFRICV(L);
  }
}

// Storage of the latest potential and half the latest divergence.
void latest_continuity(float delti) {
  const float hg = 0.5f * G;
  for (int L = 2; L <= LA; ++L) {
    const int LN = LNCELL(L);
    FPEXPL(L) += PBMASK(L) * (CELLAREA(L) * delti * BTOPCH(L) * P(L) -
                              hg * (UHDYE(L + 1) - UHDYE(L) + VHDXE(LN) - VHDXE(L)));
  }
}

// The level shift of every pass, the section areas with the depths.
void shift_levels() {
  level_shifts();
  for (int L = 2; L <= LA; ++L) {
    ACHX1(L) = ACHX(L);
    ACHY1(L) = ACHY(L);
  }
}

// Coefficients of the cells with a free surface on the face flow areas,
// the channel storage on the diagonal; the prescribed couplings removed
// (radiation switch 0 or below), unit dummy rows.
void channel_coefficients(float delt, float delti) {
  const RArr1& gu = surface_conductance_u();
  const RArr1& gv = surface_conductance_v();
  const float c = 0.25f * G * delt;
  for (int L = 2; L <= LA; ++L) {
    const float pb = PBMASK(L);
    if (pb <= 0.0f) continue;
    const int LN = LNCELL(L);
    CS(L) = -c * SVB(L) * gv(L) * RFRICV(L) * ACHV(L);
    CW(L) = -c * SUB(L) * gu(L) * RFRICU(L) * ACHU(L);
    CE(L) = -c * SUB(L + 1) * gu(L + 1) * RFRICU(L + 1) * ACHU(L + 1);
    CN(L) = -c * SVB(LN) * gv(LN) * RFRICV(LN) * ACHV(LN);
    CC(L) = pb * (BTOPCH(L) * delti * CELLAREA(L) - CS(L) - CW(L) - CE(L) - CN(L));
  }
  for (int L = 1; L <= LC; ++L) CGFP(L) = FP(L);
  remove_prescribed_couplings(true);
  CC(1) = CC(LC) = 1.0f;
}

// Depths of the open-boundary cells from the solved potential.
void boundary_depths() {
  for (const auto& [count, cells] : {std::pair<int, const IArr1*>{NELW, &LELW}, {NELE, &LELE}, {NELS, &LELS},
                                     {NELN, &LELN}})
    for (int M = 1; M <= count; ++M) {
      const int L = (*cells)(M);
      HP(L) = P(L) * GI - BELV(L);
    }
}

// New face flows, then continuity of the flow areas from the areas and
// flows with which the pass began (the open-boundary cells keep theirs).
void flows_and_areas(float delt, float deltd2) {
  const RArr1& gu = surface_conductance_u();
  const RArr1& gv = surface_conductance_v();
  for (int L = 2; L <= LA; ++L) {
    const int LS = LSCELL(L);
    UHDYE(L) = SUB(L) * (FUHDYE(L) - deltd2 * gu(L) * RFRICU(L) * ACHU(L) * (P(L) - P(L - 1)));
    VHDXE(L) = SVB(L) * (FVHDXE(L) - deltd2 * gv(L) * RFRICV(L) * ACHV(L) * (P(L) - P(LS)));
  }
  const bool gw = IGWATER > 0;
  for (int L = 2; L <= LA; ++L) {
    const int type = LCTYPE(L);
    ACHSTART(L) = type == 6 ? ACHX1(L) : type == 7 ? ACHY1(L) : 0.0f;
    const int LN = LNCELL(L);
    const float d = UHDYE(L + 1) + UHDY1E(L + 1) - UHDYE(L) - UHDY1E(L) + VHDXE(LN) + VHDX1E(LN) -
                    VHDXE(L) - VHDX1E(L);
    const float x = gw ? INFILQ(L) + EVAPQ(L) : 0.0f;
    const float inner = PBMASK(L);
    ACHNEW(L) = (1.0f - inner) * ACHNEW(L) +
                inner * (ACHSTART(L) + delt * RCELLAREA(L) * (QSUME(L) - 0.5f * d - x));
    if (type == 6) ACHX(L) = ACHNEW(L);
    if (type == 7) ACHY(L) = ACHNEW(L);
  }
}

// Flow per unit width, potential, plain face-mean depths and reciprocals.
void derived_fields(int istl) {
  for (int L = 2; L <= LA; ++L) {
    UHE(L) = ACHU(L) > 0.0f ? UHDYE(L) / ACHU(L) : 0.0f;
    VHE(L) = ACHV(L) > 0.0f ? VHDXE(L) / ACHV(L) : 0.0f;
    P(L) = G * (HP(L) + BELV(L));
  }
  for (int L = 2; L <= LA; ++L) {
    HU(L) = 0.5f * (HP(L) + HP(L - 1));
    HV(L) = 0.5f * (HP(L) + HP(LSCELL(L)));
  }
  zero_depth_stop(istl, HUSOLV, HVSOLV);
  depth_reciprocals();
  for (int L = 2; L <= LA; ++L) {
    UHE(L) *= HU(L);
    VHE(L) *= HV(L);
  }
}

// Diagnostic files deleted on entry: the whole run's at the first step when
// they are appended (IEQDUMP > 1), the last pass's at every pass (1).
void delete_channel_dumps() {
  if (N == 1 && IEQDUMP > 1) {
    for (const char* f : {"EQCOEF.OUT", "EQTERM.OUT", "EQTERM1.OUT", "FP.OUT", "EQCOEF1.OUT"}) delete_file(f);
  } else if (IEQDUMP == 1) {
    for (const char* f : {"EQCOEF.OUT", "EQTERM.OUT", "FP.OUT"}) delete_file(f);
  }
}

constexpr std::string_view kChannelDump = "(2I5,7(1X,E12.4))";

void scaled_row(int L, io::FList& r) {
  r << CGCS(L) << CGCW(L) << CGCC(L) << CGCE(L) << CGCN(L) << CGFP(L) << P(L) * GI;
}
void term_row(int L, io::FList& r) {
  r << SUB(L) << SVB(L) << GCONDU(L) << GCONDV(L) << HUSOLV(L) << HVSOLV(L);
}

// The solved system as the solver saw it, its unscaled form with the soil
// water, and the face terms.
void channel_dumps(int istl) {
  write_dump("EQCOEF.OUT", false, istl, scaled_row, kChannelDump);
  const bool gw1 = IGWATER == 1;
  if (gw1) {
    open_dump("EQCOEF1.OUT", false);
    io::Unit& u = io::get(kDumpUnit);
    const io::FFormat& f = io::cached_format(kChannelDump);
    f.write(u, {N, istl});
    io::FList r;
    for (int L = 2; L <= LA; ++L) {
      r.clear();
      r << IL(L) << JL(L);
      scaled_row(L, r);
      f.write(u, r);
      r.clear();
      r << IL(L) << JL(L) << CS(L) << CW(L) << CC(L) << CE(L) << CN(L) << FP(L) << P(L) * GI;
      f.write(u, r);
    }
    io::close(kDumpUnit);
  }
  write_dump("EQTERM.OUT", false, istl, term_row, kChannelDump);
  if (gw1) write_dump("EQTERM1.OUT", false, istl, term_row, kChannelDump);
}

}  // namespace

void CALPUV1D(int ISTL) {
  if (LA < 2) return;
  const float delt = DT, deltd2 = 0.5f * DT, delti = 1.0f / delt;
  delete_channel_dumps();

  // Explicit flows from the latest level with the buoyancy force blended
  // as WTL2 kept + WTL1 new, Manning's drag when asked for.
  if (BSC > 1.0e-6f) buoyancy_face_forcing(WTL2, WTL1);
  if (IBSTROPT3 > 0) manning_drag();
  explicit_flows(delt, deltd2);

  // The system: switches restored, boundary rows with the channel storage,
  // limited sources and the latest level's storage and divergence, then
  // the level shift and the right side.
  restore_faces_and_clear();
  harmonic_phases(harmonic_time());
  if (NELW + NELE + NELS + NELN > 0) boundary_rows(deltd2, delti, &BTOPCH);
  withdrawal_limit(delt, HP);
  latest_continuity(delti);
  shift_levels();
  right_side();
  channel_coefficients(delt, delti);

  // Symmetric scaling to a unit diagonal, the serial conjugate gradient
  // from the unscaled latest potential, and back.
  symmetric_scaling(false);
  CONGRAD(ISTL);
  symmetric_unscaling();
  boundary_depths();
  if (IEQDUMP > 0) channel_dumps(ISTL);

  flows_and_areas(delt, deltd2);
  CALAREA(4);
  CALAREA(3);
  derived_fields(ISTL);
  if (IGWATER > 0) soil_water(delt, AGWELV1);
  if (INEGDCHK > 0) negative_depths(ISTL, false);
  if (IDIVEX == 1) divergence_report(delt, OldLevel{H1P, UHDY1E, VHDX1E});
}

}  // namespace tamo
