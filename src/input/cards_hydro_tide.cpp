// Cards 14 to 21 and 211 to 213 of "TAMO.INP": forcing counts and optional
// processes, the harmonic constituents, the prescribed-elevation open
// boundaries with their harmonic forcing (listed in "TIDALBC.OUT"), and the
// water-level and velocity data-assimilation points.
//
// The harmonic forcing of an open-boundary entry is, per constituent M,
// G (C cos wt + S sin wt) with C = A cos W, S = A sin W, W = 2 PI P / period
// for an amplitude A (m) and a phase lag P (s); the coefficients are stored
// already multiplied by G.
#include <algorithm>
#include <cmath>
#include <string>

#include "input/cards_hydro.hpp"
#include "platform/fformat.hpp"
#include "platform/stop.hpp"
#include "platform/units.hpp"
#include "state/controls.hpp"
#include "state/forcing.hpp"
#include "state/series.hpp"

namespace tamo {

namespace {

constexpr int kTidalUnit = 2;  // "TIDALBC.OUT"

// Phase W (radians) of a phase lag p (s) of constituent M.
float phase_angle(float p, int M) { return PI2 * p / TCPERIOD(M); }

// One line of "TIDALBC.OUT" for a description row: its number, the first
// two characters of its name, A, P and the two coefficients it stored.
void tidal_row_line(int id, const std::string& name, float a, float p, float c, float s) {
  io::fwrite(kTidalUnit, "(I4,3X,A2,5X,E14.4,3E14.5)", {id, name.substr(0, 2), a, p, c, s});
}

// The tables of one open-boundary side.
struct Side {
  int ncard;
  int count;
  IArr1& icol;
  IArr1& jrow;
  IArr1& flag;
  IArr1& nser;
  IArr1& npser;   // pressure series of the entry ("PSER.INP"), 0 none
  IArr1& npser2;  // second pressure series (interpolating layouts), 0 none
  RArr1& w;
  RArr2& pcos;
  RArr2& psin;
};

void allocate_side(Side s) {
  const int n = std::max(s.count, 1);
  const int m = std::max(NTIDCON, 1);
  s.icol.allocate(n);
  s.jrow.allocate(n);
  s.flag.allocate(n);
  s.nser.allocate(n);
  s.npser.allocate(n);
  s.npser2.allocate(n);
  s.w.allocate(n);
  s.pcos.allocate(n, m);
  s.psin.allocate(n, m);
}

Side south() { return {18, NELS, ICOLELS, JROWELS, IELS, NSERELS, NPSOBS, NPSOBS2, RWELS, PCOSS, PSINS}; }
Side west() { return {19, NELW, ICOLELW, JROWELW, IELW, NSERELW, NPSOBW, NPSOBW2, RWELW, PCOSW, PSINW}; }
Side east() { return {20, NELE, ICOLELE, JROWELE, IELE, NSERELE, NPSOBE, NPSOBE2, RWELE, PCOSE, PSINE}; }
Side north() { return {21, NELN, ICOLELN, JROWELN, IELN, NSERELN, NPSOBN, NPSOBN2, RWELN, PCOSN, PSINN}; }

// Cosine and sine coefficient (without G) of an entry at position w along
// its boundary, interpolated from description S of constituent M: linear
// between the two ends (IHBOPT = 1), or the quadratic through the ends and
// the middle row at X (IHBOPT = 2).
struct HarmonicPair {
  float c = 0.0f;
  float s = 0.0f;
};

HarmonicPair interpolated_harmonic(int S, int M, float w) {
  HarmonicPair h;
  if (IHBOPT == 2) {
    const float X = XMIDHB(S, M);
    const float D = (1.0f - X) * X;
    float Fa = w, Fb = w * w;
    if (D != 0.0f) {
      Fa = w * (w - X) / (1.0f - X);
      Fb = (1.0f - w) * w / D;
    }
    h.c = COSHB(S, M) + COSHB2(S, M) * Fa + COSHB3(S, M) * Fb;
    h.s = SINHB(S, M) + SINHB2(S, M) * Fa + SINHB3(S, M) * Fb;
  } else {
    h.c = COSHB(S, M) + w * (COSHB2(S, M) + w * COSHB3(S, M));
    h.s = SINHB(S, M) + w * (SINHB2(S, M) + w * SINHB3(S, M));
  }
  return h;
}

// Harmonic coefficients of entry n of a side, for every constituent. An
// entry whose description number is 0 has no harmonic forcing; a number
// beyond the descriptions of card 17 gets none either, with a line in the
// run log, instead of coefficients taken from outside the tables.
void entry_coefficients(const Side& s, int n) {
  const int S = s.nser(n);
  const bool described = S >= 1 && S <= NHBSER;
  if (!described && S != 0 && NTIDCON > 0)
    hydro_cards::log_line(" WARNING: CARD " + std::to_string(s.ncard) + " ENTRY " +
                          std::to_string(n) + " NAMES HARMONIC DESCRIPTION " + std::to_string(S) +
                          " OF " + std::to_string(NHBSER) + "; THE ENTRY HAS NO HARMONIC FORCING");
  for (int M = 1; M <= NTIDCON; ++M) {
    float c = 0.0f, sn = 0.0f;
    if (IHBOPT == 0) {
      if (described) {
        const float W = phase_angle(PHSHB(S, M), M);
        c = AMPHB(S, M) * std::cos(W);
        sn = AMPHB(S, M) * std::sin(W);
      }
    } else {
      const float w = s.w(n);
      if (described) {
        const HarmonicPair h = interpolated_harmonic(S, M, w);
        c = h.c;
        sn = h.s;
      }
      const float amp = std::sqrt(c * c + sn * sn);
      float phase = std::atan2(sn, c) * TCPERIOD(M) / PI2;
      if (phase < 0.0f) phase += TCPERIOD(M);
      io::fwrite(kTidalUnit, "(5E14.5,2I8,3X,A2)",
                 {w, amp, phase, c, sn, s.icol(n), s.jrow(n), TCSYMBOL[M].substr(0, 2)});
    }
    s.pcos(n, M) = G * c;
    s.psin(n, M) = G * sn;
  }
}

// The entries of one side: one row each, in the layout that IHBOPT picks,
// read only when the side's count is positive and the layout is 0, 1 or 2.
void read_side(ControlFile& cf, const Side& s) {
  if (IHBOPT < 0 || IHBOPT > 2) return;
  for (int n = 1; n <= s.count; ++n) {
    cf.read(s.ncard, [&](CardRead& r) {
      r(s.icol(n))(s.jrow(n))(s.flag(n))(s.nser(n))(s.npser(n));
      if (IHBOPT > 0) r(s.npser2(n))(s.w(n));
    });
    // The two-level surface solve prescribes the surface of a flag of 0 and
    // radiates through a positive one; a negative flag would be neither.
    if (I2TLMODE > 0 && s.flag(n) < 0)
      fatal(" ELEVATION ENTRY " + std::to_string(n) + " OF CARD " + std::to_string(s.ncard) +
                " HAS THE FLAG " + std::to_string(s.flag(n)) +
                ": A TWO-TIME-LEVEL RUN TAKES 0 (PRESCRIBED SURFACE) OR A POSITIVE FLAG (RADIATION)",
            {6, 8, 7});
    entry_coefficients(s, n);
  }
}

}  // namespace

// Card 14: numbers of harmonic constituents, wind and atmospheric series,
// and the switches of groundwater, sub-grid channels, waves, body forces and
// non-hydrostatic pressure. Item 7 is read and echoed only, item 8 steers
// nothing. The constituent tables are sized here.
void read_card_14(ControlFile& cf) {
  int discarded7 = 0, unused8 = 0;
  cf.read(14, [&](CardRead& r) {
    r(NTIDCON)(NWSER)(NASER)(IGWOPT)(IMDCHAN)(IWAVEOPT)(discarded7)(unused8)(IFBODY)(INONHYD);
  });
  TCSYMBOL.assign(static_cast<std::size_t>(std::max(NTIDCON, 0)) + 1, std::string(5, ' '));
  TCPERIOD.allocate(std::max(NTIDCON, 1));
}

// Card 15: symbol (5 characters) and period (s) of each harmonic constituent.
void read_card_15(ControlFile& cf) {
  for (int M = 1; M <= NTIDCON; ++M) {
    cf.read(15, [&](CardRead& r) { r.text(TCSYMBOL[M], 5)(TCPERIOD(M)); });
    // The phase of a constituent is its time modulo the period.
    if (!(TCPERIOD(M) > 0.0f))
      fatal(io::fstring("(A,I3,A,1PE12.4,A)", {" THE PERIOD OF HARMONIC CONSTITUENT", M,
                                               " (CARD 15) IS", TCPERIOD(M),
                                               ": IT MUST BE POSITIVE"}),
            {6, 8, 7});
  }
}

// Card 16: prescribed-elevation entries per side, the number and layout of
// the harmonic descriptions, the number of elevation series and the initial
// surface elevation. The description and entry tables are sized here; with
// an interpolating layout "TIDALBC.OUT" is started afresh.
void read_card_16(ControlFile& cf) {
  cf.read(16, [&](CardRead& r) { r(NELS)(NELW)(NELE)(NELN)(NHBSER)(IHBOPT)(NPSER)(SURFINIT); });
  cf.check_rows("NELS", 16, 1, NELS, 18);
  cf.check_rows("NELW", 16, 2, NELW, 19);
  cf.check_rows("NELE", 16, 3, NELE, 20);
  cf.check_rows("NELN", 16, 4, NELN, 21);
  if (IHBOPT >= 0) cf.check_rows("NHBSER", 16, 5, NHBSER, 17);
  const int ns = std::max(NHBSER, 1);
  const int nm = std::max(NTIDCON, 1);
  for (RArr2* t : {&AMPHB, &PHSHB, &COSHB, &SINHB, &COSHB2, &SINHB2, &COSHB3, &SINHB3, &XMIDHB})
    t->allocate(ns, nm);
  for (const Side& s : {south(), west(), east(), north()}) allocate_side(s);
  if (IHBOPT > 0) {
    io::open(kTidalUnit, "TIDALBC.OUT");
    io::close(kTidalUnit, io::CloseMode::Delete);
    io::open(kTidalUnit, "TIDALBC.OUT");
  }
}

// Card 17: for each description S and constituent M, one row (IHBOPT = 0:
// amplitude and phase) or the rows of the two ends of the boundary
// (IHBOPT > 0) and, for quadratic interpolation, a middle row at position X,
// which is read without an echo. The end rows store cosine and sine
// coefficients: the first row's own, the second and middle rows' as
// differences from the first.
void read_card_17(ControlFile& cf) {
  if (IHBOPT < 0) return;
  for (int S = 1; S <= NHBSER; ++S) {
    for (int M = 1; M <= NTIDCON; ++M) {
      int id = 0;
      std::string name(10, ' ');
      float unused = 0.0f;
      if (IHBOPT == 0) {
        cf.read(17, [&](CardRead& r) { r(id).text(name, 10)(AMPHB(S, M))(PHSHB(S, M)); });
        continue;
      }
      // First row: the end at position 0.
      cf.read(17, [&](CardRead& r) { r(id).text(name, 10)(AMPHB(S, M))(PHSHB(S, M))(unused); });
      float W = phase_angle(PHSHB(S, M), M);
      COSHB(S, M) = AMPHB(S, M) * std::cos(W);
      SINHB(S, M) = AMPHB(S, M) * std::sin(W);
      tidal_row_line(id, name, AMPHB(S, M), PHSHB(S, M), COSHB(S, M), SINHB(S, M));
      // Second row: the end at position 1.
      cf.read(17, [&](CardRead& r) { r(id).text(name, 10)(AMPHB(S, M))(PHSHB(S, M))(unused); });
      W = phase_angle(PHSHB(S, M), M);
      COSHB2(S, M) = AMPHB(S, M) * std::cos(W) - COSHB(S, M);
      SINHB2(S, M) = AMPHB(S, M) * std::sin(W) - SINHB(S, M);
      COSHB3(S, M) = 0.0f;
      SINHB3(S, M) = 0.0f;
      tidal_row_line(id, name, AMPHB(S, M), PHSHB(S, M), COSHB2(S, M), SINHB2(S, M));
      if (IHBOPT != 2) continue;
      // Middle row at position X: not echoed, but its read is tested.
      io::ListReader mid(cf.unit().text());
      mid >> id;
      mid.text(name, 10);
      mid >> AMPHB(S, M) >> PHSHB(S, M) >> XMIDHB(S, M);
      if (mid.finish() == io::IoStatus::Fault) cf.read_error(17);
      if (XMIDHB(S, M) > 0.0f) {
        W = phase_angle(PHSHB(S, M), M);
        COSHB3(S, M) = AMPHB(S, M) * std::cos(W) - COSHB(S, M);
        SINHB3(S, M) = AMPHB(S, M) * std::sin(W) - SINHB(S, M);
      }
      tidal_row_line(id, name, AMPHB(S, M), PHSHB(S, M), COSHB3(S, M), SINHB3(S, M));
    }
  }
}

// Cards 18 to 21: the entries of the south, west, east and north sides.
void read_card_18(ControlFile& cf) { read_side(cf, south()); }
void read_card_19(ControlFile& cf) { read_side(cf, west()); }
void read_card_20(ControlFile& cf) { read_side(cf, east()); }
void read_card_21(ControlFile& cf) {
  read_side(cf, north());
  if (IHBOPT > 0) io::close(kTidalUnit);
}

// Card 211: switches and counts of the water-level and velocity
// assimilation; sizes their point tables and starts every observed-velocity
// series at its first point.
void read_card_211(ControlFile& cf) {
  cf.read(211, [&](CardRead& r) { r(IWLDASW)(NWLDA)(IUVDASW)(NUVDA)(NUVSER); });
  const int nw = std::max(NWLDA, 1);
  for (IArr1* t : {&ICWLDA, &JRWLDA, &NSWLDA}) t->allocate(nw);
  FWLDA.allocate(nw);
  const int nu = std::max(NUVDA, 1);
  for (IArr1* t : {&IUVDA, &JUVDA, &IUVDASER, &KUVDA1, &KUVDA2}) t->allocate(nu);
  for (RArr1* t : {&UVDAP1, &UVDAP2, &UVDAP3}) t->allocate(nu);
  UVSPTR.allocate(std::max(NUVSER, 1));
  for (int s = 1; s <= NUVSER; ++s) UVSPTR(s) = 1;
}

// Card 212: the water-level assimilation points. All rows are read first,
// then echoed under one head, then a fault in any of them stops the run.
void read_card_212(ControlFile& cf) {
  if (IWLDASW <= 0) return;
  bool fault = false;
  for (int n = 1; n <= NWLDA; ++n) {
    CardRead r(cf.unit().text());
    r(ICWLDA(n))(JRWLDA(n))(NSWLDA(n))(FWLDA(n));
    if (r.finish() == io::IoStatus::Fault) fault = true;
  }
  hydro_cards::echo_head(212);
  io::FList row;
  for (int n = 1; n <= NWLDA; ++n) {
    row.clear();
    row << ICWLDA(n) << JRWLDA(n) << NSWLDA(n) << FWLDA(n);
    hydro_cards::echo_line(row);
  }
  if (fault) cf.read_error(212);
}

// Card 213: with observed-velocity series, one row per velocity point,
// handled like card 212; without them (points from "UVDAMAP.INP") one row
// of settings shared by all points, whose first two values are not used.
void read_card_213(ControlFile& cf) {
  if (IUVDASW <= 0 || NUVDA <= 0) return;
  if (NUVSER > 0) {
    bool fault = false;
    for (int n = 1; n <= NUVDA; ++n) {
      CardRead r(cf.unit().text());
      r(IUVDA(n))(JUVDA(n))(IUVDASER(n))(UVDAP1(n))(UVDAP2(n))(KUVDA1(n))(KUVDA2(n))(UVDAP3(n));
      if (r.finish() == io::IoStatus::Fault) fault = true;
    }
    hydro_cards::echo_head(213);
    io::FList row;
    for (int n = 1; n <= NUVDA; ++n) {
      row.clear();
      row << IUVDA(n) << JUVDA(n) << IUVDASER(n) << UVDAP1(n) << UVDAP2(n) << KUVDA1(n)
          << KUVDA2(n) << UVDAP3(n);
      hydro_cards::echo_line(row);
    }
    if (fault) cf.read_error(213);
  } else if (NUVSER == 0) {
    float unused1 = 0.0f, unused2 = 0.0f;
    cf.read(213, [&](CardRead& r) {
      r(unused1)(unused2)(IUVDASER(1))(UVDAP1(1))(UVDAP2(1))(KUVDA1(1))(KUVDA2(1))(UVDAP3(1));
    });
  }
}

}  // namespace tamo
