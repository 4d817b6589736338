/*
 * Sizes the temporaries of the transport code: the shared arrays on an explicit call, the
 * per-thread blocks on request, again whenever the cell or layer count has changed.
 */
#include "state/work.hpp"

namespace tamo {

ThreadScratch& thread_scratch() {
  thread_local ThreadScratch s;
  const int n = NCELLM > 0 ? NCELLM : 1;
  // Testing the first block is enough, as the four are only ever allocated together.
  if (!s.TPSCR1.allocated() || s.TPSCR1.extent(1) != n || s.TPSCR1.extent(2) != ntpscr1(NLAYM)) {
    s.TPSCR1.allocate(n, ntpscr1(NLAYM));
    s.TPSCR2.allocate(n, ntpscr2(NLAYM));
    s.TPSCR3.allocate(n, ntpscr3(NLAYM));
    s.TPSCR4.allocate(n, ntpscr4(NLAYM));
  }
  return s;
}

void allocate_work_arrays() {
  const int n = NCELLM > 0 ? NCELLM : 1;
  const int k = NLAYM > 0 ? NLAYM : 1;
  WRK1.allocate(n);
  WRK2.allocate(n);
  WRK3.allocate(n);
  WRK4.allocate(n);
  WRK3DA.allocate(n, k);
  WRK3DB.allocate(n, k);
}

}  // namespace tamo
