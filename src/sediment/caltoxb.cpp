// The bed toxic step over the time since its previous call (DTTOXSUM): the
// bed partitioning of every toxic and, when toxics are transported, toxic by
// toxic, the particle mixing of the bed interfaces (zone profiles or the
// constant form), the implicit bed column in double or single precision, a
// correction of the column's rounding gain, the water-bed exchange flux and
// the exchange budgets of the first toxic.
//
// A layer whose toxic would be wholly particulate cannot hold the mobile
// concentration the column solves for; its particulate fraction is set just
// below 1 with a warning in the log. A solution that is not a finite number
// stops the run before any of its toxic is stored, with every such cell's
// rows in the log and the crash dump written.
//
// Read: as toxic_bed_partition and toxic_bed_column, with DTTOXSUM, ITOXB1,
// ITOXB2, ITOXALL, IPMXOPT, TOXBEX1, TOXBEX2, TOXFDW, TOXCDW, CELLAREA.
// Written: the bed fractions, TOXB, TOX (layer 1), TADFLUX and, for toxic 1,
// TOXBWP, TOXB2WP, TOXW2BP, TOXBWD, TOXB2WD, TOXW2BD, TXBWAD1, TXB2WAD1,
// TXW2BAD1, TXBWAD2, TXB2WAD2, TXW2BAD2.
#include <algorithm>
#include <cmath>

#include "platform/console.hpp"
#include "platform/fformat.hpp"
#include "platform/stop.hpp"
#include "platform/units.hpp"
#include "restart/restart.hpp"
#include "sediment/sediment.hpp"
#include "sediment/toxbed.hpp"
#include "state/balance.hpp"
#include "state/bed.hpp"
#include "state/constituents.hpp"
#include "state/controls.hpp"
#include "state/geometry.hpp"
#include "state/grid.hpp"
#include "state/hydro.hpp"
#include "state/limits.hpp"
#include "state/transport.hpp"

