// Assimilation of observed water levels and velocities.
//
// Water level: at each point a volume source spread over the layers
// restores the fraction FWLDA of the difference between the observed level
// and the model level per step, Q = FWLDA CELLAREA (ETA - HP - BELV) / dt.
// Velocity: at each point a body force per layer at the cell's west and
// south faces nudges the face velocity toward the observed one,
//
//   FBODYX = A HU (TX - B U - (1 - B) UREF) / dt,
//
// with A = UVDAP1, B = UVDAP2 and UREF the old level (two-level pass) or the
// pass mean (three-level pass); the part B of the nudging is taken
// implicitly by the free-surface solve through UVDAIMPU, UVDAIMPV, the mean
// of A B over the observations that touch each face. Observed east and
// north components are turned to the grid axes once per pass with the
// coefficients of the wind set-up; a component of -998 or less is missing
// and nudges nothing (its partner is then turned as if it were 0).
//
// Phase 1 (before the free-surface solve): current observations, QSUMDA,
// the targets UVDATX, UVDATY and the weights. Phase 2 (after the layer
// velocities): FBODYX, FBODYY. Reads PSERT, the observed series or the map
// targets, HP, BELV, HU, HV, U, V, U1, V1, U2, V2, SWVEL, WSTRXX..WSTRYY and
// the layer scale factors of the generalized vertical grid.
#include <algorithm>

#include "forcing/forcing.hpp"
#include "forcing/series_time.hpp"
#include "state/clock.hpp"
#include "state/constants.hpp"
#include "state/controls.hpp"
#include "state/forcing.hpp"
#include "state/geometry.hpp"
#include "state/grid.hpp"
#include "state/hydro.hpp"
#include "state/series.hpp"

