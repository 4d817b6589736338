// Tidal amplitude, phase and ellipse analysis of the reference period.
//
// Over windows of two reference periods (N2PERIOD passes) each pass adds the
// surface potential, the depth-mean velocity and every layer's velocity,
// rotated to east and north (at the cell centre by the time series'
// face-to-centre rule), times the cosine and the sine of the reference
// period's phase at the pass (tables HACOS1, HASIN1 of the run constants).
// At a window's end the sums become cosine and sine coefficients through
// the inverse normal matrix (HAI11, HAI22, HAI12); the coefficients of the
// last finished window stay in AMCP... for the run summary, and the six
// maps are written: "SURFAMP.OUT" (unit 1) and "SURFPHA.OUT" (2) of the
// surface, "MAJAXIS.OUT" (3), "MAJAPHA.OUT" (4), "TIDELKC.OUT" (11) and
// "TIDELKB.OUT" (12) of the surface and bottom layer tidal ellipses. The
// files get their headers when the first window starts and are written
// anew, header and block, at every window end, so they always hold the last
// finished window.
//
// Fields read: NSAMCNT, N2PERIOD, HACOS1, HASIN1, HAI11, HAI12, HAI22, P,
// HP, RHP, UHDYE, VHDXE, U, V, DXCELL, DYCELL, LNCELL, PBMASK, ROTEU..ROTNV,
// GI, PI2, TREFPER, IL, JL, DLONG, DLAT, N. Written: the window sums, AMCP, AMSP,
// AMCUE, AMSUE, AMCVE, AMSVE, AMCU, AMSU, AMCV, AMSV, NSAMCNT.
#include <cmath>
#include <string>

#include "analysis/analysis.hpp"
#include "output/cell_centre.hpp"
#include "platform/fformat.hpp"
#include "platform/stop.hpp"
#include "platform/units.hpp"
#include "state/analysis.hpp"
#include "state/clock.hpp"
#include "state/constants.hpp"
#include "state/controls.hpp"
#include "state/geometry.hpp"
#include "state/grid.hpp"
#include "state/hydro.hpp"
#include "state/output.hpp"

