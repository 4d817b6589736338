// Relaxation of the concentrations of chosen cells toward observed values.
//
// At each assimilation point and in every layer the concentration C of an
// assimilated class becomes w T + (1 - w) C, w = CDAWT, with the target T
// either the current value of an observed series (mode 0, only while the
// flow condition of the point holds and only for a positive value) or the
// concentration of a source cell (mode 1). The salt, the fresh-water
// equivalent and the heat that mode 0 adds to salinity and temperature are
// totalled per point and reference period (DAACC1..DAACC3, reported with
// the restart file); the mass added to salinity, dye and the members of the
// toxic, cohesive and sand classes is taken out of the two-level balance as
// negative outflow. Steps 1 and NSTEPREF list the points of salinity and
// temperature to "CDATASM.DIA".
//
// On generalized vertical layers the same relaxation runs with no flow
// condition, on the layers that hold water at the point (and, toward a
// source cell, at the source too): a layer below a column's bottom active
// layer holds no water, so what it would gain is no mass. A layer of the
// point's column is DZC(K) GVCSCL(L) HP(L) thick; the salt, fresh-water and
// heat totals and the mass taken out of the balance, which weighs the
// layers by the same stretch, are formed with that volume, so that both
// count what the column gained.
//
// Reads CDAWT, ICDASW, the point tables of card 66, CSERT, UHDY2, VHDX2, HP,
// CELLAREA, DZC, GVCSCL, LGVCP, LIJMAP; writes the assimilated fields, DAACC1..DAACC3,
// SALOUT, DYEOUT, TOXOUT2T, SEDOUT2T, SNDOUT2T.
#include <algorithm>

#include "platform/fformat.hpp"
#include "platform/units.hpp"
#include "state/balance.hpp"
#include "state/clock.hpp"
#include "state/constituents.hpp"
#include "state/controls.hpp"
#include "state/geometry.hpp"
#include "state/grid.hpp"
#include "state/hydro.hpp"
#include "state/series.hpp"
#include "transport/transport.hpp"