namespace tamo {

using namespace forcing_detail;

namespace {

constexpr float kMissing = -99999.9f;
inline bool present(float x) { return x > -998.0f; }

// Observed velocity series at the step-end time; a missing bracketing
// point keeps the observation missing (the upper point's value first).
void observed_velocities() {
  const int kc = KC;
  UVSERT.ensure(kc, Dim(0, NUVSER));
  VVSERT.ensure(kc, Dim(0, NUVSER));
  for (int k = 1; k <= kc; ++k) UVSERT(k, 0) = VVSERT(k, 0) = 0.0f;
  for (int ns = 1; ns <= NUVSER; ++ns) {
    const float t = series_time(UVSTFAC(ns), TimeBase::StepEnd, 2);
    const SeriesBracket b = bracket(SeriesKind::ObservedVelocity, ns, 0, UVSTIME.ptr(1, ns), UVSNPT(ns),
                                    UVSPTR(ns), t, "UVSER.INP");
    const int j1 = b.j, j2 = std::min(b.j + 1, std::max(UVSNPT(ns), 1));
    auto value = [&](const RArr3& v, int k) {
      const float lo = v(j1, k, ns), hi = v(j2, k, ns);
      if (!present(hi)) return hi;
      if (!present(lo)) return lo;
      return b.w1 * lo + b.w2 * hi;
    };
    for (int k = 1; k <= kc; ++k) {
      UVSERT(k, ns) = value(UVSERU, k);
      VVSERT(k, ns) = value(UVSERV, k);
    }
  }
}

void water_levels(float dti) {
  for (int n = 1; n <= NWLDA; ++n) {
    const int L = LIJMAP(ICWLDA(n), JRWLDA(n));
    const float eta = PSERT(NSWLDA(n)) * GI;
    const float q = present(eta) ? FWLDA(n) * dti * CELLAREA(L) * (eta - (HP(L) + BELV(L))) : 0.0f;
    const float f = IGVC == 1 ? GVCSCL(L) : 1.0f;
    for (int k = 1; k <= KC; ++k) QSUMDA(L, k) = f * DZC(k) * q;
  }
}

// Targets on the grid axes and the implicit weights of the faces.
void targets_and_weights() {
  const int kc = KC;
  for (int n = 1; n <= NUVDA; ++n) {
    const int L = LIJMAP(IUVDA(n), JUVDA(n));
    const int ns = IUVDASER(n);
    const float ab = UVDAP1(n) * UVDAP2(n);
    for (int k = 1; k <= kc; ++k) {
      const float e = NUVSER > 0 ? UVSERT(k, ns) : UVDAU(n, k);
      const float q = NUVSER > 0 ? VVSERT(k, ns) : UVDAV(n, k);
      const float e0 = present(e) ? e : 0.0f, q0 = present(q) ? q : 0.0f;
      float tx = present(e) ? WSTRXX(L) * e0 + WSTRXY(L) * q0 : kMissing;
      float ty = present(q) ? WSTRYX(L) * e0 + WSTRYY(L) * q0 : kMissing;
      if (SWVEL(L) < 0.5f) tx = ty = 0.0f;
      UVDATX(n, k) = tx;
      UVDATY(n, k) = ty;
      if (present(tx))
        for (int f : {L, L + 1}) {
          UVDAIMPU(f) += ab;
          UVDANU(f) += 1;
        }
      if (present(ty))
        for (int f : {L, LNCELL(L)}) {
          UVDAIMPV(f) += ab;
          UVDANV(f) += 1;
        }
    }
  }
  for (int L = 1; L <= LC; ++L) {
    if (UVDANU(L) > 0) UVDAIMPU(L) /= static_cast<float>(UVDANU(L));
    if (UVDANV(L) > 0) UVDAIMPV(L) /= static_cast<float>(UVDANV(L));
  }
}

// Depth-uniform force: the thickness-weighted sum over the layers, in the
// active layers of the face on the generalized vertical grid.
void depth_uniform(RArr2& f, int L, float scale, int kbot) {
  float s = 0.0f;
  for (int k = 1; k <= KC; ++k) s += DZC(k) * f(L, k);
  s *= scale;
  for (int k = kbot; k <= KC; ++k) f(L, k) = s;
}

void body_forces(int ISTL, float dti) {
  const int kc = KC;
  const RArr2& uref = ISTL == 2 ? U1 : U2;
  const RArr2& vref = ISTL == 2 ? V1 : V2;
  for (int n = 1; n <= NUVDA; ++n) {
    const int L = LIJMAP(IUVDA(n), JUVDA(n));
    const float a = UVDAP1(n), b = UVDAP2(n);
    for (int k = 1; k <= kc; ++k) {
      const float tx = UVDATX(n, k), ty = UVDATY(n, k);
      FBODYX(L, k) = present(tx) ? dti * a * HU(L) * (tx - b * U(L, k) - (1.0f - b) * uref(L, k)) : 0.0f;
      FBODYY(L, k) = present(ty) ? dti * a * HV(L) * (ty - b * V(L, k) - (1.0f - b) * vref(L, k)) : 0.0f;
    }
    if (IUVDASW == 1) {
      const bool gvc = IGVC == 1;
      depth_uniform(FBODYX, L, gvc ? GVCSCU(L) : 1.0f, gvc ? KGVCU(L) : 1);
      depth_uniform(FBODYY, L, gvc ? GVCSCV(L) : 1.0f, gvc ? KGVCV(L) : 1);
    }
  }
}

}  // namespace

void UVDASSIM(int ISTL, int phase) {
  float dti = 1.0f / (ISTL == 2 ? DT : DT2);
  if (IDTDYN != 0) dti = 1.0f / DTDYN;
  const bool velocity = IUVDASW > 0;

  // The weights are rebuilt every pass; the body forces only where the
  // assimilation owns them, so forces read from "FBODY.INP" survive the
  // water-level assimilation.
  UVDANU.ensure(LC);
  UVDANV.ensure(LC);
  for (int L = 1; L <= LC; ++L) {
    UVDAIMPU(L) = UVDAIMPV(L) = 0.0f;
    UVDANU(L) = UVDANV(L) = 0;
  }
  if (velocity) {
    FBODYX.fill(0.0f);
    FBODYY.fill(0.0f);
    UVDATX.ensure(std::max(NUVDA, 1), KC);
    UVDATY.ensure(std::max(NUVDA, 1), KC);
  }

  if (phase == 1) {
    if (NUVSER > 0) observed_velocities();
    if (IWLDASW > 0) water_levels(dti);
    if (velocity) targets_and_weights();
  } else if (phase == 2 && velocity) {
    body_forces(ISTL, dti);
  }
}

}  // namespace tamo
