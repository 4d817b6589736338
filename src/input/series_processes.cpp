// Inputs of the optional processes, the last files of the satellite stage:
// the behaving-tracer behaviour table ("SFBSER.INP"), the vegetation classes
// ("VEGE.INP") and series ("VEGSER.INP"), the bank-erosion pairs
// ("BEMAP.INP") and series ("BESER.INP"), and the particle-mixing profiles
// of the toxics ("PARTMIX.INP") with their zone map ("PMXMAP.INP").
#include <algorithm>
#include <string>
#include <vector>

#include "input/series.hpp"
#include "input/series_common.hpp"
#include "platform/stop.hpp"
#include "state/bed.hpp"
#include "state/constituents.hpp"
#include "state/controls.hpp"
#include "state/grid.hpp"
#include "state/series.hpp"

namespace tamo {

using series_detail::Staged;
using series_detail::StagedKind;

// ---- "SFBSER.INP" -----------------------------------------------------------

// Behaviour table of the behaving tracer, when the tracer is active: the
// head (row count, the time factor and the run constants of the tracer
// step) and SFBNROW rows of the time and seven behaviour values, as read.
// Writes SFBNROW, SFBPAR1..SFBPAR7, SFBTAB; sizes SFBSERT.
void read_sfbser() {
  std::vector<float> rows;
  int nrow = 0;
  if (TRANSW(4) > 0) {
    SatelliteFile f("SFBSER.INP", 18);
    f.read(SFBNROW, SFBPAR1, SFBPAR2, SFBPAR3, SFBPAR4, SFBPAR5, SFBPAR6, SFBPAR7);
    for (int m = 1; m <= SFBNROW; ++m) {
      rows.resize(rows.size() + 8, 0.0f);
      float* row = rows.data() + rows.size() - 8;
      f.read_with([&](io::ListReader& r) {
        for (int c = 0; c < 8; ++c) r >> row[c];
      });
      // A negative sinking speed would make the settling step amplify.
      if (row[2] < 0.0f) fatal(" NEGATIVE SINKING SPEED IN FILE SFBSER.INP AT ROW " + std::to_string(m), {6, 8});
      ++nrow;
    }
  }
  SFBTAB.allocate(std::max(nrow, 2), 8);
  for (int m = 1; m <= nrow; ++m)
    for (int c = 1; c <= 8; ++c) SFBTAB(m, c) = rows[static_cast<std::size_t>(8 * (m - 1) + c - 1)];
  SFBPTR = 1;
  SFBSERT.allocate(7);
}

// ---- "VEGE.INP" and "VEGSER.INP" --------------------------------------------

namespace {

// Vegetation series (times offset, values as read); read faults go to the
// console only. Writes VSER..., VEGSERT1..3.
void read_vegser() {
  const int slots = std::max(NVEGSER, 1);
  StagedKind staged;
  if (IVEGSW > 0 && NVEGSER > 0) {
    SatelliteFile f("VEGSER.INP", 8, ReadErrorTo::Console);
    staged.resize(static_cast<std::size_t>(NVEGSER));
    int npt = 0;
    float tfac = 0, tadd = 0;
    for (int ns = 1; ns <= NVEGSER; ++ns) {
      f.read(npt, tfac, tadd);
      Staged& s = staged[static_cast<std::size_t>(ns - 1)];
      s.start(npt, 3, tfac, tadd);
      float t = 0, a = 0, b = 0, c = 0;
      for (int m = 1; m <= npt; ++m) {
        f.read(t, a, b, c);
        float* row = s.add_point(t + tadd);
        row[0] = a;
        row[1] = b;
        row[2] = c;
      }
    }
  }
  const int points = series_detail::point_extent(staged);
  series_detail::store_heads(staged, slots, points, VSERNPT, VSERTFAC, VSERTADD, &VSERPTR, VSERTIME);
  series_detail::store_column(staged, slots, points, 0, VSERVAL1);
  series_detail::store_column(staged, slots, points, 1, VSERVAL2);
  series_detail::store_column(staged, slots, points, 2, VSERVAL3);
  for (RArr1* a : {&VEGSERT1, &VEGSERT2, &VEGSERT3}) a->allocate(Dim(0, slots));
}

}  // namespace

void derive_vegetation_class(int M) {
  VEGAREA(M) = VEGDIA(M) * VEGDEN(M);
  VEGPORA(M) = 1.0f - VEGFAC2(M) * VEGDIA(M) * VEGDIA(M) * VEGDEN(M);
  VEGPORB(M) = VEGPORA(M);
  VEGPORC(M) = 1.0f - VEGFAC1(M) * VEGDIA(M) * VEGDIA(M) * VEGDEN(M);
}

// Vegetation classes and their series, when vegetation resistance is on.
// Each class gets its derived frontal area and open fractions; a class
// driven by a series takes its density, diameter and height from the
// series' first point. Writes NVEGCLS, IVEGWAV, NVEGSER, VEGSCL, the class
// tables and the vegetation series.
void read_vegetation() {
  if (IVEGSW > 0) {
    SatelliteFile f("VEGE.INP", 12, ReadErrorTo::Console);
    f.read_untested(NVEGCLS, IVEGWAV, NVEGSER, VEGSCL);
    const int nc = std::max(NVEGCLS, 1);
    VEGNSER.allocate(nc);
    for (RArr1* a : {&VEGDEN, &VEGDIA, &VEGHT, &VEGFAC1, &VEGFAC2, &VEGFAC3, &VEGFAC4, &VEGAREA, &VEGPORA,
                     &VEGPORB, &VEGPORC})
      a->allocate(nc);
    for (int m = 1; m <= NVEGCLS; ++m) {
      int unused = 0;
      f.read(unused, VEGNSER(m), VEGDEN(m), VEGDIA(m), VEGHT(m), VEGFAC1(m), VEGFAC2(m), VEGFAC3(m),
             VEGFAC4(m));
      derive_vegetation_class(m);
    }
  } else {
    VEGNSER.allocate(1);
    for (RArr1* a : {&VEGDEN, &VEGDIA, &VEGHT, &VEGFAC1, &VEGFAC2, &VEGFAC3, &VEGFAC4, &VEGAREA, &VEGPORA,
                     &VEGPORB, &VEGPORC})
      a->allocate(1);
  }
  read_vegser();
  if (IVEGSW > 0 && NVEGSER > 0)
    for (int m = 1; m <= NVEGCLS; ++m) {
      const int ns = VEGNSER(m);
      if (ns <= 0) continue;
      if (ns > NVEGSER)
        fatal("  VEGETATION CLASS " + std::to_string(m) + " OF VEGE.INP NAMES THE SERIES " +
                  std::to_string(ns) + ", BUT VEGSER.INP HOLDS " + std::to_string(NVEGSER) + " SERIES",
              {6, 8});
      VEGDEN(m) = VSERVAL1(1, ns);
      VEGDIA(m) = VSERVAL2(1, ns);
      VEGHT(m) = VSERVAL3(1, ns);
      derive_vegetation_class(m);
    }
}

// ---- "BEMAP.INP" and "BESER.INP" --------------------------------------------

// Bank-erosion pairs (bank and channel cells kept as column and row, both
// water cells) and the bank-erosion series (first value adjusted, second as
// read), when bank erosion is on; all reads untested. Writes NBEPAIR,
// NBESER, the pair tables, BES..., BESERT, BESERT2.
void read_bank_erosion() {
  std::vector<int> ib, jb, ic, jc, ns_of;
  std::vector<float> split;
  if (ISBANKERO > 0) {
    SatelliteFile f("BEMAP.INP", 10);
    f.read_untested(NBEPAIR, NBESER);
    for (int p = 1; p <= NBEPAIR; ++p) {
      int a = 0, b = 0, c = 0, d = 0, n = 0;
      float s = 0;
      f.read_untested(a, b, c, d, n, s);
      f.cell_at(a, b, p);
      f.cell_at(c, d, p);
      ib.push_back(a);
      jb.push_back(b);
      ic.push_back(c);
      jc.push_back(d);
      ns_of.push_back(n);
      split.push_back(s);
    }
  }
  const int pairs = std::max(static_cast<int>(ib.size()), 1);
  for (IArr1* a : {&IBEBANK, &JBEBANK, &IBECHAN, &JBECHAN, &NBESERP}) a->allocate(pairs);
  BESPLIT.allocate(pairs);
  for (RArr2* a : {&BESEDBK, &BESEDCH, &BESEDWC}) a->allocate(pairs, std::max(NSED, 1));
  for (RArr2* a : {&BESNDBK, &BESNDCH, &BESNDWC}) a->allocate(pairs, std::max(NSND, 1));
  for (RArr2* a : {&BETOXBK, &BETOXCH, &BETOXWC}) a->allocate(pairs, std::max(NTOX, 1));
  for (RArr1* a : {&BEVOLSBK, &BEVOLWBK, &BEVOLSCH, &BEVOLWCH, &BEVOLSWC, &BEVOLWWC}) a->allocate(pairs);
  for (int p = 1; p <= static_cast<int>(ib.size()); ++p) {
    const std::size_t i = static_cast<std::size_t>(p - 1);
    IBEBANK(p) = ib[i];
    JBEBANK(p) = jb[i];
    IBECHAN(p) = ic[i];
    JBECHAN(p) = jc[i];
    NBESERP(p) = ns_of[i];
    BESPLIT(p) = split[i];
  }

  const int slots = std::max(NBESER, 1);
  StagedKind staged;
  if (ISBANKERO > 0 && NBESER > 0) {
    SatelliteFile f("BESER.INP", 10);
    staged.resize(static_cast<std::size_t>(NBESER));
    int npt = 0;
    float tfac = 0, tadd = 0, fac = 0, add = 0;
    for (int ns = 1; ns <= NBESER; ++ns) {
      f.read_untested(npt, tfac, tadd, fac, add);
      Staged& s = staged[static_cast<std::size_t>(ns - 1)];
      s.start(npt, 2, tfac, tadd);
      float t = 0, a = 0, b = 0;
      for (int m = 1; m <= npt; ++m) {
        f.read_untested(t, a, b);
        float* row = s.add_point(t + tadd);
        row[0] = (a + add) * fac;
        row[1] = b;
      }
    }
  }
  const int points = series_detail::point_extent(staged);
  series_detail::store_heads(staged, slots, points, BESNPT, BESTFAC, BESTADD, &BESPTR, BESTIME);
  series_detail::store_column(staged, slots, points, 0, BESERVAL1);
  series_detail::store_column(staged, slots, points, 1, BESERVAL2);
  BESERT.allocate(Dim(0, slots));
  BESERT2.allocate(Dim(0, slots));
}

// ---- "PARTMIX.INP" and "PMXMAP.INP" -----------------------------------------

// Particle-mixing profiles of the bed, when a toxic takes its particle
// mixing from the zone tables: depths (m) as read and coefficients times
// PMXFAC per zone, and the zone of every cell in cell order; all reads
// untested. Writes NPMXZ, NPMXPT, PMXDEP, PMXCOEF, LPMXZ.
void read_partmix() {
  bool zones = false;
  const int ntox = std::min(NTOX, static_cast<int>(IPMXOPT.size()));
  for (int nt = 1; nt <= ntox; ++nt) zones = zones || IPMXOPT(nt) == 1;
  LPMXZ.allocate(std::max(LC, 1));
  if (!zones) {
    PMXDEP.allocate(1, 1);
    PMXCOEF.allocate(1, 1);
    return;
  }
  std::vector<float> dep, coef;
  {
    SatelliteFile f("PARTMIX.INP", 7);
    float fac = 0;
    f.read_untested(NPMXZ, NPMXPT, fac);
    // The mixing coefficients of the bed need at least one zone with at
    // least one depth point.
    if (NPMXZ < 1 || NPMXPT < 1)
      fatal(" ZONE OR DEPTH-POINT COUNT BELOW 1 IN FILE PARTMIX.INP", {6, 8});
    for (int z = 1; z <= NPMXZ; ++z)
      for (int p = 1; p <= NPMXPT; ++p) {
        float d = 0, c = 0;
        f.read_untested(d, c);
        dep.push_back(d);
        coef.push_back(c * fac);
      }
  }
  const int np = std::max(NPMXPT, 1), nz = std::max(NPMXZ, 1);
  PMXDEP.allocate(np, nz);
  PMXCOEF.allocate(np, nz);
  std::size_t i = 0;
  for (int z = 1; z <= NPMXZ; ++z)
    for (int p = 1; p <= NPMXPT; ++p, ++i) {
      PMXDEP(p, z) = dep[i];
      PMXCOEF(p, z) = coef[i];
    }
  SatelliteFile f("PMXMAP.INP", 4);
  for (int l = 2; l <= LA; ++l)
    f.read_untested_with([&](io::ListReader& r) {
      for (int k = 0; k < 3; ++k) r.skip();
      r >> LPMXZ(l);
    });
  for (int l = 2; l <= LA; ++l)
    if (LPMXZ(l) < 1 || LPMXZ(l) > NPMXZ)
      fatal(" ZONE OUT OF RANGE IN RECORD " + std::to_string(l - 1) + " OF FILE PMXMAP.INP", {6, 8});
}

}  // namespace tamo
