// Residual averaging over the averaging period of NLOGPER base steps.
//
// Every pass adds its fields, as they stand at the new time level, to the
// period sums, weighted by the base steps w = NSTEPINC the pass stands for;
// the face flows and the vertical velocity are those with which the
// continuity of the pass moved the water, the pass means UHDY2, VHDX2 and
// W2 (half the new and half the old level in a two-level pass, the
// leapfrog mean in a three-level one), so that the mean flows of a period
// carry a cell from the depth at the period start to the depth at its end
// (in a three-level run the mean of the two latest depths, which a
// correction step moves by half its own flow and half the flow of the step
// before: UHDYSTEP, VHDXSTEP, WSTEP and QSUMESTEP keep that);
// the period ends at the pass that completes NLOGPER base steps, and the
// sums become means with FAVG = 1 / (base steps of the period). Periods of
// at least a reference period (NLOGPER >= NSTEPREF) also build the
// Lagrangian correction: from the running displacements x(t) of each pass,
// the period means of velocity times displacement (the components of a
// vector potential A) less the part that the mean velocity gives, whose
// curl is the correction transport (UCORLPF, VCORLPF, WCORLPF), divergence
// free by construction.
//
// With the ICM linkage (IICM > 0) a call stands for two base steps of a
// three-level pass: the counter advances by 2 from 2 on, FAVG = 2 / NLOGPER
// and every call weighs 1.
//
// Fields read: the hydrodynamic, mixing, constituent, sediment, bed, source
// and series fields named in the tables below, the averaging controls and
// the open-boundary lists. Written: the accumulators of state/residual.hpp,
// NMMTCNT, WRK3DB, and through the hand-over the residual transport files
// and the linkage and residual outputs.
#include <omp.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <iterator>
#include <limits>
#include <string_view>
#include <tuple>
#include <utility>

#include "linkage/linkage.hpp"
#include "output/output.hpp"
#include "platform/cells.hpp"
#include "platform/stop.hpp"
#include "state/bed.hpp"
#include "state/clock.hpp"
#include "state/constants.hpp"
#include "state/constituents.hpp"
#include "state/controls.hpp"
#include "state/forcing.hpp"
#include "state/geometry.hpp"
#include "state/grid.hpp"
#include "state/hydro.hpp"
#include "state/mixing.hpp"
#include "state/output.hpp"
#include "state/residual.hpp"
#include "state/series.hpp"
#include "state/work.hpp"

