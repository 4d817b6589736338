// A small basin at rest set directly in the model state, with every member
// of the two-level driver replaced by a double that records its call, for
// in-process tests of the driver's own work and schedule.
#pragma once

#include <string>
#include <vector>

#include "support/scratch.hpp"

namespace tamo::testing {

// One recorded member call: routine name, argument (or -1), the step, and
// the time-level weights and correction counter the member saw.
struct MemberCall {
  std::string name;
  int arg;
  int n;
  float wtl1 = 0, wtl2 = 0;
  int ncorcnt = 0;
};

// Calls recorded since the last install_member_doubles().
std::vector<MemberCall>& member_calls();
// Names of the calls made at step n, in order.
std::vector<std::string> calls_at(int n);
// Steps at which the routine was called.
std::vector<int> steps_of(const std::string& name);

// Replaces every member with a recording double (and clears the record).
void install_member_doubles();

// A basin from a cell-type picture (see grid_fixture.hpp), with KC layers,
// water 2 m deep at rest, a plain two-level run of nsteps steps of 1 s with
// nstepref steps per reference period and every output switched off.
void set_basin_at_rest(const std::vector<std::string>& rows, int kc, int nsteps, int nstepref);

// Runs a driver (HDMT2T when none is given) in the directory with
// "TAMO.OUT", "TAMOLOG.OUT" and "TIME.LOG" open; returns the exit status (0
// when the driver returns) and the console text in *console when given.
int run_driver(const ScratchDir& dir, std::string* console = nullptr, void (*driver)() = nullptr);

}  // namespace tamo::testing
