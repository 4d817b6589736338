// Vertical transport filter.
//
// Each face's layer flows are smoothed with the weights 1/4, 1/2, 1/4 (the
// bed and surface layers 3/4 toward themselves, 1/4 toward their one
// neighbour), and the part removed is kept. Across the east and north open
// boundaries the flows of the boundary cell's face are copied to the face
// beyond it, with the velocity that flow gives at the cell's own face, and
// the largest and smallest removed parts are reported on the console.
// Reads UHDY, VHDX, HU, HV, DYFACU, DXFACV and the east and north lists of
// the open boundaries; writes UFILT, VFILT, UHDYRES, VHDXRES in the first
// scratch block, and UHDY, U, U1, VHDX, V, V1 beyond those boundaries.
#include <algorithm>

#include "internal/internal.hpp"
#include "platform/fformat.hpp"
#include "state/boundaries.hpp"
#include "state/geometry.hpp"
#include "state/grid.hpp"
#include "state/hydro.hpp"
#include "state/sizes.hpp"
#include "state/work.hpp"

namespace tamo {

namespace {

// 1-2-1 filter of one field's layers over cells 2..LA into filt and the
// removed part into res.
void filter(const RArr2& q, const ScratchSlabs& filt, const ScratchSlabs& res) {
  const int kc = KC;
  for (int l = 2; l <= LA; ++l) {
    if (kc >= 2) filt(l, 1) = 0.25f * (3.0f * q(l, 1) + q(l, 2));
    filt(l, kc) = kc >= 2 ? 0.25f * (3.0f * q(l, kc) + q(l, kc - 1)) : q(l, 1);
    for (int k = 2; k <= kc - 1; ++k) filt(l, k) = 0.25f * (q(l, k - 1) + 2.0f * q(l, k) + q(l, k + 1));
    for (int k = 1; k <= kc; ++k) res(l, k) = q(l, k) - filt(l, k);
  }
}

// Largest and smallest value of a layer field over cells 1..LC with the
// first position of each, written as two console records.
void report(const ScratchSlabs& f, const char* max_label, const char* min_label) {
  float vmax = 0.0f, vmin = 100000.0f;
  int imax = 0, jmax = 0, kmax = 0, imin = 0, jmin = 0, kmin = 0;
  for (int l = 1; l <= LC; ++l)
    for (int k = 1; k <= KC; ++k) {
      const float x = f(l, k);
      if (x > vmax) vmax = x, imax = IL(l), jmax = JL(l), kmax = k;
      if (x < vmin) vmin = x, imin = IL(l), jmin = JL(l), kmin = k;
    }
  io::fwrite(6, "(A,3I10,3X,E12.4,/,/)", {max_label, imax, jmax, kmax, vmax});
  io::fwrite(6, "(A,3I10,3X,E12.4,/,/)", {min_label, imin, jmin, kmin, vmin});
}

}  // namespace

void FILTRAN() {
  const int nl = std::max(NLAYM, 1);
  ThreadScratch& ts = thread_scratch();
  const ScratchSlabs ufilt{&ts.TPSCR1, 0}, vfilt{&ts.TPSCR1, nl}, ures{&ts.TPSCR1, 2 * nl},
      vres{&ts.TPSCR1, 3 * nl};
  for (int l : {1, LC})
    for (int k = 1; k <= KC; ++k) ufilt(l, k) = vfilt(l, k) = ures(l, k) = vres(l, k) = 0.0f;
  filter(UHDY, ufilt, ures);
  filter(VHDX, vfilt, vres);

  for (int m = 1; m <= NOBE; ++m) {
    const int l = LOBE(m);
    for (int k = 1; k <= KC; ++k) {
      UHDY(l + 1, k) = UHDY(l, k);
      U(l + 1, k) = U1(l + 1, k) = UHDY(l, k) / (HU(l) * DYFACU(l));
    }
  }
  // The north side takes the velocity of the flow at the cell's own face,
  // as the east side does.
  for (int m = 1; m <= NOBN; ++m) {
    const int l = LOBN(m), ln = LNCELL(l);
    for (int k = 1; k <= KC; ++k) {
      VHDX(ln, k) = VHDX(l, k);
      V(ln, k) = V1(ln, k) = VHDX(l, k) / (HV(l) * DXFACV(l));
    }
  }

  report(ures, "  IJKAXZMAX=", "  IJKAXZMIN=");
  report(vres, "  IJKAYZMAX=", "  IJKAYZMIN=");
}

}  // namespace tamo
