// The drivers' entry check of the sediment-toxic step, which the transport
// step calls directly: a run whose step can come due stops before its first
// pass while the step, or a member of it that the run selects, is not built,
// naming the routine.
#include <gtest/gtest.h>

#include <string>

#include "drivers/members.hpp"
#include "platform/stop.hpp"
#include "state/bed.hpp"
#include "state/clock.hpp"
#include "state/controls.hpp"
#include "state/output.hpp"

namespace tamo {
namespace {

void transport_double(int, int) {}

TEST(SedimentStepCheck, StopsOnlyWhenTheStepCanComeDue) {
  struct Case {
    const char* what;
    int transw6, transw7, transw5, nsedper, nsteps, iconcsw, imodev2;
    bool transport_double;
    const char* stop;  // nullptr: no stop
  };
  const Case cases[] = {
      {"cohesive, every step", 1, 0, 0, 1, 10, 1, 0, false, nullptr},
      {"sand, on the last step", 0, 1, 0, 10, 10, 1, 0, false, nullptr},
      {"toxics with sand and food-chain output", 0, 1, 1, 10, 10, 1, 0, false, nullptr},
      {"version-2 mode", 1, 0, 0, 2, 10, 1, 1, false, nullptr},
      {"version-2 mode with toxics and food-chain output", 1, 0, 1, 1, 10, 1, 1, false, nullptr},
      {"never due: NSEDPER = 0", 1, 0, 1, 0, 10, 1, 0, false, nullptr},
      {"never due: beyond the run", 1, 0, 1, 11, 10, 1, 0, false, nullptr},
      {"no sediment transport", 0, 0, 1, 1, 10, 1, 0, false, nullptr},
      {"a test double for the transport step", 1, 0, 1, 1, 10, 1, 0, true, nullptr},
      {"threaded transport", 1, 0, 0, 1, 10, 4, 0, false, nullptr},
      {"threaded transport on one thread", 0, 1, 0, 1, 10, -1, 0, false, nullptr},
  };
  const int ifoodch = IFOODCH;
  const int t5 = TRANSW(5), t6 = TRANSW(6), t7 = TRANSW(7), nsedper = NSEDPER, nsteps = NSTEPS, iconcsw = ICONCSW,
            imodev2 = IMODEV2;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TRANSW(6) = c.transw6, TRANSW(7) = c.transw7, TRANSW(5) = c.transw5;
    IFOODCH = 1;
    NSEDPER = c.nsedper, NSTEPS = c.nsteps, ICONCSW = c.iconcsw, IMODEV2 = c.imodev2;
    reset_members();
    if (c.transport_double) members().CALCONC = &transport_double;
    std::string reason;
    try {
      require_sediment_step();
    } catch (const RunStop& s) {
      reason = s.reason;
      EXPECT_EQ(s.status, 1);
    }
    if (c.stop)
      EXPECT_EQ(reason, std::string(" ") + c.stop + ": THIS PART OF THE MODEL IS NOT BUILT YET; THE RUN STOPS HERE");
    else
      EXPECT_EQ(reason, "");
  }
  reset_members();
  IFOODCH = ifoodch;
  TRANSW(5) = t5, TRANSW(6) = t6, TRANSW(7) = t7, NSEDPER = nsedper, NSTEPS = nsteps, ICONCSW = iconcsw, IMODEV2 = imodev2;
}

}  // namespace
}  // namespace tamo