namespace tamo {

namespace {

float current_series(int K, int ns, int NC) {
  if (ns <= 0 || ns > CSERT.ubound(2) || NC < CSERT.lbound(3) || NC > CSERT.ubound(3) ||
      K < CSERT.lbound(1) || K > CSERT.ubound(1))
    return 0.0f;
  return CSERT(K, ns, NC);
}

// The point's series for constituent NC; members numbered above 7 have no
// column in the point record and so no series.
int point_series(int n, int NC) { return NC >= 1 && NC <= 7 ? NCDASER(n, NC) : 0; }

}  // namespace

void assimilate_concentrations(bool generalized_layers) {
  const float w = CDAWT;
  const bool flow_condition = !generalized_layers;
  const bool two_level_balance = I2TLMODE > 0 && IBALSW > 0;

  // The listing and the period totals.
  bool listing = false;
  const int unit = io::free_unit();
  if (N == 1) {
    io::open(unit, "CDATASM.DIA");
    io::close(unit, io::CloseMode::Delete);
    io::open(unit, "CDATASM.DIA");
    for (RArr2* a : {&DAACC1, &DAACC2, &DAACC3})
      for (int n = 1; n <= std::min(NCDA, a->ubound(2)); ++n)
        for (int d = 1; d <= std::min(NREFPER + 1, a->ubound(1)); ++d) (*a)(d, n) = 0.0f;
    listing = true;
  }
  const int NDAYA = NSTEPREF > 0 ? (N - N % NSTEPREF) / NSTEPREF + 1 : 1;
  if (N == NSTEPREF) {
    if (!listing) {
      io::OpenOptions append;
      append.position = io::FilePosition::Append;
      io::open(unit, "CDATASM.DIA", append);
    }
    io::fwrite(unit, "(A,2I12)", {" N,NDAYA = ", N, NDAYA});
    listing = true;
  }
  const bool booked = NDAYA >= 1 && NDAYA <= DAACC1.ubound(1);

  auto holds_water = [generalized_layers](int L, int K) { return !generalized_layers || LGVCP(L, K); };

  // One field of constituent NC: class cls, new level C; returns the mass added.
  auto relax = [&](int cls, int NC, auto&& C) {
    float added = 0.0f;
    const char* label = cls == 1 ? " SAL " : cls == 2 ? " TEM " : nullptr;
    for (int K = 1; K <= KC; ++K)
      for (int n = 1; n <= NCDA; ++n) {
        const int L = LIJMAP(ICDA(n), JCDA(n));
        const int ns = point_series(n, NC);
        const float series = current_series(K, ns, NC);
        auto list = [&] {
          if (listing && label)
            io::fwrite(unit, "(A,5I5,2F10.3)", {label, N, n, ICDA(n), JCDA(n), ns, series, C(L, K)});
        };
        list();
        const float old = C(L, K);
        // The layer's volume as it stands in the point's column (the stretch
        // is 1 on sigma layers, an exact factor).
        const float stretch = generalized_layers ? GVCSCL(L) : 1.0f;
        const float V = DZC(K) * CELLAREA(L) * stretch * HP(L);
        if (!holds_water(L, K)) {
          list();
        } else if (ICDASRC(n) == 0) {
          bool holds = true;
          if (flow_condition) {
            const int dir = ICDADIR(n);
            if (dir == 1) holds = UHDY2(L, K) >= 0.0f;
            if (dir == -1) holds = UHDY2(L, K) < 0.0f;
            if (dir == 2) holds = VHDX2(L, K) >= 0.0f;
            if (dir == -2) holds = VHDX2(L, K) < 0.0f;
          }
          if (ns > 0 && series > 0.0f && holds) {
            C(L, K) = w * series + (1.0f - w) * old;
            if (booked && cls == 1) {
              DAACC1(NDAYA, n) += w * (series - old) * V;
              // The fresh-water equivalent divides by the old salinity:
              // fresh water (no salt) adds nothing.
              if (old > 0.0f) DAACC2(NDAYA, n) += w * (1.0f - series / old) * V;
            }
            if (booked && cls == 2) DAACC3(NDAYA, n) += w * (series - old) * V;
          }
          list();
        } else if (ICDASRC(n) == 1) {
          list();
          const int LS = LIJMAP(ICDAREF(n), JCDAREF(n));
          if (holds_water(LS, K)) C(L, K) = w * C(LS, K) + (1.0f - w) * old;
        } else {
          list();
        }
        // The same volume, its factors in the order of the balance's sums.
        added += DZC(K) * stretch * HP(L) * CELLAREA(L) * (C(L, K) - old);
      }
    return added;
  };
  auto field = [](RArr2& a) { return [&a](int L, int K) -> float& { return a(L, K); }; };
  auto member = [](RArr3& a, int m) { return [&a, m](int L, int K) -> float& { return a(L, K, m); }; };

  if (ICDASW(1) > 0) {
    const float salt = relax(1, 1, field(SAL));
    if (two_level_balance) SALOUT -= salt;
  }
  if (ICDASW(2) > 0) relax(2, 2, field(TEM));
  if (ICDASW(3) > 0) {
    const float dye = relax(3, 3, field(DYE));
    if (two_level_balance) DYEOUT -= dye;
  }
  if (ICDASW(4) > 0) relax(4, 4, field(SFL));
  if (ICDASW(5) > 0)
    for (int m = 1; m <= NTOX; ++m) {
      const float mass = relax(5, NCTOX(m), member(TOX, m));
      if (two_level_balance && m <= TOXOUT2T.ubound(1)) TOXOUT2T(m) -= mass;
    }
  if (ICDASW(6) > 0)
    for (int m = 1; m <= NSED; ++m) {
      const float mass = relax(6, NCSED(m), member(SED, m));
      if (two_level_balance && m <= SEDOUT2T.ubound(1)) SEDOUT2T(m) -= mass;
    }
  if (ICDASW(7) > 0)
    for (int m = 1; m <= NSND; ++m) {
      const float mass = relax(7, NCSND(m), member(SND, m));
      if (two_level_balance && m <= SNDOUT2T.ubound(1)) SNDOUT2T(m) -= mass;
    }

  if (listing) io::close(unit);
}

}  // namespace tamo
