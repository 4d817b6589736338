// Stages of the diagonally scaled three-level surface passes: the pass
// constants, the open-boundary slots and their rows, the water exchange and
// groundwater stages and the checks made at a call's entry.
#pragma once

#include <string_view>

#include "external/eqdump.hpp"
#include "platform/farray.hpp"
#include "state/external.hpp"
#include "state/forcing.hpp"
#include "state/grid.hpp"
#include "state/hydro.hpp"

namespace tamo::earlier_detail {

// Span of a pass (2 DT on a leapfrog pass ISTL = 3, DT on a two-level
// pass), half of it and its inverse.
struct ScaledPass {
  int istl = 3;
  float dtpass = 0.0f, dthalf = 0.0f, dtpassi = 0.0f;
};
ScaledPass scaled_pass(int istl);

// One open-boundary slot: the boundary cell L, its interior neighbour nb
// across the face owned by cell f (U face on the west and east sides, V
// face on the south and north sides), the row coefficient of L towards nb
// and of nb towards L, and s, the sign of an outgoing flow through f.
struct BoundarySlot {
  std::string_view side;
  int M = 0, L = 0, nb = 0, f = 0;
  bool u = true, radiating = false;
  float s = 1.0f;
  float pob = 0.0f;  // boundary potential (m2/s2)
  RArr1 *kept = nullptr, *towards = nullptr;
  // Face quantities of f: static depth, inverse normal spacing, inverse
  // width, explicit flow, inverse face depth, conductance, pass depth.
  float hstat() const;
  float dxinv() const;
  float winv() const;
  float flow() const;
  float hinv() const;
  float cond() const;
  float hpass() const;
};

// Every slot of the four sides, west, east, south, north, slots in order;
// with potentials the phases of the constituents are formed first and
// each slot carries its boundary potential.
void boundary_phases();
template <class Fn>
void for_each_slot(bool potentials, Fn fn) {
  struct Side {
    std::string_view name;
    int count;
    const IArr1 &cells, &kind, &ser;
    const RArr2 &pcos, &psin;
    char dir;
  };
  const Side sides[] = {
      {"WEST", NELW, LELW, IELW, NPSOBW, PCOSW, PSINW, 'W'},
      {"EAST", NELE, LELE, IELE, NPSOBE, PCOSE, PSINE, 'E'},
      {"SOUTH", NELS, LELS, IELS, NPSOBS, PCOSS, PSINS, 'S'},
      {"NORTH", NELN, LELN, IELN, NPSOBN, PCOSN, PSINN, 'N'},
  };
  if (potentials) boundary_phases();
  for (const Side& sd : sides)
    for (int M = 1; M <= sd.count; ++M) {
      BoundarySlot b;
      b.side = sd.name;
      b.M = M;
      b.L = sd.cells(M);
      b.radiating = sd.kind(M) > 0;
      const int L = b.L;
      switch (sd.dir) {
        case 'W': b.nb = b.f = L + 1, b.kept = &CE, b.towards = &CW, b.s = -1.0f; break;
        case 'E': b.nb = L - 1, b.f = L, b.kept = &CW, b.towards = &CE; break;
        case 'S': b.nb = b.f = LNCELL(L), b.kept = &CN, b.towards = &CS, b.s = -1.0f, b.u = false; break;
        default: b.nb = LSCELL(L), b.f = L, b.kept = &CS, b.towards = &CN, b.u = false; break;
      }
      if (potentials) b.pob = external_detail::boundary_potential(sd.ser(M), sd.pcos, sd.psin, M);
      fn(b);
    }
}

// The radiation row of the two-pass solve: link a = k DTHALF G cond h_pass,
// C = sqrt(G h_stat), b = m DTHALF C dx_inv; CC = (1 + b) a / b, kept
// coefficient -a, FPEXPL = (2 POB + s C flow w_inv h_inv) a / b.
// Link value k DTHALF G cond h_pass of the boundary face of slot b.
float link_value(float k, float dthalf, const BoundarySlot& b);

struct RadiationRow {
  float cc, kept, rhs;
};
RadiationRow radiation_row(float k, float m, float dthalf, const BoundarySlot& b);

// The boundary rows of the two-pass solve (k, m the link and Courant
// factors of the pass; corrector doubles CC of the fixed-level rows of the
// east, south and north sides). The known term of a fixed-level cell is
// added to its neighbour's FPEXPL, so a cell beside two keeps both.
void boundary_rows_f(const ScaledPass& p, float k, float m, bool corrector);

// The couplings of the neighbours towards the fixed-level cells removed,
// then the unit rows of the dummy cells 1 and LC.
void remove_fixed_links();

// Stops the call before it changes anything when a radiation slot has a
// zero static face depth (member names the routine in the message).
void check_radiation_depths(std::string_view member);
// Stops the call of a single-solve pass at its entry when a radiation slot
// has the boundary Courant number DTPASS sqrt(G h_stat) dx_inv of exactly 1.
void check_radiation_slots(std::string_view member, int istl);

// Withdrawal limit with infiltration and evaporation over the pass, and the
// groundwater step after it (from AGWELV2 on a leapfrog pass).
void water_exchange(const ScaledPass& p);
void groundwater(const ScaledPass& p);

// Depths with a zero or non-finite value stop the run; then the
// reciprocals.
void checked_reciprocals(int istl);

// Negative depths of cells, then of west faces, then of south faces, each
// reported with the five-line block; true when one was found.
bool negative_depth_sweeps();

// The crash path of a negative depth: the restart state to "CRASHST.OUT",
// the scaled system of the last solve to a fresh "EQCOEF.OUT" and the face
// terms to a fresh "EQTERM.OUT" in the member's layout term_format, then
// the stop with the reason line on the console and in the run log.
[[noreturn]] void scaled_crash_stop(std::string_view member, int istl,
                                    std::string_view term_format);

// Running source volume of a leapfrog pass of a wet/dry run into VOLTOT
// and VOLTOT0.
void source_volume();

}  // namespace tamo::earlier_detail
