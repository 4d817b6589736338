#include "drivers/driver_fixture.hpp"

#include <algorithm>

#include "control/setup.hpp"
#include "drivers/drivers.hpp"
#include "drivers/members.hpp"
#include "platform/units.hpp"
#include "state/allocate.hpp"
#include "state/bed.hpp"
#include "state/clock.hpp"
#include "state/constants.hpp"
#include "state/constituents.hpp"
#include "state/controls.hpp"
#include "state/drivers.hpp"
#include "state/geometry.hpp"
#include "state/grid.hpp"
#include "state/hydro.hpp"
#include "state/mixing.hpp"
#include "state/output.hpp"
#include "state/sizes.hpp"
#include "state/boundaries.hpp"
#include "state/forcing.hpp"
#include "state/series.hpp"
#include "support/grid_fixture.hpp"

namespace tamo::testing {

namespace {
std::vector<MemberCall> calls;
// Reads the globals at the moment of the call, so an entry keeps the weights and counter the
// member saw even if the driver changes them later.
void rec(const char* name, int arg = -1) { calls.push_back({name, arg, N, WTL1, WTL2, NCORCNT}); }
}  // namespace

// Hands out the live list, not a copy: the next install empties it under any reference still held.
std::vector<MemberCall>& member_calls() { return calls; }

std::vector<std::string> calls_at(int n) {
  std::vector<std::string> out;
  for (const MemberCall& c : calls)
    if (c.n == n) out.push_back(c.name);
  return out;
}

// A routine called twice in step 3 gives 3, 3, so repeats within a step can be counted.
std::vector<int> steps_of(const std::string& name) {
  std::vector<int> out;
  for (const MemberCall& c : calls)
    if (c.name == name) out.push_back(c.n);
  return out;
}

void install_member_doubles() {
  calls.clear();
  DriverMembers& m = members();
// The member's own name is turned into the recorded string, so lookups by name match the table's
// spelling exactly.
#define D0(NAME) m.NAME = [] { rec(#NAME); };
#define D1(NAME) m.NAME = [](int a) { rec(#NAME, a); };
// Only the first argument is kept; the second is dropped.
#define D2(NAME) m.NAME = [](int a, int) { rec(#NAME, a); };
  D1(CSERTUPD) D1(CALVEGTS) D1(CALQSRC) D1(CALPRSER) D0(CALTSWIND) D2(UVDASSIM) D0(WAVEBL)
  D0(WAVEFLD) D0(CALPUV2T) D0(CALPUV2TDRY) D1(CALAVB) D1(CALAVBOLD) D1(CALAVB2) D1(CALAVBKG) D1(CALAVBKGGVC) D1(CALQQ2T)
  D1(CALQQ2TOLD) D2(CALQQ2) D2(CALUVW) D2(CALTAUB) D0(CALBUOY) D0(CALEXP2T) D0(CALIMP2T)
  D0(CALHDIFF) D2(CALCONC) D2(CALCONC_PAR) D0(WQ3D) D1(CALSFT) D0(WWQWCRST) D0(WWQSDRST)
  D1(RSTWRITE) D0(RSTWMOD) D0(TSOUT) D0(FLDDUMP) D1(CNVOUT) D0(SURFCON) D0(VECHOUT)
  D0(VELCNVOUT) D0(SHOWOUT1) D0(SHOWOUT2) D0(BEDOUT) D0(SEDBEDHYD) D1(BEDBINOUT) D1(FOODCHAIN) D0(BAL2T1)
  D0(BAL2T4) D0(BAL2T5) D0(TOXALL) D0(RUNSUMPRT) D0(RESIDPRT) D0(LSHA) D0(SURFAMP)
  D0(DISTENSVD) D0(DISTENLU) D0(DRIFTER) D0(LRPDTRK) D0(GLMRES) D0(CALMMT)
  D1(CALEXP) D1(CALEXP2) D1(CALEXP9) D1(CALPUV) D1(CALPUVDRY) D1(CALQQ1) D1(CALQQ1OLD)
  D0(CALBAL1) D0(CALBAL4) D0(CALBAL5) D0(CBALEV1) D0(CBALEV4) D0(CBALEV5) D0(CBALOD1)
  D0(CBALOD4) D0(CBALOD5) D0(BUDGET1) D0(BUDGET5)
  D0(CALPUV2TGVC) D0(CALPUV2TGDRY) D1(CALAVBGVC) D1(CALQQ2TGVC) D2(CALUVWGVC)
  D0(CALEXP2TGVC) D2(CALCONCGVC) D0(SHOWOUT3) D0(VSFPOUT) D0(OUT3D)
  D1(CALEXPGVC) D1(CALPUVGVC) D1(CALPUVGVCDRY) D1(CALQQ1GVC)
#undef D0
#undef D1
#undef D2
  m.CONHOUT = [](int k, const RArr2&) { rec("CONHOUT", k); };
}

void set_basin_at_rest(const std::vector<std::string>& rows, int kc, int nsteps, int nstepref) {
  reset_grid_controls();
  set_cell_map(rows, kc);
  NSED = NSND = NTOX = 0;
  KB = 1;
  build_grid_through_geometry();
  for (int L = 1; L <= LC; ++L) {
    HP(L) = H1P(L) = HU(L) = HV(L) = H1U(L) = H1V(L) = 2.0f;
    // Reciprocals of the 2 m depths above, 1 / 2 = 0.5; a test that changes a depth must change
    // its reciprocal too.
    RHP(L) = RHU(L) = RHV(L) = RH1U(L) = RH1V(L) = 0.5f;
  }
  // Run controls of a plain two-level run.
  I2TLMODE = 1;
  IGVC = 0;
  IMOMOPT = 0;
  IWETDRY = 0;
  IMDCHAN = 0;
  ICONCSW = 0;
  ITURBOPT = 1;
  CLASSOPT(0) = 1;
  for (int c = 1; c <= 8; ++c) TRANSW(c) = 0;
  IWAVEOPT = 0;
  ICORNER = 0;
  ICORNOUT = 0;
  ISEDOPT3 = 0;
  IHDIFF = 0;
  IWLDASW = IUVDASW = 0;
  NPSER = 0;
  IBALSW = 0;
  IEXTREM = 0;
  ILOGSTEP = 0;
  BSC = 0.0f;
  GBUOY = 0.0f;
  IDTDYN = 0;
  IDTDHDT = 0;
  DTDYNFAC = 0.0f;
  IRSTOUT = 0;
  IRESAVG = 2;
  IICM = 0;
  IWASP = 0;
  IDRYOPT = 0;
  IFOODCH = 0;
  ICFLOUT = 0;
  ITOXALL = 0;
  ITSOUT = IDUMP = ISURFOUT = IBEDOUT = IVECHOUT = IVCNVOUT = IBEDBIN = 0;
  for (int k = 1; k <= 8; ++k) ICONHOUT(k) = 0;
  for (int k = 1; k <= 7; ++k) ICNVOUT(k) = 0;
  IDRIFT = ILRPD = ISURFAMP = IDISP = ILSHA = ISHOWSW = 0;
  NRESPRTP = 0;
  NRESPRTC = 1;
  // About 1.07E9, a step number that short test runs do not reach.
  NDISPBEG = 1 << 30;
  NCORCNT = 1;
  // Clock: steps of 1 s, reference periods of nstepref steps.
  NSTEPREF = nstepref;
  NSTEPS = nsteps;
  DT = 1.0f;
  // With DT = 1 s the period in seconds equals its step count: nstepref = 100 gives 100 s.
  TREFPER = static_cast<float>(nstepref);
  TUNIT = 1.0f;
  TSTART = 0.0f;
  TIMESEC = 0.0;
  N = 0;
  NLOGPER = 1 << 30;
  NRAMPBEG = NRAMPEND = 0;
  NBUOYRMP = 0;
  AVBKGK = 0.0f;
  CTE2P667 = 1.0f;
  RSQMAX = 1.0E-9f;
  RSQMIN = 1000.0f;
  ITRMAX = 0;
  ITRMIN = 1000;
  DTDYN = 0.0f;
  // Also empties the record, so calls from an earlier basin in the same process do not carry over.
  install_member_doubles();
}

int run_driver(const ScratchDir& dir, std::string* console, void (*driver)()) {
  return run_with_logs(
      dir,
      [driver] {
        io::OpenOptions fresh;
        fresh.status = io::FileStatus::Replace;
        io::open(9, "TIME.LOG", fresh);
        (driver ? driver : HDMT2T)();
        io::close(9);
      },
      console);
}

}  // namespace tamo::testing
