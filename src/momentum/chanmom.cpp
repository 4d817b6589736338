// Momentum carried through the sub-grid channel links.
//
// Per layer, the water a link moves (its share DZC(K) of the link flow |Q|)
// takes the donor cell's centre velocity with it: the donor loses
// |Q| DZC(K) (u, v) on its own grid axes, and the receiver gains the same
// momentum turned to east and north with the donor's rotation and back
// onto its own axes with the inverse of its rotation. Each cell's take
// (CHMXL, CHMYL) and gain (CHMXH, CHMYH) are spread over its two faces in
// each direction in proportion to their open switches and subtracted from
// EXFU, EXFV, which count losses. Only each link's own increment is turned
// over to its receiver, so a donor on several links gives away no more than
// it takes. Reads ICHNTYP, LCHNH, LCHNU, LCHNV, QCHNU, QCHNV, U, V, SUB, SVB
// and the grid rotation; writes EXFU, EXFV.
#include <algorithm>
#include <cmath>

#include "momentum/momentum.hpp"
#include "state/flow.hpp"
#include "state/geometry.hpp"
#include "state/grid.hpp"
#include "state/hydro.hpp"
#include "state/sizes.hpp"
#include "state/work.hpp"

namespace tamo {

void subgrid_channel_momentum() {
  const int nl = std::max(NLAYM, 1);
  const int kc = KC;
  ThreadScratch& ts = thread_scratch();
  const ScratchSlabs chmxl{&ts.TPSCR4, 0}, chmyl{&ts.TPSCR4, nl}, chmxh{&ts.TPSCR4, 2 * nl},
      chmyh{&ts.TPSCR4, 3 * nl};
  for (int k = 1; k <= kc; ++k)
    for (int l = 1; l <= LC; ++l) chmxl(l, k) = chmyl(l, k) = chmxh(l, k) = chmyh(l, k) = 0.0f;

  for (int n = 1; n <= NMDCH; ++n) {
    float q = 0.0f;
    int c = 0;
    if (ICHNTYP(n) == 1) {
      q = QCHNU(n), c = LCHNU(n);
    } else if (ICHNTYP(n) == 2) {
      q = QCHNV(n), c = LCHNV(n);
    } else {
      continue;
    }
    const int h = LCHNH(n);
    const int d = q > 0.0f ? c : h, r = q > 0.0f ? h : c;
    const float det = ROTEU(r) * ROTNV(r) - ROTEV(r) * ROTNU(r);
    const float aq = 0.5f * std::fabs(q);
    for (int k = 1; k <= kc; ++k) {
      const float x = -aq * DZC(k) * (U(d, k) + U(d + 1, k));
      const float y = -aq * DZC(k) * (V(d, k) + V(LNCELL(d), k));
      chmxl(d, k) += x;
      chmyl(d, k) += y;
      const float e = ROTEU(d) * x + ROTEV(d) * y, no = ROTNU(d) * x + ROTNV(d) * y;
      chmxh(r, k) -= (ROTNV(r) * e - ROTEV(r) * no) / det;
      chmyh(r, k) -= (-ROTNU(r) * e + ROTEU(r) * no) / det;
    }
  }

  // Spread over the faces, gains before takes.
  for (int k = 1; k <= kc; ++k)
    for (int l = 2; l <= LA; ++l) {
      const int ln = LNCELL(l);
      const float su = std::max(SUB(l) + SUB(l + 1), 1.0f), sv = std::max(SVB(l) + SVB(ln), 1.0f);
      for (const ScratchSlabs* f : {&chmxh, &chmyh, &chmxl, &chmyl}) {
        const float m = (*f)(l, k);
        if (m == 0.0f) continue;
        if (f == &chmxh || f == &chmxl) {
          EXFU(l, k) -= SUB(l) * m / su;
          EXFU(l + 1, k) -= SUB(l + 1) * m / su;
        } else {
          EXFV(l, k) -= SVB(l) * m / sv;
          EXFV(ln, k) -= SVB(ln) * m / sv;
        }
      }
    }
}

}  // namespace tamo