namespace tamo {

namespace {

// Below this many water cells the passes run on one thread.
constexpr int kThreadedCells = 2048;

bool long_period() { return NLOGPER >= NSTEPREF; }

// The linkage writers selected by the switches, in the order of the
// hand-over; a selected writer that this build lacks stops the run at the
// first call, before a whole period has been averaged for nothing.
void stop_at_missing_writers() {
  auto need = [](bool selected, std::string_view name) {
    if (selected && is_not_built(name)) not_built(name);
  };
  need(IWASP == 4, "WASPOUT4");
  need(IWASP == 5, "WASPOUT5");
  need(IWASP == 6, "WASPOUT6");
  need(IWASP == 7, "WASPOUT7");
  need(IRCA > 0, "RCALINK");
  need(IICM > 0, "ICMLINK");
}

// ---- Accumulator sets -------------------------------------------------------

template <class F>
void each_common(F f) {
  for (RArr1* a : {&HLPF, &QSUMELPF, &UELPF, &VELPF, &RAINLPF, &EVPSLPF, &EVPGLPF, &RINFLPF, &GWLPF,
                   &QSBEDLPF, &QWBEDLPF})
    f(*a);
  for (RArr2* a : {&SALLPF, &TEMLPF, &DYELPF, &SFLLPF, &AHULPF, &AHVLPF, &UHLPF, &VHLPF, &QSUMLPF,
                   &WLPF, &ABLPF, &ABSALLPF, &SEDBFLPF, &SNDBFLPF, &QSBLXLPF, &QSBLYLPF, &SEDQLPF,
                   &SNDQLPF})
    f(*a);
  for (RArr3* a : {&SEDLPF, &SNDLPF, &TOXLPF, &SEDBLPF, &SNDBLPF, &TOXBLPF, &SEDUFLPF, &SEDVFLPF, &SEDWFLPF,
                   &SNDUFLPF, &SNDVFLPF, &SNDWFLPF})
    f(*a);
  f(TOXPFLPF);
}

// The period sums of the Lagrangian correction, scaled at the period end.
template <class F>
void each_long_scaled(F f) {
  for (RArr2* a : {&ULPF, &VLPF, &UTTLPF, &VTTLPF, &WTTLPF, &CORUVLPF, &CORWULPF, &CORVWLPF}) f(*a);
}

// The series sums, indexed by layer, series, structure or link.
template <class F>
void each_series(F f) {
  for (RArr2* a : {&QSERTPLPF, &QSERTNLPF, &QCTLLPF}) f(*a);
  for (RArr1* a : {&QWRSLPF, &QCHANULPF, &QCHANVLPF}) f(*a);
}

// The work of a period start or end over every accumulator is shared among
// the threads of the enclosing parallel region in chunks (static schedule,
// no barrier: every chunk is its own), or done on one thread outside one.
constexpr std::size_t kPeriodChunk = std::size_t{1} << 14;

// Sets a sum to zero. A sum that every pass adds to is written whole, so
// that the pass's first additions find its pages mapped: reading an
// untouched page maps the shared zero page, and replacing that on the first
// write costs every thread of the run a flush of its address cache. Any
// other sum leaves the pages nothing has written unmapped.
template <int R>
void zero(FArray<float, R>& a, bool summed_every_pass = false) {
  const std::size_t size = a.size();
  const long long chunks = static_cast<long long>((size + kPeriodChunk - 1) / kPeriodChunk);
  float* d = a.data();
#pragma omp for schedule(static) nowait
  for (long long c = 0; c < chunks; ++c) {
    const std::size_t lo = static_cast<std::size_t>(c) * kPeriodChunk, n = std::min(size, lo + kPeriodChunk) - lo;
    if (summed_every_pass)
      std::fill(d + lo, d + lo + n, 0.0f);
    else
      fill_values(d + lo, n, 0.0f);
  }
}

// Means that only one writer reads are formed only when it is selected:
// the face diffusivities for the exchange coefficients of the WASP linkage
// files, the diffusive salinity flux for the residual salinity sections.
// Otherwise they stay at zero.
bool wasp_files() { return IWASP >= 4 && IWASP <= 7; }
bool face_diffusivities_summed() { return wasp_files(); }
bool salinity_flux_summed() { return IRCNVOUT(1) > 0; }

bool any_salinity_section() {
  for (int k = 1; k <= 7; ++k)
    if (IRCNVOUT(k) > 0) return true;
  return false;
}

// Further means that only some readers use, formed only when one of them
// is switched on (otherwise they stay at zero): the Lagrangian correction
// of a long period for the residual print, the linkage files, the residual
// vector maps and section velocities and the residual 3-D files; the
// depth-mean centre velocities for the dispersion analysis; the vertical
// diffusivity for the linkage files, the residual transport file and the
// residual sections; the layer sources for the eutrophication and
// whole-grid linkages and the residual transport file; the temperature,
// dye and tracer means for the linkage files, the residual contours and
// the residual 3-D files.
bool correction_summed() {
  return long_period() && (NRESPRTP >= 1 || wasp_files() || IICM > 0 || IRCA > 0 || IRVECHOUT > 0 ||
                           IRVCNVOUT > 0 || IR3DOUT > 0);
}
// The residual print alone reads the correction only at the layers it maps
// (1, 1 + KS, ... up to KC) and, through the flows across the open
// boundaries, at every layer of the boundary cells; any other reader reads
// every layer.
bool correction_summed_at_every_layer() {
  return wasp_files() || IICM > 0 || IRCA > 0 || IRVECHOUT > 0 || IRVCNVOUT > 0 || IR3DOUT > 0 ||
         NELW > 0 || NELE > 0 || NELS > 0 || NELN > 0;
}
bool centre_velocities_summed() { return IDISP == 2 || IDISP == 3; }
bool vertical_diffusivity_summed() {
  return wasp_files() || IICM > 0 || IRESTROUT == 1 || any_salinity_section();
}
bool layer_sources_summed() { return IICM > 0 || IRCA > 0 || IRESTROUT == 1; }
bool temperature_summed() { return IICM > 0 || IRCA > 0 || IR3DOUT > 0 || IRCONH(2) == 1; }
bool dye_summed() { return IR3DOUT > 0 || IRCONH(3) == 1; }
bool tracer_summed() { return IRCONH(4) == 1; }

// Whether the pass adds to the sum a whatever the fields of the run hold
// (the sums the pass skips while their field is zero are not among them).
bool summed_every_pass(const void* a) {
  const void* const every_pass[] = {&HLPF, &UHLPF, &VHLPF, &WLPF};
  if (std::find(std::begin(every_pass), std::end(every_pass), a) != std::end(every_pass)) return true;
  if (centre_velocities_summed() && (a == &UELPF || a == &VELPF)) return true;
  if (vertical_diffusivity_summed() && a == &ABLPF) return true;
  if (face_diffusivities_summed() && (a == &AHULPF || a == &AHVLPF)) return true;
  return salinity_flux_summed() && a == &ABSALLPF;
}

// Multiplies the water cells 2..LA of every slab (layer, class, ...) of a
// per-cell accumulator by f. With f finite and positive a zero stays the
// same zero, so the pages of a sum that nothing has written (a constituent
// not transported) are left unread and unmapped.
template <int R>
void scale_cells(FArray<float, R>& a, float f) {
  const int lo = a.lbound(1), n = a.extent(1);
  if (n <= 0 || LA < 2) return;
  const int first = std::max(2, lo) - lo, last = std::min(LA, a.ubound(1)) - lo;
  if (last < first) return;
  float* d = a.data();
  const long long slabs = static_cast<long long>(a.size() / static_cast<std::size_t>(n));
  const int width = static_cast<int>(kPeriodChunk), parts = (last - first) / width + 1;
  const bool skip_unwritten = f > 0.0f && f <= std::numeric_limits<float>::max();
#pragma omp for collapse(2) schedule(static) nowait
  for (long long s = 0; s < slabs; ++s)
    for (int p = 0; p < parts; ++p) {
      float* slab = d + s * n;
      const int i1 = std::min(last, first + (p + 1) * width - 1);
      const int i0 = first + p * width;
      if (skip_unwritten)
        each_written_run(slab + i0, static_cast<std::size_t>(i1 - i0 + 1), [f](float* v, std::size_t m) {
          for (std::size_t i = 0; i < m; ++i) v[i] *= f;
        });
      else
        for (int i = i0; i <= i1; ++i) slab[i] *= f;
    }
}

template <int R>
void scale_all(FArray<float, R>& a, float f) {
  float* d = a.data();
  for (std::size_t i = 0; i < a.size(); ++i) d[i] *= f;
}

void start_period() {
  const bool lp = correction_summed();
#pragma omp parallel if (LA >= kThreadedCells)
  {
    each_common([](auto& a) { zero(a, summed_every_pass(&a)); });
    each_series([](auto& a) { zero(a); });
    if (lp) {
      each_long_scaled([](auto& a) { zero(a, true); });
      for (RArr2* a : {&UTLPF, &VTLPF, &WTLPF, &UCORLPF, &VCORLPF, &WCORLPF}) zero(*a, true);
    }
  }
  HLPF(1) = DEPMIN;
  HLPF(LC) = DEPMIN;
  IMMTMEAN = 0;
}

// ---- The pass -------------------------------------------------------------

// This thread's share of the water cells 2..la, the one a static schedule
// of the loop gives it.
void thread_share(int la, int& lo, int& hi) {
  const int nt = omp_get_num_threads(), id = omp_get_thread_num();
  const int cells = la - 1, chunk = (cells + nt - 1) / nt;
  lo = 2 + id * chunk;
  hi = std::min(la, lo + chunk - 1);
}

// Kernels of the sums over n consecutive cells: acc += w x src, w x the
// mean of two neighbours, w x a ratio, w x a product, w x a times the step
// of b over c.
void acc_add(float* __restrict acc, const float* __restrict src, float w, int n) {
  for (int i = 0; i < n; ++i) acc[i] += w * src[i];
}
void acc_mean2(float* __restrict acc, const float* __restrict a, const float* __restrict b, float w, int n) {
  for (int i = 0; i < n; ++i) acc[i] += w * 0.5f * (a[i] + b[i]);
}
void acc_ratio(float* __restrict acc, const float* __restrict num, const float* __restrict den, float w, int n) {
  for (int i = 0; i < n; ++i) acc[i] += w * num[i] / den[i];
}
void acc_product(float* __restrict acc, const float* __restrict a, const float* __restrict b, float w, int n) {
  for (int i = 0; i < n; ++i) acc[i] += w * (a[i] * b[i]);
}
void acc_step(float* __restrict acc, const float* __restrict a, const float* __restrict b,
              const float* __restrict c, float w, int n) {
  for (int i = 0; i < n; ++i) acc[i] += w * a[i] * (b[i] - c[i]);
}
void acc_scaled(float* __restrict acc, const float* __restrict a, const float* __restrict b, float w, int n) {
  for (int i = 0; i < n; ++i) acc[i] += w * a[i] * b[i];
}
void acc_sum2(float* __restrict acc, const float* __restrict a, const float* __restrict b, float w, int n) {
  for (int i = 0; i < n; ++i) acc[i] += w * (a[i] + b[i]);
}
// Whether any of n values differs from zero (either sign). A field that is
// zero in every cell of a run of cells (a constituent not transported, no
// sources, no rain) leaves a sum over them exactly as it was, since the sums
// start from +0 and adding a signed zero to a number changes no bit; such a
// sum is skipped. The scan reads the field once in chunks and stops at the
// first chunk that holds a value, so a live field costs a chunk's read.
bool any_nonzero(const float* __restrict src, int n) {
  constexpr int kChunk = 256;
  for (int i0 = 0; i0 < n; i0 += kChunk) {
    const int i1 = std::min(n, i0 + kChunk);
    std::uint32_t bits = 0;
#pragma omp simd reduction(| : bits)
    for (int i = i0; i < i1; ++i) bits |= std::bit_cast<std::uint32_t>(src[i]);
    if ((bits & 0x7fffffffu) != 0) return true;  // a zero of either sign is no value
  }
  return false;
}
// acc += w x src, w x a x b and w x (a + b), skipped where src, b, or a and
// b are all zero.
void acc_add_live(float* __restrict acc, const float* __restrict src, float w, int n) {
  if (any_nonzero(src, n)) acc_add(acc, src, w, n);
}
void acc_scaled_live(float* __restrict acc, const float* __restrict a, const float* __restrict b, float w, int n) {
  if (any_nonzero(b, n)) acc_scaled(acc, a, b, w, n);
}
void acc_sum2_live(float* __restrict acc, const float* __restrict a, const float* __restrict b, float w, int n) {
  if (any_nonzero(a, n) || any_nonzero(b, n)) acc_sum2(acc, a, b, w, n);
}
// The three sums of one velocity component in a long period, from one read
// of it: the mean (weight w), the displacement (dtw) and the time-weighted
// velocity (tw).
void acc_add3(float* __restrict mean, float* __restrict disp, float* __restrict timed, const float* __restrict src,
              float w, float dtw, float tw, int n) {
  for (int i = 0; i < n; ++i) {
    const float x = src[i];
    mean[i] += w * x;
    disp[i] += dtw * x;
    timed[i] += tw * x;
  }
}

// In a three-level run: acc += w x the step's flow of the mean of the two
// latest depths (over den where given), and step becomes the flow of the
// latest step's change of depth. A leapfrog step moves that mean by its own
// mean flow; a correction step by half its mean and half the flow of the
// step before, which it then replaces.
void acc_step_flow(float* __restrict acc, float* __restrict step, const float* __restrict mean,
                   const float* __restrict den, float w, bool corrected, int n) {
  if (corrected) {
    for (int i = 0; i < n; ++i) {
      const float x = 0.5f * (mean[i] + step[i]);
      acc[i] += den ? w * x / den[i] : w * x;
      step[i] = mean[i];
    }
  } else {
    for (int i = 0; i < n; ++i) {
      acc[i] += den ? w * mean[i] / den[i] : w * mean[i];
      step[i] = 2.0f * mean[i] - step[i];
    }
  }
}

// The displacement (dtw) and the time-weighted velocity (tw) of one
// velocity component whose mean is summed from another field.
void acc_add2(float* __restrict disp, float* __restrict timed, const float* __restrict src, float dtw, float tw,
              int n) {
  for (int i = 0; i < n; ++i) {
    const float x = src[i];
    disp[i] += dtw * x;
    timed[i] += tw * x;
  }
}

// The mean of the horizontal diffusivities of the cells on either side of
// the south faces of cells lo..hi, all layers: in blocks whose south
// neighbours are read at one offset along the rows of the block.
void acc_south_mean(float w, int lo, int hi) {
  const int nb = cell_block_count(lo, hi);
  for (int b = 0; b < nb; ++b) {
    const CellBlock blk = cell_block(lo, hi, b);
    const NeighbourRuns south(LSCELL.ptr(blk.l0), blk.l0, blk.n);
    for (int k = 1; k <= KC; ++k) {
      float* __restrict acc = AHVLPF.ptr(blk.l0, k);
      const float* __restrict ah = AHCELL.ptr(blk.l0, k);
      south.each([&](auto sth, int i0, int i1) {
#pragma omp simd
        for (int i = i0; i < i1; ++i) acc[i] += w * 0.5f * (ah[i] + ah[sth(i)]);
      });
    }
  }
}

// The sums of one sediment kind (cohesive or sand), members 1..members
// with constituent numbers ncmap, over cells lo..hi (n of them):
// concentration, the face and top fluxes of the transport step (advective
// plus limiter correction), the bed masses and the bed-water exchange times
// the cell area.
void add_class_members(float w, int kint, int members, const IArr1& ncmap, const RArr3& conc, const RArr3& bed,
                       const RArr3& bedflux, RArr3& conc_lpf, RArr3& uf_lpf, RArr3& vf_lpf, RArr3& wf_lpf,
                       RArr3& bed_lpf, RArr2& bedflux_lpf, int lo, int n) {
  for (int m = 1; m <= members; ++m) {
    const int nc = ncmap(m);
    for (int k = 1; k <= KC; ++k) {
      acc_add_live(conc_lpf.ptr(lo, k, m), conc.ptr(lo, k, m), w, n);
      acc_sum2_live(uf_lpf.ptr(lo, k, m), MFLXU.ptr(lo, k, nc), AFLXU.ptr(lo, k, nc), w, n);
      acc_sum2_live(vf_lpf.ptr(lo, k, m), MFLXV.ptr(lo, k, nc), AFLXV.ptr(lo, k, nc), w, n);
      if (k <= kint) acc_sum2_live(wf_lpf.ptr(lo, k, m), MFLXW.ptr(lo, k, nc), AFLXW.ptr(lo, k, nc), w, n);
    }
    for (int k = 1; k <= KB; ++k) acc_add_live(bed_lpf.ptr(lo, k, m), bed.ptr(lo, k, m), w, n);
    acc_scaled_live(bedflux_lpf.ptr(lo, m), CELLAREA.ptr(lo), bedflux.ptr(lo, 0, m), w, n);
  }
}

// The sums of the depth-integrated fields over cells lo..hi, in blocks:
// depth, sources, the east and north velocities of the cell centre (from
// the depth-integrated face flows, where the cell is wet), rain,
// evaporation, infiltration and ground-water exchange, the bed-water flows.
void add_surface_cells(float w, bool gw, bool steps, bool corrected, bool centre_velocities, int lo, int hi) {
  const int nb = cell_block_count(lo, hi);
  for (int b = 0; b < nb; ++b) {
    const CellBlock blk = cell_block(lo, hi, b);
    const int l0 = blk.l0, n = blk.n;
    acc_add(HLPF.ptr(l0), HP.ptr(l0), w, n);
    if (steps)
      acc_step_flow(QSUMELPF.ptr(l0), QSUMESTEP.ptr(l0), QSUME.ptr(l0), nullptr, w, corrected, n);
    else
      acc_add_live(QSUMELPF.ptr(l0), QSUME.ptr(l0), w, n);
    if (centre_velocities) {
      Run ue = UELPF.ptr(l0);
      Run ve = VELPF.ptr(l0);
      ConstRun hp = HP.ptr(l0);
      ConstRun uflow = UHDYE.ptr(l0);
      ConstRun vflow = VHDXE.ptr(1);  // every cell: the north neighbours lie anywhere
      ConstRun dy = DYCELL.ptr(l0);
      ConstRun dx = DXCELL.ptr(l0);
      ConstRun reu = ROTEU.ptr(l0);
      ConstRun rev = ROTEV.ptr(l0);
      ConstRun rnu = ROTNU.ptr(l0);
      ConstRun rnv = ROTNV.ptr(l0);
      const int off = l0 - 1;  // vflow[i + off] is cell l0 + i
      const NeighbourRuns north(LNCELL.ptr(l0), l0, n);
      north.each([&](auto nth, int i0, int i1) {
#pragma omp simd
        for (int i = i0; i < i1; ++i) {
          // A dry cell adds nothing; its divide is by a unit depth instead.
          const bool wet = hp[i] != 0.0f;
          const float h = pick(wet, hp[i], 1.0f);
          const float u = 0.5f * (uflow[i] + uflow[i + 1]) / (dy[i] * h);
          const float v = 0.5f * (vflow[i + off] + vflow[nth(i) + off]) / (dx[i] * h);
          ue[i] = pick(wet, ue[i] + w * (reu[i] * u + rev[i] * v), ue[i]);
          ve[i] = pick(wet, ve[i] + w * (rnu[i] * u + rnv[i] * v), ve[i]);
        }
      });
    }
    acc_scaled_live(RAINLPF.ptr(l0), CELLAREA.ptr(l0), RAINFLX.ptr(l0), w, n);
    if (gw) {
      acc_add_live(EVPSLPF.ptr(l0), EVAPQ.ptr(l0), w, n);
      acc_add_live(EVPGLPF.ptr(l0), GWEVAPQ.ptr(l0), w, n);
      acc_add_live(RINFLPF.ptr(l0), INFILQ.ptr(l0), w, n);
      acc_add_live(GWLPF.ptr(l0), QGWEXCH.ptr(l0), w, n);
    } else {
      acc_scaled_live(EVPSLPF.ptr(l0), CELLAREA.ptr(l0), EVAPFLX.ptr(l0), w, n);
    }
    acc_scaled_live(QSBEDLPF.ptr(l0), CELLAREA.ptr(l0), QSBEDF.ptr(l0), w, n);
    acc_scaled_live(QWBEDLPF.ptr(l0), CELLAREA.ptr(l0), QWBEDF.ptr(l0), w, n);
  }
}

// Which correlations of layer k a reader of the correction uses: those of
// the layer (u with the north displacement) and those of interface k.
struct CorrelationsRead {
  bool layer = true, interface = true;
};

// The layers and interfaces at which the correction is formed: every one,
// or for the residual print alone those it maps and those their
// correction reads (interfaces k - 1 and k of a mapped layer k, and the
// layer sums on either side of such an interface).
class CorrectionLayers {
 public:
  CorrectionLayers(bool every, int kc, int ks, int kint) : every_(every), kc_(kc), ks_(std::max(ks, 1)), kint_(kint) {}
  bool mapped(int k) const { return every_ || (k >= 1 && k <= kc_ && (k - 1) % ks_ == 0); }
  bool interface(int k) const { return k >= 1 && k <= kint_ && (mapped(k) || mapped(k + 1)); }
  bool layer_sums(int k) const { return mapped(k) || interface(k) || interface(k - 1); }
  CorrelationsRead correlations(int k) const { return {mapped(k), interface(k)}; }

