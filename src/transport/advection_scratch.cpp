/*
 * Hands out views, not copies, into the calling thread's scratch blocks, so a later call on the
 * same thread meets the values its last user left there.
 */
#include "transport/advection_scratch.hpp"

#include "state/sizes.hpp"
#include "state/work.hpp"

namespace tamo {

AdvectionScratch advection_scratch() {
  ThreadScratch& s = thread_scratch();
  const int nk = NLAYM > 0 ? NLAYM : 1;
  // The row length of TPSCR1 is the stride of the views into the other blocks too, so all four
  // must share it.
  const int ld = s.TPSCR1.extent(1);
  auto layer = [&](RArr2& block, int a) { return LayerView(block.ptr(1, a * nk + 1), ld, 1, nk); };
  // The first slab holds K = 0: with nk = 3, array 2 (WGRAD) takes slabs 9 to 12.
  auto iface = [&](RArr2& block, int a) {
    return LayerView(block.ptr(1, a * (nk + 1) + 1), ld, 0, nk + 1);
  };
  AdvectionScratch w;
  w.UGRAD = layer(s.TPSCR1, 0);
  w.VGRAD = layer(s.TPSCR1, 1);
  w.ADIN = layer(s.TPSCR1, 2);
  w.ADOUT = layer(s.TPSCR1, 3);
  w.FLUXU = layer(s.TPSCR2, 0);
  w.CHLO = layer(s.TPSCR2, 1);
  w.FLUXV = layer(s.TPSCR2, 2);
  w.FLUXVN = layer(s.TPSCR2, 3);
  w.FLUXW = iface(s.TPSCR3, 0);
  w.FLUXWN = iface(s.TPSCR3, 1);
  w.WGRAD = iface(s.TPSCR3, 2);
  w.FLUXUN = layer(s.TPSCR4, 0);
  w.CMAX = layer(s.TPSCR4, 1);
  w.CMIN = layer(s.TPSCR4, 2);
  w.CHALF = layer(s.TPSCR4, 3);
  w.CONOLD = layer(s.TPSCR4, 4);
  // The limiter's bounds of the cell and its layer before and after the
  // low-order step, in the thread's own pair of fields.
  thread_local RArr2 smax, smin;
  // Both fields are always sized together, so testing smax covers smin.
  if (smax.extent(1) != ld || smax.extent(2) != nk) {
    smax.allocate(ld, nk);
    smin.allocate(ld, nk);
  }
  w.SMAX = LayerView(smax.ptr(1, 1), ld, 1, nk);
  w.SMIN = LayerView(smin.ptr(1, 1), ld, 1, nk);
  return w;
}

}  // namespace tamo
