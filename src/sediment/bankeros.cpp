// Bank erosion (BANKEROS): sediment of the top bed layer of each bank cell
// moves to its paired channel cell, the share BESERT2 of the pair's series
// into the channel's bottom water layer, the rest onto the channel's bed.
//
// Per class and pair the eroded mass rate is the class's volume fraction in
// the bank's top layer times the pair's factor BESPLIT times the series'
// rate BESERT (g/s). A pair erodes a class only when the bank's top layer
// still holds the mass of the whole step; pairs are taken in order, each
// tested against what the earlier pairs left, so two pairs on one bank cell
// never take more than it holds. All rates are formed before the channel
// cells receive anything. Bank loss times bank area equals water gain plus
// channel-bed gain times channel area, class by class.
//
// The per-cell sums SEDFBANK, SEDFCHAN, SNDFBANK, SNDFCHAN (g/m2/s, the
// pairs at each cell added) are what the sediment book of the balance
// reads. The volume rates of solids and pore water of each pair follow from
// the class rates and the bank's top-layer void ratio.
//
// BANKEROSGVC is the same routine on the generalized vertical grid: the
// channel's bottom water layer is the cell's own lowest active layer, of
// thickness GVCSCL HP GVCDZA(Lc, 1), so the mass arriving per unit area is
// spread over that thickness instead of HP DZC(1). With every layer active
// (GVCSCL = 1, GVCDZA = DZC) both give the same bits.
//
// Fields read: TRANSW, NSED, NSND, NBEPAIR, the pair table, BESERT, BESERT2,
// KBT, BEDVFRAC, VRDBED, SDENBED, SEDSG, HP, DZIC, CELLAREA, RCELLAREA,
// ICONSOL, TCONSOL and, on the generalized grid, GVCSCLI, GVCDZA. Written: SEDB, SNDB, SED, SND (bottom layer), the
// per-pair results BESEDBK .. BEVOLWWC (BETOX* cleared) and the per-cell sums.
#include "sediment/bank_erosion.hpp"

#include "state/bed.hpp"
#include "state/constituents.hpp"
#include "state/controls.hpp"
#include "state/geometry.hpp"
#include "state/grid.hpp"
#include "state/hydro.hpp"
#include "state/sediment_step.hpp"
#include "state/series.hpp"

