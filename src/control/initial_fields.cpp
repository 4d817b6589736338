// Initial constituent fields: after the restart reader (if any) and before
// the first step, every active class takes its initial state from the
// holding fields the input reader filled, or keeps what the restart file
// restored. The open-boundary outflow memory is primed in the same pass,
// the salinity is listed in "NEWSALT.INP", dead layers of generalized
// vertical layers are emptied, and the bed set-up and the equation of state
// run on the initial state.
//
// Fields read: TRANSW, CLASSOPT, RSTINC, IRSTIN, IRESTRAN, IGVC, IEXTREM,
// ISEDICO, ITOXICO, TOXCON0, SEDCON0, TEMREF, SALIC, TEMIC, DYEIC, TOXWIC,
// SEDWIC, SNDWIC, TOXBIC, SEDBIC, SNDBIC, KGVCP, WTLBOT, WTLTOP and the
// concentration open-boundary tables. Fields written: SAL, TEM, DYE, SFL,
// TOX, SED, SND (both levels), TOXB, SEDB, SNDB (both levels), SEDAUX,
// SEDAUX2, COUTx, NOUTx, "NEWSALT.INP"; BUOY through CALBUOY.
#include <algorithm>
#include <array>
#include <string>
#include <string_view>

#include "control/initial_state.hpp"
#include "control/setup.hpp"
#include "input/satellite.hpp"
#include "internal/calbuoy.hpp"
#include "platform/fformat.hpp"
#include "platform/units.hpp"
#include "sediment/bedinit.hpp"
#include "state/allocate.hpp"
#include "state/bed.hpp"
#include "state/boundaries.hpp"
#include "state/constants.hpp"
#include "state/constituents.hpp"
#include "state/controls.hpp"
#include "state/geometry.hpp"
#include "state/grid.hpp"

