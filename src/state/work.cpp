#include "state/work.hpp"

namespace tamo {

ThreadScratch& thread_scratch() {
  thread_local ThreadScratch s;
  const int n = NCELLM > 0 ? NCELLM : 1;
  if (!s.TPSCR1.allocated() || s.TPSCR1.extent(1) != n) {
    s.TPSCR1.allocate(n, NTPSCR1);
    s.TPSCR2.allocate(n, NTPSCR2);
    s.TPSCR3.allocate(n, NTPSCR3);
    s.TPSCR4.allocate(n, NTPSCR4);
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
