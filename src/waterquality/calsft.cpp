// One step of the behaving tracer SFL (constituent class 4): carried by the
// flow like any constituent, it also sinks, swims upward by time of day,
// flood or ebb and depth, holds back against the ebb near the bed, settles
// onto the bed (counted per unit bed area in SFLBED), dies off at a
// first-order rate and mixes in the vertical.
//
// Every process steps over the interval of the advection: DT (or DTDYN) on
// two-level runs and in the channel network, DT2 on three-level runs; the
// settling, migration and mixing act across the depth of the water column,
// the advection on the transport measure HPWQ (wqspan.hpp). The driver's
// transport fields are left as the driver set them; the hold-back and the
// migration work on the tracer's own copies (SFBQ1, SFBW).
//
// Reads the current behaviour values SFBSERT (loss rate, sinking speed,
// swimming speed, flood and ebb swimming depths, ebb hold-back factor, bed
// switch), the window and direction constants of "SFBSER.INP", the flood
// directions FLDANG1 (bed) and FLDANG2 (surface), the transport fields,
// AB and the layer factors. Writes SFL, SFL1, SFLBED, HWQI and the work
// fields of constituents.hpp.
#include <algorithm>
#include <cmath>
#include <numbers>

#include "state/clock.hpp"
#include "state/constants.hpp"
#include "state/constituents.hpp"
#include "state/controls.hpp"
#include "state/drivers.hpp"
#include "state/geometry.hpp"
#include "state/grid.hpp"
#include "state/hydro.hpp"
#include "state/mixing.hpp"
#include "state/series.hpp"
#include "state/wqstep.hpp"
#include "transport/team.hpp"
#include "waterquality/waterquality.hpp"
#include "waterquality/wqspan.hpp"
#include "waterquality/wqtransport.hpp"

