/*
 * Builds small forcing cases by writing straight into the global model state. The grid comes
 * first, then the run switches and per-cell fields, then the series tables. The series helpers
 * work through a set of pointers to one kind's head arrays, so the same sizing and time-filling
 * code serves several kinds. The wind, atmosphere and ice sizing takes its cell dimension from LC,
 * so the grid must already exist when those run.
 */
#include "forcing_fixture.hpp"

#include <algorithm>

#include "state/bed.hpp"
#include "state/clock.hpp"
#include "state/constituents.hpp"
#include "state/controls.hpp"
#include "state/forcing.hpp"
#include "state/geometry.hpp"
#include "state/grid.hpp"
#include "state/hydro.hpp"
#include "state/series.hpp"
#include "support/grid_fixture.hpp"

namespace tamo::testing {

void forcing_model(const std::vector<std::string>& map, int kc) {
  reset_grid_controls();
  set_cell_map(map, kc);
  build_grid_through_setbc();
  const int lc = LC;
  // Layer constants as the run constants derive them.
  DZIC.allocate(kc);
  // Index 0 is needed because the first pass of the loop reads Z(0); the loop itself writes only 1
  // to kc.
  Z.allocate(Dim(0, kc));
  for (int k = 1; k <= kc; ++k) {
    DZIC(k) = 1.0f / DZC(k);
    Z(k) = Z(k - 1) + DZC(k);
  }
  for (int l = 1; l <= lc; ++l) {
    HP(l) = 2.0f;
    // Reciprocal of the depth above, 1 / 2.0 = 0.5. A test that changes HP has to change RHP with
    // it.
    RHP(l) = 0.5f;
    CELLAREA(l) = DXCELL(l) * DYCELL(l);
  }
  // The state is global and outlives a test, so switches an earlier case may have turned on are
  // written back here.
  N = 1;
  DT = 10.0f;
  DTDYN = 0.0f;
  TIMESEC = 0.0;
  IDTDYN = 0;
  TUNIT = 1.0f;
  TSTART = 0.0f;
  I2TLMODE = 1;
  NCORPER = 1;
  NCORCNT = 0;
  NSTEPREF = 1000;
  IQSRCOPT = 0;
  IGWATER = 0;
  IGVC = 0;
  // Must be set before the allocations below that use it as their constituent dimension.
  NCMAX = 4;
  for (int c = 0; c <= 8; ++c) TRANSW(c) = CLASSOPT(c) = 0;
  ISBANKERO = 0;
  NBESER = 0;
  NVEGSER = NVEGCLS = 0;
  NPSER = NQSER = NQWRSER = NGWSER = NQCTLTAB = 0;
  NWSER = NASER = NISER = 0;
  ICEOPT = 0;
  NWNDMAP = 1;
  NWFLOC = NWFLD = 0;
  HTXOPT = 0;
  WNDCOF1 = WNDCOF2 = 0.0f;
  HTXCOF1 = HTXCOF2 = HTXCOF3 = 0.0f;
  BEDHTX1 = BEDHTX2 = BEDHTX3 = 0.0f;
  EVAPFAC = 0.0f;
  TEMREF = 0.0f;
  HTXRATE3 = 0.0f;
  ITEMBPRF = 0;
  NTEMBL = 0;
  TEMICE = 0.0f;
  NCSER.allocate(NCMAX);
  NCSER.fill(0);
  NCTOX.allocate(1);
  NCSED.allocate(1);
  NCSND.allocate(1);

  for (RArr1* a : {&ATMPRES, &AIRTEM, &RAINFLX, &EVAPFLX, &SOLRAD, &VAPSAT, &RELHUM, &VAPRES, &CLOUDCOV, &CEVAP,
                   &CSENS, &WINDSPD, &TAUSX, &TAUSY, &ICECOVF, &TEMB})
    a->allocate(lc);
  for (int l = 2; l <= LA; ++l) ATMPRES(l) = 1000.0f;
  TEMBL.allocate(lc, 8);
  IGWMAP.allocate(lc);
  GWMAPFAC.allocate(lc);
  GWSERT.allocate(Dim(0, 1));
  QWRSERT.allocate(Dim(0, 1));
  CQWRSERT.allocate(Dim(0, 1), NCMAX);
  CSERT.allocate(kc, Dim(0, 1), NCMAX);
  MCSER.allocate(1, NCMAX);
  ICESERT.allocate(Dim(0, 1));
  size_series(flow_heads(), 0, 2);
  size_flow_values(0, 2);
  size_series(pressure_heads(), 0, 2);
  size_pressure_values(0, 2);
}

// Zero series still gets one slot and a table at least two points long, so the arrays exist even
// when a kind is off. The series count itself is left to the caller.
void size_series(const SeriesHeads& h, int nser, int npt) {
  const int slots = std::max(nser, 1);
  h.npt->allocate(slots);
  h.tfac->allocate(slots);
  h.tfac->fill(1.0f);
  h.ptr->allocate(slots);
  h.ptr->fill(1);
  h.time->allocate(std::max(npt, 2), slots);
}

// Call after size_series, with no more times than the table has rows. The pre-increment makes
// points start at 1 and leaves m as the count: two times fill rows 1 and 2 and store 2.
void set_times(const SeriesHeads& h, int NS, std::initializer_list<float> times) {
  int m = 0;
  for (float t : times) (*h.time)(++m, NS) = t;
  (*h.npt)(NS) = m;
}

// The order must follow the fields of SeriesHeads. npt and ptr share a type, so swapping them
// would still compile.
SeriesHeads pressure_heads() { return {&PSERNPT, &PSERTFAC, &PSERPTR, &PSERTIME}; }
SeriesHeads flow_heads() { return {&QSERNPT, &QSERTFAC, &QSERPTR, &QSERTIME}; }
SeriesHeads wind_heads() { return {&WSERNPT, &WSERTFAC, &WSERPTR, &WSERTIME}; }
SeriesHeads atmosphere_heads() { return {&ASERNPT, &ASERTFAC, &ASERPTR, &ASERTIME}; }
SeriesHeads ice_heads() { return {&ISERNPT, &ISERTFAC, &ISERPTR, &ISERTIME}; }

void size_pressure_values(int nser, int npt) {
  const int s = std::max(nser, 1), m = std::max(npt, 2);
  PSERVAL.allocate(m, s);
  PSERVAL2.allocate(m, s);
  // These run from 0 to s, so series number 0 is a valid index too.
  for (RArr1* a : {&PSERT, &PSERT2, &PSEROFF, &PSEROFF2}) a->allocate(Dim(0, s));
}

void size_flow_values(int nser, int npt) {
  const int s = std::max(nser, 1), m = std::max(npt, 2);
  QSERVAL.allocate(m, std::max(KC, 1), s);
  QSERT.allocate(std::max(KC, 1), Dim(0, s));
}

void size_wind_values(int nser, int npt) {
  const int s = std::max(nser, 1), m = std::max(npt, 2);
  WSERSPD.allocate(m, s);
  WSERDIR.allocate(m, s);
  IWNDCNV.allocate(s);
  NWNDMAP = 1;
  WMAPTBEG.allocate(1);
  WMAPTEND.allocate(1);
  WNDWT.allocate(LC, s, 1);
  // Each series gets full weight in each cell, so with two series a cell's weights add up to 2,
  // not 1.
  WNDWT.fill(1.0f);
}

void size_atmosphere_values(int nser, int npt) {
  const int s = std::max(nser, 1), m = std::max(npt, 2);
  for (RArr2* a : {&ASERPATM, &ASERTAIR, &ASERTWET, &ASERRAIN, &ASEREVAP, &ASERSOLR, &ASERCLD}) a->allocate(m, s);
  IASERRH.allocate(s);
  ATMWT.allocate(LC, s);
  ATMWT.fill(1.0f);
}

void size_ice_values(int nser, int npt) {
  const int s = std::max(nser, 1), m = std::max(npt, 2);
  ISERVAL1.allocate(m, s);
  ISERVAL2.allocate(m, s);
  ICESERT.allocate(Dim(0, s));
  ICEWT.allocate(LC, s);
  ICEWT.fill(1.0f);
}

void constant_atmosphere(float patm, float tair, float c3, int irelh, float rain, float evap, float solar,
                         float cloud) {
  NASER = 1;
  size_series(atmosphere_heads(), 1, 2);
  size_atmosphere_values(1, 2);
  // Times lie far on both sides of time 0 and both points hold equal values, so interpolating
  // between them returns the same value.
  set_times(atmosphere_heads(), 1, {-1.0e6f, 1.0e6f});
  IASERRH(1) = irelh;
  for (int m = 1; m <= 2; ++m) {
    ASERPATM(m, 1) = patm;
    ASERTAIR(m, 1) = tair;
    ASERTWET(m, 1) = c3;
    ASERRAIN(m, 1) = rain;
    ASEREVAP(m, 1) = evap;
    ASERSOLR(m, 1) = solar;
    ASERCLD(m, 1) = cloud;
  }
}

void constant_wind(float speed, float direction) {
  NWSER = 1;
  // Sizing comes before the times because it allocates the table they are written to.
  size_series(wind_heads(), 1, 2);
  size_wind_values(1, 2);
  set_times(wind_heads(), 1, {-1.0e6f, 1.0e6f});
  IWNDCNV(1) = 0;
  for (int m = 1; m <= 2; ++m) {
    WSERSPD(m, 1) = speed;
    WSERDIR(m, 1) = direction;
  }
}

}  // namespace tamo::testing
