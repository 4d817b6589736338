/*
 * Sets up small test basins by writing the model's global state directly, then steps them and
 * measures the result. build_basin comes first: it resets the controls, fills the boundary tables,
 * builds the grid and sizes the forcing fields. set_surface and wet_dry_controls need that grid,
 * because they loop over its cells and read its bed and face factors. The ready-made cases chain
 * build_wet_dry_basin, wet_dry_controls and set_surface in that order, and record_seiche or
 * three_level_pass then advance the state.
 */
#include "surface_fixture.hpp"

#include <omp.h>

#include <algorithm>
#include <cmath>

#include "control/setup.hpp"
#include "external/external.hpp"
#include "platform/console.hpp"
#include "platform/stop.hpp"
#include "platform/units.hpp"
#include "state/clock.hpp"
#include "state/constants.hpp"
#include "state/controls.hpp"
#include "state/external.hpp"
#include "state/forcing.hpp"
#include "state/geometry.hpp"
#include "state/grid.hpp"
#include "state/hydro.hpp"
#include "state/mixing.hpp"
#include "state/drivers.hpp"
#include "state/flow.hpp"
#include "state/series.hpp"
#include "support/grid_fixture.hpp"

namespace tamo::testing {

namespace {

// References to one side's global tables, so that set_side serves all four sides. The brace lists
// in build_basin bind by position, and swapping two tables of the same type would still compile.
struct SideTables {
  int& count;
  IArr1 &icol, &jrow, &flag, &nser, &npser, &npser2;
  RArr1& w;
  RArr2 &pcos, &psin;
};

void set_side(SideTables t, const std::vector<BoundaryCell>& cells, int ncon) {
  // An empty side still gets tables of one row, while its count stays 0 so that no row is filled.
  const int n = std::max<int>(static_cast<int>(cells.size()), 1);
  t.count = static_cast<int>(cells.size());
  for (IArr1* a : {&t.icol, &t.jrow, &t.flag, &t.nser, &t.npser, &t.npser2}) a->allocate(n);
  t.w.allocate(n);
  t.pcos.allocate(n, std::max(ncon, 1));
  t.psin.allocate(n, std::max(ncon, 1));
  for (int k = 1; k <= t.count; ++k) {
    const BoundaryCell& c = cells[static_cast<std::size_t>(k - 1)];
    t.icol(k) = c.i;
    t.jrow(k) = c.j;
    t.flag(k) = c.flag;
    t.npser(k) = c.ser;
    t.npser2(k) = c.ser2;
    t.w(k) = c.weight;
    for (int m = 1; m <= ncon; ++m) {
      const std::size_t mi = static_cast<std::size_t>(m - 1);
      // Constituents beyond the end of a cell's amplitude list count as 0. The factor G puts the
      // amplitudes in the units of P, which set_surface stores as G times elevation.
      t.pcos(k, m) = G * (mi < c.acos.size() ? c.acos[mi] : 0.0f);
      t.psin(k, m) = G * (mi < c.asin.size() ? c.asin[mi] : 0.0f);
    }
  }
}

}  // namespace

std::vector<std::string> closed_channel(int n) { return ringed_map(n, 1); }

void build_basin(const SurfaceSpec& spec) {
  reset_grid_controls();
  DXCON = spec.dx;
  DYCON = spec.dy > 0.0f ? spec.dy : spec.dx;
  DT = spec.dt;
  // Set before the set_side calls, which size the amplitude tables by it.
  NTIDCON = static_cast<int>(spec.periods.size());
  TCPERIOD.allocate(std::max(NTIDCON, 1));
  for (int m = 1; m <= NTIDCON; ++m) TCPERIOD(m) = spec.periods[static_cast<std::size_t>(m - 1)];
  // One cell on any side that names a second series turns the option on for the whole run.
  IHBOPT = 0;
  for (const auto* side : {&spec.west, &spec.east, &spec.south, &spec.north})
    for (const BoundaryCell& c : *side)
      if (c.ser2 > 0) IHBOPT = 1;
  set_side({NELW, ICOLELW, JROWELW, IELW, NSERELW, NPSOBW, NPSOBW2, RWELW, PCOSW, PSINW},
           spec.west, NTIDCON);
  set_side({NELE, ICOLELE, JROWELE, IELE, NSERELE, NPSOBE, NPSOBE2, RWELE, PCOSE, PSINE},
           spec.east, NTIDCON);
  set_side({NELS, ICOLELS, JROWELS, IELS, NSERELS, NPSOBS, NPSOBS2, RWELS, PCOSS, PSINS},
           spec.south, NTIDCON);
  set_side({NELN, ICOLELN, JROWELN, IELN, NSERELN, NPSOBN, NPSOBN2, RWELN, PCOSN, PSINN},
           spec.north, NTIDCON);
  NPSER = spec.npser;
  for (RArr1* a : {&PSERT, &PSERT2, &PSEROFF, &PSEROFF2}) a->allocate(Dim(0, std::max(NPSER, 1)));

  set_cell_map(spec.map, spec.kc);
  if (spec.bed_at)
    build_grid_through_geometry([&spec] {
      for (int l = 1; l <= LC; ++l) {
        // The end entries 1 and LC are not water cells, so bed_at is not asked about them and they
        // take the flat bed.
        const float b = l >= 2 && l < LC ? spec.bed_at(IL(l), JL(l)) : spec.bed;
        BELV(l) = b;
        // A bed above 0 gives a negative static depth: a bed at 1 m gives -1 m.
        HSTATIC(l) = -b;
      }
    });
  else
    build_grid_through_geometry(uniform_depth(spec.depth, spec.bed));
  // Surface forcing fields, as the series readers size them.
  for (RArr1* a : {&WINDSPD, &TAUSX, &TAUSY, &EVAPFLX, &CEVAP, &VAPRES, &ATMPRES, &AGWELV,
                   &AGWELV1, &AGWELV2})
    a->allocate(LC);
  ATMPRES.fill(1000.0f);

  GI = 1.0f / G;
  N = 0;
  TIMESEC = 0.0;
  TUNIT = 1.0f;
  TSTART = 0.0f;
  IDTDYN = 0;
  ISOLVER = 9;
  ICOMPACT = 0;
  RSQTOL = 1.0e-10f;
  MAXITER = 500;
  RP = 0.8f;
  IEQDUMP = INEGDCHK = IMODEV2 = IDIVEX = IAB2T = I2TLMODE = 0;
  BSC = 0.0f;
  GBUOYNOW = 0.0f;
  IGWATER = 0;
  EVAPFAC = 0.0f;
  IVEGSW = 0;
  // The two friction weights sum to 1; surface_step_on_flow_basin puts the whole weight on the
  // other one.
  BFIMPWT = 1.0f;
  BFEXPWT = 0.0f;
  RAMPFAC = 1.0f;
  ITIMING = 0;
  for (int l = 1; l <= LC; ++l) STBX(l) = STBY(l) = 0.0f;
}

// Needs eta(L) above BELV(L) in each water cell, since the depths are inverted below. The depths
// take a full pass of their own because the face loop reads those of the west and south
// neighbours.
void set_surface(const std::function<float(int)>& eta) {
  for (int L = 2; L <= LA; ++L) {
    HP(L) = H1P(L) = H2P(L) = eta(L) - BELV(L);
    P(L) = P1(L) = G * eta(L);
  }
  for (int L = 2; L <= LA; ++L) {
    const int LS = LSCELL(L);
    // Face depth is the mean water volume of the two cells over the face area: with equal cell and
    // face areas, depths of 2 m and 4 m give 3 m.
    const float v = DXCELL(L) * DYCELL(L) * HP(L);
    HU(L) = H1U(L) =
        0.5f * (v + DXCELL(L - 1) * DYCELL(L - 1) * HP(L - 1)) / (DXFACU(L) * DYFACU(L));
    HV(L) = H1V(L) = 0.5f * (v + DXCELL(LS) * DYCELL(LS) * HP(LS)) / (DXFACV(L) * DYFACV(L));
    RHP(L) = 1.0f / HP(L);
    RHU(L) = RH1U(L) = 1.0f / HU(L);
    RHV(L) = RH1V(L) = 1.0f / HV(L);
  }
  for (RArr1* a : {&UHDYE, &UHDY1E, &UHDY2E, &VHDXE, &VHDX1E, &VHDX2E, &UHE, &VHE, &QSUME,
                   &EVAPQ, &INFILQ, &GWEVAPQ})
    a->fill(0.0f);
  QSUM.fill(0.0f);
}

void step_surface() {
  N = N + 1;
  // Computed from N rather than summed step by step, so rounding does not build up.
  TIMESEC = static_cast<double>(N) * DT;
  CALPUV2T();
}

int stop_status(const std::function<void()>& fn, std::string& console) {
  ::testing::internal::CaptureStdout();
  int status = 0;
  try {
    fn();
  } catch (const RunStop& s) {
    status = s.status;
  }
  // Buffered console text must be written out before the capture ends, or it would be missing from
  // the returned string.
  console_flush();
  console = ::testing::internal::GetCapturedStdout();
  return status;
}

double basin_volume() {
  double v = 0.0;
  // Summed in double so that the small volume changes record_seiche looks for are not lost in
  // float rounding.
  for (int L = 2; L <= LA; ++L) v += static_cast<double>(CELLAREA(L)) * HP(L);
  return v;
}

float elevation(int L) { return HP(L) + BELV(L); }

SeicheRecord record_seiche(int L, int steps, const std::function<void()>& step) {
  const double v0 = basin_volume();
  SeicheRecord r;
  std::vector<double> crossings;
  float prev = elevation(L);
  for (int n = 0; n < steps; ++n) {
    step();
    const float e = elevation(L);
    // Interpolates linearly back from the end of the step: with DT 20, prev 0.1 and e -0.3 the
    // crossing lies 15 s before TIMESEC. An elevation of exactly 0 counts once, as the next step
    // then starts from prev = 0.
    if (prev > 0.0f && e <= 0.0f) crossings.push_back(TIMESEC - DT * e / (e - prev));
    prev = e;
    r.volume_change = std::max(r.volume_change, std::fabs(basin_volume() - v0) / v0);
  }
  r.crossings = crossings.size();
  // n crossings span n - 1 periods: times 100, 300 and 500 give 200. With fewer than two the
  // period stays 0.
  if (crossings.size() >= 2) r.period = (crossings.back() - crossings.front()) / (crossings.size() - 1);
  return r;
}

std::vector<std::string> threading_basin() {
  // The 70 x 70 water cells make 4900, above the 4096 that expect_thread_count_free asks for.
  std::vector<std::string> map(72, "9" + std::string(70, '.') + "9");
  map.front() = map.back() = std::string(72, '9');
  return map;
}

float threading_mode(int L) {
  // Half a cosine wave each way, taken at cell centres: about 0.1 m in cell (2, 2) and -0.1 m in
  // cell (71, 2).
  return 0.1f * std::cos(3.14159265f * (IL(L) - 1.5f) / 70) *
         std::cos(3.14159265f * (JL(L) - 1.5f) / 70);
}

// run must set the thread count it is handed. It may also build the grid, as LA is checked only
// after the first call.
void expect_thread_count_free(const std::function<std::vector<float>(int)>& run) {
  const int before = omp_get_max_threads();
  const std::vector<float> one = run(1);
  ASSERT_GT(LA - 1, 4096) << "the sweeps thread above 4096 cells";
  const std::vector<float> four = run(4);
  // Comes before the comparisons because a failing ASSERT returns at once.
  omp_set_num_threads(before);
  ASSERT_EQ(one.size(), four.size());
  for (std::size_t i = 0; i < one.size(); ++i) ASSERT_EQ(one[i], four[i]) << i;
}

void SurfaceTest::SetUp() {
  here_ = std::filesystem::current_path();
  // The log names are relative, so the directory changes before they are opened.
  std::filesystem::current_path(dir_.path());
  io::open(7, "TAMO.OUT");
  io::open(8, "TAMOLOG.OUT");
}

void SurfaceTest::TearDown() {
  console_flush();
  io::close_all();
  std::filesystem::current_path(here_);
}

void wet_dry_controls(int iwetdry, float hdryth) {
  IWETDRY = iwetdry;
  HDRYTH = HWETTH = hdryth;
  IDRYOPT = 0;
  IDTDHDT = 0;
  NDM = NTHRQ = 0;
  NSTEPS = 1000000;
  NMDCH = 0;
  // Water cells are 2..LA, so this count agrees with the all-wet flags set below.
  LWETCNT = LWETCNT1 = LA - 1;
  for (int L = 1; L <= LC; ++L) {
    IDRY(L) = 0;
    IDRYST(L) = 0;
    WETMASK(L) = true;
  }
}

void build_wet_dry_basin(SurfaceSpec s) {
  // Copied out first: the new bed_at calls this copy, not itself.
  std::function<float(int, int)> bed = s.bed_at;
  const float flat = s.bed;
  s.bed_at = [bed, flat](int i, int j) {
    // Set in the callback so that it comes after build_basin's reset_grid_controls, during the
    // geometry build. Since bed_at is now always given, spec.depth is unused and the static depth
    // is -bed.
    IWETDRY = 1;
    return bed ? bed(i, j) : flat;
  };
  build_basin(s);
}

// Call after wet_dry_controls, which sets NMDCH back to 0. The partner goes into LCHNU for type 1
// and LCHNV for type 2; the other entry gets 1, which is not a water cell.
void one_link(int type, int ih, int jh, int ip, int jp, float len, float cd, float wt) {
  NMDCH = 1;
  for (IArr1* a : {&ICHNTYP, &LCHNH, &LCHNU, &LCHNV}) a->allocate(1);
  for (RArr1* a : {&CHNLEN, &CHFRIC, &QCHNU, &QCHNV, &QCHNU1, &QCHNV1, &CCCCHU, &CCCCHV,
                   &CCCCHUV})
    a->allocate(1);
  ICHNTYP(1) = type;
  LCHNH(1) = LIJMAP(ih, jh);
  LCHNU(1) = type == 1 ? LIJMAP(ip, jp) : 1;
  LCHNV(1) = type == 2 ? LIJMAP(ip, jp) : 1;
  CHNLEN(1) = len;
  CHFRIC(1) = cd;
  MDCHWT = wt;
  IMDCHOUT = 1;
  NMDCHOUT = 1;
}

void build_island_lake(int iwetdry) {
  SurfaceSpec s;
  s.map = ringed_map(10, 10);
  s.dx = 100.0f;
  s.dt = 10.0f;
  s.bed_at = [](int i, int j) { return i >= 6 && i <= 7 && j >= 6 && j <= 7 ? 1.0f : -2.0f; };
  build_wet_dry_basin(s);
  wet_dry_controls(iwetdry, 0.05f);
  // Over the lake bed of -2 m this gives 0; over the island at 1 m it gives 1.045, a film thinner
  // than the drying depth.
  set_surface([](int L) { return std::max(0.0f, BELV(L) + 0.045f); });
}

void build_tidal_beach(int iwetdry, int kc) {
  SurfaceSpec s;
  s.map = closed_channel(kBeachColumns);
  s.kc = kc;
  s.dx = 50.0f;
  s.dt = 30.0f;
  // Column 3 lies at -4 m and column 82, the last water cell, at 2 m.
  s.bed_at = [](int i, int) { return -4.0f + 6.0f * static_cast<float>(i - 3) / 79.0f; };
  BoundaryCell sea;
  sea.i = 2;
  sea.j = 2;
  sea.acos = {1.0f};
  sea.asin = {0.0f};
  s.west = {sea};
  s.periods = {kBeachTidePeriod};
  build_wet_dry_basin(s);
  wet_dry_controls(iwetdry, 0.05f);
  INEGDCHK = 1;
  set_surface([](int L) { return std::max(1.0f, BELV(L) + 0.04f); });
  // Must follow the build, which zeroes STBX.
  for (int L = 2; L <= LA; ++L) STBX(L) = 0.003f;
}

void build_fed_dry_cell() {
  SurfaceSpec s;
  s.map = closed_channel(5);
  s.dx = 100.0f;
  s.dt = 10.0f;
  s.bed_at = [](int i, int) { return i <= 4 ? -2.0f : i == 5 ? -0.02f : 0.5f; };
  build_wet_dry_basin(s);
  wet_dry_controls(99, 0.05f);
  // The surface drops 1 cm from cell 4 to cell 5, and cells 5 and 6 both start shallower than the
  // drying depth.
  set_surface([](int L) { return IL(L) <= 4 ? 0.01f : IL(L) == 5 ? 0.0f : 0.54f; });
}

void build_linked_basins(int iwetdry) {
  SurfaceSpec s;
  // Closed column 5 parts 6 western cells from 4 eastern ones, so only the link joins them.
  // Levelled out, the 0.3 m head would stand at 0.18 m.
  s.map = {"99999999", "9...9..9", "9...9..9", "99999999"};
  s.dx = 100.0f;
  s.dt = 5.0f;
  s.bed = -2.0f;
  build_wet_dry_basin(s);
  wet_dry_controls(iwetdry, 0.05f);
  one_link(1, 4, 2, 6, 2, 100.0f, 0.1f, 1.0f);
  set_surface([](int L) { return IL(L) <= 4 ? 0.3f : 0.0f; });
}

// Inverse of the bed slope in build_tidal_beach, as a fractional column: eta = 2 gives 82, eta = 0
// about 55.67.
double beach_shore(float eta) { return 3.0 + (eta + 4.0) / 6.0 * 79.0; }

void three_level_pass(int istl, void (*member)(int)) {
  // A correction pass repeats the step of the leapfrog pass before it, so N and the time stay put.
  if (istl == 3) {
    N = N + 1;
    TIMESEC = static_cast<double>(N) * DT;
  }
  WTL1 = istl == 3 ? 1.0f : 0.5f;
  WTL2 = istl == 3 ? 0.0f : 0.5f;
  DT2 = 2.0f * DT;
  member(istl);
}

int occurrences(const std::string& text, const std::string& what) {
  int n = 0;
  // Moves on by one character, so overlapping matches count: "aa" occurs twice in "aaa".
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

std::string flushed_run_log(const ScratchDir& dir) {
  // Log text still in the buffers has to reach the file before it is read back.
  io::flush_all();
  return dir.read("TAMOLOG.OUT");
}

void surface_step_on_flow_basin() {
  for (RArr1* a : {&WINDSPD, &TAUSX, &TAUSY, &EVAPFLX, &CEVAP, &VAPRES, &ATMPRES, &AGWELV,
                   &AGWELV1, &AGWELV2})
    a->ensure(LC);
  GI = 1.0f / G;
  ISOLVER = 9;
  RSQTOL = 1.0e-10f;
  MAXITER = 500;
  // Explicit bottom friction, as a run without card 5 item 10 has it.
  BFEXPWT = 1.0f;
  BFIMPWT = 0.0f;
}

}  // namespace tamo::testing
