// The two-time-level sigma driver: set-up of the first step, the run clock,
// the pass of every step in its fixed order, the output schedule and the
// end of the run.
#include <algorithm>
#include <cmath>
#include <string>
#include <type_traits>

#include "analysis/analysis.hpp"
#include "control/timing.hpp"
#include "drivers/caldtdyn.hpp"
#include "drivers/drivers.hpp"
#include "drivers/frame.hpp"
#include "drivers/members.hpp"
#include "drivers/run_files.hpp"
#include "momentum/momentum.hpp"
#include "platform/fformat.hpp"
#include "platform/stop.hpp"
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
#include "state/series.hpp"
#include "state/work.hpp"
#include "transport/transport.hpp"

namespace tamo {

namespace {

// Time level and flag of every member call of a two-level run.
constexpr int kISTL = 2;
constexpr int kI2TLFLG = 1;

// ---- Checks at entry -------------------------------------------------------

// Stops with the not-built message when the routine selected is still a stub
// (a test double in the table is never one).
template <class F>
void require(F current, F real, const char* name) {
  if (current == real && is_not_built(name)) not_built(name);
}

#define TAMO_REQUIRE(NAME) require(members().NAME, real_members().NAME, #NAME)

// Whether a next-step output switched on can come due within the run.
bool can_come_due(int next_step) { return next_step <= NSTEPS; }

// The members the switches select, in the order the run would first call
// them, so that a run that cannot be completed stops before its first pass.
void check_selected_members() {
  // Set-up and the pass.
  if (IWAVEOPT == 1) TAMO_REQUIRE(WAVEBL);
  if (IWAVEOPT == 2) TAMO_REQUIRE(WAVEFLD);
  TAMO_REQUIRE(CALTAUB);
  if (IHDIFF > 0) TAMO_REQUIRE(CALHDIFF);
  TAMO_REQUIRE(CALTSWIND);
  if (NSTEPS <= 0) return;
  if (I2TLMODE > 0 && IBALSW > 0) TAMO_REQUIRE(BAL2T1);
  if (KC > 1 && ITURBOPT == 1 && CLASSOPT(0) == 0) TAMO_REQUIRE(CALAVBOLD);
  if (KC > 1 && ITURBOPT == 1 && CLASSOPT(0) > 0) TAMO_REQUIRE(CALAVB);
  if (KC > 1 && ITURBOPT == 2) TAMO_REQUIRE(CALAVB2);
  if (I2TLMODE == 1) TAMO_REQUIRE(CALEXP2T);
  if (I2TLMODE == 2) TAMO_REQUIRE(CALIMP2T);
  TAMO_REQUIRE(CSERTUPD);
  TAMO_REQUIRE(CALVEGTS);
  TAMO_REQUIRE(CALQSRC);
  if (NPSER > 0) TAMO_REQUIRE(CALPRSER);
  if (IWLDASW > 0 || IUVDASW > 0) TAMO_REQUIRE(UVDASSIM);
  if (IMDCHAN == 0 && IWETDRY == 0) TAMO_REQUIRE(CALPUV2T);
  if (IMDCHAN > 0 || IWETDRY > 0) TAMO_REQUIRE(CALPUV2TDRY);
  TAMO_REQUIRE(CALUVW);
  if (ICONCSW == 1) TAMO_REQUIRE(CALCONC);
  require_sediment_step();
  if (ICONCSW >= 2 || ICONCSW == -1) TAMO_REQUIRE(CALCONC_PAR);
  if (TRANSW(8) > 0) TAMO_REQUIRE(WQ3D);
  if (TRANSW(4) > 0) TAMO_REQUIRE(CALSFT);
  if (I2TLMODE > 0 && IBALSW > 0) TAMO_REQUIRE(BAL2T4);
  if (KC > 1 && ITURBOPT == 1 && CLASSOPT(0) == 0) TAMO_REQUIRE(CALQQ2TOLD);
  if (KC > 1 && ITURBOPT == 1 && CLASSOPT(0) > 0) TAMO_REQUIRE(CALQQ2T);
  if (KC > 1 && ITURBOPT == 2) TAMO_REQUIRE(CALQQ2);
  // The outputs of the pass.
  if (ITSOUT > 0) TAMO_REQUIRE(TSOUT);
  if (IDUMP > 0) TAMO_REQUIRE(FLDDUMP);
  if (ITOXALL == 1) TAMO_REQUIRE(TOXALL);
  if (IRESAVG != 2 && IICM == 0) TAMO_REQUIRE(CALMMT);
  if (IDRIFT == 1) TAMO_REQUIRE(DRIFTER);
  if (ILRPD > 0 && ILRPD <= 2) TAMO_REQUIRE(LRPDTRK);
  if (ILRPD >= 3) TAMO_REQUIRE(GLMRES);
  if (I2TLMODE > 0 && IBALSW > 0) TAMO_REQUIRE(BAL2T5);
  if (ISURFAMP == 1) TAMO_REQUIRE(SURFAMP);
  if (IDISP == 2) TAMO_REQUIRE(DISTENSVD);
  if (IDISP == 3) TAMO_REQUIRE(DISTENLU);
  if (ILSHA == 1) TAMO_REQUIRE(LSHA);
  if (NRESPRTP >= NRESPRTC && NRESPRTP - NRESPRTC < NSTEPS) TAMO_REQUIRE(RESIDPRT);
  if (ISURFOUT > 0 && can_come_due(NSURFNXT)) TAMO_REQUIRE(SURFCON);
  if (IBEDOUT > 0 && can_come_due(NBEDNXT)) TAMO_REQUIRE(BEDOUT);
  if ((IVECHOUT == 1 || IVECHOUT == 2) && can_come_due(NVECHNXT)) TAMO_REQUIRE(VECHOUT);
  if (IVCNVOUT > 0 && can_come_due(NVCNVNXT)) TAMO_REQUIRE(VELCNVOUT);
  for (int k = 1; k <= 7; ++k)
    if ((ICONHOUT(k) == 1 || ICONHOUT(k) == 2) && TRANSW(k) > 0 && can_come_due(NCONHNXT(k)))
      TAMO_REQUIRE(CONHOUT);
  for (int k = 1; k <= 7; ++k)
    if (ICNVOUT(k) > 0 && can_come_due(NCNVNXT(k))) TAMO_REQUIRE(CNVOUT);
  if ((ICONHOUT(8) == 1 || IBEDBIN == 1) && can_come_due(NCONHNXT(8))) TAMO_REQUIRE(BEDBINOUT);
  const bool wq_restarts = IRSTOUT > 0 || IRSTOUT == -1 || IRSTOUT == -11;
  if (wq_restarts && IRSTOUT > 0 && static_cast<long long>(IRSTOUT) * NSTEPREF <= NSTEPS)
    TAMO_REQUIRE(RSTWRITE);
  if (wq_restarts && TRANSW(8) > 0 && IWQRST == 1) TAMO_REQUIRE(WWQWCRST);
  if (wq_restarts && TRANSW(8) > 0 && IWQBEN == 1 && ISMRST == 1) TAMO_REQUIRE(WWQSDRST);
  if (ISHOWSW == 1) TAMO_REQUIRE(SHOWOUT1);
  if (ISHOWSW == 2) TAMO_REQUIRE(SHOWOUT2);
  // The end of the run.
  TAMO_REQUIRE(RUNSUMPRT);
  if (IRSTOUT == -1 || IRSTOUT == -11) TAMO_REQUIRE(RSTWRITE);
  if (IRSTOUT == -2) TAMO_REQUIRE(RSTWMOD);
  if (TRANSW(5) > 0 && IFOODCH > 0) TAMO_REQUIRE(FOODCHAIN);
}

#undef TAMO_REQUIRE

void check_controls() {
  check_surfamp_step();
  check_dispersion_step();
  // The residual averaging is skipped when the ICM linkage is chosen, so no
  // ICM file would ever be written.
  if (IWASP == 99)
    fatal({" IWASP = 99 ON CARD 5 SELECTS THE ICM LINKAGE, WHICH THE TWO-TIME-LEVEL SIGMA DRIVER",
           " DOES NOT WRITE: CHOOSE ANOTHER LINKAGE OPTION"},
          {6, 7, 8});
  // The budget series advances its next step by NSTEPREF / NTOXALLW.
  if (ITOXALL == 1 && NTOXALLW <= 0)
    fatal({" ITOXALL = 1 ON CARD 441 NEEDS A POSITIVE NUMBER OF BUDGET WRITES PER REFERENCE",
           " PERIOD NTOXALLW, WHICH IS " + std::to_string(NTOXALLW)},
          {6, 7, 8});
  check_two_level_flow_controls();
}

// ---- Pieces of the pass ------------------------------------------------------

// Keeps the surface stress of the previous call, calls the wind routine and
// removes the surface stress from the shear equation of the top interior
// interface.
void update_surface_stress() {
#pragma omp parallel for schedule(static) if (frame::wide())
  for (int L = 2; L <= LA; ++L) {
    TAUSX1(L) = TAUSX(L);
    TAUSY1(L) = TAUSY(L);
  }
  members().CALTSWIND();
  RArr2& scr = thread_scratch().TPSCR1;
  const int su = shear_u_base() + KS, sv = shear_v_base() + KS;
  const float c = CDZFL(KS);
#pragma omp parallel for schedule(static) if (frame::wide())
  for (int L = 2; L <= LA; ++L) {
    scr(L, su) -= c * TAUSX(L);
    scr(L, sv) -= c * TAUSY(L);
  }
}

// The change of the surface stress over the pass, added to the
// depth-integrated explicit forcing when the stress is updated before the
// external solve.
void correct_explicit_forcing() {
#pragma omp parallel for schedule(static) if (frame::wide())
  for (int L = 2; L <= LA; ++L) {
    EXFUE(L) += DT * SUB(L) * DYFACU(L) * (TAUSX(L) - TAUSX1(L));
    EXFVE(L) += DT * SVB(L) * DXFACV(L) * (TAUSY(L) - TAUSY1(L));
  }
}

// Net inflow of the pass into the cells whose surface is free, added to the
// running volume of the volume-elevation table.
void advance_table_volume() {
  double q = 0.0;
  for (int L = 2; L <= LA; ++L)
    if (PBMASK(L) != 0.0f) q += static_cast<double>(QSUME(L)) - INFILQ(L) - EVAPQ(L);
  const double dv = static_cast<double>(DT) * NSTEPINC * q;
  VOLTOT = static_cast<float>(VOLTOT + dv);
  VOLTOT0 = static_cast<float>(VOLTOT0 + dv);
}

// The new level of the layer velocities and flows becomes the previous
// one: one contiguous copy per field and layer of cells 2..LA. The pass
// means U2, V2, W2, UHDY2, VHDX2 are not shifted, since CALUVW forms them
// from the two levels before anything reads them.
void shift_layer_levels() {
  struct Shift {
    const RArr2* from;
    RArr2* to;
  };
  const Shift shifts[] = {{&W, &W1}, {&V, &V1}, {&U, &U1}, {&VHDX, &VHDX1}, {&UHDY, &UHDY1}};
  constexpr int nf = static_cast<int>(sizeof(shifts) / sizeof(shifts[0]));
  const int n = LA - 1;
  if (n <= 0) return;
#pragma omp parallel for schedule(static) if (frame::wide())
  for (int i = 0; i < nf * KC; ++i) {
    const Shift& s = shifts[i % nf];
    const int K = 1 + i / nf;
    const float* from = s.from->ptr(2, K);
    std::copy(from, from + n, s.to->ptr(2, K));
  }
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

// Position of the last maximum and minimum found in one field; kept from
// pass to pass so that a pass in which no cell beats the start values
// repeats the previous position.
struct ExtremePlace {
  int imax = 0, jmax = 0, kmax = 0, imin = 0, jmin = 0, kmin = 0;
};
ExtremePlace sal_place, tem_place, dye_place, sfl_place;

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

void check_extremes() {
  if (IEXTREM != 1 && IEXTREM != 2) return;
  io::fwrite(6, "('  N=',I10)", {N});
  if (IEXTREM == 2) scan_extremes(TEM, "TEM", tem_place, false);
  if (IEXTREM == 1) {
    scan_extremes(SAL, "SAL", sal_place, false);
    scan_extremes(DYE, "DYE", dye_place, true);
    scan_extremes(SFL, "SFL", sfl_place, false);
  }
}

void water_quality_transports() {
  if (TRANSW(4) <= 0 && TRANSW(8) <= 0) return;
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
  // Exchange through the two-grid connections over the span of the pass.
  const float tau = DT * static_cast<float>(NSTEPINC);
  for (int i = 1; i <= NGCON; ++i) {
    const int M = LGCON(i), LI = LGCONI(i), LJ = LGCONJ(i);
    const int kind = IGCTYP(i);
    if (kind == 1 || kind == 3) {
      HPWQ(M) += tau * RCELLAREA(M) * QGCONI(i);
      HPWQ(LI) -= tau * RCELLAREA(LI) * QGCONI(i);
    }
    if (kind == 2 || kind == 3) {
      HPWQ(M) += tau * RCELLAREA(M) * QGCONJ(i);
      HPWQ(LJ) -= tau * RCELLAREA(LJ) * QGCONJ(i);
    }
  }
  if (TRANSW(8) > 0) members().WQ3D();
  if (TRANSW(4) > 0) members().CALSFT(2);
#pragma omp parallel for schedule(static) if (frame::wide())
  for (int L = 2; L <= LA; ++L) HPWQ1(L) = HPWQ(L);
}

void buoyancy() {
  #pragma omp parallel for collapse(2) schedule(static) if (frame::wide())
  for (int K = 1; K <= KC; ++K) {
    for (int L = 2; L <= LA; ++L) BUOY1(L, K) = BUOY(L, K);
  }
  if (BSC > 1.0E-6f) {
    members().CALBUOY();
    return;
  }
  #pragma omp parallel for collapse(2) schedule(static) if (frame::wide())
  for (int K = 1; K <= KC; ++K) {
    for (int L = 2; L <= LA; ++L) BUOY(L, K) = 0.0f;
  }
  BUOYZERO = true;
}

// Bottom stress and the turbulence boundary values of the new level, with
// the corner report of the closed-face form at each reference period.
void bottom_stress_and_boundary_values() {
  members().CALTAUB(kISTL, kI2TLFLG);
  frame::bottom_stress_new();
  if (ISEDOPT3 > 0) frame::slope_ratios();
  const bool report = frame::boundary_form() == 2 && ICORNOUT > 0 && NSTEPREF > 0 && N % NSTEPREF == 0;
  frame::turbulence_boundary(false);
  if (report) write_corner_report();
}

// One closure member per pass: option 1 in its older (CLASSOPT(0) = 0) or
// newer (> 0) form, option 2; only with more than one layer; timed into
// the given total. The closure-2 turbulence transport is told that the
// pass is a two-level one.
template <class Second>
void closure_member(DriverMembers::Fn1 older, DriverMembers::Fn1 newer, Second second,
                    float& total, float& wt_total) {
  if (KC <= 1) return;
  SectionTimer t;
  if (ITURBOPT == 1) {
    if (CLASSOPT(0) == 0) older(kISTL);
    if (CLASSOPT(0) > 0) newer(kISTL);
  }
  if (ITURBOPT == 2) {
    if constexpr (std::is_same_v<Second, DriverMembers::Fn2>)
      second(kISTL, 1);
    else
      second(kISTL);
  }
  t.add_to(total, &wt_total);
}

void external_solve() {
  SectionTimer t;
  const bool dry = IMDCHAN > 0 || (IMDCHAN <= 0 && IWETDRY > 0);
  if (dry)
    members().CALPUV2TDRY();
  else if (IMDCHAN == 0 && IWETDRY == 0)
    members().CALPUV2T();
  t.add_to(TPUV, &WTPUV);
}

// ---- Output schedule -----------------------------------------------------------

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

void outputs_of_the_pass() {
  DriverMembers& m = members();
  const float tout = IDTDYN == 0 ? (static_cast<float>(N) * DT + TSTART * TUNIT) / TUNIT
                                 : static_cast<float>(TIMESEC / TUNIT);
  bool wflag = false;
  if (ITSOUT > 0) wflag = count_up(NTSOUTC, NTSOUTP, [&] { m.TSOUT(); });
  if (IDUMP > 0 && TDUMPBEG <= tout && tout <= TDUMPEND)
    wflag = count_up(NDUMPC, NDUMPP, [&] { m.FLDDUMP(); }) || wflag;
  if (ITOXALL == 1 && N >= TOXALLNXT) {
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
  if (IWETDRY >= 1 && IWETDRY <= 98 && wflag) append_volume_line();
  if (IRESAVG != 2 && IICM == 0) m.CALMMT();
  if (IDRIFT == 1 && N >= NDRIFTBEG) m.DRIFTER();
  if (ILRPD > 0) {
    SectionTimer t;
    const int first = NLRPDBEG.allocated() ? NLRPDBEG(1) : 0;
    if (ILRPD <= 2 && N >= first) m.LRPDTRK();
    if (ILRPD >= 3 && N >= first) m.GLMRES();
    t.add_to(TLRPD, &WTLRPD);
  }
  if (I2TLMODE > 0 && IBALSW > 0) m.BAL2T5();
  if (ISURFAMP == 1) m.SURFAMP();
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
  if (ISURFOUT > 0) next_step(NSURFNXT, NSURFWPP, [&] { m.SURFCON(); });
  if (IBEDOUT > 0) next_step(NBEDNXT, NBEDWPP, [&] { m.BEDOUT(); });
  if (IVECHOUT == 1 || IVECHOUT == 2) next_step(NVECHNXT, NVECHWPP, [&] { m.VECHOUT(); });
  if (IVCNVOUT > 0) next_step(NVCNVNXT, NVCNVWPP, [&] { m.VELCNVOUT(); });
  for (int K = 1; K <= KC; ++K)
    for (int L = 1; L <= LC; ++L) WRK3DB(L, K) = TOX(L, K, 1);
  const RArr2* fields[8] = {nullptr, &SAL, &TEM, &DYE, &SFL, &WRK3DB, &SEDT, &SNDT};
  for (int k = 1; k <= 7; ++k)
    if (ICONHOUT(k) == 1 || ICONHOUT(k) == 2)
      next_step(NCONHNXT(k), NCONHWPP(k), [&] {
        if (TRANSW(k) > 0) m.CONHOUT(k, *fields[k]);
      });
  for (int k = 1; k <= 7; ++k)
    if (ICNVOUT(k) > 0) next_step(NCNVNXT(k), NCNVWPP(k), [&] { m.CNVOUT(k); });
  if (ICONHOUT(8) == 1 || IBEDBIN == 1) next_step(NCONHNXT(8), NCONHWPP(8), [&] { m.BEDBINOUT(0); });
  if (IRSTOUT > 0 && N % (IRSTOUT * NSTEPREF) == 0) {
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
}

void end_of_run(SectionTimer& whole) {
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
  write_cflmax();
  if (IDRYOPT < 0) write_dryloss();
  if (TRANSW(5) > 0 && IFOODCH > 0) m.FOODCHAIN(1);
  if (I2TLMODE > 0 && IBALSW > 0) m.BAL2T5();
}

// ---- Set-up and clock ------------------------------------------------------------

int ILOGC = 0;

void first_step_setup() {
  DriverMembers& m = members();
  if (ICORNER > 0) frame::set_corner_mask();
  frame::copy_levels_at_setup();
  frame::corner_depths(true);
  if (IWAVEOPT == 1) m.WAVEBL();
  if (IWAVEOPT == 2) m.WAVEFLD();
  m.CALTAUB(kISTL, kI2TLFLG);
  if (IHDIFF > 0) m.CALHDIFF();
  N = -1;
  m.CALTSWIND();
#pragma omp parallel for schedule(static) if (frame::wide())
  for (int L = 2; L <= LA; ++L) {
    TAUSX1(L) = TAUSX(L);
    TAUSY1(L) = TAUSY(L);
  }
  frame::bottom_stress_previous();
  m.CALTAUB(kISTL, kI2TLFLG);
  frame::bottom_stress_new();
  N = 0;
  m.CALTSWIND();
  for (int L = 2; L <= LA; ++L) {
    BSLRX(L) = 1.0f;
    BSLRY(L) = 1.0f;
    BSLRZ(L) = 1.0f;
  }
  if (ISEDOPT3 > 0) frame::slope_ratios();
  const int form = frame::boundary_form();
  if (form == 2) open_corner_files();
  frame::turbulence_boundary(true);
  frame::turbulence_boundary(false);
  if (form == 1 || form == 2)
    for (int L = 2; L <= LA; ++L) {
      BSTRCOH(L) = QQ(L, 0) / CTE2P667;
      BSTRSND(L) = BSTRCOH(L);
    }
  if (form == 2) write_initial_corner_weights();
}

void start_clock() {
  TIMEDAY = static_cast<float>(TUNIT * TSTART / 86400.0f);
  NTIMLOGC = 0;
  WTL2 = 0.0f;
  N = 0;
  WTL1 = 1.0f;
  ISTL = kISTL;
  TIMELOG(N, TIMEDAY);
  NTIMLOGC = 1;
  NSTEPINC = 1;
  ILOGC = 0;
}

void restart_logs() {
  io::close(8, io::CloseMode::Delete);
  io::OpenOptions fresh;
  fresh.status = io::FileStatus::Replace;
  io::open(8, "TAMOLOG.OUT", fresh);
  if (IWETDRY > 0) io::remove_file("DRYWET.LOG");
  if (ICFLOUT == 1) io::remove_file("CFL.OUT");
}

// Clock, log period and start-up ramps at the head of a pass.
void advance_clock() {
  if (IDTDYN == 0) {
    N = N + 1;
  } else {
    if (IDTDHDT == 0)
      CALDTDYN();
    else
      CALDTDYNH();
    N = N + NSTEPINC;
  }
  const float rn = static_cast<float>(N);
  ELAPSEC = static_cast<double>(DT) * rn;
  ELAPDAY = static_cast<float>(ELAPSEC / 86400.0);
  TIMESEC = static_cast<double>(TUNIT) * TSTART + static_cast<double>(DT) * rn;
  TIMEDAY = static_cast<float>(TIMESEC / 86400.0);

  if (ILOGC == NLOGPER) {
    restart_logs();
    ILOGC = 0;
  }
  ILOGC += IDTDYN == 0 ? 1 : NSTEPINC;

  if (N > NRAMPEND)
    RAMPFAC = 1.0f;
  else if (N <= NRAMPBEG)
    RAMPFAC = 0.0f;
  else
    RAMPFAC = static_cast<float>(N - NRAMPBEG) / static_cast<float>(NRAMPEND - NRAMPBEG + 1);
  GBUOYNOW = N <= NBUOYRMP ? static_cast<float>(N) / static_cast<float>(NBUOYRMP) * GBUOY : GBUOY;
}

void one_pass() {
  DriverMembers& m = members();
  if (I2TLMODE > 0 && IBALSW > 0) m.BAL2T1();
  closure_member(m.CALAVBOLD, m.CALAVB, m.CALAVB2, TAVB, WTAVB);
  if (IWAVEOPT == 1) m.WAVEBL();
  if (IWAVEOPT == 2) m.WAVEFLD();
  {
    SectionTimer t;
    if (I2TLMODE == 1) m.CALEXP2T();
    if (I2TLMODE == 2) m.CALIMP2T();
    t.add_to(TCEXP, &WTCEXP);
  }
  m.CSERTUPD(kISTL);
  m.CALVEGTS(kISTL);
  m.CALQSRC(kISTL);
  if (PSERT.allocated()) PSERT(0) = 0.0f;
  if (NPSER > 0) m.CALPRSER(kISTL);
  const bool assimilate = IWLDASW > 0 || IUVDASW > 0;
  if (assimilate) m.UVDASSIM(kISTL, 1);
  const bool stress_first = IMOMOPT >= 3 && IMOMOPT <= 8;
  if (stress_first) {
    update_surface_stress();
    correct_explicit_forcing();
  }
  external_solve();
  if (IWETDRY >= 1 && IWETDRY <= 98) advance_table_volume();

  if (ILOGSTEP > 0)
    io::fwrite(8, "('  N,ITER,RSQ,CFMAX,AVMA,AVMI,ABMA,ABMI',I10,I5,2E12.4,4(1X,F8.4))",
               {N, ITER, RSQ, CFMAX, AVMA, AVMI, ABMA, ABMI});
  RSQMAX = std::max(RSQMAX, RSQ);
  RSQMIN = std::min(RSQMIN, RSQ);
  ITRMAX = std::max(ITRMAX, ITER);
  ITRMIN = std::min(ITRMIN, ITER);

  shift_layer_levels();
  if (!stress_first) update_surface_stress();
  {
    SectionTimer t;
    if (KC == 1) one_layer_velocities();
    m.CALUVW(kISTL, kI2TLFLG);
    t.add_to(TUVW, &WTUVW);
  }
  if (assimilate) m.UVDASSIM(kISTL, 2);
  if (ICONCSW == 1) m.CALCONC(kISTL, kI2TLFLG);
  if (ICONCSW >= 2) m.CALCONC_PAR(kISTL, kI2TLFLG);
  if (ICONCSW == -1) {
    ICONCSW = 1;
    m.CALCONC_PAR(kISTL, kI2TLFLG);
    ICONCSW = -1;
  }
  sediment_class_totals();
  check_extremes();
  water_quality_transports();
  buoyancy();
  if (I2TLMODE > 0 && IBALSW > 0) m.BAL2T4();
  frame::corner_depths(false);
  if (IHDIFF > 0) m.CALHDIFF();
  {
    SectionTimer t;
    bottom_stress_and_boundary_values();
    t.add_to(TTBXY, &WTTBXY);
  }
  closure_member(m.CALQQ2TOLD, m.CALQQ2T, m.CALQQ2, TQQQ, WTQQQ);
  outputs_of_the_pass();
}

}  // namespace

void HDMT2T() {
  SectionTimer whole;
  check_controls();
  check_selected_members();
  sal_place = tem_place = dye_place = sfl_place = ExtremePlace{};
  first_step_setup();
  start_clock();
  while (N < NSTEPS) {
    advance_clock();
    one_pass();
  }
  end_of_run(whole);
}

}  // namespace tamo
