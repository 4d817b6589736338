// Cards 43 to 454 of "TAMO.INP": the toxic contaminants, the options of the
// bed toxic solve and the budget output, the sorption constants per toxic
// and sediment class, the organic-carbon options and the carbon sorption
// constants, with the per-class overwrites of carbon-based toxics.
//
// Fields written: the toxic tables of state/bed.hpp. Fields read: the class
// counts NTOX, NSED, NSND and the steps per reference period NSTEPREF.
#include <algorithm>
#include <cmath>

#include "input/cards_sediment.hpp"
#include "state/bed.hpp"
#include "state/constituents.hpp"
#include "state/controls.hpp"

namespace tamo {

namespace {

// Items that the toxic cards read and echo but do not keep (the toxic and
// class numbers at the start of the rows).
int toxic_row_number = 0;
int class_row_number = 0;

int sediment_class_count() { return std::max(NSED, 0) + std::max(NSND, 0); }

// The toxic tables, sized from the toxic and class counts (at least one
// slot each) and zeroed: the toxic cards that fill them come next.
void allocate_toxic_tables() {
  const int nt = std::max(NTOX, 1);
  const int nc = std::max(sediment_class_count(), 1);
  for (FArray<int, 1>* a : {&ITOXICO, &ITOX43C, &ITXPOPT, &ITOXBMIX, &ITOXBEX1, &IPMXOPT})
    a->allocate(nt);
  for (FArray<float, 1>* a : {&TOXCON0, &TOXBCON0, &TOX44C, &TOXMW, &TOX44E, &TOXBDIF, &TOXBMIX,
                              &TOXBEX1, &TOXBEX2})
    a->allocate(nt);
  TOXRATE.allocate(nt, 4);
  for (FArray<int, 2>* a : {&ITXSWC, &ITXSBD}) a->allocate(nc, nt);
  for (FArray<float, 2>* a : {&TXPCWC, &TXP2WC, &TXPCBD, &TXP2BD, &TXDEFW, &TXDEFB})
    a->allocate(nc, nt);
  for (FArray<int, 2>* a : {&ITXC1, &ITXC2}) a->allocate(2, nt);
  for (FArray<float, 2>* a : {&TXC1A, &TXC1B, &TXC2A, &TXC2B}) a->allocate(2, nt);
}

// One row of card 453 or 454: the toxic number and one value per class.
void read_class_fractions(ControlFile& cf, int ncard, FArray<float, 2>& table, int NT,
                          bool with_head) {
  const int nc = sediment_class_count();
  card_echo::read_check_echo(
      cf, ncard,
      [&](CardRead& r) {
        r(toxic_row_number);
        for (int N = 1; N <= nc; ++N) r(table(N, NT));
      },
      with_head);
}

}  // namespace

// Card 43: initial state and kinetic rates per toxic. The toxic tables are
// sized here in every run.
void read_card_43(ControlFile& cf) {
  allocate_toxic_tables();
  for (int NT = 1; NT <= NTOX; ++NT)
    cf.read(43, [NT](CardRead& r) {
      r(toxic_row_number)(ITOXICO(NT))(ITOX43C(NT))(TOXCON0(NT))(TOXBCON0(NT));
      for (int k = 1; k <= 4; ++k) r(TOXRATE(NT, k));
    });
}

// Card 44: partitioning option and the constants of the kinetics and the bed
// toxic solve per toxic, ten items. Item 6 is read and echoed but not kept.
// A negative item 8 (the particle-mixing rate) is kept as its magnitude and
// selects the velocity form; a negative item 9 is kept as read and selects
// particle mixing by the zone tables of "PARTMIX.INP" and "PMXMAP.INP".
void read_card_44(ControlFile& cf) {
  for (int NT = 1; NT <= NTOX; ++NT) {
    float unused_item6 = 0.0f;
    cf.read(44, [NT, &unused_item6](CardRead& r) {
      r(toxic_row_number)(ITXPOPT(NT))(TOX44C(NT))(TOXMW(NT))(TOX44E(NT))(unused_item6)(TOXBDIF(NT))
          (TOXBMIX(NT))(TOXBEX1(NT))(TOXBEX2(NT));
    });
    ITOXBEX1(NT) = TOXBEX1(NT) < 0.0f ? 1 : 0;
    IPMXOPT(NT) = ITOXBEX1(NT);
    ITOXBMIX(NT) = 0;
    if (TOXBMIX(NT) < 0.0f) {
      TOXBMIX(NT) = std::fabs(TOXBMIX(NT));
      ITOXBMIX(NT) = 1;
    }
  }
}

// Card 441: options of the bed toxic solve and the budget output, whose
// counter and first write step are set in every run.
void read_card_441(ControlFile& cf) {
  if (NTOX > 0) cf.read(441, [](CardRead& r) { r(ITOXB1)(ITOXB2)(ITOXALL)(NTOXALLW); });
  TOXALLC = 0;
  if (NTOXALLW > 0) TOXALLNXT = NSTEPREF / NTOXALLW;
}

// Card 45: sorption per toxic and class, the class loop inside the toxic
// loop (cohesive classes, then sand classes).
void read_card_45(ControlFile& cf) {
  const int nc = sediment_class_count();
  for (int NT = 1; NT <= NTOX; ++NT)
    for (int N = 1; N <= nc; ++N)
      cf.read(45, [NT, N](CardRead& r) {
        r(toxic_row_number)(class_row_number)(ITXSWC(N, NT))(TXPCWC(N, NT))(TXP2WC(N, NT))
            (ITXSBD(N, NT))(TXPCBD(N, NT))(TXP2BD(N, NT));
      });
}

// Card 451: sources of dissolved and particulate organic carbon in the water
// column and the bed, and their uniform values.
void read_card_451(ControlFile& cf) {
  if (NTOX > 0)
    cf.read(451, [](CardRead& r) {
      r(IDOCWC)(IPOCWC)(IDOCBD)(IPOCBD)(DOCWC0)(POCWC0)(DOCBD0)(POCBD0);
    });
}

// Card 452: per toxic two rows, the two carbon phases, each with a
// water-column and a bed sorption triple.
void read_card_452(ControlFile& cf) {
  for (int NT = 1; NT <= NTOX; ++NT)
    for (int ph = 1; ph <= 2; ++ph)
      cf.read(452, [NT, ph](CardRead& r) {
        r(toxic_row_number)(class_row_number)(ITXC1(ph, NT))(TXC1A(ph, NT))(TXC1B(ph, NT))
            (ITXC2(ph, NT))(TXC2A(ph, NT))(TXC2B(ph, NT));
      });
}

// Card 453: default particulate organic-carbon fractions of the water column
// per toxic and class, each row checked before its echo. A carbon-based
// toxic then sorbs in the water column by the coefficient of its second
// carbon phase alone.
void read_card_453(ControlFile& cf) {
  for (int NT = 1; NT <= NTOX; ++NT) read_class_fractions(cf, 453, TXDEFW, NT, true);
  const int nc = sediment_class_count();
  for (int NT = 1; NT <= NTOX; ++NT) {
    if (ITXPOPT(NT) < 2) continue;
    for (int N = 1; N <= nc; ++N) {
      ITXSWC(N, NT) = 0;
      TXPCWC(N, NT) = TXC1A(2, NT);
      TXP2WC(N, NT) = 0.0f;
    }
  }
}

// Card 454: the same for the bed, echoed under one head line; a
// carbon-based toxic then sorbs in the bed by the bed coefficient of its
// second carbon phase alone.
void read_card_454(ControlFile& cf) {
  if (NTOX > 0) card_echo::head(454);
  for (int NT = 1; NT <= NTOX; ++NT) read_class_fractions(cf, 454, TXDEFB, NT, false);
  const int nc = sediment_class_count();
  for (int NT = 1; NT <= NTOX; ++NT) {
    if (ITXPOPT(NT) < 2) continue;
    for (int N = 1; N <= nc; ++N) {
      ITXSBD(N, NT) = 0;
      TXPCBD(N, NT) = TXC2A(2, NT);
      TXP2BD(N, NT) = 0.0f;
    }
  }
}

}  // namespace tamo