 private:
  bool every_;
  int kc_, ks_, kint_;
};

// The correlations of velocity and displacement of a long period in layer
// k over the cells of one block, with its south neighbours read at one
// offset along the rows of the block: u with the north displacement at the
// u face corner, and at interface k w with the east displacement and v with
// the vertical one.
void add_correlations(float w, int kint, int k, CellBlock blk, CorrelationsRead read) {
  const int l0 = blk.l0;
  const NeighbourRuns south(LSCELL.ptr(l0), l0, blk.n);
  if (read.layer) {
    Run coruv = CORUVLPF.ptr(l0, k);
    ConstRun u = U.ptr(l0, k);
    ConstRun vt = VTLPF.ptr(l0 - 1, k);  // vt[i + 1] is cell l0 + i
    south.each([&](auto sth, int i0, int i1) {
#pragma omp simd
      for (int i = i0; i < i1; ++i) coruv[i] += w * 0.25f * (u[i] + u[sth(i)]) * (vt[i] + vt[i + 1]);
    });
  }
  if (k > kint || !read.interface) return;
  Run corwu = CORWULPF.ptr(l0, k);
  Run corvw = CORVWLPF.ptr(l0, k);
  ConstRun wv = W.ptr(l0 - 1, k);  // wv[i + 1] is cell l0 + i
  ConstRun ut = UTLPF.ptr(l0, k);
  ConstRun ut1 = UTLPF.ptr(l0, k + 1);
  ConstRun v = V.ptr(l0, k);
  ConstRun v1 = V.ptr(l0, k + 1);
  ConstRun wt = WTLPF.ptr(l0, k);
  south.each([&](auto sth, int i0, int i1) {
#pragma omp simd
    for (int i = i0; i < i1; ++i) {
      corwu[i] += w * 0.25f * (wv[i] + wv[i + 1]) * (ut[i] + ut1[i]);
      corvw[i] += w * 0.25f * (v[i] + v1[i]) * (wt[sth(i)] + wt[i]);
    }
  });
}

// Whether the correlations of a block read only displacements this thread
// advances (its cells lo..hi), or those of no water cell, which the pass
// moves none: those of each cell's west and south neighbours.
bool own_neighbours(CellBlock blk, int lo, int hi, int la) {
  auto foreign = [=](int l) { return static_cast<int>(l >= 2 && l <= la && (l < lo || l > hi)); };
  const int* __restrict sth = LSCELL.ptr(blk.l0);
  int any = foreign(blk.l0 - 1);
#pragma omp simd reduction(| : any)
  for (int i = 0; i < blk.n; ++i) any |= foreign(sth[i]);
  return any == 0;
}

// The correlations of layer k over the blocks of cells lo..hi that read
// only this thread's displacements (own = true), or over the others.
void add_layer_correlations(float w, int kint, int k, int lo, int hi, bool own, const CorrectionLayers& layers) {
  const CorrelationsRead read = layers.correlations(k);
  if (!read.layer && !(read.interface && k <= kint)) return;
  const int la = LA, nb = cell_block_count(lo, hi);
  for (int b = 0; b < nb; ++b) {
    const CellBlock blk = cell_block(lo, hi, b);
    if (own_neighbours(blk, lo, hi, la) == own) add_correlations(w, kint, k, blk, read);
  }
}

// Adds the pass, weight w, to every per-cell sum; in long periods also the
// displacements x += DT w u, the time-weighted velocities (t u, t the
// middle of the pass since the period start) and the correlations of
// velocity and displacement (lp: the correction is formed).
void add_cells(float w, float t, bool lp) {
  const int kc = KC, kb = KB, nsed = NSED, nsnd = NSND, ntox = NTOX, la = LA;
  const int kint = KC > 1 ? KS : 0;  // interfaces summed; none in a one-layer run
  const bool gw = IGWATER != 0;
  const bool ab_depth = !long_period() || IWASP == 99 || IICM > 0;
  const bool centre_velocities = centre_velocities_summed(), vertical_diffusivity = vertical_diffusivity_summed();
  const bool temperature = temperature_summed(), dye = dye_summed(), tracer = tracer_summed();
  const bool layer_sources = layer_sources_summed();
  const bool face_diffusivities = face_diffusivities_summed();
  const bool salinity_flux = salinity_flux_summed();
  const float dtw = DT * w, tw = t * w;
  const CorrectionLayers layers(correction_summed_at_every_layer(), kc, KS, kint);
  // A three-level step ends with NCORCNT at 1 exactly when it was corrected.
  const bool steps = step_flows_tracked() && UHDYSTEP.allocated(), corrected = steps && NCORCNT == 1;
#pragma omp parallel if (la >= kThreadedCells)
  {
    // Every sum over this thread's share of the cells.
    int lo = 2, hi = la;
    thread_share(la, lo, hi);
    const int n = hi - lo + 1;
    if (n > 0) add_surface_cells(w, gw, steps, corrected, centre_velocities, lo, hi);
    // Layer k and interface k, then the correlations of layer k - 1 while
    // the velocities and displacements they read are still in the cache
    // (those of blocks that read other threads' displacements wait).
    for (int k = 1; k <= kc && n > 0; ++k) {
      acc_add_live(SALLPF.ptr(lo, k), SAL.ptr(lo, k), w, n);
      if (temperature) acc_add_live(TEMLPF.ptr(lo, k), TEM.ptr(lo, k), w, n);
      if (dye) acc_add_live(DYELPF.ptr(lo, k), DYE.ptr(lo, k), w, n);
      if (tracer) acc_add_live(SFLLPF.ptr(lo, k), SFL.ptr(lo, k), w, n);
      if (layer_sources) acc_add_live(QSUMLPF.ptr(lo, k), QSUM.ptr(lo, k), w, n);
      if (face_diffusivities) acc_mean2(AHULPF.ptr(lo, k), AHCELL.ptr(lo, k), AHCELL.ptr(lo - 1, k), w, n);
      if (steps) {
        acc_step_flow(UHLPF.ptr(lo, k), UHDYSTEP.ptr(lo, k), UHDY2.ptr(lo, k), DYFACU.ptr(lo), w, corrected, n);
        acc_step_flow(VHLPF.ptr(lo, k), VHDXSTEP.ptr(lo, k), VHDX2.ptr(lo, k), DXFACV.ptr(lo), w, corrected, n);
      } else {
        acc_ratio(UHLPF.ptr(lo, k), UHDY2.ptr(lo, k), DYFACU.ptr(lo), w, n);
        acc_ratio(VHLPF.ptr(lo, k), VHDX2.ptr(lo, k), DXFACV.ptr(lo), w, n);
      }
      if (lp && layers.layer_sums(k)) {
        acc_add3(ULPF.ptr(lo, k), UTLPF.ptr(lo, k), UTTLPF.ptr(lo, k), U.ptr(lo, k), w, dtw, tw, n);
        acc_add3(VLPF.ptr(lo, k), VTLPF.ptr(lo, k), VTTLPF.ptr(lo, k), V.ptr(lo, k), w, dtw, tw, n);
      }
      if (k <= kint) {
        if (steps)
          acc_step_flow(WLPF.ptr(lo, k), WSTEP.ptr(lo, k), W2.ptr(lo, k), nullptr, w, corrected, n);
        else
          acc_add(WLPF.ptr(lo, k), W2.ptr(lo, k), w, n);
        if (lp && layers.interface(k)) acc_add2(WTLPF.ptr(lo, k), WTTLPF.ptr(lo, k), W.ptr(lo, k), dtw, tw, n);
        if (vertical_diffusivity && ab_depth)
          acc_product(ABLPF.ptr(lo, k), HP.ptr(lo), AB.ptr(lo, k), w, n);
        else if (vertical_diffusivity)
          acc_add(ABLPF.ptr(lo, k), AB.ptr(lo, k), w, n);
        if (salinity_flux) acc_step(ABSALLPF.ptr(lo, k), AB.ptr(lo, k), SAL.ptr(lo, k + 1), SAL.ptr(lo, k), w, n);
      }
      if (lp && k > 1) add_layer_correlations(w, kint, k - 1, lo, hi, true, layers);
    }
    if (lp && n > 0) add_layer_correlations(w, kint, kc, lo, hi, true, layers);
    if (n > 0 && face_diffusivities) acc_south_mean(w, lo, hi);
    // Sediment, toxics and the bed.
    if (n > 0) {
      add_class_members(w, kint, nsed, NCSED, SED, SEDB, SEDF, SEDLPF, SEDUFLPF, SEDVFLPF, SEDWFLPF, SEDBLPF,
                        SEDBFLPF, lo, n);
      add_class_members(w, kint, nsnd, NCSND, SND, SNDB, SNDF, SNDLPF, SNDUFLPF, SNDVFLPF, SNDWFLPF, SNDBLPF,
                        SNDBFLPF, lo, n);
      for (int nx = 1; nx <= nsnd; ++nx) {
        acc_add_live(QSBLXLPF.ptr(lo, nx), QSBDLDX.ptr(lo, nx), w, n);
        acc_add_live(QSBLYLPF.ptr(lo, nx), QSBDLDY.ptr(lo, nx), w, n);
      }
      for (int nt = 1; nt <= ntox; ++nt) {
        for (int k = 1; k <= kc; ++k) acc_add_live(TOXLPF.ptr(lo, k, nt), TOX.ptr(lo, k, nt), w, n);
        for (int nsc = 1; nsc <= nsed + nsnd; ++nsc)
          for (int k = 1; k <= kc; ++k) acc_add_live(TOXPFLPF.ptr(lo, k, nsc, nt), TOXPFW.ptr(lo, k, nsc, nt), w, n);
        for (int k = 1; k <= kb; ++k) acc_add_live(TOXBLPF.ptr(lo, k, nt), TOXB.ptr(lo, k, nt), w, n);
      }
    }

    if (lp) {
      // The blocks left read the displacements of other threads' cells,
      // which this pass has now advanced.
#pragma omp barrier
      for (int k = 1; k <= kc && n > 0; ++k) add_layer_correlations(w, kint, k, lo, hi, false, layers);
    }
  }
}

// Flow series at their present value: element (K, s) of a series table when
// s lies inside it, else 0.
float layer_value(const RArr2& a, int k, int s) {
  return a.allocated() && k >= a.lbound(1) && k <= a.ubound(1) && s >= a.lbound(2) && s <= a.ubound(2)
             ? a(k, s)
             : 0.0f;
}

float conc_value(int k, int c, int nc) {
  return CSERT.allocated() && k >= CSERT.lbound(1) && k <= CSERT.ubound(1) && c >= CSERT.lbound(2) &&
                 c <= CSERT.ubound(2) && nc >= CSERT.lbound(3) && nc <= CSERT.ubound(3)
             ? CSERT(k, c, nc)
             : 0.0f;
}

// Loads carried by the flow-series sources into each sediment member:
// inflow at the series concentration, outflow at the cell's own. The flow
// is the series flow times its factor and the source's width factor, the
// water the continuity receives from the series, so that the loads handed
// to the outside model go with the averaged volume sources.
void add_source_loads(float w) {
  for (int n = 1; n <= NQSIJ; ++n) {
    const int l = LQS.value_or(n, 0);
    if (l < 2 || l > LA) continue;
    const int s = NSERQS(n, 0);
    const float r = QSSERFAC(n), width = QSWFAC(n);
    auto load = [&](RArr2& sum, const RArr3& conc, int member, int nc) {
      const int c = nc <= NSERQS.ubound(2) ? NSERQS(n, nc) : 0;
      for (int k = 1; k <= KC; ++k) {
        const float q = layer_value(QSERT, k, s) * r * width;
        sum(l, member) += w * (std::max(q, 0.0f) * conc_value(k, c, nc) + std::min(q, 0.0f) * conc(l, k, member));
      }
    };
    for (int ns = 1; ns <= NSED; ++ns) load(SEDQLPF, SED, ns, NCSED(ns));
    for (int nx = 1; nx <= NSND; ++nx) load(SNDQLPF, SND, nx, NCSND(nx));
  }
}

void add_series(float w) {
  for (int s = 1; s <= NQSER; ++s)
    for (int k = 1; k <= KC; ++k) {
      const float q = layer_value(QSERT, k, s);
      QSERTPLPF(k, s) += w * std::max(q, 0.0f);
      QSERTNLPF(k, s) += w * std::min(q, 0.0f);
    }
  for (int m = 1; m <= NQCTL; ++m)
    for (int k = 1; k <= KC; ++k) QCTLLPF(k, m) += w * layer_value(QCTL, k, m);
  for (int m = 1; m <= NQWRSER; ++m) QWRSLPF(m) += w * QWRSERT.value_or(m, 0.0f);
  for (int i = 1; i <= NMDCH; ++i) {
    QCHANULPF(i) += w * QCHNU.value_or(i, 0.0f);
    QCHANVLPF(i) += w * QCHNV.value_or(i, 0.0f);
  }
}

// ---- The period end -------------------------------------------------------

void scale_period(float favg, bool lp) {
#pragma omp parallel if (LA >= kThreadedCells)
  {
    each_common([favg](auto& a) { scale_cells(a, favg); });
    if (lp) each_long_scaled([favg](auto& a) { scale_cells(a, favg); });
  }
  each_series([favg](auto& a) { scale_all(a, favg); });
}

// The mean correlations less the part of the mean velocity, then the curl
// of that vector potential: the correction transports. A corner at which
// any of its four faces is closed carries no potential.
void lagrangian_correction() {
  const int kc = KC, la = LA;
  const int kint = KC > 1 ? KS : 0;
#pragma omp parallel if (la >= kThreadedCells)
  {
    for (int k = 1; k <= kc; ++k) {
#pragma omp for schedule(static) nowait
      for (int l = 2; l <= la; ++l) {
        const int ls = LSCELL(l);
        if (k <= kint) {
          CORWULPF(l, k) -= 0.25f * (WTTLPF(l - 1, k) + WTTLPF(l, k)) * (ULPF(l, k + 1) + ULPF(l, k));
          CORVWLPF(l, k) -= 0.25f * (VTTLPF(l, k + 1) + VTTLPF(l, k)) * (WLPF(ls, k) + WLPF(l, k));
        }
        CORUVLPF(l, k) = (CORUVLPF(l, k) - 0.25f * (UTTLPF(ls, k) + UTTLPF(l, k)) * (VLPF(l - 1, k) + VLPF(l, k))) *
                         HSTATCOR(l) * SUB(l) * SUB(ls) * SVB(l) * SVB(l - 1);
      }
    }
#pragma omp barrier
    for (int k = 1; k <= kc; ++k) {
#pragma omp for schedule(static) nowait
      for (int l = 2; l <= la; ++l) {
        const int ln = LNCELL(l);
        VCORLPF(l, k) = (CORVWLPF(l, k) - CORVWLPF(l, k - 1)) / DZC(k) -
                        (CORUVLPF(l + 1, k) - CORUVLPF(l, k)) / DXFACV(l);
        UCORLPF(l, k) = (CORUVLPF(ln, k) - CORUVLPF(l, k)) / DYFACU(l) -
                        (CORWULPF(l, k) - CORWULPF(l, k - 1)) / DZC(k);
        if (k <= kint)
          WCORLPF(l, k) = (CORWULPF(l + 1, k) - CORWULPF(l, k)) / DXCELL(l) -
                          (CORVWLPF(ln, k) - CORVWLPF(l, k)) / DYCELL(l);
      }
    }
  }
}

// Mean flows (m3/s) across the four open-boundary lists of prescribed
// elevation: through the inner face of each boundary cell, Eulerian and of
// the correction.
void open_boundary_flows() {
  auto side = [](int count, const IArr1& cells, auto face) {
    double q = 0.0, qvp = 0.0;
    for (int n = 1; n <= count; ++n) {
      const int l = cells.value_or(n, 0);
      if (l < 2 || l > LA) continue;
      for (int k = 1; k <= KC; ++k) face(l, k, q, qvp);
    }
    return std::pair<float, float>(static_cast<float>(q), static_cast<float>(qvp));
  };
  std::tie(QXW, QXWVP) = side(NELW, LELW, [](int l, int k, double& q, double& qvp) {
    q += DZC(k) * DYFACU(l + 1) * UHLPF(l + 1, k);
    qvp += DZC(k) * DYFACU(l + 1) * UCORLPF(l + 1, k);
  });
  std::tie(QXE, QXEVP) = side(NELE, LELE, [](int l, int k, double& q, double& qvp) {
    q += DZC(k) * DYFACU(l) * UHLPF(l, k);
    qvp += DZC(k) * DYFACU(l) * UCORLPF(l, k);
  });
  std::tie(QYS, QYSVP) = side(NELS, LELS, [](int l, int k, double& q, double& qvp) {
    const int ln = LNCELL(l);
    q += DZC(k) * DXFACV(ln) * VHLPF(ln, k);
    qvp += DZC(k) * DXFACV(ln) * VCORLPF(ln, k);
  });
  std::tie(QYN, QYNVP) = side(NELN, LELN, [](int l, int k, double& q, double& qvp) {
    q += DZC(k) * DXFACV(l) * VHLPF(l, k);
    qvp += DZC(k) * DXFACV(l) * VCORLPF(l, k);
  });
}

// Water-column and bed totals over the classes of one sediment kind.
void class_totals(const RArr3& water, const RArr3& bed, int members, RArr2& water_total, RArr2& bed_total) {
  for (int m = 1; m <= members; ++m) {
    for (int k = 1; k <= KB; ++k)
      for (int l = 2; l <= LA; ++l) bed_total(l, k) += bed(l, k, m);
    for (int k = 1; k <= KC; ++k)
      for (int l = 2; l <= LA; ++l) water_total(l, k) += water(l, k, m);
  }
}

void hand_over() {
  if (IRESAVG == 1 && N < NSTEPS) return;
  if (IRESTROUT == 1) write_residual_transport();
  switch (IWASP) {
    case 4: WASPOUT4(); break;
    case 5: WASPOUT5(); break;
    case 6: WASPOUT6(); break;
    case 7: WASPOUT7(); break;
    default: break;
  }
  if (IRCA > 0) RCALINK();
  if (IICM > 0) ICMLINK();
  const RArr2* scalars[] = {&SALLPF, &TEMLPF, &DYELPF, &SFLLPF};
  for (int k = 1; k <= 4; ++k)
    if (IRCONH(k) == 1 && TRANSW(k) > 0) RCNHOUT(k, *scalars[k - 1]);

  for (RArr2* a : {&SEDBTLPF, &SNDBTLPF, &SEDTLPF, &SNDTLPF}) zero(*a);
  // One block per period for each class kind that has members; the first
  // toxic's mean goes out through the work array, copied only when its map
  // is written.
  if (IRCONH(5) == 1 && TRANSW(5) > 0 && NTOX > 0) {
    for (int k = 1; k <= KC; ++k)
      for (int l = 1; l <= LC; ++l) WRK3DB(l, k) = TOXLPF(l, k, 1);
    RCNHOUT(5, WRK3DB);
  }
  if (NSED > 0) {
    class_totals(SEDLPF, SEDBLPF, NSED, SEDTLPF, SEDBTLPF);
    if (IRCONH(6) == 1 && TRANSW(6) > 0) RCNHOUT(6, SEDTLPF);
  }
  if (NSND > 0) {
    class_totals(SNDLPF, SNDBLPF, NSND, SNDTLPF, SNDBTLPF);
    if (IRCONH(7) == 1 && TRANSW(7) > 0) RCNHOUT(7, SNDTLPF);
  }

  if (IRVECHOUT > 0) RVECHOUT();
  if (IRSURFOUT == 1) RSURFCN();
  for (int k = 1; k <= 7; ++k)
    if (IRCNVOUT(k) > 0) RCVOUT(k);
  if (IRVCNVOUT > 0) RVLCNVOUT();
  if (IR3DOUT > 0) ROUT3D();
}

}  // namespace

void CALMMT() {
  stop_at_missing_writers();
  const bool icm = IICM > 0;
  if (icm && ILINK1ST == 1) ICMLINK();
  // With the ICM linkage the calls fall on every second base step: the
  // counter runs 2, 4, ... so that every period holds the same calls.
  if (icm && NMMTCNT < 2) NMMTCNT = 2;
  if (NMMTCNT <= 1 || (icm && NMMTCNT == 2)) start_period();

  const int w = icm ? 1 : std::max(NSTEPINC, 1);
  const bool lp = correction_summed();
  // Middle of the pass, in seconds since the period start.
  const float t = icm ? (static_cast<float>(NMMTCNT) - 0.5f) * DT
                      : (static_cast<float>(NMMTCNT - 1) + 0.5f * static_cast<float>(w)) * DT;
  add_cells(static_cast<float>(w), t, lp);
  add_source_loads(static_cast<float>(w));
  add_series(static_cast<float>(w));

  const int done = icm ? NMMTCNT : NMMTCNT - 1 + w;  // base steps of the period so far
  if (done < NLOGPER) {
    NMMTCNT += icm ? 2 : w;
    return;
  }

  const float favg = icm ? 2.0f / static_cast<float>(NLOGPER) : 1.0f / static_cast<float>(std::max(done, 1));
  scale_period(favg, lp);
  if (lp) lagrangian_correction();
  open_boundary_flows();
  IMMTMEAN = 1;
  hand_over();
  NMMTCNT = icm ? 2 : 1;
}

}  // namespace tamo