namespace tamo {

namespace {

// Reciprocal of the channel's bottom water layer thickness as a fraction of
// the depth HP: the first sigma layer, or the cell's lowest active layer of
// the generalized grid.
struct SigmaBottom {
  static float rshare(int /*L*/) { return DZIC(1); }
};
struct GeneralBottom {
  static float rshare(int L) { return GVCSCLI(L) / GVCDZA(L, 1); }
};

struct Kind {
  RArr3& bed;    // bed mass (L, K, class)
  RArr3& water;  // concentration (L, K, class)
  RArr2 &bk, &ch, &wc;
  RArr2 &fbank, &fchan;
  int classes;
  int first;  // sediment class index of the kind's class 1, less 1
};

int bank_cell(int p) { return LIJMAP(IBEBANK(p), JBEBANK(p)); }
int channel_cell(int p) { return LIJMAP(IBECHAN(p), JBECHAN(p)); }

// Rates of one kind, class outer and pair inner. The bank's top layer is
// debited in pair order so that each pair is tested against what is left.
void rates(const Kind& k, float dtsed) {
  for (int n = 1; n <= k.classes; ++n)
    for (int p = 1; p <= NBEPAIR; ++p) {
      const int lb = bank_cell(p), lc = channel_cell(p), s = NBESERP(p), kb = KBT(lb);
      const float r = BEDVFRAC(lb, kb, k.first + n) * BESPLIT(p) * BESERT(s);
      if (dtsed * r * RCELLAREA(lb) <= k.bed(lb, kb, n)) {
        k.bk(p, n) = r * RCELLAREA(lb);
        k.wc(p, n) = r * BESERT2(s) * RCELLAREA(lc);
        k.ch(p, n) = -(1.0f - BESERT2(s)) * r * RCELLAREA(lc);
        k.bed(lb, kb, n) -= k.bk(p, n) * dtsed;
      }
    }
}

// The channel side of the transfer and the per-cell sums.
template <class Bottom>
void transfer(const Kind& k, float dtsed) {
  for (int n = 1; n <= k.classes; ++n)
    for (int p = 1; p <= NBEPAIR; ++p) {
      const int lb = bank_cell(p), lc = channel_cell(p);
      k.water(lc, 1, n) += Bottom::rshare(lc) / HP(lc) * dtsed * k.wc(p, n);
      k.bed(lc, KBT(lc), n) -= k.ch(p, n) * dtsed;
      k.fbank(lb, n) += k.bk(p, n);
      k.fchan(lc, n) += k.ch(p, n);
    }
}

// Volume rates of solids and pore water leaving the bank's top layer.
void bank_volumes(const Kind& k) {
  const bool by_density = ICONSOL == 1 && TCONSOL < 0.0f;
  for (int n = 1; n <= k.classes; ++n)
    for (int p = 1; p <= NBEPAIR; ++p) {
      const int lb = bank_cell(p), kb = KBT(lb);
      const float rate = k.bk(p, n);
      const float vs = by_density ? rate * 0.001f / SDENBED(lb, kb) : rate / (SEDSG(k.first + n) * 1.0e6f);
      BEVOLSBK(p) += vs;
      BEVOLWBK(p) += VRDBED(lb, kb) * vs;
    }
}

template <class Bottom>
void bank_erosion(float dtsed) {
  for (RArr2* a : {&BESEDBK, &BESEDCH, &BESEDWC, &BESNDBK, &BESNDCH, &BESNDWC, &BETOXBK, &BETOXCH, &BETOXWC})
    a->fill(0.0f);
  for (RArr1* a : {&BEVOLSBK, &BEVOLWBK, &BEVOLSCH, &BEVOLWCH, &BEVOLSWC, &BEVOLWWC}) a->fill(0.0f);
  for (RArr2* a : {&SEDFBANK, &SEDFCHAN, &SNDFBANK, &SNDFCHAN}) a->fill(0.0f);
  const Kind coh{SEDB, SED, BESEDBK, BESEDCH, BESEDWC, SEDFBANK, SEDFCHAN, NSED, 0};
  const Kind snd{SNDB, SND, BESNDBK, BESNDCH, BESNDWC, SNDFBANK, SNDFCHAN, NSND, NSED};
  const bool on_coh = TRANSW(6) > 0, on_snd = TRANSW(7) > 0;
  if (on_coh) rates(coh, dtsed);
  if (on_snd) rates(snd, dtsed);
  if (on_coh) transfer<Bottom>(coh, dtsed);
  if (on_snd) transfer<Bottom>(snd, dtsed);
  if (on_coh) bank_volumes(coh);
  if (on_snd) bank_volumes(snd);
  for (int p = 1; p <= NBEPAIR; ++p) {
    const float f = BESERT2(NBESERP(p));
    const float g = CELLAREA(bank_cell(p)) * RCELLAREA(channel_cell(p));
    BEVOLSWC(p) = BEVOLSBK(p) * f * g;
    BEVOLWWC(p) = BEVOLWBK(p) * f * g;
    BEVOLSCH(p) = -BEVOLSBK(p) * (1.0f - f) * g;
    BEVOLWCH(p) = -(1.0f - f) * g * BEVOLWBK(p);
  }
}

}  // namespace

void BANKEROS(float dtsed) { bank_erosion<SigmaBottom>(dtsed); }
void BANKEROSGVC(float dtsed) { bank_erosion<GeneralBottom>(dtsed); }

}  // namespace tamo
