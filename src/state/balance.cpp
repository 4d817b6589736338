#include "state/balance.hpp"

#include <algorithm>

#include "state/allocate.hpp"
#include "state/bed.hpp"
#include "state/controls.hpp"
#include "state/hydro.hpp"

namespace tamo {

namespace {

// Sizes a field to the grid and class counts of this run (a new, zero
// field when its shape differs), so that no stage reads past a field sized
// for another grid.
template <class A, class... D>
void ensure_zero(A& a, D... dims) {
  a.ensure(dims...);
}

}  // namespace

void allocate_balance_fields() {
  const FieldExtents e = field_extents();
  for (RArr1* a : {&SEDBEG2T, &SEDBEG2TW, &SEDBEG2TB, &SEDOUT2T, &SEDFLUX2T}) a->allocate(e.nsed);
  for (RArr1* a : {&SNDBEG2T, &SNDBEG2TW, &SNDBEG2TB, &SNDOUT2T, &SNDFLUX2T, &SNDFBL2T, &SBLOUT2T})
    a->allocate(e.nsnd);
  for (RArr1* a : {&TOXBEG2T, &TOXBEG2TW, &TOXBEG2TB, &TOXOUT2T, &TOXFLUXW2T, &TOXFLUXB2T, &TADFLUX2T,
                   &TOXFBL2T, &TOXBLB2T})
    a->allocate(e.ntox);
  for (DArr1* a : {&BAL4WB, &BAL4WS}) a->allocate(e.n);
  BAL2OUT.allocate(5 + e.nsed + e.nsnd + e.ntox);
  BUDCOL.allocate(e.n);
  const bool books3 = I2TLMODE == 0 && (IBALSW > 0 || IBUDGET > 0);
  for (RArr2* a : {&SALOBC2, &DYEOBC2}) allocate_if(books3, *a, e.n, e.k);
  allocate_if(books3, SEDOBC2, e.n, e.k, e.nsed);
  allocate_if(books3, SNDOBC2, e.n, e.k, e.nsnd);
  LOBCKEPT = -1;
  // Fluxes of the wet/dry step and of the sediment, bed and toxic steps
  // that the books read; zero until those steps fill them.
  ensure_zero(QDRYLOSS, e.n);
  ensure_zero(QMORPH, e.n);
  ensure_if(toxic_fields_needed(), TOXF, e.n, Dim(0, e.ks), e.ntox);
  ensure_if(toxic_fields_needed(), TOXFB, e.n, e.kb, e.ntox);
  ensure_zero(TADFLUX, e.n, e.ntox);
  for (RArr2* a : {&TOXFBANK, &TOXFCHAN}) ensure_zero(*a, e.n, e.ntox);
  for (RArr2* a : {&SEDFBANK, &SEDFCHAN}) ensure_zero(*a, e.n, e.nsed);
  for (RArr2* a : {&SNDFBANK, &SNDFCHAN, &QSBLLDXDY, &QSBLOUT}) ensure_zero(*a, e.n, e.nsnd);
  ensure_zero(TOXFBLT, e.ntox);
  ensure_zero(TOXBLDIV, e.n, e.ntox);
  for (RArr1* a : {&TOXBEBK, &TOXBECH, &TOXBEWC}) ensure_zero(*a, e.n);
  ensure_zero(TOXBLB, e.ntox);
  for (RArr2* a : {&TOXADXC, &TOXADYC, &SEDADXC, &SEDADYC}) ensure_zero(*a, e.n, e.nclass);
  // The exchange of the toxic per phase: the classes, then DOC and POC.
  for (RArr2* a : {&TOXBWC, &TOXB2WC, &TOXW2BC}) ensure_zero(*a, e.n, e.nclass + 2);
  for (RArr2* a : {&TOXBLXC, &TOXBLYC, &SNDBLX, &SNDBLY}) ensure_zero(*a, e.n, e.nsnd);
  for (RArr1* a : {&TOXADXP, &TOXADYP, &TOXADXD, &TOXADYD, &TOXSRCP, &TOXSRCN, &TOXKINL, &TOXBWP, &TOXBWD,
                   &TOXBLS1, &TOXBLS2, &TOXBLS3, &TOXB2WP, &TOXB2WD, &TOXW2BP, &TOXW2BD, &TXBWAD1, &TXBWAD2,
                   &TXB2WAD1, &TXB2WAD2, &TXW2BAD1, &TXW2BAD2})
    ensure_zero(*a, e.n);
}

}  // namespace tamo