namespace tamo {

namespace {

// The concentration open-boundary tables of one side.
struct Side {
  const int& count;
  const IArr1& LOB;
  const IArr2& ISOB;
  const RArr3& COB;
  RArr3& COUT;
  IArr3& NOUT;
};

std::array<Side, 4> sides() {
  return {Side{NOBS, LOBS, ISOBS, COBS, COUTS, NOUTS}, Side{NOBW, LOBW, ISOBW, COBW, COUTW, NOUTW},
          Side{NOBE, LOBE, ISOBE, COBE, COUTE, NOUTE}, Side{NOBN, LOBN, ISOBN, COBN, COUTN, NOUTN}};
}

// Boundary concentration of layer k of an entry: the bottom and top values
// weighted by the layer's position.
float boundary_value(const Side& s, int ll, int k, int nc) {
  return WTLBOT(k) * s.COB(ll, 1, nc) + WTLTOP(k) * s.COB(ll, 2, nc);
}

// Primes the outflow memory of constituent nc from the initial field src
// (the file value at the boundary cell); an entry without a concentration
// series (with every_entry, every entry) also gives its cell the
// layer-weighted boundary value through set. A cell on two sides ends with
// the later side's value.
template <class Src, class Set>
void prime_from(int nc, Src src, Set set, bool every_entry = false) {
  for (const Side& s : sides()) {
    if (s.count < 1) continue;
    for (int k = 1; k <= KC; ++k) {
      for (int ll = 1; ll <= s.count; ++ll) s.NOUT(ll, k, nc) = 0;
      for (int ll = 1; ll <= s.count; ++ll) {
        const int l = s.LOB(ll);
        s.COUT(ll, k, nc) = src(l, k);
        if (every_entry || s.ISOB(ll, nc) == 0) set(l, k, boundary_value(s, ll, k, nc));
      }
    }
  }
}

// Primes the outflow memory of constituent nc with a uniform value.
void prime_uniform(int nc, float v) {
  for (const Side& s : sides())
    for (int k = 1; k <= KC; ++k)
      for (int ll = 1; ll <= s.count; ++ll) {
        s.COUT(ll, k, nc) = v;
        s.NOUT(ll, k, nc) = 0;
      }
}

// A two-level layer field from its holding field, with the boundary priming.
void start_layer_field(RArr2& f, RArr2& f1, const RArr2& ic, int nc) {
  for (int k = 1; k <= KC; ++k)
    for (int l = 2; l <= LA; ++l) f(l, k) = f1(l, k) = ic(l, k);
  prime_from(
      nc, [&](int l, int k) { return ic(l, k); },
      [&](int l, int k, float v) { f(l, k) = f1(l, k) = v; });
}

// A class member of the water column (toxic, cohesive or sand) from its
// holding field, with the boundary priming.
void start_member(RArr3& f, RArr3& f1, const RArr3& ic, int m, int nc) {
  for (int k = 1; k <= KC; ++k)
    for (int l = 2; l <= LA; ++l) f(l, k, m) = f1(l, k, m) = ic(l, k, m);
  prime_from(
      nc, [&](int l, int k) { return ic(l, k, m); },
      [&](int l, int k, float v) { f(l, k, m) = f1(l, k, m) = v; });
}

// A class member of the bed from its holding field.
void start_bed_member(RArr3& b, RArr3& b1, const RArr3& ic, int m) {
  for (int k = 1; k <= KB; ++k)
    for (int l = 2; l <= LA; ++l) b(l, k, m) = b1(l, k, m) = ic(l, k, m);
}

// Cohesive (class 6) or sand (class 7) sediment: the water column from its
// file or the uniform value, the bed from its file.
void start_sediment(int c, RArr3& f, RArr3& f1, const RArr3& wic, RArr3& b, RArr3& b1,
                    const RArr3& bic, int members, int first) {
  if (!(TRANSW(c) == 1 && cold_start_test_b(c))) return;
  const int nc0 = 4 + std::max(NTOX, 0) + first;
  if (ISEDICO == 1 || ISEDICO == 3)
    for (int m = 1; m <= members; ++m) start_member(f, f1, wic, m, nc0 + m);
  if (ISEDICO == 0 || ISEDICO == 2)
    for (int m = 1; m <= members; ++m) prime_uniform(nc0 + m, SEDCON0.value_or(first + m, 0));
  if (ISEDICO == 2 || ISEDICO == 3)
    for (int m = 1; m <= members; ++m) start_bed_member(b, b1, bic, m);
}

// The behaving tracer started from the salinity. Its outflow memory is the
// tracer's own constituent slot 4, which its transport reads, primed from
// the initial salinity; every boundary entry gives its cell the
// layer-weighted boundary value.
void tracer_from_salinity() {
  constexpr int nc = 4;
  for (int k = 1; k <= KC; ++k)
    for (int l = 1; l <= LC; ++l) SFL(l, k) = SFL1(l, k) = SAL(l, k);
  prime_from(
      nc, [](int l, int k) { return SALIC(l, k); },
      [](int l, int k, float v) { SFL(l, k) = SFL1(l, k) = v; }, true);
}

}  // namespace

void write_newsalt(std::string_view value_edit) {
  io::Unit& out = open_output_file("NEWSALT.INP");
  io::fwrite(out, "(I5)", {1});
  const io::FFormat& fmt =
      io::cached_format("(3I5," + std::to_string(std::max(KC, 1)) + std::string(value_edit) + ")");
  io::FList row;
  for (int l = 2; l <= LA; ++l) {
    row.clear();
    row << l << IL(l) << JL(l);
    for (int k = 1; k <= KC; ++k) row << SAL(l, k);
    fmt.write(out, row);
  }
  io::close(1);
}

void set_initial_fields() {
  // Auxiliary cohesive fields of a restart (no floc carrier without sediment).
  const bool sed = sediment_fields_needed();
  if (IRSTIN > 0)
    for (int k = 1; k <= KC; ++k)
      for (int l = 2; l <= LA; ++l) {
        SEDAUX(l, k) = sed ? 0.001f * SED(l, k, 1) : 0.0f;
        SEDAUX2(l, k) = 0.001f;
      }

  if (TRANSW(1) > 0 && cold_start_test_a(1) && IRESTRAN == 0 && CLASSOPT(1) > 0) {
    start_layer_field(SAL, SAL1, SALIC, 1);
    write_newsalt("F8.2");
  }
  if (TRANSW(2) > 0 && cold_start_test_a(2) && IRESTRAN == 0) {
    if (CLASSOPT(2) == 1) start_layer_field(TEM, TEM1, TEMIC, 2);
    if (CLASSOPT(2) >= 2) prime_uniform(2, TEMREF);
  }
  if (TRANSW(3) > 0 && cold_start_test_a(3) && IRESTRAN == 0) {
    if (CLASSOPT(3) > 0) start_layer_field(DYE, DYE1, DYEIC, 3);
    if (CLASSOPT(3) == 0) prime_uniform(3, 0.0f);
  }
  if (TRANSW(5) == 1 && cold_start_test_b(5)) {
    for (int nt = 1; nt <= NTOX; ++nt) {
      const int opt = ITOXICO.value_or(nt, 0);
      if (opt == 1 || opt == 3) start_member(TOX, TOX1, TOXWIC, nt, 4 + nt);
    }
    for (int nt = 1; nt <= NTOX; ++nt)
      if (ITOXICO.value_or(nt, 0) == 0) prime_uniform(4 + nt, TOXCON0.value_or(nt, 0));
    for (int nt = 1; nt <= NTOX; ++nt) {
      const int opt = ITOXICO.value_or(nt, 0);
      if (opt == 2 || opt == 3) start_bed_member(TOXB, TOXB1, TOXBIC, nt);
    }
  }
  start_sediment(6, SED, SED1, SEDWIC, SEDB, SEDB1, SEDBIC, NSED, 0);
  start_sediment(7, SND, SND1, SNDWIC, SNDB, SNDB1, SNDBIC, NSND, std::max(NSED, 0));
  // A version-2 cold start begins its floc model from the size of a restart,
  // 0.001 m, carried as SEDAUX = 0.001 SED of the start concentrations.
  if (IMODEV2 == 1 && IRSTIN <= 0)
    for (int k = 1; k <= KC; ++k)
      for (int l = 2; l <= LA; ++l) {
        SEDAUX(l, k) = sed ? 0.001f * SED(l, k, 1) : 0.0f;
        SEDAUX2(l, k) = 0.001f;
      }

  if (IGVC == 1) clear_dead_layers();

  if (TRANSW(6) > 0 || TRANSW(7) > 0) BEDINIT();
  CALBUOY();

  if (IRSTIN == 0 && TRANSW(4) > 0 && IRESTRAN == 0 && CLASSOPT(4) == 11) tracer_from_salinity();

  if (IEXTREM == 1) {
    for (int k = 1; k <= KC; ++k)
      for (int l = 1; l <= LC; ++l) DYE(l, k) = DYE1(l, k) = 1.0f;
    prime_uniform(3, 1.0f);
  }
}

}  // namespace tamo
