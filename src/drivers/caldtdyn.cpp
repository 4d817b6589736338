/*
 * Chooses the next time step as a whole number of base steps DT. One routine scans the cells for
 * advection, outflow and curvature limits, scales the smallest by DTDYNFAC, rounds it down and
 * stores the result in DTDYN and NSTEPINC. CALDTDYNH also limits the relative depth change and
 * scans only cells in WETMASK. DTDYN must still hold the previous step on entry, and the shared
 * work arrays WRK1 to WRK4 and WRK3DA are overwritten.
 */
#include "drivers/caldtdyn.hpp"

#include <algorithm>
#include <cmath>

#include "platform/fformat.hpp"
#include "platform/units.hpp"
#include "state/clock.hpp"
#include "state/constants.hpp"
#include "state/controls.hpp"
#include "state/drivers.hpp"
#include "state/flow.hpp"
#include "state/forcing.hpp"
#include "state/geometry.hpp"
#include "state/grid.hpp"
#include "state/hydro.hpp"
#include "state/mixing.hpp"
#include "state/work.hpp"

namespace tamo {

namespace {

// 1/s of a rate sum; a zero sum sets no limit.
inline float limit_of(float s, float held) { return s != 0.0f ? std::min(held, 1.0f / s) : held; }

// Smallest value of a per-cell limit with its cell; the lowest cell wins
// among equal values.
struct Least {
  float value;
  // Stays 1 if no scanned cell falls below the starting value, so the log then names cell 1.
  int cell = 1;
};

void write_limit_line(const char* label, const Least& m) {
  const std::string fmt = std::string("('") + label + "',2I5,E13.4)";
  for (int u : {8, 6}) io::fwrite(u, fmt, {IL(m.cell), JL(m.cell), m.value});
}

void dynamic_step(bool depth_limit) {
  // With no previous step, growth starts from zero and the first result cannot exceed DT.
  if (N < 1) DTDYN = 0.0f;
  if (!depth_limit && N <= 1) {
    const int u = io::free_unit();
    if (u != 0 && io::open(u, "TIMSTP.LOG") == io::IoStatus::Ok) io::close(u, io::CloseMode::Delete);
  }
  DTMIN = DT;
  // Per-cell limits (s) in the shared work arrays; inflow of the two-grid
  // connections per cell and layer.
  RArr1& DTLMOM = WRK1;
  RArr1& DTLMAS = WRK2;
  RArr1& DTLCUR = WRK3;
  RArr1& DTLDHD = WRK4;
  RArr2& QGCIN = WRK3DA;
  for (int L = 2; L <= LA; ++L) {
    DTLMOM(L) = TREFPER;
    DTLMAS(L) = TREFPER;
    DTLCUR(L) = TREFPER;
    DTLDHD(L) = TREFPER;
  }
  for (int K = 1; K <= KC; ++K)
    for (int L = 1; L <= LC; ++L) QGCIN(L, K) = 0.0f;
  for (int K = 1; K <= KC && NGCON > 0; ++K)
    for (int i = 1; i <= NGCON; ++i) {
      // A connection moves water without creating any: for type 3 with qi = 2 and qj = 3, LGCON
      // gains 5 while the other two cells lose 2 and 3.
      const float qi = (IGCTYP(i) == 1 || IGCTYP(i) == 3) ? DZC(K) * QGCONI(i) : 0.0f;
      const float qj = (IGCTYP(i) == 2 || IGCTYP(i) == 3) ? DZC(K) * QGCONJ(i) : 0.0f;
      QGCIN(LGCON(i), K) += qi + qj;
      QGCIN(LGCONI(i), K) -= qi;
      QGCIN(LGCONJ(i), K) -= qj;
    }
  auto in_scan = [depth_limit](int L) { return !depth_limit || WETMASK(L); };

  for (int K = 1; K <= KC; ++K)
    for (int L = 2; L <= LA; ++L) {
      if (!in_scan(L)) continue;
      const int LN = LNCELL(L), LS = LSCELL(L), LNW = LNWCELL(L), LSE = LSECELL(L);
      float m = DTLMOM(L);
      // Rates along both axes add up before inversion: 0.01 + 0.01 per second allows 50 s. The
      // cross velocity is the mean of the four faces around this one.
      m = limit_of(std::fabs(U(L, K)) * RDXFACU(L) +
                       std::fabs(0.25f * (V(L, K) + V(L - 1, K) + V(LN, K) + V(LNW, K))) * RDYFACU(L),
                   m);
      m = limit_of(std::fabs(V(L, K)) * RDYFACV(L) +
                       std::fabs(0.25f * (U(L, K) + U(L + 1, K) + U(LS, K) + U(LSE, K))) * RDXFACV(L),
                   m);
      m = limit_of(std::max(std::fabs(U(L, K)), std::fabs(U(L + 1, K))) / DXCELL(L) +
                       std::max(std::fabs(V(L, K)), std::fabs(V(LN, K))) / DYCELL(L),
                   m);
      DTLMOM(L) = m;
    }

  int active_classes = 0;
  for (int c = 1; c <= 7; ++c) active_classes += TRANSW(c);
  // With no class active the mass limit stays at TREFPER.
  if (active_classes > 0)
    for (int K = 1; K <= KC; ++K)
      for (int L = 2; L <= LA; ++L) {
        if (!in_scan(L)) continue;
        const int LN = LNCELL(L);
        const float east = std::max(UHDY2(L + 1, K) * DZC(K), 0.0f);
        const float north = std::max(VHDX2(LN, K) * DZC(K), 0.0f);
        const float top = std::max(W2(L, K) * CELLAREA(L), 0.0f);
        const float west = std::max(-UHDY2(L, K) * DZC(K), 0.0f);
        const float south = std::max(-VHDX2(L, K) * DZC(K), 0.0f);
        const float bottom = std::max(-W2(L, K - 1) * CELLAREA(L), 0.0f);
        // Only a net withdrawal counts as outflow; a net inflow sets no limit.
        const float source = std::max(-(QSUM(L, K) + QGCIN(L, K)), 0.0f);
        const float out = east + north + top + west + south + bottom + source;
        if (out > 0.0f) {
          // Time to empty the layer at the present outflow: 1000 m3 at 5 m3/s gives 200 s.
          const float volume = H1P(L) * DZC(K) * CELLAREA(L);
          const float lim = volume / out;
          DTLMAS(L) = std::min(DTLMAS(L), lim);
          if (lim < 0.0f)
            for (int u : {6, 8})
              io::fwrite(u, "(3I5,8E13.4)",
                         {IL(L), JL(L), K, volume, east, north, top, west, south, bottom, source});
        }
      }

  Least mom{2.0f * TREFPER}, mas{2.0f * TREFPER}, cur{2.0f * TREFPER}, dhd{2.0f * TREFPER};
  for (int L = 2; L <= LA; ++L) {
    if (!in_scan(L)) continue;
    const int LN = LNCELL(L);
    // Curvature acceleration of the cells with an open face: bottom friction
    // rate r against rotation rate f; unstable growth beyond 2r / (f^2 - r^2).
    if (SUB(L) + SUB(L + 1) + SVB(L) + SVB(LN) > 0.5f) {
      const float ub = 0.5f * (U(L, 1) + U(L + 1, 1));
      const float vb = 0.5f * (V(L, 1) + V(LN, 1));
      const float s = std::sqrt(ub * ub + vb * vb) * HP(L);
      if (s > 0.0f) {
        const float r = (QQ(L, 0) / CTE2P667) / s;
        const float f = CORCUR(L, KC) * RHP(L) * RCELLAREA(L);
        // With r = 0.001 and f = 0.002 the limit is 0.002 / 0.000003, about 667 s. When friction
        // matches or exceeds rotation the denominator would not be positive, so no limit applies.
        if (f * f > r * r) DTLCUR(L) = std::min(DTLCUR(L), 2.0f * r / (f * f - r * r));
      }
    }
    if (depth_limit) {
      const float floor = 0.1f * HDRYTH;
      // The floor is written back to the model depths themselves, after the mass scan has used
      // H1P.
      H1P(L) = std::max(H1P(L), floor);
      HP(L) = std::max(HP(L), floor);
      const float dh = std::max(std::fabs(HP(L) - H1P(L)), 1.0E-6f);
      // DTDYN is still the previous step here: 10 s, a depth of 2 m, a change of 0.1 m and DTDHFAC
      // = 0.3 give 60 s.
      DTLDHD(L) = DTDYN * HP(L) / dh * DTDHFAC;
    }
    if (DTLMOM(L) < mom.value) mom = {DTLMOM(L), L};
    if (DTLMAS(L) < mas.value) mas = {DTLMAS(L), L};
    if (DTLCUR(L) < cur.value) cur = {DTLCUR(L), L};
    if (depth_limit && DTLDHD(L) < dhd.value) dhd = {DTLDHD(L), L};
  }

  Least least = mom;
  if (mas.value < least.value) least = mas;
  if (cur.value < least.value) least = cur;
  if (depth_limit && dhd.value < least.value) least = dhd;
  TIMEDAY = static_cast<float>(TIMESEC / 86400.0);
  const float candidate = DTDYNFAC * least.value;

  float rounded;
  if (candidate > DT) {
    const float x = candidate / DT;
    const float k = std::round(x);
    // Gives the largest multiple strictly below the candidate: with DT = 2, 7.5 gives 6, 8.4 gives
    // 8, and exactly 8 gives 6.
    rounded = x > k ? k * DT : (k - 1.0f) * DT;
  } else {
    for (int u : {8, 6})
      io::fwrite(u, "('  TIME,DTDYN,DTMIN,I,J = ',F12.5,2E12.4,2I7)",
                 {TIMEDAY, candidate, DTMIN, IL(least.cell), JL(least.cell)});
    write_limit_line("  MOM  ADV,I,J,DTM = ", mom);
    write_limit_line("  MASS ADV,I,J,DTM = ", mas);
    write_limit_line("  CURV ACC,I,J,DTM = ", cur);
    if (depth_limit) write_limit_line("  LIM DHDT,I,J,DTM = ", dhd);
    // DT is the floor of the step, however small the limit; the lines above log which limit caused
    // it.
    rounded = DTMIN;
  }

  if (N == 0) rounded = DT;
  // The step may shrink at once but grows by at most one DT per call.
  const float d = std::min(DTDYN + DT, rounded);
  const int k = static_cast<int>(std::lround(d / DT));
  // Base steps left to the next multiple of NSTEPREF, which a step must not cross: with NSTEPREF =
  // 100 and N = 97, a wish for 5 is cut to 3.
  const int left = NSTEPREF - N % NSTEPREF;
  if (k > left) {
    NSTEPINC = left;
    DTDYN = static_cast<float>(left) * DT;
  } else {
    NSTEPINC = k;
    DTDYN = d;
  }
}

}  // namespace

void CALDTDYN() { dynamic_step(false); }
void CALDTDYNH() { dynamic_step(true); }

}  // namespace tamo
