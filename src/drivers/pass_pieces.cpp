// The pass pieces both sigma drivers share (see pass_pieces.hpp).
//
// Fields written: TAUSX1, TAUSY1, the shear right-hand sides of the top
// interior interface in the main thread's TPSCR1, EXFUE, EXFVE, the layer
// levels W1/W2, V1/V2, U1/U2, VHDX1/VHDX2, UHDY1/UHDY2, the one-layer U, V,
// UHDY, VHDX, W, BUOY1, BUOY, the water-quality transports UHDYWQ, VHDXWQ,
// UWQ, VWQ, WWQ, HPWQ, HPWQ1 (with UHDY2E, VHDX2E as their depth sums), the
// solver extremes RSQMAX, RSQMIN, ITRMAX, ITRMIN, RAMPFAC, GBUOYNOW and the
// output counters and next steps.
#include "drivers/pass_pieces.hpp"

#include <omp.h>

#include <algorithm>
#include <string>
#include <utility>

#include "analysis/analysis.hpp"
#include "drivers/drivers.hpp"
#include "drivers/frame.hpp"
#include "drivers/run_files.hpp"
#include "forcing/forcing.hpp"
#include "internal/calbuoy.hpp"
#include "momentum/momentum.hpp"
#include "output/output.hpp"
#include "platform/cells.hpp"
#include "platform/fformat.hpp"
#include "platform/units.hpp"
#include "state/bed.hpp"
#include "state/clock.hpp"
#include "state/constants.hpp"
#include "state/constituents.hpp"
#include "state/controls.hpp"
#include "state/drivers.hpp"
#include "state/flow.hpp"
#include "state/forcing.hpp"
#include "state/geometry.hpp"
#include "state/grid.hpp"
#include "state/hydro.hpp"
#include "state/mixing.hpp"
#include "state/output.hpp"
#include "state/finite_state.hpp"
#include "state/section_timers.hpp"
#include "state/series.hpp"
#include "state/water_levels.hpp"
#include "state/work.hpp"
#include "transport/transport.hpp"
#include "waterquality/wqspan.hpp"

