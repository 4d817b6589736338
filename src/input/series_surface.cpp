// Surface forcing inputs: atmospheric series ("ASER.INP") with their cell
// weights ("ATMMAP.INP"), the starting bed temperature ("TEMPBBOT.INP"),
// wind series ("WSER.INP") with their cell weights ("WNDMAP.INP"), the wind
// field ("WFSER.INP"), and ice series ("ICECOVER.INP") with their cell
// weights ("ICEMAP.INP"); and the starting values of the per-cell surface
// fields.
#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "input/series.hpp"
#include "input/series_common.hpp"
#include "state/controls.hpp"
#include "state/grid.hpp"
#include "state/series.hpp"

namespace tamo {

using series_detail::Staged;
using series_detail::StagedKind;

namespace {

int cells() { return std::max(LC, 1); }

// Per-cell weights of `count` series in cell order L = 2..LA, each record
// three integers that are passed over and then one weight per series
// (untested reads).
void read_weights(const char* name, int header, int count, RArr2& w) {
  SatelliteFile f(name, header);
  for (int l = 2; l <= LA; ++l)
    f.read_untested_with([&](io::ListReader& r) {
      for (int i = 0; i < 3; ++i) r.skip();
      for (int ns = 1; ns <= count; ++ns) r >> w(l, ns);
    });
}

}  // namespace

// Atmospheric series and the bed temperature. Starts the per-cell
// atmospheric fields (pressure 1000 mbar, the rest 0); reads the series
// (rain, evaporation, solar radiation and cloud cover times their factors;
// the last series' second record gives the heat-exchange parameters and
// TEMBINI, which starts as the reference temperature of the control file);
// sets the cell weights; starts TEMB from TEMBINI or "TEMPBBOT.INP" and the
// bed-temperature profile TEMBL, TEMBL1 from TEMB. Writes ASER..., ATMWT,
// the heat-exchange parameters, TEMB, TEMBL, TEMBL1, ATMPRES and the other
// per-cell atmospheric fields.
void read_atmosphere() {
  const int lc = cells();
  for (RArr1* a : {&ATMPRES, &AIRTEM, &RAINFLX, &EVAPFLX, &SOLRAD, &VAPSAT, &RELHUM, &VAPRES, &CLOUDCOV,
                   &CEVAP, &CSENS})
    a->allocate(lc);
  for (int l = 2; l <= LA; ++l) ATMPRES(l) = 1000.0f;

  TEMBINI = TEMREF;
  EVAPFAC = 0.0f;
  const int slots = std::max(NASER, 1);
  StagedKind staged;
  std::vector<int> rh(static_cast<std::size_t>(slots), 0);
  if (NASER > 0) {
    SatelliteFile f("ASER.INP", 36);
    staged.resize(static_cast<std::size_t>(NASER));
    int npt = 0, irh = 0;
    float tfac = 0, tadd = 0, rainfac = 0, evapfac = 0, solrfac = 0, cldfac = 0;
    for (int ns = 1; ns <= NASER; ++ns) {
      f.read(npt, tfac, tadd, irh, rainfac, evapfac, solrfac, cldfac);
      f.read(HTXOPT, WNDCOF1, WNDCOF2, HTXCOF1, HTXCOF2, HTXCOF3, BEDHTX1, TEMBINI, BEDHTX2, BEDHTX3);
      rh[static_cast<std::size_t>(ns - 1)] = irh;
      EVAPFAC = evapfac;
      Staged& s = staged[static_cast<std::size_t>(ns - 1)];
      s.start(npt, 7, tfac, tadd);
      float t = 0, v[7] = {};
      for (int m = 1; m <= npt; ++m) {
        f.read(t, v[0], v[1], v[2], v[3], v[4], v[5], v[6]);
        float* row = s.add_point(t + tadd);
        row[0] = v[0];
        row[1] = v[1];
        row[2] = v[2];
        row[3] = v[3] * rainfac;
        row[4] = v[4] * evapfac;
        row[5] = v[5] * solrfac;
        row[6] = v[6] * cldfac;
      }
    }
  }
  const int points = series_detail::point_extent(staged);
  series_detail::store_heads(staged, slots, points, ASERNPT, ASERTFAC, ASERTADD, &ASERPTR, ASERTIME);
  RArr2* columns[7] = {&ASERPATM, &ASERTAIR, &ASERTWET, &ASERRAIN, &ASEREVAP, &ASERSOLR, &ASERCLD};
  for (int c = 0; c < 7; ++c) series_detail::store_column(staged, slots, points, c, *columns[c]);
  IASERRH.allocate(slots);
  for (int ns = 1; ns <= slots; ++ns) IASERRH(ns) = rh[static_cast<std::size_t>(ns - 1)];

  ATMWT.allocate(lc, slots);
  if (NASER <= 1)
    for (int l = 2; l <= LA; ++l) ATMWT(l, 1) = 1.0f;
  else
    read_weights("ATMMAP.INP", 4, NASER, ATMWT);

  // Bed temperature of every cell, from the initial value or from the map.
  TEMB.allocate(lc);
  if (TEMBINI >= 0.0f) {
    for (int l = 1; l <= LC; ++l) TEMB(l) = TEMBINI;
  } else {
    SatelliteFile f("TEMPBBOT.INP", 4);
    int layout = 0;
    f.read_untested(layout);
    for (int l = 2; l <= LA; ++l) {
      if (layout == 0)
        f.read(TEMB(l));
      else
        f.read_skipping(3, TEMB(l));
    }
  }

  // The bed-temperature profile (as "TEMPB.INP" left it) and its copy: the
  // dummy cells from their bed temperature; at a cold start with ITEMBPRF
  // = 1 every layer of every water cell from the cell's bed temperature.
  if (!TEMBL.allocated() || TEMBL.ubound(1) < LC || TEMBL.ubound(2) < 8) {
    const RArr2 old = TEMBL;
    TEMBL.allocate(lc, std::max(8, old.allocated() ? old.ubound(2) : 0));
    for (int k = 1; old.allocated() && k <= old.ubound(2); ++k)
      for (int l = 1; l <= std::min(lc, old.ubound(1)); ++l) TEMBL(l, k) = old(l, k);
  }
  // The copy writes only the values that differ from the zero a new field
  // holds, so that the bed layers of a run without a bed-temperature
  // profile take no memory.
  TEMBL1.allocate(Dim(TEMBL.lbound(1), TEMBL.ubound(1)), Dim(TEMBL.lbound(2), TEMBL.ubound(2)));
  for (std::size_t i = 0; i < TEMBL.size(); ++i)
    if (std::bit_cast<std::uint32_t>(TEMBL.data()[i]) != 0u) TEMBL1.data()[i] = TEMBL.data()[i];
  for (RArr2* a : {&TEMBL, &TEMBL1}) {
    RArr2& p = *a;
    for (int k = p.lbound(2); k <= p.ubound(2); ++k) {
      p(1, k) = TEMB(1);
      p(lc, k) = TEMB(lc);
      if (IRSTIN == 0 && ITEMBPRF == 1)
        for (int l = 2; l <= LA; ++l) p(l, k) = TEMB(l);
    }
  }
}

// Wind series or the wind field. Starts the per-cell wind speed and stress
// at 0; reads "WSER.INP" (speeds times WNDFAC; directions of IWNDCNV = 1
// turned by 180 degrees into the direction the wind blows toward; both
// columns times WNDFAC for IWNDCNV = 2; as read above 2) with its weights,
// or, when NWSER < 0, the wind field of "WFSER.INP" as series 1. Writes
// WSER..., IWNDCNV, NWNDMAP, WNDWT, WMAPTBEG, WMAPTEND, the wind-field
// tables, WINDSPD, TAUSX, TAUSY.
void read_wind() {
  const int lc = cells();
  for (RArr1* a : {&WINDSPD, &TAUSX, &TAUSY}) a->allocate(lc);

  const int slots = std::max(NWSER, 1);
  StagedKind staged;
  std::vector<int> cnv(static_cast<std::size_t>(slots), 0);
  NWFLOC = 0;
  NWFLD = 0;
  std::vector<float> locx, locy;
  if (NWSER > 0) {
    SatelliteFile f("WSER.INP", 17);
    staged.resize(static_cast<std::size_t>(NWSER));
    int npt = 0, iwndcnv = 0;
    float tfac = 0, tadd = 0, wndfac = 0;
    for (int ns = 1; ns <= NWSER; ++ns) {
      f.read(npt, tfac, tadd, wndfac, iwndcnv);
      cnv[static_cast<std::size_t>(ns - 1)] = iwndcnv;
      Staged& s = staged[static_cast<std::size_t>(ns - 1)];
      s.start(npt, 2, tfac, tadd);
      float t = 0, a = 0, b = 0;
      for (int m = 1; m <= npt; ++m) {
        f.read(t, a, b);
        float* row = s.add_point(t + tadd);
        if (iwndcnv <= 1) {
          a *= wndfac;
          if (iwndcnv == 1) {
            b = b <= 180.0f ? b + 180.0f : b - 180.0f;
            if (b == 360.0f) b = 0.0f;
          }
        } else if (iwndcnv == 2) {
          a *= wndfac;
          b *= wndfac;
        }
        row[0] = a;
        row[1] = b;
      }
    }
  } else if (NWSER < 0) {
    SatelliteFile f("WFSER.INP", 29);
    staged.resize(1);
    int npt = 0;
    float tfac = 0, tadd = 0, fac = 0;
    f.read(NWFLOC, npt, tfac, tadd, fac, NWFLD, WFXFAC, WFXADD, WFYFAC, WFYADD);
    locx.assign(static_cast<std::size_t>(std::max(NWFLOC, 0)), 0.0f);
    locy = locx;
    for (int n = 1; n <= NWFLOC; ++n) {
      float x = 0, y = 0;
      f.read_untested(x, y);
      locx[static_cast<std::size_t>(n - 1)] = (x + WFXADD) * WFXFAC;
      locy[static_cast<std::size_t>(n - 1)] = (y + WFYADD) * WFYFAC;
    }
    Staged& s = staged[0];
    s.start(npt, NWFLD, tfac, tadd);
    for (int m = 1; m <= npt; ++m) {
      float t = 0;
      float* row = s.add_point(0.0f);
      f.read_with([&](io::ListReader& r) {
        r >> t;
        for (int c = 0; c < NWFLD; ++c) r >> row[c];
      });
      s.time.back() = t + tadd;
      for (int c = 0; c < NWFLD; ++c) row[c] *= fac;
    }
  }
  const int points = series_detail::point_extent(staged);
  series_detail::store_heads(staged, slots, points, WSERNPT, WSERTFAC, WSERTADD, &WSERPTR, WSERTIME);
  IWNDCNV.allocate(slots);
  for (int ns = 1; ns <= slots; ++ns) IWNDCNV(ns) = cnv[static_cast<std::size_t>(ns - 1)];
  if (NWSER < 0) {
    WSERSPD.allocate(points, slots);
    WSERDIR.allocate(points, slots);
  } else {
    series_detail::store_column(staged, slots, points, 0, WSERSPD);
    series_detail::store_column(staged, slots, points, 1, WSERDIR);
  }
  WFSERVAL.allocate(points, std::max(NWFLD, 1));
  if (NWSER < 0) {
    const Staged& s = staged[0];
    for (int c = 1; c <= NWFLD; ++c)
      for (int m = 1; m <= s.points(); ++m) WFSERVAL(m, c) = s.at(m, c - 1);
  }
  WFLOCX.allocate(std::max(NWFLOC, 1));
  WFLOCY.allocate(std::max(NWFLOC, 1));
  for (int n = 1; n <= static_cast<int>(locx.size()); ++n) {
    WFLOCX(n) = locx[static_cast<std::size_t>(n - 1)];
    WFLOCY(n) = locy[static_cast<std::size_t>(n - 1)];
  }

  // Cell weights of the wind series, per map.
  NWNDMAP = 0;
  if (NWSER > 1) {
    SatelliteFile f("WNDMAP.INP", 6);
    f.read_untested(NWNDMAP);
    const int maps = std::max(NWNDMAP, 1);
    WNDWT.allocate(lc, slots, maps);
    WMAPTBEG.allocate(maps);
    WMAPTEND.allocate(maps);
    for (int map = 1; map <= NWNDMAP; ++map) {
      f.read_untested(WMAPTBEG(map), WMAPTEND(map));
      for (int l = 2; l <= LA; ++l)
        f.read_untested_with([&](io::ListReader& r) {
          for (int i = 0; i < 3; ++i) r.skip();
          for (int ns = 1; ns <= NWSER; ++ns) r >> WNDWT(l, ns, map);
        });
    }
  } else {
    WNDWT.allocate(lc, slots, 1);
    WMAPTBEG.allocate(1);
    WMAPTEND.allocate(1);
    if (NWSER == 1)
      for (int l = 2; l <= LA; ++l) WNDWT(l, 1, 1) = 1.0f;
  }
}

// Ice series and their cell weights. Starts the weights of series 1 at 1
// and the per-cell ice cover at 0; with ice on, reads the series (first
// column times ICEFAC1, second times ICEFAC2) and, for more than one
// series, the weights. Writes ISER..., ICESERT, ICESERT2, ICEWT, ICECOVF.
void read_ice() {
  const int lc = cells();
  const int slots = std::max(NISER, 1);
  ICEWT.allocate(lc, slots);
  ICECOVF.allocate(lc);
  for (int l = 2; l <= LA; ++l) ICEWT(l, 1) = 1.0f;
  ICESERT.allocate(Dim(0, slots));
  ICESERT2.allocate(Dim(0, slots));

  StagedKind staged;
  if (ICEOPT == 1 && NISER > 0) {
    SatelliteFile f("ICECOVER.INP", 14);
    staged.resize(static_cast<std::size_t>(NISER));
    int npt = 0;
    float tfac = 0, tadd = 0, fac1 = 0, fac2 = 0;
    for (int ns = 1; ns <= NISER; ++ns) {
      f.read(npt, tfac, tadd, fac1, fac2);
      Staged& s = staged[static_cast<std::size_t>(ns - 1)];
      s.start(npt, 2, tfac, tadd);
      float t = 0, a = 0, b = 0;
      for (int m = 1; m <= npt; ++m) {
        f.read(t, a, b);
        float* row = s.add_point(t + tadd);
        row[0] = a * fac1;
        row[1] = b * fac2;
      }
    }
  }
  const int points = series_detail::point_extent(staged);
  series_detail::store_heads(staged, slots, points, ISERNPT, ISERTFAC, ISERTADD, &ISERPTR, ISERTIME);
  series_detail::store_column(staged, slots, points, 0, ISERVAL1);
  series_detail::store_column(staged, slots, points, 1, ISERVAL2);
  if (ICEOPT == 1 && NISER > 1) read_weights("ICEMAP.INP", 4, NISER, ICEWT);
}

}  // namespace tamo
