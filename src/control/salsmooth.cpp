// Initial-salinity smoothing.
//
// Method 1 (at most 10 passes) softens a salinity field given in every
// cell: each pass replaces a cell by (1 - w) times itself plus w times the
// mean of its four neighbours, w = SALSMF. Method 2 (more than 10 passes)
// spreads the salinities given in some cells into the cells left at zero:
// each pass diffuses through the static face conductances, SALSMF over the
// cell's static depth times the sum of the face fluxes, and then resets the
// cells of a positive initial salinity to it.
//
// Fields read: NSM, SALSMF, KC, LA, LC, SALIC, HSTATIC, FCONDU, FCONDV,
// LNCELL, LSCELL, IL, JL, IJCT. Fields written: SAL, SAL1; "NEWSALT.INP"
// (method 2).
#include <string>
#include <vector>

#include "control/initial_state.hpp"
#include "input/positions.hpp"
#include "input/satellite.hpp"
#include "platform/console.hpp"
#include "platform/fformat.hpp"
#include "platform/units.hpp"
#include "state/constituents.hpp"
#include "state/controls.hpp"
#include "state/geometry.hpp"
#include "state/grid.hpp"

namespace tamo {

namespace {

bool is_water(int i, int j) {
  const int t = cell_type_at(i, j);
  return t >= 1 && t <= 8;
}

// Neighbour averaging. A neighbour whose grid cell is not a water cell
// (closed, land, or outside the grid) counts with the cell's own value.
void neighbour_averaging(std::vector<float>& old, std::vector<float>& fresh) {
  const float w = SALSMF;
  for (int k = 1; k <= KC; ++k) {
    for (int l = 2; l <= LA; ++l) old[l] = fresh[l] = SAL(l, k);
    for (int pass = 1; pass <= NSM; ++pass) {
      for (int l = 2; l <= LA; ++l) {
        const int i = IL(l), j = JL(l);
        const float own = old[l];
        const float sn = is_water(i, j + 1) ? old[LNCELL(l)] : own;
        const float ss = is_water(i, j - 1) ? old[LSCELL(l)] : own;
        const float se = is_water(i + 1, j) ? old[l + 1] : own;
        const float sw = is_water(i - 1, j) ? old[l - 1] : own;
        fresh[l] = (1.0f - w) * own + w * 0.25f * (sn + ss + se + sw);
      }
      for (int l = 2; l <= LA; ++l) old[l] = fresh[l];
    }
    for (int l = 2; l <= LA; ++l) SAL(l, k) = SAL1(l, k) = fresh[l];
  }
}

// Diffusive filling; the dummy cells hold zero and every face towards them
// is closed (zero conductance).
void diffusive_filling(std::vector<float>& old, std::vector<float>& fresh) {
  const float c = SALSMF;
  for (int k = 1; k <= KC; ++k) {
    for (int l = 2; l <= LA; ++l) old[l] = fresh[l] = SAL(l, k);
    for (int pass = 1; pass <= NSM; ++pass) {
      for (int l = 2; l <= LA; ++l) {
        const int ln = LNCELL(l), ls = LSCELL(l);
        const float flux = (old[l + 1] - old[l]) * FCONDU(l + 1) - (old[l] - old[l - 1]) * FCONDU(l) -
                           (old[l] - old[ls]) * FCONDV(l) + (old[ln] - old[l]) * FCONDV(ln);
        fresh[l] = old[l] + (c / HSTATIC(l)) * flux;
      }
      for (int l = 2; l <= LA; ++l)
        if (SALIC(l, k) > 0.0f) fresh[l] = SALIC(l, k);
      for (int l = 2; l <= LA; ++l) old[l] = fresh[l];
    }
    for (int l = 2; l <= LA; ++l) SAL(l, k) = SAL1(l, k) = fresh[l];
    console_line(io::fstring("(A,I5,A,I5)", {" COMPLE V2 SMOOTHING LAYER ", k, " NSM = ", NSM}));
    console_line("");
  }
  write_newsalt("F6.2");
}

}  // namespace

void SALSMOOTH() {
  // Work copies of one layer over the cells 1..LC.
  std::vector<float> old(static_cast<std::size_t>(LC > 0 ? LC : 1) + 1, 0.0f);
  std::vector<float> fresh(old.size(), 0.0f);
  if (NSM <= 10)
    neighbour_averaging(old, fresh);
  else
    diffusive_filling(old, fresh);
}

}  // namespace tamo
