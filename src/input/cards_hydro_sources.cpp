// Cards 22 to 35 of "TAMO.INP": class counts and the constituent numbering,
// the counts of sources and transfers, point sources and sinks, jet and
// plume discharges, hydraulic control structures and withdrawal-return
// pairs.
//
// Constituent numbers NC: 1 salinity, 2 temperature, 3 dye, 4 behaving
// tracer, then the toxics, the cohesive and the sand classes. The
// concentration rows of cards 25, 30 and 34 hold constituents 1..4 + NTOX,
// those of cards 26, 31 and 35 the sediment classes 5 + NTOX..NCMAX (with no
// sediment classes each of their rows is an empty read of one line).
#include <algorithm>
#include <vector>

#include "input/cards_hydro.hpp"
#include "state/allocate.hpp"
#include "state/constituents.hpp"
#include "state/controls.hpp"
#include "state/forcing.hpp"
#include "state/geometry.hpp"
#include "state/grid.hpp"
#include "state/series.hpp"

namespace tamo {

namespace {

int toxics() { return std::max(NTOX, 0); }
int sediment_classes() { return std::max(NSED, 0) + std::max(NSND, 0); }
int layers() { return std::max(KC, 1); }

// One row of reals: v holds the values before the read (they stay where the
// row supplies none) and the values read after it.
void read_reals(ControlFile& cf, int ncard, std::vector<float>& v) {
  cf.read(ncard, [&](CardRead& r) {
    for (float& x : v) r(x);
  });
}

// Series numbers of the class constituents of one row of a series table
// (sources or jets): every toxic, every cohesive and every sand class takes
// the number its row gives for its kind.
void copy_class_series(IArr2& table, int n, int tox, int sed, int snd) {
  for (int NT = 1; NT <= NTOX; ++NT) table(n, NCTOX(NT)) = tox;
  for (int NS = 1; NS <= NSED; ++NS) table(n, NCSED(NS)) = sed;
  for (int NX = 1; NX <= NSND; ++NX) table(n, NCSND(NX)) = snd;
}

// A jet's constant concentration of constituent NC: a source jet keeps it
// as the concentration of its constant flow in every layer, any other kind
// as the rise over the withdrawn water.
void set_jet_concentration(int n, int NC, float value) {
  const bool source_jet = JPTYPE(n) == 1;
  for (int K = 1; K <= KC; ++K) JPCQ(K, n, NC) = source_jet ? value : 0.0f;
  JPCRISE(n, NC) = source_jet ? 0.0f : value;
}

float jet_concentration(int n, int NC) {
  return JPTYPE(n) == 1 && KC >= 1 ? JPCQ(1, n, NC) : JPCRISE(n, NC);
}

}  // namespace

// Card 22: numbers of toxic, cohesive and sand classes, of concentration
// series per constituent, the file forms of the class series and the budget
// switch. Derives the constituent numbering and gives every class
// constituent the series count of its kind.
void read_card_22(ControlFile& cf) {
  int first_series[5] = {0, 0, 0, 0, 0};  // NCSER of constituents 1..4
  for (int NC = 1; NC <= 4; ++NC)
    if (NCSER.allocated() && NC <= NCSER.ubound(1)) first_series[NC] = NCSER(NC);
  cf.read(22, [&](CardRead& r) {
    r(NTOX)(NSED)(NSND)(first_series[1])(first_series[2])(first_series[3])(first_series[4])(
        NTOXSER)(NSEDSER)(NSNDSER)(ITXSERF)(ISDSERF)(IBUDGET);
  });
  // Each class has its row on a later card, so the counts are bounded by
  // the file before they number the constituents and size the tables.
  cf.check_rows("NTOX", 22, 1, NTOX, 43);
  cf.check_rows("NSED", 22, 2, NSED, 39);
  cf.check_rows("NSND", 22, 3, NSND, 41);
  NCMAX = 4 + toxics() + sediment_classes();
  NCTOX.allocate(std::max(NTOX, 1));
  NCSED.allocate(std::max(NSED, 1));
  NCSND.allocate(std::max(NSND, 1));
  int N = 4;
  for (int NT = 1; NT <= NTOX; ++NT) NCTOX(NT) = ++N;
  for (int NS = 1; NS <= NSED; ++NS) NCSED(NS) = ++N;
  for (int NX = 1; NX <= NSND; ++NX) NCSND(NX) = ++N;
  NCSER.allocate(NCMAX);
  for (int NC = 1; NC <= 4; ++NC) NCSER(NC) = first_series[NC];
  for (int NT = 1; NT <= NTOX; ++NT) NCSER(NCTOX(NT)) = NTOXSER;
  for (int NS = 1; NS <= NSED; ++NS) NCSER(NCSED(NS)) = NSEDSER;
  for (int NX = 1; NX <= NSND; ++NX) NCSER(NCSND(NX)) = NSNDSER;
}

// Card 23: numbers of point sources, jets, flow series, control structures
// and their rating tables, withdrawal-return pairs and their series, and
// the source option. Sizes the tables of cards 24 to 35.
void read_card_23(ControlFile& cf) {
  cf.read(23, [&](CardRead& r) {
    r(NQSIJ)(NQJPIJ)(NQSER)(NQCTL)(NQCTLTAB)(NQWR)(NQWRSER)(IQSRCOPT);
  });
  cf.check_rows("NQSIJ", 23, 1, NQSIJ, 24);
  cf.check_rows("NQJPIJ", 23, 2, NQJPIJ, 27);
  cf.check_rows("NQCTL", 23, 4, NQCTL, 32);
  cf.check_rows("NQWR", 23, 6, NQWR, 33);
  const int kl = layers();
  const Dim nc(1, NCMAX);
  const Dim series_nc(0, NCMAX);

  const int ns = std::max(NQSIJ, 1);
  for (IArr1* t : {&IQSIJ, &JQSIJ, &IQSWOPT}) t->allocate(ns);
  QSSERFAC.allocate(ns);
  QSS.allocate(kl, ns);
  NSERQS.allocate(ns, series_nc);
  CQS.allocate(kl, ns, nc);

  allocate_jet_tables();

  const int nq = std::max(NQCTL, 1);
  for (IArr1* t : {&ICTLUP, &JCTLUP, &ICTLDN, &JCTLDN, &ICTLKIND, &NCTLTAB, &ICTLWOPT})
    t->allocate(nq);
  QCTL.allocate(kl, nq);
  QCTLREL.allocate(kl, nq);

  const int nw = std::max(NQWR, 1);
  for (IArr1* t : {&IWRUP, &JWRUP, &KWRUP, &IWRDN, &JWRDN, &KWRDN, &NSERWR, &IWRMOMU, &IWRMOMD})
    t->allocate(nw);
  for (RArr1* t : {&QWR, &WRMOMFU, &WRMOMFD, &WRANGD}) t->allocate(nw);
  CQWR.allocate(nw, nc);
}

// Card 24: one row per point source: cell, constant flow (spread over the
// layers by their thickness fractions), width option, flow series and the
// concentration series of every constituent, factor on the flow series.
// Item 5 steers nothing.
void read_card_24(ControlFile& cf) {
  for (int n = 1; n <= NQSIJ; ++n) {
    float q = 0.0f;
    int unused5 = 0, tox = 0, sed = 0, snd = 0;
    cf.read(24, [&](CardRead& r) {
      r(IQSIJ(n))(JQSIJ(n))(q)(IQSWOPT(n))(unused5);
      for (int NC = 0; NC <= 4; ++NC) r(NSERQS(n, NC));
      r(tox)(sed)(snd)(QSSERFAC(n));
    });
    for (int K = 1; K <= KC; ++K) QSS(K, n) = q * DZC(K);
    copy_class_series(NSERQS, n, tox, sed, snd);
  }
}

// Card 25: constant inflow concentrations of salinity, temperature, dye,
// the behaving tracer and every toxic, the same in every layer.
void read_card_25(ControlFile& cf) {
  std::vector<float> v(static_cast<std::size_t>(4 + toxics()));
  for (int n = 1; n <= NQSIJ; ++n) {
    for (std::size_t i = 0; i < v.size(); ++i) v[i] = KC >= 1 ? CQS(1, n, 1 + int(i)) : 0.0f;
    read_reals(cf, 25, v);
    for (std::size_t i = 0; i < v.size(); ++i)
      for (int K = 1; K <= KC; ++K) CQS(K, n, 1 + int(i)) = v[i];
  }
}

// Card 26: constant inflow concentrations of the cohesive, then the sand
// classes.
void read_card_26(ControlFile& cf) {
  const int first = 5 + toxics();
  std::vector<float> v(static_cast<std::size_t>(sediment_classes()));
  for (int n = 1; n <= NQSIJ; ++n) {
    for (std::size_t i = 0; i < v.size(); ++i) v[i] = KC >= 1 ? CQS(1, n, first + int(i)) : 0.0f;
    read_reals(cf, 26, v);
    for (std::size_t i = 0; i < v.size(); ++i)
      for (int K = 1; K <= KC; ++K) CQS(K, n, first + int(i)) = v[i];
  }
}

// Card 27: one row per jet: number (not kept), kind, cell, discharge layer,
// ports, port elevation, angles, diameter, Froude factor and tolerance.
// Items 7 and 8 steer nothing.
void read_card_27(ControlFile& cf) {
  for (int n = 1; n <= NQJPIJ; ++n) {
    int number = 0;
    float unused7 = 0.0f, unused8 = 0.0f;
    cf.read(27, [&](CardRead& r) {
      r(number)(JPTYPE(n))(IQJPIJ(n))(JQJPIJ(n))(KQJP(n))(JPNPORT(n))(unused7)(unused8)(
          JPZPORT(n))(JPVANG(n))(JPHANG(n))(JPDIAM(n))(JPFRFAC(n))(JPTOL(n));
    });
  }
}

// Card 28: controls of the jet computation and the withdrawal cell of a
// withdrawal-return jet.
void read_card_28(ControlFile& cf) {
  for (int n = 1; n <= NQJPIJ; ++n) {
    int number = 0;
    cf.read(28, [&](CardRead& r) {
      r(number)(JPMAXEL(n))(JPMAXIT(n))(JPENTOPT(n))(JPPENOPT(n))(JPUPDPER(n))(JPOUTOPT(n))(
          JPNOUTLV(n))(JPLOGOPT(n))(JPWCOL(n))(JPWROW(n))(JPWLAY(n));
    });
  }
}

// Card 29: flows and series of each jet. A withdrawal-return jet's constant
// flow is its withdrawn flow. All jets are updated at the period of jet 1.
void read_card_29(ControlFile& cf) {
  for (int n = 1; n <= NQJPIJ; ++n) {
    int number = 0, tox = 0, sed = 0, snd = 0;
    cf.read(29, [&](CardRead& r) {
      r(number)(JPQCON(n))(NSERJP(n, 0))(JPWRSER(n));
      for (int NC = 1; NC <= 4; ++NC) r(NSERJP(n, NC));
      r(tox)(sed)(snd);
      JPUPDCNT(n) = 1;
    });
    copy_class_series(NSERJP, n, tox, sed, snd);
    if (JPTYPE(n) == 2) {
      JPWQCON(n) = JPQCON(n);
      JPQCON(n) = 0.0f;
    } else {
      JPWQCON(n) = 0.0f;
    }
  }
  for (int n = 2; n <= NQJPIJ; ++n) JPUPDPER(n) = JPUPDPER(1);
}

// Cards 30 and 31: concentrations (source jets) or concentration rises
// (other kinds) of the water constituents and toxics, then of the sediment
// classes.
void read_card_30(ControlFile& cf) {
  std::vector<float> v(static_cast<std::size_t>(4 + toxics()));
  for (int n = 1; n <= NQJPIJ; ++n) {
    for (std::size_t i = 0; i < v.size(); ++i) v[i] = jet_concentration(n, 1 + int(i));
    read_reals(cf, 30, v);
    for (std::size_t i = 0; i < v.size(); ++i) set_jet_concentration(n, 1 + int(i), v[i]);
  }
}

void read_card_31(ControlFile& cf) {
  const int first = 5 + toxics();
  std::vector<float> v(static_cast<std::size_t>(sediment_classes()));
  for (int n = 1; n <= NQJPIJ; ++n) {
    for (std::size_t i = 0; i < v.size(); ++i) v[i] = jet_concentration(n, first + int(i));
    read_reals(cf, 31, v);
    for (std::size_t i = 0; i < v.size(); ++i) set_jet_concentration(n, first + int(i), v[i]);
  }
}

// Card 32: one row per hydraulic control structure: upstream and downstream
// cells, kind, rating table, width option (items 8 to 11 steer nothing).
// Every structure starts with no flow in any layer.
void read_card_32(ControlFile& cf) {
  for (int n = 1; n <= NQCTL; ++n) {
    int unused8 = 0, unused9 = 0;
    float unused10 = 0.0f, unused11 = 0.0f;
    cf.read(32, [&](CardRead& r) {
      r(ICTLUP(n))(JCTLUP(n))(ICTLDN(n))(JCTLDN(n))(ICTLKIND(n))(NCTLTAB(n))(ICTLWOPT(n))(unused8)(
          unused9)(unused10)(unused11);
    });
    for (int K = 1; K <= KC; ++K) {
      QCTL(K, n) = 0.0f;
      QCTLREL(K, n) = 0.0f;
    }
  }
}

// Card 33: one row per withdrawal-return pair: withdrawal and return cells
// and layers, constant flow, series, momentum faces and divisors, angle of
// the returned water.
void read_card_33(ControlFile& cf) {
  for (int n = 1; n <= NQWR; ++n) {
    cf.read(33, [&](CardRead& r) {
      r(IWRUP(n))(JWRUP(n))(KWRUP(n))(IWRDN(n))(JWRDN(n))(KWRDN(n))(QWR(n))(NSERWR(n))(IWRMOMU(n))(
          IWRMOMD(n))(WRMOMFU(n))(WRMOMFD(n))(WRANGD(n));
    });
  }
}

// Cards 34 and 35: concentration rises of the returned water, read straight
// into the pair's table: water constituents and toxics, then the sediment
// classes.
void read_card_34(ControlFile& cf) {
  const int last = 4 + toxics();
  for (int n = 1; n <= NQWR; ++n)
    cf.read(34, [&](CardRead& r) {
      for (int NC = 1; NC <= last; ++NC) r(CQWR(n, NC));
    });
}

void read_card_35(ControlFile& cf) {
  const int first = 5 + toxics();
  for (int n = 1; n <= NQWR; ++n)
    cf.read(35, [&](CardRead& r) {
      for (int NC = first; NC <= NCMAX; ++NC) r(CQWR(n, NC));
    });
}

}  // namespace tamo
