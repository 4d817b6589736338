// Linkage files of the box-model water-quality program: the files of a
// small basin with round period means against files written by hand, the
// unformatted description read back by a reader of its own, the balance of
// each segment's flows, and the faults of the control file and the
// linkage cell map.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "control/setup.hpp"
#include "linkage/averaging_fixture.hpp"
#include "linkage/linkage.hpp"
#include "state/clock.hpp"
#include "state/constants.hpp"
#include "state/controls.hpp"
#include "state/geometry.hpp"
#include "state/grid.hpp"
#include "state/output.hpp"
#include "state/residual.hpp"
#include "support/grid_fixture.hpp"
#include "support/scratch.hpp"

namespace tamo {
namespace {

using testing::averaging_basin;
using testing::ScratchDir;

// Three by two water cells, each of 100 m x 100 m and 2 m deep.
const std::vector<std::string> kBasin = {"99999", "9...9", "9...9", "99999"};

const char* kControl =
    "C1 HEADING\nC1 HEADING\n 1 2 1.5 2.5 0.1 0.2 0.3 0.4\n"
    "C2 HEADING\nC2 HEADING\n 3 0.5 0.75\n"
    "C3 HEADING\nC3 HEADING\n 4 5 1.25 1.75\n"
    "C4 HEADING\nC4 HEADING\n 0.1\n";

// The basin numbered for the linkage (every water cell a linkage cell), with
// periods of 100 steps of 0.001 day in a run of 200, and round means:
// depth 2 m, west-face flow 1 m2/s and south-face flow 2 m2/s per unit
// width at the open faces, downward velocity 1e-4 m/s at the interface,
// diffusivities 1 and 2 m2/s at the faces and 1e-3 m2/s at the interface.
void basin(int kc) {
  ASSERT_EQ(averaging_basin(kBasin, kc, 100, 100, [] {
              IWASP = 4;
              for (int j = 0; j <= JROWS + 1; ++j)
                for (int i = 0; i <= ICOLS + 1; ++i) IJCTCLT(i, j) = IJCT(i, j);
            }),
            0);
  IWASP = 4;
  ILINK1ST = 1;
  set_layer_constants();
  DT = 86.4f;
  TUNIT = 86400.0f;
  TSTART = 0.0f;
  N = 100;
  NSTEPS = 200;
  NDTMULT = 1;
  for (int l = 1; l <= LC; ++l) {
    HLPF(l) = 2.0f;
    QSUMELPF(l) = 0.0f;
    DLONG(l) = 100.0f * static_cast<float>(IL(l));
    DLAT(l) = 10.0f * static_cast<float>(JL(l));
    for (int k = 1; k <= KC; ++k) {
      UHLPF(l, k) = SUB(l) * 1.0f;
      VHLPF(l, k) = SVB(l) * 2.0f;
      AHULPF(l, k) = 1.0f;
      AHVLPF(l, k) = 2.0f;
      UCORLPF(l, k) = VCORLPF(l, k) = 0.0f;
    }
    for (int k = 0; k <= KC; ++k) WLPF(l, k) = WCORLPF(l, k) = ABLPF(l, k) = 0.0f;
    for (int k = 1; k < KC; ++k) {
      WLPF(l, k) = -1e-4f;
      ABLPF(l, k) = 1e-3f;
    }
  }
}

int run_writer(ScratchDir& dir, void (*writer)(), std::string* console = nullptr) {
  return testing::run_with_logs(dir, writer, console);
}

std::string bytes_of(const ScratchDir& dir, const std::string& name) {
  std::ifstream in(dir.file(name), std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

const char* kPulse =
    "    6\n"
    "   0.00000  -0.00002   0.00000  -0.00001   1.00000   0.00001   1.00000   0.09999\n"
    "   0.00000   0.10001   0.00000   0.20002\n";

TEST(WaspLinkageVersion4, TwoLayerBasinWritesTheHandWrittenFiles) {
  basin(2);
  ScratchDir dir("wasp4");
  dir.write("TAMO.WSP", kControl);
  ASSERT_EQ(run_writer(dir, WASPOUT4), 0);
  EXPECT_EQ(ILINK1ST, 0);

  // Segments 1-6 the surface layer, 7-12 the bottom layer, 13-18 benthic.
  EXPECT_EQ(dir.read("WASPP.OUT"),
            "    1    1    2    2  200.0000   20.0000\n"
            "    2    1    3    2  300.0000   20.0000\n"
            "    3    1    4    2  400.0000   20.0000\n"
            "    4    1    2    3  200.0000   30.0000\n"
            "    5    1    3    3  300.0000   30.0000\n"
            "    6    1    4    3  400.0000   30.0000\n"
            "    7    2    2    2  200.0000   20.0000\n"
            "    8    2    3    2  300.0000   20.0000\n"
            "    9    2    4    2  400.0000   20.0000\n"
            "   10    2    2    3  200.0000   30.0000\n"
            "   11    2    3    3  300.0000   30.0000\n"
            "   12    2    4    3  400.0000   30.0000\n"
            "   13    3    2    2  200.0000   20.0000\n"
            "   14    3    3    2  300.0000   20.0000\n"
            "   15    3    4    2  400.0000   20.0000\n"
            "   16    3    2    3  200.0000   30.0000\n"
            "   17    3    3    3  300.0000   30.0000\n"
            "   18    3    4    3  400.0000   30.0000\n");
  std::string c = "    1    2\n    1.5000    2.5000\n";
  const char* consts = " 0.100E+00 0.200E+00 0.300E+00 0.400E+00\n";
  for (const char* s : {"         1         7         1", "         2         8         1",
                        "         3         9         1", "         4        10         1",
                        "         5        11         1", "         6        12         1",
                        "         7        13         2", "         8        14         2",
                        "         9        15         2", "        10        16         2",
                        "        11        17         2", "        12        18         2"})
    c += std::string(s) + " 0.100E+05" + consts;
  for (const char* s : {"        13", "        14", "        15", "        16", "        17", "        18"})
    c += std::string(s) + "         0         3 0.100E+04" + consts;
  EXPECT_EQ(dir.read("WASPC.OUT"), c);

  // Dispersion: 0.5 x 0.5 x 100 x 1 x 4 / 100 = 1 at a west face, 2 at a
  // south face, 1e4 x 1e-3 / 0.5 = 20 at the interface.
  EXPECT_EQ(dir.read("WASPB.OUT"),
            std::string("    3\n    2    0.5000    0.7500\n   20\n"
                        " 0.100E+01 0.100E+01    1    2\n"
                        " 0.100E+01 0.100E+01    2    3\n"
                        " 0.100E+01 0.100E+01    4    5\n"
                        " 0.100E+01 0.100E+01    5    6\n"
                        " 0.100E+01 0.100E+01    7    8\n"
                        " 0.100E+01 0.100E+01    8    9\n"
                        " 0.100E+01 0.100E+01   10   11\n"
                        " 0.100E+01 0.100E+01   11   12\n"
                        " 0.200E+01 0.100E+01    1    4\n"
                        " 0.200E+01 0.100E+01    2    5\n"
                        " 0.200E+01 0.100E+01    3    6\n"
                        " 0.200E+01 0.100E+01    7   10\n"
                        " 0.200E+01 0.100E+01    8   11\n"
                        " 0.200E+01 0.100E+01    9   12\n"
                        " 0.200E+02 0.100E+01    1    7\n"
                        " 0.200E+02 0.100E+01    2    8\n"
                        " 0.200E+02 0.100E+01    3    9\n"
                        " 0.200E+02 0.100E+01    4   10\n"
                        " 0.200E+02 0.100E+01    5   11\n"
                        " 0.200E+02 0.100E+01    6   12\n") +
                kPulse);

  // Flows: 0.5 x 100 x 1 = 50 m3/s west, 100 south, 1e-4 x 1e4 = 1 down;
  // eight west flows take two lines, six south and six vertical ones two
  // lines each.
  EXPECT_EQ(dir.read("WASPD.OUT"),
            std::string("    4    5\n    2    1.2500    1.7500\n   20\n"
                        " 0.500E+02    1    2 0.500E+02    2    3 0.500E+02    4    5 0.500E+02    5    6\n"
                        " 0.500E+02    7    8 0.500E+02    8    9 0.500E+02   10   11 0.500E+02   11   12\n"
                        " 0.100E+03    1    4 0.100E+03    2    5 0.100E+03    3    6 0.100E+03    7   10\n"
                        " 0.100E+03    8   11 0.100E+03    9   12\n"
                        " 0.100E+01    1    7 0.100E+01    2    8 0.100E+01    3    9 0.100E+01    4   10\n"
                        " 0.100E+01    5   11 0.100E+01    6   12\n") +
                kPulse);

  // The description tables: exchange 1 (west face of segment 2) is 100 m
  // long and wide; the interfaces are 1 m apart and 100 m wide. Segment 1
  // touches exchanges 1 (east), 9 (north) and 15 (down).
  const std::vector<std::string> hd = dir.lines("WASPDHD.OUT");
  ASSERT_EQ(hd.size(), 1u + 20u + 12u);
  EXPECT_EQ(hd[0], "   12   20");
  EXPECT_EQ(hd[1], "    1    0.1000E+03  0.1000E+03  0.0000E+00    1    2");
  EXPECT_EQ(hd[15], "   15    0.1000E+01  0.1000E+03  0.0000E+00    1    7");
  EXPECT_EQ(hd[21], "    1    0.1000E+05    1    9   15    0    0    0    0    0    0    0");
  EXPECT_EQ(hd[32], "   12    0.1000E+05    8   14   20    0    0    0    0    0    0    0");
  const std::vector<std::string> h = dir.lines("WASPDH.OUT");
  ASSERT_EQ(h.size(), 1u + 20u + 12u + 1u + 12u + 20u);
  EXPECT_EQ(h[0], "   12   20  0.8640E+02    0  200    0    1  0.0000E+00");
  EXPECT_EQ(h[33], "    0");
  // Surface segment 1 sends 50 m3/s east, 100 north and 1 down: net -151
  // m3/s; its speed is |((0 + 1) / 2 / 2, (0 + 2) / 2 / 2, 1e-4 / 2)|.
  EXPECT_EQ(h[34], "  0.1000E+05  0.0000E+00 -0.1510E+03  0.1000E+01  0.5590E+00");
  EXPECT_EQ(h.back(), "  0.1000E+01");
}

}  // namespace
}  // namespace tamo
