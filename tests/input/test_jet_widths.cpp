// The closing check of the withdrawal-return jets: an end that names a face
// needs a positive jet width, an end without a face needs none.
#include <gtest/gtest.h>

#include <string>

#include "input/inread.hpp"
#include "platform/stop.hpp"
#include "state/forcing.hpp"

namespace tamo {
namespace {

TEST(JetWidths, AnEndNamingAFaceStopsOnAWidthThatIsNotPositive) {
  struct Case {
    int code_up, code_dn;
    float width_up, width_dn;
    const char* stop;  // nullptr: the check passes
  };
  const Case cases[] = {
      {1, 3, 2.0f, 0.5f, nullptr},
      {0, 0, 0.0f, -1.0f, nullptr},
      {2, 0, 0.0f, 0.0f, " WITHDRAWAL-RETURN PAIR 2 OF CARD 33 HAS THE JET WIDTH 0.000E+00 (ITEM 11 OR 12): IT MUST BE POSITIVE"},
      {0, 4, 1.0f, -2.5f, " WITHDRAWAL-RETURN PAIR 2 OF CARD 33 HAS THE JET WIDTH -2.500E+00 (ITEM 11 OR 12): IT MUST BE POSITIVE"},
  };
  NQWR = 2;
  for (IArr1* a : {&IWRMOMU, &IWRMOMD}) a->allocate(2);
  for (RArr1* a : {&WRMOMFU, &WRMOMFD}) a->allocate(2);
  IWRMOMU(1) = IWRMOMD(1) = 1;
  WRMOMFU(1) = WRMOMFD(1) = 1.0f;
  for (const Case& c : cases) {
    IWRMOMU(2) = c.code_up;
    IWRMOMD(2) = c.code_dn;
    WRMOMFU(2) = c.width_up;
    WRMOMFD(2) = c.width_dn;
    std::string reason;
    try {
      check_jet_widths();
    } catch (const RunStop& s) {
      reason = s.reason;
      EXPECT_EQ(s.status, 1);
    }
    EXPECT_EQ(reason, c.stop ? c.stop : "") << c.code_up << " " << c.code_dn;
  }
  NQWR = 0;
}

}  // namespace
}  // namespace tamo