namespace tamo {

namespace {

struct MapFile {
  int unit;
  const char* name;
  const char* title;
};
constexpr MapFile kFiles[] = {
    {1, "SURFAMP.OUT", "SURFACE DISPLACEMENT AMPLITUDE CONTOURS"},
    {2, "SURFPHA.OUT", "SURFACE DISPLACEMENT PHASE CONTOURS"},
    {3, "MAJAXIS.OUT", "MAJOR AXES OF TIDAL ELLIPSES"},
    {4, "MAJAPHA.OUT", "TIDAL ELLIPSES PHASE CONTOURS"},
    {11, "TIDELKC.OUT", "SURFACE TIDAL ELLIPSES"},
    {12, "TIDELKB.OUT", "BOTTOM TIDAL ELLIPSES"},
};

// Opens a map file anew with its three header lines, left open.
io::Unit& recreate(const MapFile& f) {
  io::open(f.unit, f.name);
  io::close(f.unit, io::CloseMode::Delete);
  io::open(f.unit, f.name);
  io::Unit& u = io::get(f.unit);
  std::string title(f.title);
  title.resize(80, ' ');  // blank-padded to its field
  io::fwrite(u, "(A80)", {title});
  io::fwrite(u, "(2I10)", {LA - 1, 1});
  io::fwrite(u, "(12E12.4)", {0.0f});
  return u;
}

// Rotated cell-centre velocity of cell L: a cell without water has none.
void east_north(int L, float uc, float vc, float& ue, float& vn) {
  ue = ROTEU(L) * uc + ROTEV(L) * vc;
  vn = ROTNU(L) * uc + ROTNV(L) * vc;
}

void accumulate(float c, float s) {
  const int kc = KC;
  // Each cell adds to its own sums only: any thread count gives the same
  // bits. Small grids stay on one thread.
#pragma omp parallel for schedule(static) if (LA > 4000)
  for (int L = 2; L <= LA; ++L) {
    SAMCP(L) += c * P(L);
    SAMSP(L) += s * P(L);
    const bool wet = HP(L) > 0.0f;
    const int LN = LNCELL(L);
    float ue = 0.0f, vn = 0.0f;
    const float w = face_to_centre(L);
    if (wet) {
      const float uc = w * (UHDYE(L) + UHDYE(L + 1)) * RHP(L) / DYCELL(L);
      const float vc = w * (VHDXE(L) + VHDXE(LN)) * RHP(L) / DXCELL(L);
      east_north(L, uc, vc, ue, vn);
    }
    SAMCUE(L) += c * ue;
    SAMSUE(L) += s * ue;
    SAMCVE(L) += c * vn;
    SAMSVE(L) += s * vn;
    for (int k = 1; k <= kc; ++k) {
      float uek = 0.0f, vnk = 0.0f;
      if (wet) east_north(L, w * (U(L, k) + U(L + 1, k)), w * (V(L, k) + V(LN, k)), uek, vnk);
      SAMCU(L, k) += c * uek;
      SAMSU(L, k) += s * uek;
      SAMCV(L, k) += c * vnk;
      SAMSV(L, k) += s * vnk;
    }
  }
}

void clear_window() {
  for (RArr1* a : {&SAMCP, &SAMSP, &SAMCUE, &SAMSUE, &SAMCVE, &SAMSVE}) a->fill(0.0f);
  for (RArr2* a : {&SAMCU, &SAMSU, &SAMCV, &SAMSV}) a->fill(0.0f);
}

// Coefficients of a (cosine, sine) sum pair.
void coefficients(float csum, float ssum, float& c, float& s) {
  c = HAI11 * csum - HAI12 * ssum;
  s = HAI22 * ssum - HAI12 * csum;
}

// Phase angle, 999999 when both parts are exactly zero (double).
double angle(double y, double x) { return x == 0.0 && y == 0.0 ? 999999.0 : std::atan2(y, x); }

struct EllipseMap {
  float theta, amaj, amin, xmaj, ymaj, phe;
};

EllipseMap ellipse(double uc, double us, double vc, double vs) {
  const double wp = 0.5 * std::sqrt((uc + vs) * (uc + vs) + (vc - us) * (vc - us));
  const double wm = 0.5 * std::sqrt((uc - vs) * (uc - vs) + (vc + us) * (vc + us));
  const double thp = angle(vc - us, uc + vs), thm = angle(vc + us, uc - vs);
  EllipseMap e{};
  e.amaj = static_cast<float>(wp + wm);
  e.amin = static_cast<float>(std::fabs(wp - wm));
  e.theta = static_cast<float>(0.5 * (thp + thm));
  e.xmaj = static_cast<float>(e.amaj * std::cos(e.theta));
  e.ymaj = static_cast<float>(e.amaj * std::sin(e.theta));
  if (e.xmaj < 0.0f) {
    e.xmaj = -e.xmaj;
    e.ymaj = -e.ymaj;
  }
  e.phe = static_cast<float>(0.25 / static_cast<double>(PI) * static_cast<double>(TREFPER) * (thm - thp) /
                             3600.0);
  return e;
}

void write_window() {
  io::Unit* u[6];
  for (int f = 0; f < 6; ++f) {
    u[f] = &recreate(kFiles[f]);
    io::fwrite(*u[f], "(I10)", {N});
  }
  const io::FFormat& row = io::cached_format("(2I5,1X,6E13.5)");
  const double pi2 = PI2, tref = TREFPER;
  for (int L = 2; L <= LA; ++L) {
    const double cp = AMCP(L), sp = AMSP(L);
    const float amp = static_cast<float>(static_cast<double>(GI) * std::sqrt(cp * cp + sp * sp));
    const double ph = angle(sp, cp);
    const float phh = static_cast<float>(ph * tref / (3600.0 * pi2));
    double phs = ph * tref / pi2;
    if (phs < 0.0) phs += tref;
    row.write(*u[0], {IL(L), JL(L), DLONG(L), DLAT(L), amp, static_cast<float>(phs)});
    row.write(*u[1], {IL(L), JL(L), DLONG(L), DLAT(L), phh, static_cast<float>(phs)});
    const EllipseMap top = ellipse(AMCU(L, KC), AMSU(L, KC), AMCV(L, KC), AMSV(L, KC));
    const EllipseMap bot = ellipse(AMCU(L, 1), AMSU(L, 1), AMCV(L, 1), AMSV(L, 1));
    row.write(*u[2], {IL(L), JL(L), DLONG(L), DLAT(L), top.xmaj, top.ymaj, bot.xmaj, bot.ymaj});
    row.write(*u[3], {IL(L), JL(L), DLONG(L), DLAT(L), top.phe, bot.phe});
    row.write(*u[4], {IL(L), JL(L), DLONG(L), DLAT(L), top.theta, top.amaj, top.amin});
    row.write(*u[5], {IL(L), JL(L), DLONG(L), DLAT(L), bot.theta, bot.amaj, bot.amin});
  }
  for (const MapFile& f : kFiles) io::close(f.unit);
}

}  // namespace

void SURFAMP() {
  const int M = NSAMCNT;
  if (M <= 1) {
    clear_window();
    if (ISAMP1ST == 1) {
      for (const MapFile& f : kFiles) {
        recreate(f);
        io::close(f.unit);
      }
      ISAMP1ST = 0;
    }
  }
  accumulate(HACOS1(M), HASIN1(M));
  if (M < N2PERIOD) {
    NSAMCNT = M + 1;
    return;
  }
  for (int L = 2; L <= LA; ++L) {
    coefficients(SAMCP(L), SAMSP(L), AMCP(L), AMSP(L));
    coefficients(SAMCUE(L), SAMSUE(L), AMCUE(L), AMSUE(L));
    coefficients(SAMCVE(L), SAMSVE(L), AMCVE(L), AMSVE(L));
  }
  for (int k = 1; k <= KC; ++k)
    for (int L = 2; L <= LA; ++L) {
      coefficients(SAMCU(L, k), SAMSU(L, k), AMCU(L, k), AMSU(L, k));
      coefficients(SAMCV(L, k), SAMSV(L, k), AMCV(L, k), AMSV(L, k));
    }
  write_window();
  NSAMCNT = 1;
}

void check_surfamp_step() {
  if (ISURFAMP == 1 && (NDTMULT != 1 || IDTDYN != 0))
    fatal(" ISURFAMP = 1 ON CARD 82 NEEDS NDTMULT = 1 ON CARD 7 AND A FIXED TIME STEP (DTDYNFAC = 0 ON CARD 8)",
          {6, 8, 7});
}

}  // namespace tamo
