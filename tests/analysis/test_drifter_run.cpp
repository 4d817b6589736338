// A drifter in a whole run of the executable: the channel of basin_deck (10
// cells of 100 m, 4 wide, 2 m deep, one layer) open at its west mouth to a
// still sea (the surface held at 0 there), fed at its head by a river of
// 80 m3/s, a mean current of 0.1 m/s towards the mouth. A drifter released
// 2.5 cells upstream of the mouth's outer face is carried out through it:
// the console says in which step it left, and the drifter file's later
// records give the column beyond the mouth, which holds no water, with a
// depth of 0 and the position where it crossed.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "support/basin_deck.hpp"
#include "support/deck.hpp"
#include "support/scratch.hpp"

namespace tamo {
namespace {

using testing::ScratchDir;

// Inserts the value lines after the comment lines of the card (the lines
// that start with its comment label).
void add_card_rows(const ScratchDir& dir, const std::string& card, const std::string& rows) {
  std::string deck = dir.read("TAMO.INP");
  const std::string label = "C CARD " + card + " COMMENT";
  std::size_t at = deck.rfind("\n" + label);
  ASSERT_NE(at, std::string::npos) << card;
  at = deck.find('\n', at + 1);
  deck.insert(at + 1, rows);
  dir.write("TAMO.INP", deck);
}

TEST(DrifterRun, ADrifterCarriedOutThroughTheMouthLeavesTheModel) {
  ScratchDir dir("drifter-run");
  testing::write_channel(dir, testing::ChannelCase{1, 0.0, 0.0, 0.0, 0});
  testing::replace_deck_line(dir, "C CARD 17 COMMENT", "1 'MOUTH' 0.1 0.", "1 'MOUTH' 0. 0.");
  testing::replace_deck_line(dir, "C CARD 24 COMMENT", "11 3 5. 0 0 0 0 0 0 0 0 0 0 1.",
                             "11 3 80. 0 0 0 0 0 0 0 0 0 0 1.");
  testing::replace_deck_line(dir, "C CARD 7 COMMENT", "1 200 0 0 1 4 0 0 10 1 0", "1 600 0 0 1 4 0 0 10 1 0");
  testing::replace_deck_line(dir, "C CARD 8 COMMENT", "86400. 0. 2000 1E-4 0 0 0 0 0. 0. 0.",
                             "86400. 0. 6000 1E-4 0 0 0 0 0. 0. 0.");
  testing::replace_deck_line(dir, "C CARD 67 COMMENT", "0 0 0 0 0 0 0 0 0 0 0", "1 1 1 10 0 0 0 0 0 0 0");
  add_card_rows(dir, "68", "4.0 3.0 1.0\n");
  // Output coordinates equal to the column and row positions.
  testing::replace_deck_line(dir, "C CARD 69 COMMENT", "0 0 0 0 0 0", "0. 60. 0. 0. 60. 0.");
  const testing::RunResult run = testing::run_tamo(dir, 120);
  ASSERT_EQ(run.status, 0) << run.out << run.err;

  const std::string said = " DRIFTER 1 LEFT THE MODEL THROUGH AN OPEN BOUNDARY AT STEP ";
  const std::size_t at = run.out.find(said);
  ASSERT_NE(at, std::string::npos) << run.out;
  EXPECT_EQ(run.out.find(said, at + 1), std::string::npos) << "said once";
  const int step = std::stoi(run.out.substr(at + said.size()));
  // 250 m at about 0.1 m/s, once the current has set up.
  EXPECT_GT(step, 200);
  EXPECT_LT(step, 600);

  // Header (title, counts, step, start record), then blocks of the step
  // and one record every 10 steps.
  const std::vector<std::string> lines = dir.lines("DRIFTER.OUT");
  ASSERT_EQ(lines.size(), 4u + 2u * 60u);
  std::istringstream last(lines.back());
  int i = 0, j = 0;
  double x = 0, y = 0, fraction = 0, depth = -1;
  last >> i >> j >> x >> y >> fraction >> depth;
  EXPECT_EQ(i, 1);
  EXPECT_EQ(j, 3);
  EXPECT_NEAR(x, 1.5, 1e-5);
  EXPECT_EQ(depth, 0.0);
}

}  // namespace
}  // namespace tamo
