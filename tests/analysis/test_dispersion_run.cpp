// The dispersion analysis in whole two-level runs of the real executable: a
// closed basin of 8 by 3 cells in four layers, released from a tilted
// surface, whose one reference period is the run. Both forms write their
// file sets at the last step and end normally, one thread and four give the
// same files, and a dynamic time step or residual averaging switched off
// is refused at start-up.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "support/deck.hpp"
#include "support/scratch.hpp"

namespace tamo {
namespace {

using testing::Deck;
using testing::ScratchDir;
using testing::values;

constexpr int kNx = 8, kNy = 3, kKc = 4, kSteps = 240;
constexpr double kDt = 5.0;

void write_basin(const ScratchDir& dir, int idisp, const char* dtdynfac = "0.", int iresavg = 0) {
  std::string layers;
  for (int k = 1; k <= kKc; ++k) layers += values(k, 1.0 / kKc) + (k < kKc ? "\n" : "");
  Deck d;
  d.card_number(1, "0 0 0 1 0 0 1 1 0")  // two time levels
      .card_number(3, "1.8 1E-12 500 9 1.8 1E-12 500 0 0 0 0.")
      .card_number(4, values(0, iresavg, 0, 0, "0.0", "0.0", 0, 0))
      .card_number(5, values(0, 0, idisp, 0, 0, 0, 0, 0, 0, 0, 0, 0))
      .card_number(7, values(1, kSteps, 0, 0, 1, 4, 0, 0, kSteps, 1, 0))
      .card_number(8, values("86400.", "0.", kSteps * kDt, "1E-4", 0, 0, 0, 0, dtdynfac, "0.", "0."))
      .card_number(9, values(kNx + 2, kNy + 2, kNx * kNy + 2, kNx * kNy, 0, 1, kNx * kNy, 0, 0, 0, 0, "0.", "0."))
      .card_number(901, values(kKc, 1, 0, "0.", "0.", 0))
      .card_number(10, layers);
  d.write(dir);
  std::string cell = "C\nC\nC\nC\n", dxdy = "C\nC\nC\nC\n";
  char rec[160];
  for (int j = kNy + 2; j >= 1; --j) {
    std::snprintf(rec, sizeof rec, "%3d  ", j);
    cell += rec;
    for (int i = 1; i <= kNx + 2; ++i) cell += (j == 1 || j == kNy + 2 || i == 1 || i == kNx + 2) ? '9' : '5';
    cell += '\n';
  }
  // A bed falling from 3 m to 4 m eastwards under a surface tilted by 10 cm.
  for (int j = 2; j <= kNy + 1; ++j)
    for (int i = 2; i <= kNx + 1; ++i) {
      const double x = (i - 2) / double(kNx - 1), bed = -3.0 - x, surface = 0.05 - 0.1 * x;
      std::snprintf(rec, sizeof rec, "%d %d 100. 100. %.4f %.4f 0.01\n", i, j, surface - bed, bed);
      dxdy += rec;
    }
  dir.write("CELL.INP", cell);
  dir.write("DXDY.INP", dxdy);
}

std::vector<double> numbers_after(const std::string& line, std::size_t from) {
  std::vector<double> v;
  for (std::size_t p = from; p + 14 <= line.size(); p += 14) v.push_back(std::stod(line.substr(p, 14)));
  return v;
}

TEST(DispersionRun, BothFormsWriteTheirFilesAtTheLastStep) {
  for (int idisp : {2, 3}) {
    SCOPED_TRACE(idisp);
    std::string files[2];
    for (int t = 0; t < 2; ++t) {
      ScratchDir dir("dispersion_run");
      write_basin(dir, idisp);
      const int threads = t == 0 ? 1 : 4;
      const testing::RunResult run = testing::run_tamo(dir, 300, threads);
      ASSERT_EQ(run.status, 0) << run.out << run.err;
      const std::vector<std::string> disten = dir.lines("DISTEN.OUT");
      ASSERT_EQ(disten.size(), 1u + kNx * kNy);
      double largest = 0.0;
      for (std::size_t r = 1; r < disten.size(); ++r) {
        const std::vector<double> d = numbers_after(disten[r], 32);
        ASSERT_EQ(d.size(), 4u);
        for (double x : d) ASSERT_TRUE(std::isfinite(x)) << disten[r];
        EXPECT_GE(d[0], 0.0) << disten[r];
        largest = std::max(largest, d[0]);
      }
      EXPECT_GT(largest, 0.0);  // the seiche's shear disperses
      // The period-mean depth of the last cell, 4 m of bed under a mean
      // surface near -0.05 m.
      const std::vector<std::string> uverv = dir.lines("UVERV.OUT");
      ASSERT_EQ(uverv.size(), 1u + kNx * kNy);
      EXPECT_NEAR(numbers_after(uverv.back(), 32)[0], 3.95, 0.05);
      EXPECT_EQ(dir.lines("UVTSC.OUT").size(), 1u + kNx * kNy);
      EXPECT_EQ(dir.exists("SINVAL.OUT"), idisp == 2);
      EXPECT_EQ(dir.exists("DISDIA.OUT"), idisp == 3);
      files[t] = dir.read("DISTEN.OUT") + (idisp == 2 ? dir.read("SINVAL.OUT") : dir.read("DISDIA.OUT"));
    }
    EXPECT_EQ(files[0], files[1]) << "one thread and four differ";
  }
}

// A dynamic time step, and residual averaging switched off (the analysis
// fits the period means, which would all be 0), are refused at start-up
// before any step is made.
TEST(DispersionRun, DecksTheAnalysisCannotServeAreRefused) {
  struct Case {
    int idisp;
    const char* dtdynfac;
    int iresavg;
    const char* line;
  };
  for (const Case& c :
       {Case{3, "0.5", 0, " IDISP = 3 ON CARD 5 NEEDS A FIXED TIME STEP (DTDYNFAC = 0 ON CARD 8)"},
        Case{2, "0.", 2,
             " IDISP (CARD 5 ITEM 3) IS 2: THE DISPERSION ANALYSIS NEEDS THE PERIOD MEANS, IRESAVG (CARD 4 ITEM 2) "
             "MUST BE 0 OR 1, NOT 2"},
        Case{3, "0.", 2,
             " IDISP (CARD 5 ITEM 3) IS 3: THE DISPERSION ANALYSIS NEEDS THE PERIOD MEANS, IRESAVG (CARD 4 ITEM 2) "
             "MUST BE 0 OR 1, NOT 2"}}) {
    SCOPED_TRACE(c.line);
    ScratchDir dir("dispersion_refused");
    write_basin(dir, c.idisp, c.dtdynfac, c.iresavg);
    const testing::RunResult run = testing::run_tamo(dir, 120, 1);
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.out.find(c.line), std::string::npos) << run.out;
    EXPECT_NE(dir.read("TAMOLOG.OUT").find(c.line), std::string::npos);
    EXPECT_FALSE(dir.exists("DISTEN.OUT"));
  }
}

}  // namespace
}  // namespace tamo
