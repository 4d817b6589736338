/*
 * Writes a deck, has its control file read and then sets the clock, boundary weights and rain
 * array for a run. These last steps follow only a successful read and use the KC and LC then in
 * force.
 */
#include "waterquality/wq_run.hpp"

#include "state/clock.hpp"
#include "state/constants.hpp"
#include "state/controls.hpp"
#include "state/grid.hpp"
#include "state/series.hpp"
#include "state/waterquality.hpp"
#include "support/grid_fixture.hpp"
#include "waterquality/inputs.hpp"

namespace tamo::testing {

bool read_basin(const ScratchDir& dir, const std::function<void(WqDeck&)>& edit, std::string* console) {
  WqDeck deck;
  if (edit) edit(deck);
  deck.write(dir, true);
  std::string text;
  if (read_wq_control(dir, &text) != 0) {
    if (console) *console = text;
    return false;
  }
  wq::reset_inputs();
  TUNIT = 1.0f;
  TSTART = 0.0f;
  IDTDYN = 0;
  IGVC = 0;
  N = 0;
  ITNWQ = 0;
  BENDAY = 0.0f;
  WTLBOT.allocate(KC);
  WTLTOP.allocate(KC);
  // The two weights of a layer add up to 1; with KC = 3 the middle layer gets 0.5 and 0.5. The
  // single-layer case avoids dividing by zero.
  for (int k = 1; k <= KC; ++k) {
    WTLBOT(k) = KC == 1 ? 0.5f : static_cast<float>(KC - k) / static_cast<float>(KC - 1);
    WTLTOP(k) = KC == 1 ? 0.5f : static_cast<float>(k - 1) / static_cast<float>(KC - 1);
  }
  RAINFLX.allocate(LC);
  return true;
}

int cell(int i, int j) { return LIJMAP(i, j); }

std::string heading_lines(int n) {
  std::string s;
  for (int i = 1; i <= n; ++i) s += "C heading line " + std::to_string(i) + "\n";
  return s;
}

}  // namespace tamo::testing
