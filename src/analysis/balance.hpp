// Sums shared by the balance and budget books: the domain totals of the
// openings and reports, the open-boundary and source fluxes of a transport
// step and the work and mixing of a hydrodynamic step, each summed in double
// precision in the order of the cells, layers and classes and rounded once
// into its single-precision book.
#pragma once

#include <algorithm>
#include <initializer_list>
#include <utility>
#include <vector>

#include "platform/farray.hpp"

namespace tamo {

struct BalanceTotals {
  double water = 0, bed = 0;  // water-column and bed volume (m3)
  double umo = 0, vmo = 0;    // depth-integrated momentum along I and J (m4/s)
  double ppe = 0, bbe = 0;    // potential energy of the surface and of the buoyancy field
  double uue = 0, vve = 0;    // kinetic energy of the I and J velocity
  double sal = 0, dye = 0;    // salt and dye in the water column
  std::vector<double> sedw, sedb, sndw, sndb, toxw, toxb;  // class masses, water column and bed
};

// Which level of the fields a total reads: the present one (HP, P, U, V,
// UHDYE/HU, BUOY, SAL, DYE) or the previous one (H1P, P1, U1, V1,
// UHDY1E/H1U, BUOY1, SAL1, DYE1).
enum class Level { present, previous };

// The totals of every book from the fields as they stand; the class and bed
// masses only when with_classes (always at the present level).
BalanceTotals balance_totals(Level level = Level::present, bool with_classes = true);

// Adds a double-precision increment to a single-precision book.
inline void add(float& book, double inc) { book = static_cast<float>(static_cast<double>(book) + inc); }
inline void add(RArr1& book, int n, double inc) {
  book(n) = static_cast<float>(static_cast<double>(book(n)) + inc);
}

// The water column of each cell that the totals weigh by its plan area:
// the depth h itself, or in the channel network BUDCOL, h with the present
// flow section (m2) in place of the depth at the channel cells, whose water
// is CELLAREA times the section.
const RArr1& water_column(const RArr1& h);

// Volume of the water column, PBMASK x area x depth h, and the mass of one
// layer field or class, SCONC x DZC x area x h x c.
double water_volume(const RArr1& h);
double layer_mass(const RArr1& h, const RArr2& c);
double class_mass(const RArr1& h, const RArr3& c, int n);

// Fields the open-boundary fluxes carry: the upwind salt and dye, the depth
// averaged with HP at the face (H1P or H2P), the buoyancy, and the class
// fields (none when null).
struct BoundaryFields {
  const RArr2* sal;
  const RArr2* dye;
  const RArr1* h_other;
  const RArr2* buoy;
  const RArr3* sed = nullptr;
  const RArr3* snd = nullptr;
  const RArr3* tox = nullptr;
  // The faces of a three-level leapfrog pass whose salt or dye the scheme
  // does not take upwind from the level it advects from (sal, dye): the
  // centred scheme (1) lets water in at the mean of the boundary cell and
  // its neighbour at the present level before the pass (*_now), the
  // mid-level upwind scheme (2) carries the mean of the two levels; 0 the
  // upwind value of sal and dye.
  int sal_scheme = 0, dye_scheme = 0;
  const RArr2* sal_now = nullptr;
  const RArr2* dye_now = nullptr;
};

// What leaves through the four open-boundary lists of the concentration
// boundaries in layer flows DZC x UHDY2/VHDX2 over dt, added to out: 0
// volume, 1 salt, 2 dye, 3 potential energy, 4 buoyancy energy, then the
// classes of the fields given, in the order cohesive, sand, toxic.
void boundary_fluxes(const BoundaryFields& f, double dt, double* out);

// At the start of a three-level step: keeps the salt, dye and classes of
// the open-boundary cells and their interior neighbours at the previous
// level, from which the step's leapfrog pass advects through their faces
// (the transport then shifts that level out).
void keep_leapfrog_boundary_levels();

// The fields whose open-boundary fluxes a three-level pass books: in the
// leapfrog pass the levels kept at the step's start (the previous level
// when none were kept in this step) with the face rule of the salt's and
// the dye's scheme, in the correction pass the previous level, from which
// it advects upwind; the depth two back and the previous buoyancy for the
// energies.
BoundaryFields three_level_boundary_fields(bool leapfrog);

// A concentration of one layer field (or the mean of two, as a two-level
// correction pass drains its sources), or of class n of a class field.
struct ConcRef {
  const RArr2* a2 = nullptr;
  const RArr3* a3 = nullptr;
  int n = 0;
  const RArr2* mean_with = nullptr;
  float operator()(int L, int K) const {
    if (!a2) return (*a3)(L, K, n);
    return mean_with ? 0.5f * ((*a2)(L, K) + (*mean_with)(L, K)) : (*a2)(L, K);
  }
};

// What the two levels of a three-level run carry through a book's period.
// A leapfrog pass builds the new level from the one two back over 2 DT, so
// that the levels form two interleaved chains; a correction pass rebuilds
// the present level from the previous one over DT, which ends the chain of
// the present level and carries the other on. Each level carries the
// beginning totals of the level it descends from at the period's start and
// the sums of what crossed along its chain since (amounts), so that a book
// balances the present level against what made it.
struct LevelChains {
  struct Carried {
    double beg[4] = {0, 0, 0, 0}, sum[4] = {0, 0, 0, 0};
  };
  Carried present, previous;
  int leapfrog_step = -1;  // the step whose leapfrog pass was booked last
  // A period opens with the totals of the present and the previous level.
  void open(std::initializer_list<double> now, std::initializer_list<double> before) {
    present = previous = Carried{};
    std::copy(now.begin(), now.end(), present.beg);
    std::copy(before.begin(), before.end(), previous.beg);
  }
  // A leapfrog pass of step n: the new level descends from the one two
  // back, the present level becomes the previous one.
  void leapfrog(int n) {
    std::swap(present, previous);
    leapfrog_step = n;
  }
  // A correction pass of step n: the present level descends from the
  // previous one. False, and nothing changes, when no leapfrog pass of the
  // step was booked (no transport step books the flows).
  bool correct(int n) {
    if (leapfrog_step != n) return false;
    present = previous;
    return true;
  }
  // What crossed in the pass that built the present level, as rates over dt.
  void add(std::initializer_list<double> rates, double dt) {
    int i = 0;
    for (double r : rates) present.sum[i++] += r * dt;
  }
};

// Mass of constituent NC leaving over dt by point sources (outflows at the
// source cell's concentration at_sources), structures discharging out of the
// grid and withdrawal-return pairs (at the concentration at_structures);
// the series flows of the sources times QSSERFAC when with_series_factor.
double source_outflow(int NC, ConcRef at_sources, ConcRef at_structures, double dt, bool with_series_factor);

// Sand bed load of class n leaving the model in one sediment step (g/s): at
// the bed-load boundary cells without a receiving cell, and into the
// open-boundary cells of prescribed surface, which keep no bed change of
// their own.
double bed_load_leaving(int n);

// Potential energy brought over dt by the constant source flows.
double constant_source_energy(double dt);

// Work of the bottom and surface stresses with the shear dissipation (x and
// y kinetic energy) and the buoyancy mixing at the interior interfaces, over
// dt, added to uu, vv and bb.
void work_and_mixing(double dt, double& uu, double& vv, double& bb);

}  // namespace tamo