namespace tamo {

namespace {

// Kept between calls: the interface mixing of the toxic at hand, the old
// water and bed masses per unit area of each cell and the old bed layers.
RArr2 mixing, layers_old;
RArr1 bed_old, water_old;

io::Unit* log_unit() { return io::find(8); }

// Wholly particulate layers (fraction exactly 1), in toxic, layer and cell
// order.
void keep_layers_mobile() {
  const io::FFormat& f = io::cached_format("(A,4I8)");
  io::FList line;
  for (int NT = 1; NT <= NTOX; ++NT)
    for (int K = 1; K <= KB; ++K)
      for (int L = 2; L <= LA; ++L)
        if (TOXPFTB(L, K, NT) == 1.0f) {
          TOXPFTB(L, K, NT) = 0.999999f;
          if (io::Unit* log = log_unit()) {
            line.clear();
            line << std::string_view("TOXPFTB(L,K,NT).EQ.1.0") << IL(L) << JL(L) << K << NT;
            f.write(*log, line);
          }
        }
}

[[noreturn]] void stop_not_finite(int NT, bool in_double) {
  if (io::Unit* log = log_unit()) toxic_bed_column_report(NT, in_double, *log);
  RSTWRITE(1);
  io::close(8);
  console_line("  STOPPED BY TOX NAN");
  stop_run(1, "  STOPPED BY TOX NAN");
}

// Returns the column's gain to zero: the water keeps the share of its mass,
// the bed layers give up the rest in proportion to their new masses
// (option 1) or to their changes per unit thickness (option 2).
void correct_column(int NT, int L, float hw) {
  const int k = KBT(L);
  float b1 = 0.0f;
  for (int K = 1; K <= k; ++K) b1 += TOXB(L, K, NT);
  const float total = hw * TOX(L, 1, NT) + b1;
  if (total <= 0.0f) return;
  const float gain = total - bed_old(L) - water_old(L);
  const float bed_share = b1 * gain / total;
  if (hw > 0.0f) TOX(L, 1, NT) -= (gain - bed_share) / hw;
  if (ITOXB2 == 1) {
    if (b1 <= 0.0f) return;
    for (int K = 1; K <= k; ++K) TOXB(L, K, NT) -= bed_share * TOXB(L, K, NT) / b1;
    return;
  }
  float sum = 0.0f;
  for (int K = 1; K <= k; ++K)
    if (HBED(L, K) > 0.0f) sum += std::fabs(TOXB(L, K, NT) - layers_old(L, K)) / HBED(L, K);
  if (sum <= 0.0f) return;
  for (int K = 1; K <= k; ++K)
    if (HBED(L, K) > 0.0f)
      TOXB(L, K, NT) -= std::fabs(TOXB(L, K, NT) - layers_old(L, K)) / HBED(L, K) / sum * bed_share;
}

// Share of the free part of the mobile toxic, and of the complexed part.
void mobile_shares(float fd, float cd, float& free, float& complexed) {
  const float sum = fd + cd;
  free = sum > 0.0f ? fd / sum : 0.0f;
  complexed = sum > 0.0f ? cd / sum : 0.0f;
}

// Free and complexed exchange of toxic 1 over the call, upwind.
void book_exchange() {
  for (int L = 2; L <= LA; ++L) {
    const int k = KBT(L);
    if (k < 1) continue;
    const float F = TADFLUX(L, 1);
    float fw, cw, fb, cb;
    mobile_shares(TOXFDW(L, 1, 1), TOXCDW(L, 1, 1), fw, cw);
    mobile_shares(TOXFDB(L, k, 1), TOXCDB(L, k, 1), fb, cb);
    const float scale = CELLAREA(L) * DTTOXSUM;
    const float f = (fw * std::min(F, 0.0f) + fb * std::max(F, 0.0f)) * scale;
    const float g = (cw * std::min(F, 0.0f) + cb * std::max(F, 0.0f)) * scale;
    TOXBWP(L) += f, TXBWAD1(L) += f;
    TOXB2WP(L) += std::max(f, 0.0f), TXB2WAD1(L) += std::max(f, 0.0f);
    TOXW2BP(L) += std::min(f, 0.0f), TXW2BAD1(L) += std::min(f, 0.0f);
    TOXBWD(L) += g, TXBWAD2(L) += g;
    TOXB2WD(L) += std::max(g, 0.0f), TXB2WAD2(L) += std::max(g, 0.0f);
    TOXW2BD(L) += std::min(g, 0.0f), TXW2BAD2(L) += std::min(g, 0.0f);
  }
}

}  // namespace

void CALTOXB() {
  if (NTOX <= 0) return;
  for (int NT = 1; NT <= NTOX; ++NT) toxic_bed_partition(NT);
  keep_layers_mobile();
  if (TRANSW(5) <= 0 || DTTOXSUM <= 0.0f) return;
  const float RDT = 1.0f / DTTOXSUM;
  const bool in_double = ITOXB1 == 1;
  mixing.ensure(LA, KB);
  layers_old.ensure(LA, KB);
  bed_old.ensure(LA);
  water_old.ensure(LA);
  for (int NT = 1; NT <= NTOX; ++NT) {
    if (IPMXOPT(NT) == 1)
      TOXBCOEF(NT, mixing);
    else
      constant_bed_mixing(NT, mixing);
#pragma omp parallel for schedule(static) if (LA > NPARCELLS)
    for (int L = 2; L <= LA; ++L) {
      float b0 = 0.0f;
      for (int K = 1; K <= KBT(L); ++K) {
        layers_old(L, K) = TOXB(L, K, NT);
        b0 += TOXB(L, K, NT);
      }
      bed_old(L) = b0;
      water_old(L) = HP(L) * DZC(1) * TOX(L, 1, NT);
    }
    if (toxic_bed_column_solve(NT, RDT, mixing, in_double)) stop_not_finite(NT, in_double);
    toxic_bed_column_store(NT, RDT, in_double);
    const bool correct = !in_double && (ITOXB2 == 1 || ITOXB2 == 2);
#pragma omp parallel for schedule(static) if (LA > NPARCELLS)
    for (int L = 2; L <= LA; ++L) {
      if (KBT(L) < 1) continue;
      const float hw = HP(L) * DZC(1);
      if (correct) correct_column(NT, L, hw);
      TADFLUX(L, NT) = (hw * TOX(L, 1, NT) - water_old(L)) * RDT;
    }
    if (ITOXALL == 1 && NT == 1) book_exchange();
  }
}

void CALTOXBOLD() { CALTOXB(); }

}  // namespace tamo
