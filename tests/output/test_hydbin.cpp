// The hydrodynamic binary file "HYDTS.BIN": its header and record
// numbering, new and appended, the period means and the cell coordinates.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "output/output.hpp"
#include "state/clock.hpp"
#include "state/constants.hpp"
#include "state/controls.hpp"
#include "state/geometry.hpp"
#include "state/grid.hpp"
#include "state/hydro.hpp"
#include "state/output.hpp"
#include "support/grid_fixture.hpp"
#include "support/scratch.hpp"

namespace tamo {
namespace {

using testing::ScratchDir;

// nx x ny water cells at rest in a ring, "LXLY.INP" giving cell (I, J) the
// coordinates (10 I, 20 J), time-series output every step in the window.
void hyd_model(const ScratchDir& dir, int nx, int ny) {
  testing::reset_grid_controls();
  testing::set_cell_map(testing::ringed_map(nx, ny));
  testing::build_grid_through_setbc();
  LVC = LA - 1;
  std::string lxly = "C\nC\nC\nC\n";
  for (int L = 2; L <= LA; ++L)
    lxly += std::to_string(IL(L)) + " " + std::to_string(JL(L)) + " " + std::to_string(10 * IL(L)) + " " +
            std::to_string(20 * JL(L)) + "\n";
  dir.write("LXLY.INP", lxly);
  GI = 1.0f / 9.81f;
  for (int L = 1; L <= LC; ++L) {
    P(L) = 9.81f * 0.1f, HP(L) = 2.1f, BELV(L) = -2.0f, ZROUGH(L) = 0.02f;
    UHDYE(L) = VHDXE(L) = 0.0f;
    ROTEU(L) = ROTNV(L) = 1.0f, ROTEV(L) = ROTNU(L) = 0.0f;
  }
  ITSOUT = 1;
  DT = 10.0f, TUNIT = 1.0f, TSTART = 0.0f, IDTDYN = 0, TSOUTFAC = 1.0f;
  NTSOUTP = NTSOUTC = 1, NSBHBEG = 0, NSBHEND = 1000;
}

// The 4-byte values of record rec (1-based) of a file of 128-byte records.
std::vector<unsigned char> record(const ScratchDir& dir, long rec) {
  std::ifstream in(dir.file("HYDTS.BIN"), std::ios::binary);
  std::vector<unsigned char> b(128);
  in.seekg((rec - 1) * 128);
  in.read(reinterpret_cast<char*>(b.data()), 128);
  return b;
}
std::int32_t int_at(const std::vector<unsigned char>& r, int i) {
  std::int32_t v;
  std::memcpy(&v, r.data() + 4 * i, 4);
  return v;
}
float real_at(const std::vector<unsigned char>& r, int i) {
  float v;
  std::memcpy(&v, r.data() + 4 * i, 4);
  return v;
}

TEST(HydrodynamicBinary, NewAndAppendedFilesNumberTheirRecords) {
  ScratchDir dir("hydts");
  std::string console;
  ASSERT_EQ(testing::run_with_logs(dir, [&] {
              hyd_model(dir, 10, 10);
              INITBIN0();
              EXPECT_EQ(NHYDNEXT, 426);
              HBHYDTSZERO();
              for (N = 1; N <= 3; ++N) HBHYDTS();
              EXPECT_EQ(NHYDNEXT, 729);
              ITSOUT = 2;
              NHYDNEXT = 0;
              INITBIN0();
              EXPECT_EQ(NHYDNEXT, 729);
              EXPECT_EQ(NHYDREC, 3);
            }, &console),
            0);
  EXPECT_NE(console.find("OLD FILE HYDTS.BIN FOUND...OPENING FOR APPEND"), std::string::npos);
  const std::vector<unsigned char> head = record(dir, 1);
  EXPECT_EQ(int_at(head, 0), 3);
  EXPECT_FLOAT_EQ(real_at(head, 2), 30.0f);  // the time of the last period
  EXPECT_EQ(int_at(head, 5), 8);
  EXPECT_EQ(int_at(head, 6), 100);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(record(dir, 2).data()), 20), "SURFACE_ELEVATION   ");
  EXPECT_EQ(int_at(record(dir, 26), 0), 2);              // IL of the first cell
  EXPECT_FLOAT_EQ(real_at(record(dir, 226), 0), 20.0f);  // its x
  EXPECT_FLOAT_EQ(real_at(record(dir, 326), 0), 40.0f);  // its y
  const std::vector<unsigned char> cell = record(dir, 427);
  EXPECT_NEAR(real_at(cell, 0), 0.1f, 1e-6f);
  EXPECT_NEAR(real_at(cell, 1), 2.1f, 1e-6f);
  EXPECT_FLOAT_EQ(real_at(cell, 7), 0.02f);
  EXPECT_EQ(std::filesystem::file_size(dir.file("HYDTS.BIN")), 728u * 128u);
}

TEST(HydrodynamicBinary, PeriodMeansOfTimeVelocityAndFlow) {
  ScratchDir dir("hydmean");
  ASSERT_EQ(testing::run_with_logs(dir, [&] {
              hyd_model(dir, 3, 1);
              INITBIN0();
              HBHYDTSZERO();
              NTSOUTC = 0;
              // Cell 3: faces carrying -5 and -2 m3/s; cell 2 an open boundary.
              UHDYE(3) = -5.0f, UHDYE(4) = -2.0f;
              PBMASK(2) = 0.0f;
              UHDYE(2) = 0.0f;
              for (N = 1; N <= 3; ++N) {
                if (N == 3) NTSOUTC = 1;
                HBHYDTS();
              }
            }),
            0);
  const long first = 26 + 4 * 3;
  EXPECT_FLOAT_EQ(real_at(record(dir, first), 0), 20.0f);  // mean of 10, 20, 30 s
  const std::vector<unsigned char> c2 = record(dir, first + 1), c3 = record(dir, first + 2);
  EXPECT_FLOAT_EQ(real_at(c3, 4), -2.0f);
  EXPECT_NEAR(real_at(c3, 2), 50.0f * -7.0f / (100.0f * 2.1f), 1e-4f);
  // The open-boundary cell doubles its two-face mean: only its east face flows.
  EXPECT_NEAR(real_at(c2, 2), 2.0f * 50.0f * -5.0f / (100.0f * 2.1f), 1e-4f);
}

TEST(HydrodynamicBinary, CoordinateRecordNamingNoWaterCellStops) {
  ScratchDir dir("hydxy");
  std::string console;
  EXPECT_EQ(testing::run_with_logs(dir, [&] {
              hyd_model(dir, 3, 1);
              dir.write("LXLY.INP", "C\nC\nC\nC\n2 2 0 0\n9 9 0 0\n4 2 0 0\n");
              INITBIN0();
            }, &console),
            1);
  EXPECT_NE(console.find(" RECORD 2 OF LXLY.INP NAMES NO WATER CELL"), std::string::npos) << console;
}

}  // namespace
}  // namespace tamo