namespace tamo::pass {

void check_setup_members() {
  if (IWAVEOPT == 1) TAMO_REQUIRE(WAVEBL);
  if (IWAVEOPT == 2) TAMO_REQUIRE(WAVEFLD);
  TAMO_REQUIRE(CALTAUB);
  if (IHDIFF > 0) TAMO_REQUIRE(CALHDIFF);
  TAMO_REQUIRE(CALTSWIND);
}

void check_series_members() {
  TAMO_REQUIRE(CSERTUPD);
  TAMO_REQUIRE(CALVEGTS);
  TAMO_REQUIRE(CALQSRC);
  if (NPSER > 0) TAMO_REQUIRE(CALPRSER);
  if (IWLDASW > 0 || IUVDASW > 0) TAMO_REQUIRE(UVDASSIM);
}

void check_output_members(bool three_level, bool gvc) {
  // The outputs of a step.
  if (ITSOUT > 0) TAMO_REQUIRE(TSOUT);
  if (IDUMP > 0) TAMO_REQUIRE(FLDDUMP);
  if (!three_level && ITOXALL == 1) TAMO_REQUIRE(TOXALL);
  if (IRESAVG != 2 && IICM == 0) TAMO_REQUIRE(CALMMT);
  if (IDRIFT == 1) TAMO_REQUIRE(DRIFTER);
  if (ILRPD > 0 && ILRPD <= 2) TAMO_REQUIRE(LRPDTRK);
  if (ILRPD >= 3) TAMO_REQUIRE(GLMRES);
  if (!three_level && I2TLMODE > 0 && IBALSW > 0) TAMO_REQUIRE(BAL2T5);
  if (!three_level && !gvc && ISURFAMP == 1) TAMO_REQUIRE(SURFAMP);
  if (gvc && IVSFP == 1) TAMO_REQUIRE(VSFPOUT);
  if (gvc && I3DOUT == 1) TAMO_REQUIRE(OUT3D);
  if (IDISP == 2) TAMO_REQUIRE(DISTENSVD);
  if (IDISP == 3) TAMO_REQUIRE(DISTENLU);
  if (ILSHA == 1) TAMO_REQUIRE(LSHA);
  if (NRESPRTP >= NRESPRTC && NRESPRTP - NRESPRTC < NSTEPS) TAMO_REQUIRE(RESIDPRT);
  if (ISURFOUT > 0 && can_come_due(NSURFNXT)) TAMO_REQUIRE(SURFCON);
  if (!three_level && IBEDOUT > 0 && can_come_due(NBEDNXT)) TAMO_REQUIRE(BEDOUT);
  if ((IVECHOUT == 1 || IVECHOUT == 2) && can_come_due(NVECHNXT)) TAMO_REQUIRE(VECHOUT);
  if (IVCNVOUT > 0 && can_come_due(NVCNVNXT)) TAMO_REQUIRE(VELCNVOUT);
  for (int k = 1; k <= 7; ++k)
    if ((ICONHOUT(k) == 1 || ICONHOUT(k) == 2) && TRANSW(k) > 0 && can_come_due(NCONHNXT(k)))
      TAMO_REQUIRE(CONHOUT);
  for (int k = 1; k <= 7; ++k)
    if (ICNVOUT(k) > 0 && can_come_due(NCNVNXT(k))) TAMO_REQUIRE(CNVOUT);
  if (!three_level && (ICONHOUT(8) == 1 || IBEDBIN == 1) && can_come_due(NCONHNXT(8))) TAMO_REQUIRE(BEDBINOUT);
  const bool wq_restarts = IRSTOUT > 0 || IRSTOUT == -1 || IRSTOUT == -11;
  if (wq_restarts && IRSTOUT > 0 && static_cast<long long>(IRSTOUT) * NSTEPREF <= NSTEPS)
    TAMO_REQUIRE(RSTWRITE);
  if (wq_restarts && TRANSW(8) > 0 && IWQRST == 1) TAMO_REQUIRE(WWQWCRST);
  if (wq_restarts && TRANSW(8) > 0 && IWQBEN == 1 && ISMRST == 1) TAMO_REQUIRE(WWQSDRST);
  if (ISHOWSW == 1) TAMO_REQUIRE(SHOWOUT1);
  if (ISHOWSW == 2) TAMO_REQUIRE(SHOWOUT2);
  if (gvc && ISHOWSW == 3) TAMO_REQUIRE(SHOWOUT3);
  // The end of the run.
  TAMO_REQUIRE(RUNSUMPRT);
  if (IRSTOUT == -1 || IRSTOUT == -11) TAMO_REQUIRE(RSTWRITE);
  if (IRSTOUT == -2) TAMO_REQUIRE(RSTWMOD);
  if (!three_level && TRANSW(5) > 0 && IFOODCH > 0) TAMO_REQUIRE(FOODCHAIN);
}

void check_mixing_members(bool gvc) {
  if (KC <= 1) return;
  if (ITURBOPT == 1 && CLASSOPT(0) == 0) TAMO_REQUIRE(CALAVBOLD);
  if (ITURBOPT == 1 && CLASSOPT(0) > 0) {
    if (gvc)
      TAMO_REQUIRE(CALAVBGVC);
    else
      TAMO_REQUIRE(CALAVB);
  }
  if (ITURBOPT == 2) TAMO_REQUIRE(CALAVB2);
}

void check_turbulence_members(bool three_level, bool gvc) {
  if (KC <= 1) return;
  if (ITURBOPT == 1 && CLASSOPT(0) == 0) three_level ? TAMO_REQUIRE(CALQQ1OLD) : TAMO_REQUIRE(CALQQ2TOLD);
  if (ITURBOPT == 1 && CLASSOPT(0) > 0) {
    if (three_level)
      gvc ? TAMO_REQUIRE(CALQQ1GVC) : TAMO_REQUIRE(CALQQ1);
    else
      gvc ? TAMO_REQUIRE(CALQQ2TGVC) : TAMO_REQUIRE(CALQQ2T);
  }
  if (ITURBOPT == 2) TAMO_REQUIRE(CALQQ2);
}

void stresses_at_setup(int istl, int i2tlflg) {
  DriverMembers& m = members();
  if (IWAVEOPT == 1) m.WAVEBL();
  if (IWAVEOPT == 2) m.WAVEFLD();
  m.CALTAUB(istl, i2tlflg);
  if (IHDIFF > 0) m.CALHDIFF();
  N = -1;
  m.CALTSWIND();
#pragma omp parallel for schedule(static) if (frame::wide())
  for (int L = 2; L <= LA; ++L) {
    TAUSX1(L) = TAUSX(L);
    TAUSY1(L) = TAUSY(L);
  }
  frame::bottom_stress_previous();
  m.CALTAUB(istl, i2tlflg);
  frame::bottom_stress_new();
  N = 0;
  m.CALTSWIND();
}

void update_surface_stress() {
  RArr2& scr = thread_scratch().TPSCR1;
  const int su = shear_u_base() + KS, sv = shear_v_base() + KS;
  const float c = CDZFL(KS);
  // The model's own forcing keeps and uses the stress in the sweeps that
  // form it.
  if (LA >= 2 && members().CALTSWIND == real_members().CALTSWIND) {
    surface_stress_for_pass(SurfaceStressUse{scr.ptr(2, su), scr.ptr(2, sv), c});
    return;
  }
#pragma omp parallel for schedule(static) if (frame::wide())
  for (int L = 2; L <= LA; ++L) {
    TAUSX1(L) = TAUSX(L);
    TAUSY1(L) = TAUSY(L);
  }
  members().CALTSWIND();
#pragma omp parallel for schedule(static) if (frame::wide())
  for (int L = 2; L <= LA; ++L) {
    scr(L, su) -= c * TAUSX(L);
    scr(L, sv) -= c * TAUSY(L);
  }
}

void correct_explicit_forcing() {
#pragma omp parallel for schedule(static) if (frame::wide())
  for (int L = 2; L <= LA; ++L) {
    EXFUE(L) += DT * SUB(L) * DYFACU(L) * (TAUSX(L) - TAUSX1(L));
    EXFVE(L) += DT * SVB(L) * DXFACV(L) * (TAUSY(L) - TAUSY1(L));
  }
}

namespace {

// f(l0, n) for each block of the water cells, on the team's threads as the
// members' sweeps share the blocks out, so that each thread touches the
// cells it goes on to work on. f reads or writes `runs` runs of a block's
// cells (the layers of the fields it copies or clears): the team starts on
// a wide grid, or where that work is as large as a wide grid's loop over
// eight fields of one level.
template <class F>
void over_team_blocks(int runs, F&& f) {
  if (LA < 2) return;
  const bool team = frame::wide() || (static_cast<long>(LA) * runs > 32000L && omp_get_max_threads() > 1);
  const SweepBlocks blocks(2, LA, team);
#pragma omp parallel for schedule(static) if (team)
  for (int b = 0; b < blocks.count; ++b) {
    const auto [l0, n] = blocks[b];
    f(l0, n);
  }
}

}  // namespace

namespace {

struct LayerLevels {
  RArr2 *now, *one_back, *two_back;
};

// The layer fields in the order of their shift.
const LayerLevels kLayerLevels[] = {{&W, &W1, &W2}, {&V, &V1, &V2}, {&U, &U1, &U2},
                                    {&VHDX, &VHDX1, &VHDX2}, {&UHDY, &UHDY1, &UHDY2}};

// The layers of U and V read before the velocity member rewrites the new
// level, from U1 and V1: with bottom (a two-level pass, whose bottom
// friction takes the speed of both levels) the bottom layer, and under the
// ice drag, which takes the surface velocity, the surface layer.
//
// On generalized layers the bottom layer is each face's bottom active
// layer (KGVCU for U, KGVCV for V), and W also takes the interfaces that
// the velocity member keeps: those below each cell's bottom active layer
// (from 1, the bed interface 0 staying with its field) and the surface
// interface.
void restore_read_layers(bool bottom) {
  const int kc = KC;
  const bool surface = ICEOPT == 1;
  if (!frame::generalized_layers()) {
    if (!bottom && !surface) return;
    over_team_blocks(8, [&](int l0, int n) {
      for (int K = 1; K <= kc; K += std::max(kc - 1, 1)) {
        if (!(K == 1 && bottom) && !(K == kc && surface)) continue;
        std::copy(U1.ptr(l0, K), U1.ptr(l0, K) + n, U.ptr(l0, K));
        std::copy(V1.ptr(l0, K), V1.ptr(l0, K) + n, V.ptr(l0, K));
      }
    });
    return;
  }
  over_team_blocks(16, [&](int l0, int n) {
    if (surface) {
      std::copy(U1.ptr(l0, kc), U1.ptr(l0, kc) + n, U.ptr(l0, kc));
      std::copy(V1.ptr(l0, kc), V1.ptr(l0, kc) + n, V.ptr(l0, kc));
    }
    std::copy(W1.ptr(l0, kc), W1.ptr(l0, kc) + n, W.ptr(l0, kc));
    const int l1 = l0 + n;
    // By runs of cells with one bottom layer, layer by layer; cell by cell
    // between them.
    if (bottom)
      frame::by_layer_runs(
          KGVCU.ptr(1) - 1, KGVCV.ptr(1) - 1, l0, l1,
          [&](int a, int b, int ku, int kv) {
            std::copy(U1.ptr(a, ku), U1.ptr(b, ku), U.ptr(a, ku));
            std::copy(V1.ptr(a, kv), V1.ptr(b, kv), V.ptr(a, kv));
          },
          [&](int a, int b) {
            for (int L = a; L < b; ++L) {
              U(L, KGVCU(L)) = U1(L, KGVCU(L));
              V(L, KGVCV(L)) = V1(L, KGVCV(L));
            }
          });
    const int* kp = KGVCP.ptr(1) - 1;
    frame::by_layer_runs(
        kp, kp, l0, l1,
        [&](int a, int b, int k, int) {
          for (int K = 1; K < k && K < kc; ++K) std::copy(W1.ptr(a, K), W1.ptr(b, K), W.ptr(a, K));
        },
        [&](int a, int b) {
          for (int L = a; L < b; ++L)
            for (int K = 1; K < kp[L] && K < kc; ++K) W(L, K) = W1(L, K);
        });
  });
}

}  // namespace

void shift_layer_levels(bool two_back) {
  // The level two back takes the storage of the previous one, which then
  // takes the new level's values: one copy per field, not two.
  if (two_back)
    for (const LayerLevels& s : kLayerLevels) exchange_water_values(*s.two_back, *s.one_back);
  const int kc = KC;
  over_team_blocks(2 * 5 * kc, [&](int l0, int n) {
    for (const LayerLevels& s : kLayerLevels)
      for (int K = 1; K <= kc; ++K) {
        const float* from = s.now->ptr(l0, K);
        std::copy(from, from + n, s.one_back->ptr(l0, K));
      }
  });
}

void rotate_layer_levels() {
  for (const LayerLevels& s : kLayerLevels) rotate_water_values(*s.now, *s.one_back, *s.two_back);
  restore_read_layers(false);
}

void swap_layer_levels() {
  std::swap(W, W1);
  std::swap(V, V1);
  std::swap(U, U1);
  std::swap(VHDX, VHDX1);
  std::swap(UHDY, UHDY1);
  restore_read_layers(true);
}

void one_layer_velocities() {
#pragma omp parallel for schedule(static) if (frame::wide())
  for (int L = 2; L <= LA; ++L) {
    U(L, 1) = UHDYE(L) * RHU(L) * RDYFACU(L);
    UHDY(L, 1) = UHDYE(L);
    VHDX(L, 1) = VHDXE(L);
    V(L, 1) = VHDXE(L) * RHV(L) * RDXFACV(L);
    W(L, 1) = 0.0f;
  }
}

bool assimilating() { return IWLDASW > 0 || IUVDASW > 0; }

void series_and_sources(int istl) {
  DriverMembers& m = members();
  m.CSERTUPD(istl);
  m.CALVEGTS(istl);
  m.CALQSRC(istl);
  if (PSERT.allocated()) PSERT(0) = 0.0f;
  if (NPSER > 0) m.CALPRSER(istl);
  if (assimilating()) m.UVDASSIM(istl, 1);
}

void layer_velocities(bool gvc, int istl, int i2tlflg) {
  DriverMembers& m = members();
  {
    SectionTimer t;
    if (KC == 1) one_layer_velocities();
    (gvc ? m.CALUVWGVC : m.CALUVW)(istl, i2tlflg);
    t.add_to(TUVW, &WTUVW);
  }
  if (assimilating()) m.UVDASSIM(istl, 2);
}

void totals_and_checks(bool dye_to_log) {
  sediment_class_totals();
  check_extremes(dye_to_log);
  check_finite_state();
}

namespace {

// Position of the last maximum and minimum found in one field; kept from
// pass to pass so that a pass in which no cell beats the start values
// repeats the previous position.
struct ExtremePlace {
  int imax = 0, jmax = 0, kmax = 0, imin = 0, jmin = 0, kmin = 0;
};
ExtremePlace sal_place, tem_place, dye_place, sfl_place;

}  // namespace

void reset_extremes() { sal_place = tem_place = dye_place = sfl_place = ExtremePlace{}; }

namespace {

void scan_extremes(const RArr2& f, const char* name, ExtremePlace& at, bool also_log) {
  float vmax = -100000.0f, vmin = 100000.0f;
  for (int K = 1; K <= KC; ++K)
    for (int L = 2; L <= LA; ++L) {
      const float x = f(L, K);
      if (x > vmax) {
        vmax = x;
        at.imax = IL(L);
        at.jmax = JL(L);
        at.kmax = K;
      }
      if (x < vmin) {
        vmin = x;
        at.imin = IL(L);
        at.jmin = JL(L);
        at.kmin = K;
      }
    }
  const std::string tail = ",F14.4,5X,'I,J,K=',3I10)";
  const std::string fmax = std::string("('  ") + name + "MAX='" + tail;
  const std::string fmin = std::string("('  ") + name + "MIN='" + tail;
  for (int u : {6, 8}) {
    if (u == 8 && !also_log) continue;
    io::fwrite(u, fmax, {vmax, at.imax, at.jmax, at.kmax});
    io::fwrite(u, fmin, {vmin, at.imin, at.jmin, at.kmin});
  }
}

}  // namespace

void check_extremes(bool dye_to_log) {
  if (IEXTREM != 1 && IEXTREM != 2) return;
  io::fwrite(6, "('  N=',I10)", {N});
  if (IEXTREM == 2) scan_extremes(TEM, "TEM", tem_place, false);
  if (IEXTREM == 1) {
    scan_extremes(SAL, "SAL", sal_place, false);
    scan_extremes(DYE, "DYE", dye_place, dye_to_log);
    scan_extremes(SFL, "SFL", sfl_place, false);
  }
}

namespace {

template <class Second>
void closure(DriverMembers::Fn1 older, DriverMembers::Fn1 newer, Second second, DriverMembers::Fn1 background,
             int istl, float& total, float& wt_total) {
  if (KC <= 1) return;
  SectionTimer t;
  const bool first = ITURBOPT == 1 && CLASSOPT(0) >= 0;
  if (first && CLASSOPT(0) == 0) older(istl);
  if (first && CLASSOPT(0) > 0) newer(istl);
  if (ITURBOPT == 2) second();
  if (!first && ITURBOPT != 2 && background != nullptr) background(istl);
  t.add_to(total, &wt_total);
}

}  // namespace

void vertical_mixing(bool gvc, int istl) {
  DriverMembers& m = members();
  closure(m.CALAVBOLD, gvc ? m.CALAVBGVC : m.CALAVB, [&] { m.CALAVB2(istl); },
          gvc ? m.CALAVBKGGVC : m.CALAVBKG, istl, TAVB, WTAVB);
}

void turbulence_transport(bool three_level, bool gvc, int istl, int i2tlflg) {
  DriverMembers& m = members();
  const auto newer = three_level ? (gvc ? m.CALQQ1GVC : m.CALQQ1) : (gvc ? m.CALQQ2TGVC : m.CALQQ2T);
  closure(three_level ? m.CALQQ1OLD : m.CALQQ2TOLD, newer, [&] { m.CALQQ2(istl, i2tlflg); }, nullptr, istl,
          TQQQ, WTQQQ);
}

namespace {

// Exchange of the water-quality depth through the two-grid connections
// over the span (s) of the transports; then the water-quality and
// behaving-tracer steps, and the depth becomes the start depth of the next
// interval.
void exchange_and_water_quality_steps(float span) {
  for (int i = 1; i <= NGCON; ++i) {
    const int h = LGCON(i), c1 = LGCONI(i), c2 = LGCONJ(i);
    const float q1 = QGCONI(i), q2 = QGCONJ(i);
    const int kind = IGCTYP(i);
    if (kind == 1 || kind == 3) {
      HPWQ(h) += RCELLAREA(h) * span * q1;
      HPWQ(c1) -= RCELLAREA(c1) * span * q1;
    }
    if (kind == 2 || kind == 3) {
      HPWQ(h) += RCELLAREA(h) * span * q2;
      HPWQ(c2) -= RCELLAREA(c2) * span * q2;
    }
  }
  if (TRANSW(8) > 0) members().WQ3D();
  if (TRANSW(4) > 0) members().CALSFT(2);
#pragma omp parallel for schedule(static) if (frame::wide())
  for (int L = 2; L <= LA; ++L) HPWQ1(L) = HPWQ(L);
}

// Surface residual of continuity of the water-quality transports on
// generalized vertical layers, to "DIV3GVC.OUT" (recreated each time, no
// header): per cell the vertical transport (m/s) that the continuity of the
// top layer leaves at the surface interface, from the depth sums SU, SV of
// the stretched face flows (held in UHDY2E, VHDX2E, which the next external
// solve refills), the top layer's own face flows and the sources.
void write_layer_divergence() {
  for (int L = 1; L <= LC; ++L) UHDY2E(L) = VHDX2E(L) = 0.0f;
  for (int K = 1; K <= KC; ++K)
    for (int L = 2; L <= LA; ++L) {
      UHDY2E(L) += DZC(K) * UHDYWQ(L, K);
      VHDX2E(L) += DZC(K) * VHDXWQ(L, K);
    }
  for (int L = 2; L <= LA; ++L) {
    UHDY2E(L) *= GVCSCU(L);
    VHDX2E(L) *= GVCSCV(L);
  }
  const int u = io::free_unit();
  io::open(u, "DIV3GVC.OUT");
  io::close(u, io::CloseMode::Delete);
  io::open(u, "DIV3GVC.OUT");
  const int k = KC;
  for (int L = 2; L <= LA; ++L) {
    const int LN = LNCELL(L);
    const float top = GVCSCU(L + 1) * UHDYWQ(L + 1, k) - GVCSCU(L) * UHDYWQ(L, k) +
                      GVCSCV(LN) * VHDXWQ(LN, k) - GVCSCV(L) * VHDXWQ(L, k);
    const float sums = UHDY2E(L + 1) - UHDY2E(L) + VHDX2E(LN) - VHDX2E(L) - QSUME(L);
    const float r = WWQ(L, KC - 1) + RCELLAREA(L) * (QSUM(L, KC) + DZC(KC) * (GVCSCL(L) * sums - top));
    io::fwrite(u, "(2I6,E15.7)", {IL(L), JL(L), r});
  }
  io::close(u);
}

}  // namespace

void two_back_water_quality_transports(float span) {
#pragma omp parallel for schedule(static) if (frame::wide())
  for (int L = 2; L <= LA; ++L) {
    HPWQ(L) = HP(L);
    WWQ(L, 0) = 0.0f;
  }
#pragma omp parallel for collapse(2) schedule(static) if (frame::wide())
  for (int K = 1; K <= KC; ++K) {
    for (int L = 2; L <= LA; ++L) {
      UHDYWQ(L, K) = UHDY2(L, K);
      VHDXWQ(L, K) = VHDX2(L, K);
      UWQ(L, K) = U2(L, K);
      VWQ(L, K) = V2(L, K);
      WWQ(L, K) = W2(L, K);
    }
  }
  if (frame::generalized_layers() && IGVCDIAG == 3) write_layer_divergence();
  exchange_and_water_quality_steps(span);
}

void three_level_water_quality_transports() {
  // Generalized vertical layers take the two-back fields as they stand:
  // the means of the pass, which carry the water from the depth two levels
  // back to the new one. The interval starts from that depth, which a
  // correction pass of the last even step has moved away from the depth
  // the water-quality step ended on.
  if (frame::generalized_layers()) {
#pragma omp parallel for schedule(static) if (frame::wide())
    for (int L = 2; L <= LA; ++L) HPWQ1(L) = H2P(L);
    two_back_water_quality_transports(DT2);
    return;
  }
#pragma omp parallel for schedule(static) if (frame::wide())
  for (int L = 2; L <= LA; ++L) {
    UHDY2E(L) = 0.0f;
    VHDX2E(L) = 0.0f;
    HPWQ(L) = 0.25f * (2.0f * H1P(L) + H2P(L) + HP(L));
  }
  // Layer by layer over the cells: each thread keeps its own cells in every
  // layer (static schedule), so the depth sums need no barrier between
  // layers.
#pragma omp parallel if (frame::wide())
  {
    for (int K = 1; K <= KC; ++K) {
      const float dz = DZC(K);
#pragma omp for schedule(static) nowait
      for (int L = 2; L <= LA; ++L) {
        VHDXWQ(L, K) = 0.5f * (VHDX1(L, K) + VHDX2(L, K));
        UHDYWQ(L, K) = 0.5f * (UHDY1(L, K) + UHDY2(L, K));
        UWQ(L, K) = 0.5f * (U1(L, K) + U2(L, K));
        VWQ(L, K) = 0.5f * (V1(L, K) + V2(L, K));
        VHDX2E(L) += dz * VHDXWQ(L, K);
        UHDY2E(L) += dz * UHDYWQ(L, K);
      }
    }
  }
  water_quality_depths_and_steps();
}

void water_quality_depths_and_steps() {
  const float span = wq_interval();
  // Each thread keeps its own cells in every layer (static schedule), so
  // the upward recurrence of the vertical transport needs no barrier
  // between layers; the depth sums of the east and north neighbours were
  // finished before.
#pragma omp parallel if (frame::wide())
  {
    for (int K = 1; K <= KS; ++K) {
      const float dz = DZC(K);
#pragma omp for schedule(static) nowait
      for (int L = 2; L <= LA; ++L) {
        const int LN = LNCELL(L);
        const float D = UHDY2E(L + 1) - UHDY2E(L) + VHDX2E(LN) - VHDX2E(L);
        const float dk = UHDYWQ(L + 1, K) - UHDYWQ(L, K) + VHDXWQ(LN, K) - VHDXWQ(L, K);
        WWQ(L, K) = SWVEL(L) * (WWQ(L, K - 1) + RCELLAREA(L) * (dz * (D - dk - QSUME(L)) + QSUM(L, K)));
      }
    }
#pragma omp for schedule(static)
    for (int L = 2; L <= LA; ++L) {
      const int LN = LNCELL(L);
      const float D = UHDY2E(L + 1) - UHDY2E(L) + VHDX2E(LN) - VHDX2E(L);
      HPWQ(L) = PBMASK(L) * (HPWQ1(L) + span * RCELLAREA(L) * (QSUME(L) - D)) + (1.0f - PBMASK(L)) * HPWQ(L);
    }
  }
  exchange_and_water_quality_steps(span);
}

namespace {

// True while the buoyancy step knows both BUOY and BUOY1 to hold +0 in every
// water cell; dropped as soon as BUOY is no longer known to be zero.
bool both_levels_zero = false;

}  // namespace

void buoyancy(bool copy_previous) {
  if (!BUOYZERO) both_levels_zero = false;
  const bool was_zero = BUOYZERO, were_zero = both_levels_zero;
  // Zeros copied onto zeros, or cleared again, change nothing. Where the
  // equation of state is about to write every water value of BUOY, the
  // previous level takes its storage instead of a copy.
  const int kc = KC;
  const bool rewritten =
      BSC > 1.0E-6f && !buoyancy_constant() && members().CALBUOY == real_members().CALBUOY;
  if (copy_previous && !were_zero && rewritten)
    exchange_water_values(BUOY1, BUOY);
  else if (copy_previous && !were_zero)
    over_team_blocks(2 * kc, [kc](int l0, int n) {
      for (int K = 1; K <= kc; ++K) std::copy_n(BUOY.ptr(l0, K), n, BUOY1.ptr(l0, K));
    });
  if (BSC > 1.0E-6f) {
    members().CALBUOY();
  } else if (!was_zero) {
    over_team_blocks(kc, [kc](int l0, int n) {
      for (int K = 1; K <= kc; ++K) std::fill_n(BUOY.ptr(l0, K), n, 0.0f);
    });
    BUOYZERO = true;
  }
  both_levels_zero = BUOYZERO && (copy_previous ? was_zero : were_zero);
}

void log_line_and_solver_extremes() {
  if (ILOGSTEP > 0)
    io::fwrite(8, "('  N,ITER,RSQ,CFMAX,AVMA,AVMI,ABMA,ABMI',I10,I5,2E12.4,4(1X,F8.4))",
               {N, ITER, RSQ, CFMAX, AVMA, AVMI, ABMA, ABMI});
  RSQMAX = std::max(RSQMAX, RSQ);
  RSQMIN = std::min(RSQMIN, RSQ);
  ITRMAX = std::max(ITRMAX, ITER);
  ITRMIN = std::min(ITRMIN, ITER);
}

namespace {

int ILOGC = 0;

void restart_logs() {
  io::close(8, io::CloseMode::Delete);
  io::OpenOptions fresh;
  fresh.status = io::FileStatus::Replace;
  io::open(8, "TAMOLOG.OUT", fresh);
  if (IWETDRY > 0) io::remove_file("DRYWET.LOG");
  if (ICFLOUT == 1) io::remove_file("CFL.OUT");
}

}  // namespace

void reset_log_period() { ILOGC = 0; }

void start_clock(int istl) {
  TIMEDAY = static_cast<float>(TUNIT * TSTART / 86400.0f);
  WTL1 = 1.0f;
  WTL2 = 0.0f;
  ISTL = istl;
  NTIMLOGC = 0;
  N = 0;
  TIMELOG(N, TIMEDAY);
  NTIMLOGC = 1;
  NSTEPINC = 1;
  reset_log_period();
}

void log_period_and_ramps(int inc) {
  if (ILOGC == NLOGPER) {
    restart_logs();
    ILOGC = 0;
  }
  ILOGC += inc;
  if (N > NRAMPEND)
    RAMPFAC = 1.0f;
  else if (N <= NRAMPBEG)
    RAMPFAC = 0.0f;
  else
    RAMPFAC = static_cast<float>(N - NRAMPBEG) / static_cast<float>(NRAMPEND - NRAMPBEG + 1);
  GBUOYNOW = N <= NBUOYRMP ? static_cast<float>(N) / static_cast<float>(NBUOYRMP) * GBUOY : GBUOY;
}

namespace {

// A count-up output of period P: due when the counter has reached P; returns
// whether it was written.
template <class F>
bool count_up(int& counter, int period, F write) {
  if (counter >= period) {
    write();
    counter = period - counter + NSTEPINC;
    return true;
  }
  counter += NSTEPINC;
  return false;
}

// A next-step output with W writes per reference period.
template <class F>
void next_step(int& next, int writes_per_period, F write) {
  if (N < next) return;
  write();
  next += NSTEPREF / writes_per_period;
}

// A count-up output of the three-level drivers: written when the counter
// has reached P, which then restarts at 1; otherwise the counter advances.
template <class F>
void count_up_from_one(int& counter, int period, F write) {
  if (counter >= period) {
    write();
    counter = 1;
    return;
  }
  ++counter;
}

}  // namespace

namespace {

// The output schedules of the drivers: the two-level one, the three-level
// one and that of the channel network, whose triggers fire only on
// equality (a step never catches up on one that lies behind) and whose
// counted outputs restart at 1.
enum class Schedule { TwoLevel, ThreeLevel, Channel };

// A count-up output that fires only when the counter equals its period.
template <class F>
bool count_equal(int& counter, int period, F write) {
  if (counter == period) {
    write();
    counter = 1;
    return true;
  }
  ++counter;
  return false;
}

// A next-step output that fires only at its step.
template <class F>
void next_step_equal(int& next, int writes_per_period, F write) {
  if (N != next) return;
  write();
  next += NSTEPREF / writes_per_period;
}

void outputs(Schedule s, bool gvc) {
  DriverMembers& m = members();
  const bool three_level = s == Schedule::ThreeLevel, channel = s == Schedule::Channel;
  const bool two_level = s == Schedule::TwoLevel;
  const float tout = IDTDYN == 0 ? (static_cast<float>(N) * DT + TSTART * TUNIT) / TUNIT
                                 : static_cast<float>(TIMESEC / TUNIT);
  bool wflag = false;
  if (three_level) {
    // The three-level counters restart at 1 after each write.
    if (ITSOUT > 0) count_up_from_one(NTSOUTC, NTSOUTP, [&] { m.TSOUT(); });
    if (IDUMP > 0 && TDUMPBEG <= tout && tout <= TDUMPEND) count_up_from_one(NDUMPC, NDUMPP, [&] { m.FLDDUMP(); });
  } else if (channel) {
    if (ITSOUT > 0) wflag = count_equal(NTSOUTC, NTSOUTP, [&] { m.TSOUT(); });
    if (IDUMP > 0 && TDUMPBEG <= tout && tout <= TDUMPEND)
      wflag = count_equal(NDUMPC, NDUMPP, [&] { m.FLDDUMP(); }) || wflag;
  } else {
    if (ITSOUT > 0) wflag = count_up(NTSOUTC, NTSOUTP, [&] { m.TSOUT(); });
    if (IDUMP > 0 && TDUMPBEG <= tout && tout <= TDUMPEND)
      wflag = count_up(NDUMPC, NDUMPP, [&] { m.FLDDUMP(); }) || wflag;
  }
  if (two_level && ITOXALL == 1 && N >= TOXALLNXT) {
    m.TOXALL();
    TOXALLNXT += NSTEPREF / NTOXALLW;
  }
  if (ISEDBHYD > 0 && NSBHBEG <= N && N <= NSBHEND) {
    if (NSBHCNT == NSBHYDP) {
      m.SEDBEDHYD();
      NSBHCNT = 1;
    } else {
      ++NSBHCNT;
    }
  }
  if (!three_level && !gvc && IWETDRY >= 1 && IWETDRY <= 98 && wflag) append_volume_line();
  if (gvc && IVSFP == 1 && NVSFPMIN <= N && N <= NVSFPMAX) m.VSFPOUT();
  if (IRESAVG != 2 && (channel || IICM == 0)) m.CALMMT();
  if (IDRIFT == 1 && N >= NDRIFTBEG) m.DRIFTER();
  if (ILRPD > 0) {
    SectionTimer t;
    const int first = NLRPDBEG.allocated() ? NLRPDBEG(1) : 0;
    if (ILRPD <= 2 && N >= first) m.LRPDTRK();
    if (ILRPD >= 3 && N >= first) m.GLMRES();
    t.add_to(TLRPD, &WTLRPD);
  }
  if (three_level) {
    if (IBALSW > 0) {
      m.CALBAL5();
      N % 2 == 0 ? m.CBALEV5() : m.CBALOD5();
    }
    if (IBUDGET > 0) m.BUDGET5();
  } else {
    if (channel && IBUDGET > 0) m.BUDGET5();
    if (I2TLMODE > 0 && IBALSW > 0) m.BAL2T5();
    if (two_level && !gvc && ISURFAMP == 1) m.SURFAMP();
  }
  if (N >= NDISPBEG && NCORCNT == 1) {
    if (IDISP == 2) m.DISTENSVD();
    if (IDISP == 3) m.DISTENLU();
  }
  // The harmonic sample is taken in the pass that reaches its step, so a
  // pass that steps over it under the dynamic step takes it late, not never.
  if (ILSHA == 1 && N - NSTEPINC < NLSHANXT && NLSHANXT <= N) {
    m.LSHA();
    const int inc = NSTEPREF / 24;
    if (inc > 0)
      while (NLSHANXT <= N) NLSHANXT += inc;
  }
  if (NRESPRTC == NRESPRTP) {
    NRESPRTC = 1;
    m.RESIDPRT();
  } else {
    ++NRESPRTC;
  }
  auto scheduled = [channel](int& next, int writes, auto write) {
    if (channel)
      next_step_equal(next, writes, write);
    else
      next_step(next, writes, write);
  };
  if (channel ? ISURFOUT == 1 : ISURFOUT > 0) scheduled(NSURFNXT, NSURFWPP, [&] { m.SURFCON(); });
  if (two_level && IBEDOUT > 0) next_step(NBEDNXT, NBEDWPP, [&] { m.BEDOUT(); });
  if (channel ? IVECHOUT > 0 : IVECHOUT == 1 || IVECHOUT == 2) scheduled(NVECHNXT, NVECHWPP, [&] { m.VECHOUT(); });
  if (IVCNVOUT > 0) scheduled(NVCNVNXT, NVCNVWPP, [&] { m.VELCNVOUT(); });
  // The first toxic goes out through the work array, filled only for a
  // write that is due.
  const RArr2* fields[8] = {nullptr, &SAL, &TEM, &DYE, &SFL, &WRK3DB, &SEDT, &SNDT};
  for (int k = 1; k <= 7; ++k)
    if (ICONHOUT(k) == 1 || (!channel && ICONHOUT(k) == 2))
      scheduled(NCONHNXT(k), NCONHWPP(k), [&] {
        if (TRANSW(k) <= 0) return;
        if (k == 5)
          for (int K = 1; K <= KC; ++K)
            for (int L = 1; L <= LC; ++L) WRK3DB(L, K) = TOX(L, K, 1);
        m.CONHOUT(k, *fields[k]);
      });
  for (int k = 1; k <= 7; ++k)
    if (ICNVOUT(k) > 0) scheduled(NCNVNXT(k), NCNVWPP(k), [&] { m.CNVOUT(k); });
  if (two_level && (ICONHOUT(8) == 1 || IBEDBIN == 1)) next_step(NCONHNXT(8), NCONHWPP(8), [&] { m.BEDBINOUT(0); });
  // The three-dimensional dump is due in the pass that reaches its step, so
  // a pass that steps over it under the dynamic step writes it late, not
  // never.
  if (gvc && I3DOUT == 1 && N - NSTEPINC < N3DNXT && N3DNXT <= N) {
    m.OUT3D();
    const int inc = N3DWPP > 0 ? NSTEPREF / N3DWPP : 0;
    if (inc > 0)
      while (N3DNXT <= N) N3DNXT += inc;
  }
  if (IRSTOUT > 0 && N % (static_cast<long long>(IRSTOUT) * NSTEPREF) == 0) {
    m.RSTWRITE(0);
    if (TRANSW(8) > 0) {
      if (IWQRST == 1) m.WWQWCRST();
      if (IWQBEN == 1 && ISMRST == 1) m.WWQSDRST();
    }
  }
  if (NTIMLOGC == NSTEPREF) {
    TIMELOG(N, TIMEDAY);
    NTIMLOGC = 1;
  } else {
    ++NTIMLOGC;
  }
  if (ISHOWSW == 1) m.SHOWOUT1();
  if (ISHOWSW == 2) m.SHOWOUT2();
  if (gvc && ISHOWSW == 3) m.SHOWOUT3();
}

}  // namespace

void step_outputs(bool three_level, bool gvc) {
  outputs(three_level ? Schedule::ThreeLevel : Schedule::TwoLevel, gvc);
}

void channel_step_outputs() { outputs(Schedule::Channel, false); }

namespace {

// The end of every driver's run: timing, run summary, restarts and the
// final harmonic analysis.
void summary_and_restarts(SectionTimer& whole) {
  DriverMembers& m = members();
  whole.add_to(THDMT, &WTHDMT);
  m.RUNSUMPRT();
  if (IRSTOUT == -1 || IRSTOUT == -11) {
    m.RSTWRITE(0);
    if (TRANSW(8) > 0) {
      if (IWQRST == 1) m.WWQWCRST();
      if (IWQBEN == 1 && ISMRST == 1) m.WWQSDRST();
    }
  }
  if (IRSTOUT == -2) m.RSTWMOD();
  LSHAFIN = 1;
  if (ILSHA == 1) m.LSHA();
}

}  // namespace

void channel_end_of_run(SectionTimer& whole) { summary_and_restarts(whole); }

void end_of_run(SectionTimer& whole, bool three_level) {
  DriverMembers& m = members();
  summary_and_restarts(whole);
  write_cflmax();
  if (three_level) return;
  if (IDRYOPT < 0) write_dryloss();
  if (TRANSW(5) > 0 && IFOODCH > 0) m.FOODCHAIN(1);
  if (I2TLMODE > 0 && IBALSW > 0) m.BAL2T5();
}

}  // namespace tamo::pass

