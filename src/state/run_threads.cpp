/*
 * Turns the thread controls and the processor count into OpenMP team sizes.
 */
#include "state/run_threads.hpp"

#include <omp.h>

#include <algorithm>

#include "platform/fpmode.hpp"
#include "platform/units.hpp"
#include "state/controls.hpp"

namespace tamo {

int run_thread_count() {
  // NDM 0 with NTHRQ 4 gives 4; both 0 gives the processor count.
  const int nt = std::max(NDM, NTHRQ);
  return nt >= 1 ? nt : std::max(omp_get_num_procs(), 1);
}

int capped_run_thread_count() { return std::min(run_thread_count(), std::max(omp_get_num_procs(), 1)); }

int set_run_threads() {
  const int nt = capped_run_thread_count();
  omp_set_num_threads(nt);
  set_team_floating_point_mode(nt);
  return nt;
}

int processor_capped(int asked, bool& reported, const std::function<std::string(int)>& line) {
  const int nprocs = std::max(omp_get_num_procs(), 1);
  if (asked <= nprocs) return asked;
  if (!reported) {
    // Set before the lookup, so a notice missed because unit 8 is absent is not retried.
    reported = true;
    if (io::Unit* log = io::find(8)) log->write_line(line(nprocs));
  }
  return nprocs;
}

}  // namespace tamo