namespace tamo {

namespace {

// The seven behaviour values of the current time, by name.
struct Behaviour {
  float dec;   // first-order loss rate (1/s); negative: no loss
  float snk;   // sinking speed, positive downward (m/s)
  float swm;   // swimming speed, positive upward (m/s); 0: settling only
  float dfl;   // depth below which the tracer swims up, flood side (m)
  float deb;   // the same on the ebb side (m)
  float ebf;   // ebb hold-back factor of the bottom-layer flow (used below 1)
  float bed;   // bed switch: settling onto the bed counted when positive
};

Behaviour current_behaviour() {
  return {SFBSERT(1), SFBSERT(2), SFBSERT(3), SFBSERT(4), SFBSERT(5), SFBSERT(6), SFBSERT(7)};
}

void size_work_fields() {
  for (RArr2* a : {&SFBFLX, &SFBWDN, &SFBW}) a->ensure(LC, Dim(0, KC));
  SFBFLOOD.ensure(LC, KC);
  SFBQ1.ensure(LC, 4);
  SFBWBOT.ensure(KC);
}

}  // namespace

namespace sft {

// 1 when the fraction of the day f lies outside the daily window [beg, end]
// (both bounds inside); a window with beg > end spans midnight.
int outside_window(float f, float beg, float end) {
  if (beg <= end) return f < beg || f > end ? 1 : 0;
  return f >= beg || f <= end ? 0 : 1;
}

// Whether a current towards theta (radians) runs on the flood side of the
// reference direction theta_r: within a quarter turn of it, the difference
// taken in (-pi, pi].
bool on_flood_side(float theta_r, float theta) {
  constexpr float pi = std::numbers::pi_v<float>, two_pi = 2.0f * std::numbers::pi_v<float>;
  float d = std::fmod(theta_r - theta, two_pi);
  if (d > pi) d -= two_pi;
  if (d <= -pi) d += two_pi;
  return std::fabs(d) < 1.5708f;
}

}  // namespace sft

void CALSFT(int /*ISTL*/) {
  size_work_fields();
  size_wq_transport();
  const Behaviour b = current_behaviour();
  const float dtau = wq_interval();
  const bool team = transport_team();
  const bool direction = SFBPAR6 > 0;
  const bool window = SFBPAR5 > 0;

  // 1. Daily window.
  int outwin = 0;
  if (window) {
    const float t = IDTDYN == 0 ? (float(N) * DT + TUNIT * TSTART) / 86400.0f : float(TIMESEC / 86400.0);
    outwin = sft::outside_window(t - std::trunc(t), SFBPAR3, SFBPAR4);
  }

  // 2. Flood/ebb side of each cell and layer from the cell-centre current
  // against the flood direction blended from bed to surface.
  if (direction) {
    for (int K = 1; K <= KC; ++K) SFBWBOT(K) = KC >= 2 ? float(KC - K) / float(KS) : 1.0f;
#pragma omp parallel for collapse(2) schedule(static) if (team)
    for (int K = 1; K <= KC; ++K)
      for (int L = 2; L <= LA; ++L) {
        const float wb = SFBWBOT(K);
        const float thr = FLDANG1(L) * wb + FLDANG2(L) * (1.0f - wb);
        const float u = 0.5f * SFULLC(L) * (UWQ(L, K) + UWQ(L + 1, K));
        const float v = 0.5f * SFULLC(L) * (VWQ(L, K) + VWQ(LNCELL(L), K));
        const float th = float(std::atan2(double(ROTNU(L) * u + ROTNV(L) * v),
                                          double(ROTEU(L) * u + ROTEV(L) * v) + 1.0e-12));
        SFBFLOOD(L, K) = sft::on_flood_side(thr, th) ? 1.0f : 0.0f;
      }
  }

  // Ebb hold-back of the bottom-layer flows, on the tracer's copy: the
  // driver's values are kept in SFBQ1 and put back after the advection.
  const bool hold_back = direction && b.ebf < 1.0f;
  if (hold_back) {
    for (int L = 2; L <= LA; ++L) {
      SFBQ1(L, 1) = UHDYWQ(L, 1);
      SFBQ1(L, 2) = VHDXWQ(L, 1);
      SFBQ1(L, 3) = UWQ(L, 1);
      SFBQ1(L, 4) = VWQ(L, 1);
      const float f = SFBFLOOD(L, 1) + (1.0f - SFBFLOOD(L, 1)) * b.ebf;
      UHDYWQ(L, 1) *= f;
      VHDXWQ(L, 1) *= f;
      UWQ(L, 1) *= f;
      VWQ(L, 1) *= f;
    }
  }

  // 3. Advection of the tracer as constituent 4.
  CALTRWQ(4, 0, SFL, SFL1);

  if (hold_back) {
    for (int L = 2; L <= LA; ++L) {
      UHDYWQ(L, 1) = SFBQ1(L, 1);
      VHDXWQ(L, 1) = SFBQ1(L, 2);
      UWQ(L, 1) = SFBQ1(L, 3);
      VWQ(L, 1) = SFBQ1(L, 4);
    }
  }

  // 4, 5. Vertical migration.
  if (b.swm == 0.0f) {
    // Settling only: implicit upwind from the surface down at the sinking
    // speed; the bottom layer settles onto the bed only when the bed
    // switch is on (then counted), otherwise it keeps what reaches it.
#pragma omp parallel for schedule(static) if (team)
    for (int L = 2; L <= LA; ++L) {
      const float rk = b.snk * dtau / wq_column_depth(L);
      if (KC >= 2) {
        SFL(L, KC) /= 1.0f + rk * DZIC(KC);
        for (int K = KC - 1; K >= 2; --K) {
          const float r = rk * DZIC(K);
          SFL(L, K) = (SFL(L, K) + r * SFL(L, K + 1)) / (1.0f + r);
        }
        const float r = rk * DZIC(1);
        SFL(L, 1) = b.bed > 0.0f ? (SFL(L, 1) + r * SFL(L, 2)) / (1.0f + r) : SFL(L, 1) + r * SFL(L, 2);
      } else if (b.bed > 0.0f) {
        SFL(L, 1) /= 1.0f + rk * DZIC(1);
      }
      if (b.bed > 0.0f) SFLBED(L) += b.snk * dtau * SFL(L, 1);
    }
  } else {
    // Migration: the tracer's vertical velocity at each interface (sinking,
    // or swimming by window, side and depth), split into its downward and
    // upward parts, each capped at a quarter of an equal layer per step,
    // then the explicit upwind update.
    const bool rules = direction && window;
    const float swm = b.swm, snk = b.snk;
#pragma omp parallel for schedule(static) if (team)
    for (int L = 2; L <= LA; ++L) {
      const float h = wq_column_depth(L);
      const float cap = 0.25f * h / (float(KC) * dtau);
      SFBW(L, 0) = b.bed > 0.0f ? -snk : 0.0f;
      SFBW(L, KC) = 0.0f;
      for (int K = 1; K < KC; ++K) {
        float w = -snk;
        if (rules) {
          const float fl = SFBFLOOD(L, K);
          if (outwin == 0) {
            const float d = h * float(KC - K) / float(KC);
            if (d > (fl > 0.0f ? b.dfl : b.deb)) w = swm;
          } else {
            w = (1.0f - fl) * w + fl * swm;
          }
        }
        SFBW(L, K) = w;
      }
      for (int K = 0; K <= KC; ++K) {
        SFBWDN(L, K) = std::fabs(std::min(SFBW(L, K), 0.0f));
        SFBW(L, K) = std::max(SFBW(L, K), 0.0f);
      }
      for (int K = 1; K < KC; ++K) {
        SFBWDN(L, K) = std::min(SFBWDN(L, K), cap);
        const float w = std::min(SFBW(L, K), cap) - SFBWDN(L, K);
        SFBW(L, K) = w;
        SFBFLX(L, K) = std::max(w, 0.0f) * SFL(L, K) + std::min(w, 0.0f) * SFL(L, K + 1);
      }
      SFBFLX(L, 0) = -std::min(SFBWDN(L, 0), cap) * SFL(L, 1);
      SFBFLX(L, KC) = 0.0f;
      if (b.bed > 0.0f) SFLBED(L) -= SFBFLX(L, 0) * dtau;
      for (int K = 1; K <= KC; ++K)
        SFL(L, K) += dtau * DZIC(K) * (SFBFLX(L, K - 1) - SFBFLX(L, K)) / h;
      // 6. Nothing crosses the bed after the step.
      SFBFLX(L, 0) = SFBW(L, 0) = SFBWDN(L, 0) = 0.0f;
    }
  }

  // 7. First-order loss.
  if (b.dec >= 0.0f) {
    const float f = 1.0f + b.dec * dtau;
#pragma omp parallel for collapse(2) schedule(static) if (team)
    for (int K = 1; K <= KC; ++K)
      for (int L = 2; L <= LA; ++L) SFL(L, K) /= f;
  }

  // 8-10. Implicit vertical mixing with the diffusivity AB, no flux through
  // the bed or the surface (the column solve of the water-quality mixing).
  if (KC > 1) {
    for (int L = 2; L <= LA; ++L) HWQI(L) = 1.0f / wq_column_depth(L);
#pragma omp parallel for schedule(static) if (team)
    for (int L = 2; L <= LA; ++L) {
      const float r = HWQI(L);
      float g = 0.0f;
      for (int K = 1; K <= KC; ++K) {
        const float c = K < KC ? -dtau * CDZLT(K) * AB(L, K) * r : 0.0f;
        const float a = K > 1 ? -dtau * CDZLB(K) * AB(L, K - 1) * r : 0.0f;
        const float beta = K == 1 ? 1.0f - c : 1.0f - c - a - a * g;
        SFL(L, K) = K == 1 ? SFL(L, 1) / beta : (SFL(L, K) - a * SFL(L, K - 1)) / beta;
        g = c / beta;
        SFBFLX(L, K) = g;  // the eliminated upper coefficient, kept for the back substitution
      }
      for (int K = KC - 1; K >= 1; --K) SFL(L, K) -= SFBFLX(L, K) * SFL(L, K + 1);
      SFBFLX(L, KC) = 0.0f;
    }
  }

  // 11. The result is the old level of the next step.
#pragma omp parallel for collapse(2) schedule(static) if (team)
  for (int K = 1; K <= KC; ++K)
    for (int L = 2; L <= LA; ++L) SFL1(L, K) = SFL(L, K);
}

}  // namespace tamo
