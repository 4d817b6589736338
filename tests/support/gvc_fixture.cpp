/*
 * Builds the two layer files from the current cell map and the caller's count function, then runs
 * SETGVC beside them; the grid must be set up first.
 */
#include "support/gvc_fixture.hpp"

#include <string>

#include "control/setup.hpp"
#include "platform/fformat.hpp"
#include "state/controls.hpp"
#include "state/grid.hpp"
#include "support/grid_fixture.hpp"

namespace tamo::testing {

void write_gvc_layer_files(const ScratchDir& dir, const std::function<int(int, int)>& count) {
  std::string cells = "C\nC\nC\nC\n";
  for (int j = JROWS; j >= 1; --j) {
    std::string row = io::fstring("(I3)", {j}) + "  ";
    // The map covers every cell, so types outside 1 to 5 are marked '0' to keep each row ICOLS
    // wide.
    for (int i = 1; i <= ICOLS; ++i) row += IJCT(i, j) >= 1 && IJCT(i, j) <= 5 ? '1' : '0';
    cells += row + "\n";
  }
  std::string layers = "C\nC\nC\nC\n";
  // Water cells start at index 2.
  for (int l = 2; l <= LA; ++l)
    layers += std::to_string(IL(l)) + " " + std::to_string(JL(l)) + " " + std::to_string(count(IL(l), JL(l))) + "\n";
  dir.write("CELLGVC.INP", cells);
  dir.write("GVCLAYER.INP", layers);
}

int gvc_layers(const ScratchDir& dir, const std::function<int(int, int)>& count, std::string* console) {
  write_gvc_layer_files(dir, count);
  IGVCOPT = 0;
  return run_with_logs(dir, [] { SETGVC(); }, console);
}

}  // namespace tamo::testing
