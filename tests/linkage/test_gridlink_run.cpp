// A whole two-level run with the linkage files of the whole-grid
// water-quality program: a closed two-layer basin sloshing from a tilted
// surface writes every file once per averaging period, each unformatted
// record framed by its length, and its books of the surface elevation
// close: the elevation changes of a closed basin sum to zero, and each
// period starts at the elevation the last one ended with.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "support/basin_deck.hpp"
#include "support/deck.hpp"
#include "support/scratch.hpp"

namespace tamo {
namespace {

using testing::Deck;
using testing::ScratchDir;
using testing::values;

// The records of a sequential unformatted file; empty when a frame does
// not close.
std::vector<std::vector<float>> records(const ScratchDir& dir, const std::string& name) {
  std::ifstream in(dir.file(name), std::ios::binary);
  const std::string b((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<std::vector<float>> out;
  std::size_t at = 0;
  auto u32 = [&](std::size_t p) {
    std::uint32_t v = 0;
    std::memcpy(&v, b.data() + p, 4);
    return v;
  };
  while (at + 8 <= b.size()) {
    const std::uint32_t n = u32(at);
    if (at + 8 + n > b.size() || u32(at + 4 + n) != n) return {};
    std::vector<float> v(n / 4);
    if (n > 0) std::memcpy(v.data(), b.data() + at + 4, n);
    out.push_back(std::move(v));
    at += 8 + n;
  }
  if (at != b.size()) return {};
  return out;
}

TEST(WholeGridLinkageRun, ClosedBasinWritesEveryPeriodAndClosesItsElevationBooks) {
  const int nx = 4, ny = 3, kc = 2, steps = 40, nlogper = 10, periods = steps / nlogper;
  ScratchDir dir("rca-run");
  Deck d = testing::common_deck(nx, ny, kc, steps, 10.0, nlogper, "1 1 0 0 0 0 0 0 0 0");
  d.card_number(5, values(0, 0, 0, 10, 0, 0, 0, 0, 0, 0, 0, 0));
  d.write(dir);
  auto x = [&](int i) { return (i - 2) / double(nx - 1); };
  testing::write_cells(
      dir, nx, ny, kc, [&](int i, int) { return -2.0 - x(i); }, [&](int i, int) { return 0.025 - 0.05 * x(i); },
      [](int, int, double z) { return 30.0 - 10.0 * z; });
  dir.write("CELLLT.INP", dir.read("CELL.INP"));
  dir.write("TAMO.RCA", "C\nC\nC\nC\n1 1 1\n");
  const testing::RunResult run = testing::run_tamo(dir, 120, 1);
  ASSERT_EQ(run.status, 0) << run.out << run.err;

  const auto geom = records(dir, "GCM_GEOM");
  ASSERT_EQ(geom.size(), 5u);
  EXPECT_EQ(geom[0].size(), 2u * (kc + 1));
  const std::size_t grid = geom[4].size();
  std::vector<std::size_t> water;
  for (std::size_t g = 0; g < grid; ++g)
    if (geom[4][g] == 1.0f) water.push_back(g);
  ASSERT_EQ(water.size(), static_cast<std::size_t>(nx * ny));

  const std::size_t per = 6 * kc + 5, sels = 1 + 2 * kc + 2 * (kc + 1), dsel = sels + 1;
  const auto hyd = records(dir, "TAMOHYD.INP");
  ASSERT_EQ(hyd.size(), periods * per);
  double scale = 0.0;
  for (int p = 0; p < periods; ++p) {
    const std::size_t at = static_cast<std::size_t>(p) * per;
    ASSERT_EQ(hyd[at].size(), 1u);
    if (p > 0) EXPECT_NEAR(hyd[at][0] - hyd[at - per][0], nlogper * 10.0 / 86400.0, 1e-6);
    for (std::size_t r = 1; r < per; ++r) ASSERT_EQ(hyd[at + r].size(), grid);
    double sum = 0.0;
    for (std::size_t g : water) {
      sum += hyd[at + dsel][g];
      scale += std::fabs(hyd[at + dsel][g]);
      if (p == 0) {
        EXPECT_EQ(hyd[at + sels][g], 0.0f);
      } else {
        EXPECT_NEAR(hyd[at + sels][g], hyd[at - per + sels][g] + hyd[at - per + dsel][g], 1e-6);
      }
    }
    EXPECT_NEAR(sum, 0.0, 1e-6) << p;  // a closed basin keeps its water
  }
  EXPECT_GT(scale, 1e-3);  // the surface did move

  // No connections: the flow map is empty and every internal-flow record
  // too; the inflow lines hold only the time.
  EXPECT_EQ(dir.read("FLWMAP.INP"), "");
  const auto intf = records(dir, "INTFLW.INP");
  ASSERT_EQ(intf.size(), static_cast<std::size_t>(periods));
  for (const auto& r : intf) EXPECT_TRUE(r.empty());
  EXPECT_EQ(dir.lines("INFLOW.DAT").size(), static_cast<std::size_t>(periods));
  EXPECT_EQ(records(dir, "HYDRLGY.INP").size(), 4u * periods);
  int middles = 0;
  for (const std::string& l : dir.lines("TAMORCA.LOG")) middles += l.find("AT MIDDLE OF AVERAGING PERIOD") != std::string::npos;
  EXPECT_EQ(middles, periods);
  for (const char* f : {"INFLWIJ.DAT", "TAMOHYD.ASC", "HYDRLGY.ASC", "INTFLW.ASC"}) EXPECT_TRUE(dir.exists(f)) << f;
}

}  // namespace
}  // namespace tamo
