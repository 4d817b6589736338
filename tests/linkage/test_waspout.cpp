// Linkage files of the box-model water-quality program: the files of a
// small basin with round period means against files written by hand, the
// unformatted description read back by a reader of its own, the balance of
// each segment's flows, and the faults of the control file and the
// linkage cell map.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <utility>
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
#include "state/hydro.hpp"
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


// A reader of the unformatted description written from its record list:
// each record framed by its length in bytes, 4-byte little-endian, before
// and after; integers and reals 4 bytes each.
struct Records {
  std::vector<std::string> payloads;
  bool framed = true;  // every pair of markers equal to the payload length
};

Records read_records(const std::string& bytes) {
  Records r;
  std::size_t at = 0;
  auto marker = [&](std::size_t pos) {
    std::int32_t n = 0;
    std::memcpy(&n, bytes.data() + pos, 4);
    return n;
  };
  while (at < bytes.size()) {
    if (at + 4 > bytes.size()) return r.framed = false, r;
    const std::int32_t n = marker(at);
    if (n < 0 || at + 8 + static_cast<std::size_t>(n) > bytes.size() || marker(at + 4 + n) != n)
      return r.framed = false, r;
    r.payloads.push_back(bytes.substr(at + 4, static_cast<std::size_t>(n)));
    at += 8 + static_cast<std::size_t>(n);
  }
  return r;
}

float real_at(const std::string& rec, int item) {
  float v = 0;
  std::memcpy(&v, rec.data() + 4 * item, 4);
  return v;
}

std::int32_t int_at(const std::string& rec, int item) {
  std::int32_t v = 0;
  std::memcpy(&v, rec.data() + 4 * item, 4);
  return v;
}

std::vector<double> numbers(const std::string& line) {
  std::istringstream in(line);
  std::vector<double> v;
  for (double x; in >> x;) v.push_back(x);
  return v;
}

// The second period of a run: the flows change and the west face of cell
// (3, 2) has dried since the first.
void second_period() {
  N = 200;
  for (int l = 2; l <= LA; ++l)
    for (int k = 1; k <= KC; ++k) {
      UHLPF(l, k) *= 1.5f;
      VHLPF(l, k) *= 0.5f;
    }
  SUB(3) = 0.0f;
  for (int k = 1; k <= KC; ++k) UHLPF(3, k) = 0.0f;
}

TEST(WaspLinkageVersion4, UnformattedDescriptionReadsBackAsItsTextTwin) {
  basin(2);
  ScratchDir dir("wasp4-bin");
  dir.write("TAMO.WSP", kControl);
  ASSERT_EQ(run_writer(dir, WASPOUT4), 0);
  second_period();
  ASSERT_EQ(run_writer(dir, WASPOUT4), 0);

  const std::string bytes = bytes_of(dir, "WASPDHU.OUT");
  // The counts record: length 32, 12 segments, 20 flows, 86.4 s, 0, 200
  // steps, 0, multiplier 1, start 0.0 days, length 32.
  const unsigned char head[40] = {0x20, 0, 0, 0, 0x0c, 0, 0, 0, 0x14, 0, 0, 0, 0xcd, 0xcc, 0xac, 0x42, 0, 0, 0, 0,
                                  0xc8, 0, 0, 0, 0, 0, 0, 0, 0x01, 0, 0, 0, 0, 0, 0, 0, 0x20, 0, 0, 0};
  ASSERT_GE(bytes.size(), 40u);
  EXPECT_EQ(std::memcmp(bytes.data(), head, 40), 0);

  const Records r = read_records(bytes);
  ASSERT_TRUE(r.framed);
  const int nseg = 12, nflow = 20;
  ASSERT_EQ(r.payloads.size(), 1u + nflow + nseg + 2u * (nseg + nflow));
  EXPECT_EQ(int_at(r.payloads[0], 0), nseg);
  EXPECT_EQ(int_at(r.payloads[0], 1), nflow);

  // The text twin holds the same values, to its four decimals; it has one
  // step line more per period.
  const std::vector<std::string> text = dir.lines("WASPDH.OUT");
  ASSERT_EQ(text.size(), 1u + nflow + nseg + 2u * (1u + nseg + nflow));
  EXPECT_EQ(text[1 + nflow + nseg + 1 + nseg + nflow], "  100");
  auto near = [](double a, double b) { return std::abs(a - b) <= 5e-5 * std::max(std::abs(b), 1e-30) + 1e-30; };
  std::size_t t = 1;
  for (std::size_t n = 1; n < r.payloads.size(); ++n, ++t) {
    if (t == 1 + nflow + nseg || t == 1 + nflow + nseg + 1 + nseg + nflow) ++t;  // step lines
    const std::string& rec = r.payloads[n];
    const std::vector<double> v = numbers(text[t]);
    SCOPED_TRACE("record " + std::to_string(n) + ": " + text[t]);
    const bool exchange = n <= static_cast<std::size_t>(nflow);
    const bool segment = !exchange && n <= static_cast<std::size_t>(nflow + nseg);
    const std::size_t reals = exchange ? 3 : segment ? 1 : v.size();
    ASSERT_EQ(rec.size(), 4 * v.size());
    for (std::size_t i = 0; i < v.size(); ++i) {
      if (i < reals)
        EXPECT_TRUE(near(real_at(rec, static_cast<int>(i)), v[i])) << i;
      else
        EXPECT_EQ(int_at(rec, static_cast<int>(i)), static_cast<std::int32_t>(v[i])) << i;
    }
  }
}

// Every count line equals the records that follow it, the dried face
// included; and each segment's net inflow is the sum of the listed flows
// into it less those out of it, plus its source.
TEST(WaspLinkageVersion4, CountsFollowTheOpenFacesAndFlowsBalanceEachSegment) {
  basin(2);
  for (int l = 2; l <= LA; ++l) QSUMELPF(l) = 0.25f * static_cast<float>(l);
  ScratchDir dir("wasp4-sum");
  dir.write("TAMO.WSP", kControl);
  ASSERT_EQ(run_writer(dir, WASPOUT4), 0);
  second_period();
  ASSERT_EQ(run_writer(dir, WASPOUT4), 0);

  for (const char* name : {"WASPB.OUT", "WASPD.OUT"}) {
    SCOPED_TRACE(name);
    const std::vector<std::string> lines = dir.lines(name);
    const bool groups = std::string(name) == "WASPD.OUT";
    std::size_t at = 2;
    for (int expected : {20, 18}) {  // two west faces fewer in the second period
      ASSERT_LT(at, lines.size());
      EXPECT_EQ(static_cast<int>(numbers(lines[at]).at(0)), expected);
      int listed = 0;
      ++at;
      while (at < lines.size() && lines[at] != "    6") {
        listed += groups ? static_cast<int>(numbers(lines[at]).size() / 3) : 1;
        ++at;
      }
      EXPECT_EQ(listed, expected);
      at += 3;
    }
  }

  // Per period: segment records after the step line, then the flows of the
  // numbered exchanges of the table.
  const std::vector<std::string> h = dir.lines("WASPDH.OUT");
  const int nseg = 12, nflow = 20;
  std::vector<std::pair<int, int>> ends;
  for (int n = 1; n <= nflow; ++n) {
    const std::vector<double> v = numbers(h[n]);
    ends.emplace_back(static_cast<int>(v[3]), static_cast<int>(v[4]));
  }
  for (int period = 0; period < 2; ++period) {
    const std::size_t base = 1 + nflow + nseg + static_cast<std::size_t>(period) * (1 + nseg + nflow) + 1;
    std::vector<double> net(nseg + 1, 0.0);
    for (int n = 0; n < nflow; ++n) {
      const double q = numbers(h[base + nseg + n]).at(0);
      if (ends[n].first >= 1) net[ends[n].first] -= q;
      net[ends[n].second] += q;
    }
    for (int s = 1; s <= nseg; ++s) {
      const std::vector<double> v = numbers(h[base + s - 1]);
      SCOPED_TRACE("period " + std::to_string(period) + " segment " + std::to_string(s));
      EXPECT_NEAR(v[2], net[s] + v[1], 1e-3 * (1.0 + std::abs(v[2])));
    }
  }
}

// One layer: no interface exchanges, the only layer of type 1 above the
// benthic segments. A period shorter than a reference period drops the
// correction transports from the flows but keeps the dispersion.
TEST(WaspLinkageVersion4, OneLayerAndShortPeriods) {
  basin(1);
  ScratchDir one("wasp4-kc1");
  one.write("TAMO.WSP", kControl);
  ASSERT_EQ(run_writer(one, WASPOUT4), 0);
  const std::vector<std::string> c = one.lines("WASPC.OUT");
  ASSERT_EQ(c.size(), 2u + 12u);
  EXPECT_EQ(c[2].substr(0, 30), "         1         7         1");
  EXPECT_EQ(c[8].substr(0, 30), "         7         0         3");
  EXPECT_EQ(one.lines("WASPP.OUT")[6].substr(0, 10), "    7    2");
  EXPECT_EQ(one.lines("WASPB.OUT")[2], "    7");
  EXPECT_EQ(one.lines("WASPD.OUT")[2], "    7");
  EXPECT_EQ(one.lines("WASPDHD.OUT")[0], "    6    7");

  struct Case {
    int nstepref;
    const char* flows;
  };
  const Case cases[] = {
      {100, " 0.550E+02    1    2"},  // long period: 0.5 x 100 x (1 + 0.1)
      {101, " 0.500E+02    1    2"},  // short period: the correction drops out
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.nstepref);
    basin(2);
    NSTEPREF = k.nstepref;
    for (int l = 2; l <= LA; ++l)
      for (int kk = 1; kk <= KC; ++kk) UCORLPF(l, kk) = 0.1f * SUB(l);
    ScratchDir dir("wasp4-f");
    dir.write("TAMO.WSP", kControl);
    ASSERT_EQ(run_writer(dir, WASPOUT4), 0);
    EXPECT_EQ(dir.lines("WASPD.OUT")[3].substr(0, 20), k.flows);
    EXPECT_EQ(dir.lines("WASPB.OUT")[3], " 0.100E+01 0.100E+01    1    2");
  }
}

// A missing, short or unreadable control file, and a linkage map whose
// numbering the segments cannot follow, stop the first call before any
// output file is made.
TEST(WaspLinkageVersion4, FaultyControlFileOrLinkageMapStopsBeforeAnyFile) {
  struct Case {
    const char* control;  // nullptr: no file
    void (*spoil)();
    const char* message;
  };
  const Case cases[] = {
      {nullptr, [] {}, "TAMO.WSP WAS NOT FOUND"},
      {"C1\nC1\n 1 2 1.5 2.5 0.1 0.2 0.3 0.4\nC2\nC2\n 3 0.5\n", [] {}, "CARD 2: VALUE C2.3 IS MISSING"},
      {"C1\nC1\n 1 2 1.5 2.5 0.1 0.2 0.3 0.4\nC2\nC2\n 3 0.5 0.75\n", [] {}, "BEFORE THE HEADING LINES OF CARD 3"},
      {"C1\nC1\n 1 2.5 1.5 2.5 0.1 0.2 0.3 0.4\n", [] {}, "CARD 1: VALUE C1.2 IS NOT READABLE"},
      // Cell (3, 2) numbered after (2, 3): its west face is open but the
      // previous linkage cell is not its west neighbour.
      {kControl, [] {
         std::swap(ILCLT(3), ILCLT(5));
         std::swap(JLCLT(3), JLCLT(5));
         LSCLT(3) = 2;
         LSCLT(5) = LCLT;
       },
       "PREVIOUS LINKAGE CELL IS NOT THE WEST NEIGHBOUR"},
      {kControl, [] { LSCLT(6) = 0; }, "THE SOUTH NEIGHBOUR IS NO LINKAGE CELL"},
      {kControl, [] { ILCLT(4) = 5; }, "THE LINKAGE CELL IS NOT A WATER CELL"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    basin(2);
    c.spoil();
    ScratchDir dir("wasp4-bad");
    if (c.control) dir.write("TAMO.WSP", c.control);
    std::string console;
    EXPECT_EQ(run_writer(dir, WASPOUT4, &console), 1);
    EXPECT_NE(console.find(c.message), std::string::npos) << console;
    EXPECT_FALSE(dir.exists("WASPP.OUT"));
    EXPECT_EQ(dir.exists("TAMO.WSP"), c.control != nullptr);
  }
}

const char* kControl5 =
    "C1\nC1\n 1 2 1.5 2.5 0.1 0.2 0.3 0.4\n"
    "C2\nC2\n 3 0.5 0.75 %D\n"
    "C3\nC3\n 4 5 1.25 1.75 'FLOWS' %F %T\n"
    "C4\nC4\n 0.1 9.5 0.02\n";

// The control file of version 5 with its three switches: horizontal
// dispersion (C2.4), the flow file (C3.6) and the description tables (C3.7).
std::string control5(int dispersion, int flow_file, int tables) {
  std::string s = kControl5;
  s.replace(s.find("%D"), 2, std::to_string(dispersion));
  s.replace(s.find("%F"), 2, std::to_string(flow_file));
  s.replace(s.find("%T"), 2, std::to_string(tables));
  return s;
}

// The basin of version 4 with the linkage cells (2, 2) and (4, 3) of type 8:
// open-boundary neighbours of (3, 2) on its west, of (2, 3) on its south,
// of (3, 3) on its east and of (4, 2) on its north.
void basin5(int kc) {
  basin(kc);
  IWASP = 5;
  IJCTCLT(2, 2) = 8;
  IJCTCLT(4, 3) = 8;
}

std::string padded(std::string s, std::size_t n) {
  s.resize(n, ' ');
  return s;
}

TEST(WaspLinkageVersion5, TwoLayerBasinWithBoundaryNeighboursWritesTheHandWrittenFiles) {
  basin5(2);
  ScratchDir dir("wasp5");
  dir.write("TAMO.WSP", control5(1, 1, 1));
  ASSERT_EQ(run_writer(dir, WASPOUT5), 0);
  EXPECT_EQ(ILINK1ST, 0);

  // Water segments 1-12, upper benthic 13-18 above the deep segment 19.
  const std::vector<std::string> c = dir.lines("WASPC.OUT");
  ASSERT_EQ(c.size(), 2u + 12u + 6u + 1u);
  EXPECT_EQ(c[0], padded("    1    2    9.5000          VOLUME INFO", 80));
  EXPECT_EQ(c[1], "    1.5000    2.5000");
  EXPECT_EQ(c[2], "    1    7    1      10000.00000000      0.10      0.20      0.30      0.40");
  EXPECT_EQ(c[13], "   12   18    2      10000.00000000      0.10      0.20      0.30      0.40");
  EXPECT_EQ(c[14], "   13   19    3       1000.00000000      0.10      0.20      0.30      0.40");
  EXPECT_EQ(c[20], "   19    0    4       6000.00000000      0.10      0.20      0.30      0.40");
  const std::vector<std::string> p = dir.lines("WASPP.OUT");
  ASSERT_EQ(p.size(), 19u);
  EXPECT_EQ(p[12], "   13    3    2    2  200.0000   20.0000");
  EXPECT_EQ(p[18], "   19    4    4    3  400.0000   30.0000");

  // Dispersion in the order of version 4, boundary neighbours as segment 0.
  EXPECT_EQ(dir.read("WASPB.OUT"),
            padded("    3          DIFFUSIVE FLUX", 65) + "\n" +
                "    2    0.5000    0.7500\n   20\n"
                " 0.100E+01 0.100E+01    0    2\n"
                " 0.100E+01 0.100E+01    2    3\n"
                " 0.100E+01 0.100E+01    4    5\n"
                " 0.100E+01 0.100E+01    5    6\n"
                " 0.100E+01 0.100E+01    0    8\n"
                " 0.100E+01 0.100E+01    8    9\n"
                " 0.100E+01 0.100E+01   10   11\n"
                " 0.100E+01 0.100E+01   11   12\n"
                " 0.200E+01 0.100E+01    0    4\n"
                " 0.200E+01 0.100E+01    2    5\n"
                " 0.200E+01 0.100E+01    3    6\n"
                " 0.200E+01 0.100E+01    0   10\n"
                " 0.200E+01 0.100E+01    8   11\n"
                " 0.200E+01 0.100E+01    9   12\n"
                " 0.200E+02 0.100E+01    1    7\n"
                " 0.200E+02 0.100E+01    2    8\n"
                " 0.200E+02 0.100E+01    3    9\n"
                " 0.200E+02 0.100E+01    4   10\n"
                " 0.200E+02 0.100E+01    5   11\n"
                " 0.200E+02 0.100E+01    6   12\n" +
                kPulse);

  // Flows layer by layer, each west face with its east-boundary exchange
  // and each south face with its north-boundary one, in one list.
  EXPECT_EQ(dir.read("WASPD.OUT"),
            std::string("    4    5FLOWS       \n    2    1.2500    1.7500\n   24\n"
                        " 0.500E+02    0    2 0.500E+02    2    3 0.500E+02    4    5 0.500E+02    5    0\n"
                        " 0.500E+02    5    6 0.100E+03    3    0 0.100E+03    0    4 0.100E+03    2    5\n"
                        " 0.100E+03    3    6 0.500E+02    0    8 0.500E+02    8    9 0.500E+02   10   11\n"
                        " 0.500E+02   11    0 0.500E+02   11   12 0.100E+03    9    0 0.100E+03    0   10\n"
                        " 0.100E+03    8   11 0.100E+03    9   12 0.100E+01    1    7 0.100E+01    2    8\n"
                        " 0.100E+01    3    9 0.100E+01    4   10 0.100E+01    5   11 0.100E+01    6   12\n") +
                kPulse);

  const std::vector<std::string> adv = dir.lines("ADVMOD.WSP");
  ASSERT_EQ(adv.size(), 24u);
  EXPECT_EQ(adv[0], "    0    2    1.00   ! FROM I,J =     2    2 TO I,J =     3    2 LAYER =     1");
  EXPECT_EQ(adv[3], "    5    0    1.00   ! FROM I,J =     3    3 TO I,J =     4    3 LAYER =     1");
  EXPECT_EQ(adv[5], "    3    0    1.00   ! FROM I,J =     4    2 TO I,J =     4    3 LAYER =     1");
  EXPECT_EQ(adv[6], "    0    4    1.00   ! FROM I,J =     2    2 TO I,J =     2    3 LAYER =     1");
  EXPECT_EQ(adv[9], "    0    8    1.00   ! FROM I,J =     2    2 TO I,J =     3    2 LAYER =     2");
  EXPECT_EQ(adv[18], "    1    7    1.00   ! I,J =     2    2 FROM LAYER =     1 TO LAYER =     2");

  // Description: header, exchanges, segments, then per period the flows
  // and the segment states.
  const std::vector<std::string> hd = dir.lines("WASPDHD.OUT");
  ASSERT_EQ(hd.size(), 1u + 24u + 12u + 24u + 12u);
  EXPECT_EQ(hd[0], "   12   24         86.40000153          0.00000000      17280.00000000    0");
  EXPECT_EQ(hd[4], "    4          100.00000000        100.00000000          0.00000000    5    0");
  EXPECT_EQ(hd[25], "    1        10000.00000000    2    2");
  EXPECT_EQ(hd[37], "    0           50.00000000    2    3    2    2");
  EXPECT_EQ(hd[43], "    0          100.00000000    2    2    3    2");
  EXPECT_EQ(hd[55], "    0            1.00000000    2    2    2    1");
  EXPECT_EQ(hd[61], "    1        10000.00000000    2    2    2");
  const std::vector<std::string> h = dir.lines("WASPDH.OUT");
  ASSERT_EQ(h.size(), 1u + 24u + 12u + 24u + 12u);
  EXPECT_EQ(h[0], hd[0]);
  EXPECT_EQ(h[1], "    0    2");
  EXPECT_EQ(h[25], "      10000.00000000          0.00000000          1.00000000          0.00000000");
  EXPECT_EQ(h[37], "         50.00000000");
  EXPECT_EQ(h[61], "      10000.00000000          0.00000000          1.00000000          0.55901700");
  EXPECT_FALSE(dir.exists("WASPDHU.OUT"));

  // The last period adds the benthic exchanges: 2 x 0.02 x 1e4 / 0.1.
  N = 200;
  ASSERT_EQ(run_writer(dir, WASPOUT5), 0);
  const std::vector<std::string> b = dir.lines("WASPB.OUT");
  const std::vector<std::string> tail(b.end() - 13, b.end());
  const std::vector<std::string> expected = {
      "    1    1.0000    1.0000",
      "    6",
      " 0.400E+04 0.100E+01   13   19",
      " 0.400E+04 0.100E+01   14   19",
      " 0.400E+04 0.100E+01   15   19",
      " 0.400E+04 0.100E+01   16   19",
      " 0.400E+04 0.100E+01   17   19",
      " 0.400E+04 0.100E+01   18   19",
      "    6",
      "   0.00000  -0.00002   0.00000   0.09999   1.00000   0.10001   1.00000   0.19999",
      "   0.00000   0.20001   0.00000   0.20002",
      "    0    0    0    0    0    0    0    0    0    0    0    0    0    0    0    0",
  };
  EXPECT_EQ(std::vector<std::string>(tail.begin() + 1, tail.end()), expected);
  EXPECT_EQ(dir.lines("WASPDH.OUT").size(), h.size() + 24u + 12u);
}

// The switches of the control file: no horizontal dispersion leaves the
// interfaces (and none with one layer); no flow file; no description
// tables leaves "WASPDHD.OUT" empty. A single linkage cell has its deep
// segment right under its upper benthic one.
TEST(WaspLinkageVersion5, SwitchesAndTheSingleCellGrid) {
  struct Case {
    int kc, dispersion, flow_file, tables;
    const char* count;  // the exchange count of "WASPB.OUT"
  };
  const Case cases[] = {{2, 0, 1, 1, "    6"}, {1, 0, 0, 0, "    0"}, {2, 1, 0, 0, "   20"}};
  for (const Case& k : cases) {
    SCOPED_TRACE(std::to_string(k.kc) + std::to_string(k.dispersion) + std::to_string(k.flow_file) +
                 std::to_string(k.tables));
    basin5(k.kc);
    ScratchDir dir("wasp5-sw");
    dir.write("TAMO.WSP", control5(k.dispersion, k.flow_file, k.tables));
    ASSERT_EQ(run_writer(dir, WASPOUT5), 0);
    const std::vector<std::string> b = dir.lines("WASPB.OUT");
    EXPECT_EQ(b[2], k.count);
    EXPECT_EQ(b.size(), 3u + std::stoul(k.count) + 3u);
    EXPECT_EQ(dir.exists("WASPD.OUT"), k.flow_file == 1);
    EXPECT_TRUE(dir.exists("WASPDHD.OUT"));
    EXPECT_EQ(dir.read("WASPDHD.OUT").empty(), k.tables == 0);
    EXPECT_FALSE(dir.lines("WASPDH.OUT").empty());
    EXPECT_FALSE(dir.lines("ADVMOD.WSP").empty());
  }

  ASSERT_EQ(averaging_basin({"999", "9.9", "999"}, 2, 100, 100, [] {
              IWASP = 5;
              for (int j = 0; j <= JROWS + 1; ++j)
                for (int i = 0; i <= ICOLS + 1; ++i) IJCTCLT(i, j) = IJCT(i, j);
            }),
            0);
  set_layer_constants();
  ILINK1ST = 1;
  N = 100;
  NSTEPS = 200;
  DT = 86.4f;
  for (int l = 1; l <= LC; ++l) HLPF(l) = 2.0f;
  ScratchDir dir("wasp5-one");
  dir.write("TAMO.WSP", control5(1, 1, 1));
  ASSERT_EQ(run_writer(dir, WASPOUT5), 0);
  const std::vector<std::string> c = dir.lines("WASPC.OUT");
  ASSERT_EQ(c.size(), 2u + 2u + 1u + 1u);
  EXPECT_EQ(c[4].substr(0, 15), "    3    4    3");
  EXPECT_EQ(c[5].substr(0, 15), "    4    0    4");
}

// Version 6: the linkage cells (3..5, 2..3) of a basin whose cell (2, 2),
// west of (3, 2), and (6, 3), east of (5, 3), are open-boundary cells of
// type 8 without segments; the means as in basin().
const std::vector<std::string> kBasin6 = {"9999999", "99....9", "9....99", "9999999"};

const char* kControl6 =
    "GROUP 1\nGROUP 1\n 1 2 1.5 2.5 0.1 0.2 0.3 0.4\n"
    "GROUP 2\nGROUP 2\n 3 0.5 0.75 %X\n"
    "GROUP 3\nGROUP 3\n %H 5 1.25 1.75 'FLOWS' 1 1\n"
    "GROUP 4\nGROUP 4\n 0.1 9.5 0.02 0.5 0.6 0.7\n";

std::string control6(int ihexch, int ihydfmt) {
  std::string s = kControl6;
  s.replace(s.find("%X"), 2, std::to_string(ihexch));
  s.replace(s.find("%H"), 2, std::to_string(ihydfmt));
  return s;
}

void basin6(int kc, int iwasp = 6) {
  static int version;
  version = iwasp;
  ASSERT_EQ(averaging_basin(kBasin6, kc, 100, 100, [] {
              IWASP = version;
              for (int j = 0; j <= JROWS + 1; ++j)
                for (int i = 0; i <= ICOLS + 1; ++i) IJCTCLT(i, j) = IJCT(i, j);
              IJCTCLT(2, 2) = 8;
              IJCTCLT(6, 3) = 8;
            }),
            0);
  ASSERT_EQ(LACLT, 7);
  IWASP = iwasp;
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

// The 24 flows of the period: per layer the west faces (with the east
// boundary face of (5, 3) to segment 0) and the south faces, then the
// interfaces.
const char* kFlows6 =
    " 0.500E+02    0    1 0.500E+02    1    2 0.500E+02    2    3 0.500E+02    4    5\n"
    " 0.500E+02    5    6 0.500E+02    6    0 0.100E+03    1    4 0.100E+03    2    5\n"
    " 0.100E+03    3    6 0.500E+02    0    7 0.500E+02    7    8 0.500E+02    8    9\n"
    " 0.500E+02   10   11 0.500E+02   11   12 0.500E+02   12    0 0.100E+03    7   10\n"
    " 0.100E+03    8   11 0.100E+03    9   12 0.100E+01    1    7 0.100E+01    2    8\n"
    " 0.100E+01    3    9 0.100E+01    4   10 0.100E+01    5   11 0.100E+01    6   12\n";

TEST(WaspLinkageVersion6, TwoLayerBasinWithBoundaryCellsWritesTheHandWrittenFiles) {
  basin6(2);
  ScratchDir dir("wasp6");
  dir.write("TAMO.WSP", control6(1, 3));
  ASSERT_EQ(run_writer(dir, WASPOUT6), 0);
  EXPECT_EQ(ILINK1ST, 0);

  const std::vector<std::string> c = dir.lines("WASPC.OUT");
  ASSERT_EQ(c.size(), 2u + 12u + 6u + 1u);
  EXPECT_EQ(c[0], padded("    1    2    9.5000          DATA GROUP C: VOLUMES", 80));
  EXPECT_EQ(c[2], "         1         7         1   10000.0     0.100     0.200     1.000     0.400");
  EXPECT_EQ(c[14], "        13        19         3    1000.0     0.100     0.200     0.100     0.400");
  EXPECT_EQ(c[20], "        19         0         4    6000.0     0.100     0.200     0.100     0.400");
  EXPECT_EQ(dir.lines("WASPP.OUT").back(), "   19    4    5    3  500.0000   30.0000");

  // Exchanges of the first period, then the pore-water field: every upper
  // benthic segment with the one deep segment, 2 x 0.02 x 1e4 / 0.1.
  std::string b = padded("    3          DATA GROUP B: EXCHANGE COEFFICIENTS", 65) +
                  "\n    2    0.5000    0.7500\n   22\n";
  for (const char* e : {"    0    1", "    1    2", "    2    3", "    4    5", "    5    6", "    0    7",
                        "    7    8", "    8    9", "   10   11", "   11   12"})
    b += std::string(" 0.100E+01 0.100E+01") + e + "\n";
  for (const char* e : {"    1    4", "    2    5", "    3    6", "    7   10", "    8   11", "    9   12"})
    b += std::string(" 0.200E+01 0.100E+01") + e + "\n";
  for (const char* e : {"    1    7", "    2    8", "    3    9", "    4   10", "    5   11", "    6   12"})
    b += std::string(" 0.200E+02 0.100E+01") + e + "\n";
  const std::string pulse =
      "    6\n"
      " 0.000E+00  -0.00002 0.000E+00  -0.00001 0.100E+01   0.00001 0.100E+01   0.09999\n"
      " 0.000E+00   0.10001 0.000E+00   0.20002\n";
  b += pulse + "    1    1.0000    1.0000\n    6\n";
  for (const char* e : {"   13   19", "   14   19", "   15   19", "   16   19", "   17   19", "   18   19"})
    b += std::string(" 0.400E+04 0.100E+01") + e + "\n";
  const std::string zeros = "    0    0    0    0    0    0    0    0    0    0    0    0    0    0    0    0\n";
  b += pulse + zeros;
  EXPECT_EQ(dir.read("WASPB.OUT"), b);

  EXPECT_EQ(dir.read("WASPD.OUT"), std::string("    3    5FLOWS       \n    2    1.2500    1.7500\n   24\n") +
                                       kFlows6 + kPulse);

  // The flow template: the advective flows of the call, then the settling
  // of each water segment into the one below (1e4 m2), in three fields.
  std::string settling;
  settling += " 0.100E+05    1    7 0.100E+05    2    8 0.100E+05    3    9 0.100E+05    4   10\n";
  settling += " 0.100E+05    5   11 0.100E+05    6   12 0.100E+05    7   13 0.100E+05    8   14\n";
  settling += " 0.100E+05    9   15 0.100E+05   10   16 0.100E+05   11   17 0.100E+05   12   18\n";
  std::string mrm = "    3    5FLOWS         DATA GROUP D: FLOWS\n"
                    "    0 0.100E+01 0.116E-04  DATA BLOCK D.2 PORE WATER FLOWS\n";
  const char* fields[3][2] = {{"    1 0.100E+01 0.116E-04  DATA BLOCK D.3 SEDIMENT #1 TRANSPORT FIELD", " 0.500E+00"},
                              {"    1 0.100E+01 0.116E-04  DATA BLOCK D.4 SEDIMENT #2 TRANSPORT FIELD", " 0.600E+00"},
                              {"    1 0.100E+01 0.116E-04  DATA BLOCK D.5 SEDIMENT #3 TRANSPORT FIELD", " 0.700E+00"}};
  for (const auto& f : fields)
    mrm += std::string(f[0]) + "\n   36\n" + kFlows6 + settling + "    2\n" + f[1] + "   1.00000" + f[1] +
           " 366.00000\n";
  EXPECT_EQ(dir.read("WASPD.MRM"), mrm + zeros);

  std::string mb = padded("    3          DATA GROUP B: EXCHANGE COEFFICIENTS", 65) +
                   "\n    1    1.0000    1.0000\n   24\n";
  // One record of unit values per face of the flow list.
  std::istringstream faces_in(kFlows6);
  int listed = 0;
  for (std::string q; faces_in >> q;) {
    int from = 0, to = 0;
    faces_in >> from >> to;
    char buf[64];
    std::snprintf(buf, sizeof buf, " 0.100E+01 0.100E+01%5d%5d\n", from, to);
    mb += buf;
    ++listed;
  }
  ASSERT_EQ(listed, 24);
  mb += "    2\n 0.000E+00   0.00000 0.000E+00   0.20000\n    1    1.0000    1.0000\n    6\n";
  for (const char* e : {"   13   19", "   14   19", "   15   19", "   16   19", "   17   19", "   18   19"})
    mb += std::string(" 0.100E+05 0.100E+00") + e + "\n";
  mb += "    2\n 0.200E-01   0.00000 0.200E-01   0.20000\n" + zeros;
  EXPECT_EQ(dir.read("WASPB.MRM"), mb);

  // The geometry and the first period: the east boundary face of (5, 3) is
  // the west face of (6, 3) and carries the dispersion of the west face of
  // (5, 3).
  const std::vector<std::string> hd = dir.lines("WASPDHD.OUT");
  ASSERT_EQ(hd.size(), 1u + 24u + 12u + 24u + 12u);
  EXPECT_EQ(hd[0], "   12   24");
  EXPECT_EQ(hd[6], "    6          100.00000000        100.00000000          0.00000000    6    0");
  EXPECT_EQ(hd[37 + 5], "    6           50.00000000    5    6    3    2");
  EXPECT_EQ(hd[37 + 6], "    7          100.00000000    3    2    3    2");
  EXPECT_EQ(hd[37 + 18], "   19            1.00000000    3    2    1    2");
  EXPECT_EQ(hd[61], "    1        10000.00000000    3    2    2");
  const std::vector<std::string> h = dir.lines("WASPDH.OUT");
  ASSERT_EQ(h.size(), 1u + 24u + 12u + 24u + 12u);
  EXPECT_EQ(h[0], "   12   24       8640.00000000          0.00000000      17280.00000000    0");
  EXPECT_EQ(h[6], "    6    0");
  EXPECT_EQ(h[25], "      10000.00000000          0.00000000          1.00000000          0.00000000");
  EXPECT_EQ(h[37 + 5], "  0.500000000E+02  0.100000000E+01");
  EXPECT_EQ(h[37 + 18], "  0.100000000E+01  0.200000000E+02");
  EXPECT_FALSE(dir.exists("WASPDHU.OUT"));

  // A later period: a block of flows with a zero time function, one more
  // period block of the hydrodynamic files, the rest as it was.
  N = 200;
  const std::string before = dir.read("WASPB.OUT") + dir.read("WASPD.MRM") + dir.read("WASPB.MRM");
  ASSERT_EQ(run_writer(dir, WASPOUT6), 0);
  EXPECT_EQ(dir.read("WASPB.OUT") + dir.read("WASPD.MRM") + dir.read("WASPB.MRM"), before);
  const std::vector<std::string> d = dir.lines("WASPD.OUT");
  ASSERT_EQ(d.size(), 2u + 2u * (1u + 6u + 3u));
  EXPECT_EQ(d[d.size() - 2], "   0.00000   0.00000   0.00000   0.00000   0.00000   0.00000   0.00000   0.00000");
  EXPECT_EQ(dir.lines("WASPDH.OUT").size(), h.size() + 36u);
  EXPECT_EQ(dir.lines("WASPDHD.OUT").size(), hd.size() + 36u);
}

// Horizontal exchanges off, the hydrodynamic file forms, one layer, and a
// switch the linkage cannot read.
TEST(WaspLinkageVersion6, SwitchesOneLayerAndABadExchangeSwitch) {
  struct Case {
    int kc, ihexch, ihydfmt;
    const char* count;
    bool text, binary;
  };
  const Case cases[] = {{2, 0, 4, "    6", false, true}, {1, 1, 3, "    8", true, false}, {2, 1, 0, "   22", false, false}};
  for (const Case& k : cases) {
    SCOPED_TRACE(std::to_string(k.kc) + " " + std::to_string(k.ihexch) + " " + std::to_string(k.ihydfmt));
    basin6(k.kc);
    ScratchDir dir("wasp6-sw");
    dir.write("TAMO.WSP", control6(k.ihexch, k.ihydfmt));
    ASSERT_EQ(run_writer(dir, WASPOUT6), 0);
    EXPECT_EQ(dir.lines("WASPB.OUT")[2], k.count);
    EXPECT_EQ(dir.exists("WASPDH.OUT"), k.text);
    EXPECT_EQ(dir.exists("WASPDHU.OUT"), k.binary);
    if (k.kc == 1) {
      // No interfaces: the template ends after its face records.
      const std::vector<std::string> mb = dir.lines("WASPB.MRM");
      EXPECT_EQ(mb.size(), 3u + 9u);
      EXPECT_EQ(dir.lines("WASPC.OUT")[2].substr(0, 30), "         1         7         1");
    }
  }
  basin6(2);
  ScratchDir dir("wasp6-bad");
  dir.write("TAMO.WSP", control6(2, 3));
  std::string console;
  EXPECT_EQ(run_writer(dir, WASPOUT6, &console), 1);
  EXPECT_NE(console.find("TAMO.WSP, GROUP 2: VALUE IHEXCH MUST BE 0 OR 1, IT IS 2"), std::string::npos) << console;
  EXPECT_FALSE(dir.exists("WASPP.OUT"));
}

std::string control7(int ihydfmt, int iwspdhd) {
  std::string s = control6(1, ihydfmt);
  s.replace(s.find("'FLOWS' 1 1"), 11, "'FLOWS' 1 " + std::to_string(iwspdhd));
  return s;
}

TEST(WaspLinkageVersion7, TwoLayerBasinWithBoundaryCellsWritesTheHandWrittenFiles) {
  basin6(2, 7);
  ScratchDir dir("wasp7");
  dir.write("TAMO.WSP", control7(3, 1));
  ASSERT_EQ(run_writer(dir, WASPOUT7), 0);
  EXPECT_EQ(ILINK1ST, 0);

  // Segment, position, column, row, cell and layer (0 upper benthic, -1 deep).
  const std::vector<std::string> p = dir.lines("WASPP.OUT");
  ASSERT_EQ(p.size(), 19u);
  EXPECT_EQ(p[0], "    1    1    3    2    3    2");
  EXPECT_EQ(p[11], "   12    2    5    3    8    1");
  EXPECT_EQ(p[12], "   13    3    3    2    3    0");
  EXPECT_EQ(p[18], "   19    4    5    3    8   -1");
  const std::vector<std::string> c = dir.lines("WASPC.OUT");
  ASSERT_EQ(c.size(), 21u);
  EXPECT_EQ(c[2], "         1         7         1   10000.0     0.100     0.200     1.000     0.400   !    3    2    3    2");
  EXPECT_EQ(c[20], "        19         0         4    6000.0     0.100     0.200     0.100     0.400   !    5    3    8   -1");
  EXPECT_EQ(dir.lines("WASPB.OUT")[2], "   22");

  std::string flows = kFlows6;
  for (auto [from, to] : {std::pair{" 0.500E+02", " 5.000E+01"}, {" 0.100E+03", " 1.000E+02"}, {" 0.100E+01", " 1.000E+00"}})
    for (std::size_t at; (at = flows.find(from)) != std::string::npos;) flows.replace(at, 10, to);
  EXPECT_EQ(dir.read("WASPD.OUT"), std::string("    3    5FLOWS       \n    2    1.2500    1.7500\n   24\n") + flows + kPulse);

  // Settling only, in three fields.
  std::string mrm = "    3    5FLOWS           DATA GROUP D: FLOWS\n"
                    "    0 1.000E+00 1.157E-05    DATA BLOCK D.2 PORE WATER FLOWS\n";
  const char* fields[3][2] = {{"    1 1.000E+00 1.157E-05    DATA BLOCK D.3 SED. #1 TRANSPORT FIELD", " 0.500E+00"},
                              {"    1 1.000E+00 1.157E-05    DATA BLOCK D.4 SED. #2 TRANSPORT FIELD", " 0.600E+00"},
                              {"    1 1.000E+00 1.157E-05    DATA BLOCK D.5 SED. #3 TRANSPORT FIELD", " 0.700E+00"}};
  for (const auto& f : fields)
    mrm += std::string(f[0]) +
           "\n   12\n"
           " 1.000E+04    1    7 1.000E+04    2    8 1.000E+04    3    9 1.000E+04    4   10\n"
           " 1.000E+04    5   11 1.000E+04    6   12 1.000E+04    7   13 1.000E+04    8   14\n"
           " 1.000E+04    9   15 1.000E+04   10   16 1.000E+04   11   17 1.000E+04   12   18\n"
           "    2\n" +
           f[1] + "   1.00000" + f[1] + " 366.00000\n";
  const std::string zeros = "    0    0    0    0    0    0    0    0    0    0    0    0    0    0    0    0\n";
  EXPECT_EQ(dir.read("WASPD.MRM"), mrm + zeros);

  // Every interface with its kind; the benthic field joins the bottom water
  // segments to the upper benthic ones.
  const std::vector<std::string> mb = dir.lines("WASPB.MRM");
  ASSERT_EQ(mb.size(), 3u + 24u + 4u + 6u + 3u);
  EXPECT_EQ(mb[3], " 0.100E+01 0.100E+01    0    1     1.000   !    3    2    2   U 0");
  EXPECT_EQ(mb[8], " 0.100E+01 0.100E+01    6    0     1.000   !    5    3    2   U+1");
  EXPECT_EQ(mb[9], " 0.100E+01 0.100E+01    1    4     1.000   !    3    3    2   V 0");
  EXPECT_EQ(mb[21], " 0.100E+01 0.100E+01    1    7     1.000   !    3    2    1   W 0");
  EXPECT_EQ(std::vector<std::string>(mb.begin() + 27, mb.begin() + 32),
            (std::vector<std::string>{"    2", " 0.000E+00   0.00000 0.000E+00   0.20000", "    1    1.0000    1.0000",
                                      "    6", " 0.100E+05 0.100E+00    7   13"}));
  EXPECT_EQ(mb[36], " 0.100E+05 0.100E+00   12   18");
  EXPECT_EQ(mb[38], " 0.200E-01   0.00000 0.200E-01   0.20000");

  // Hydrodynamic text file: flow, rate, exchange coefficient and direction
  // per interface; volume, depth and speed per segment. The west face of
  // (3, 2): 50 m3/s, 2 x 1 / 100 / (2 + 2) = 0.005 1/s, coefficient 1; the
  // interface under segment 1: 1 m3/s down, 2 x -1e-4 / 2 1/s, 20 m3/s
  // (the rates as single precision holds them).
  const std::vector<std::string> h = dir.lines("WASPDH.OUT");
  ASSERT_EQ(h.size(), 1u + 24u + 12u + 24u + 12u);
  EXPECT_EQ(h[1], "    0    1    !    3    2    2   U 0");
  EXPECT_EQ(h[25], "      10000.00000000          1.00000000          0.00000000");
  EXPECT_EQ(h[37], "  0.500000000E+02  0.499999989E-02  0.100000000E+01    1");
  EXPECT_EQ(h[42], "  0.500000000E+02  0.499999989E-02  0.100000000E+01    1");
  EXPECT_EQ(h[43], "  0.100000000E+03  0.999999978E-02  0.200000000E+01    2");
  EXPECT_EQ(h[55], "  0.100000000E+01 -0.999999975E-04  0.200000000E+02    3");
  EXPECT_EQ(h[61].substr(0, 34), "  0.100000000E+05  0.100000000E+01");
  const std::vector<std::string> hd = dir.lines("WASPDHD.OUT");
  ASSERT_EQ(hd.size(), h.size());
  EXPECT_EQ(hd[37 + 5], "    6           50.00000000    5    6    3    2");
  EXPECT_EQ(hd[37 + 18], "   19            1.00000000    3    2    1    2");
}

// The unformatted hydrodynamic file of two periods, read back by the reader
// of its own and compared with the text file of the same run.
TEST(WaspLinkageVersion7, UnformattedHydrodynamicFileReadsBackAsItsTextTwin) {
  ScratchDir text_dir("wasp7-text"), bin_dir("wasp7-bin");
  for (ScratchDir* dir : {&text_dir, &bin_dir}) {
    basin6(2, 7);
    dir->write("TAMO.WSP", control7(dir == &text_dir ? 3 : 4, 1));
    ASSERT_EQ(run_writer(*dir, WASPOUT7), 0);
    N = 200;
    for (int l = 2; l <= LA; ++l)
      for (int k = 1; k <= KC; ++k) UHLPF(l, k) *= 1.5f;
    ASSERT_EQ(run_writer(*dir, WASPOUT7), 0);
  }
  EXPECT_FALSE(text_dir.exists("WASPDHU.OUT"));
  EXPECT_FALSE(bin_dir.exists("WASPDH.OUT"));
  const std::string bytes = bytes_of(bin_dir, "WASPDHU.OUT");
  // Header: 24 bytes of 12 segments, 24 interfaces, 8640 s, 0 s, 17280 s, 0.
  const unsigned char head[40] = {0x18, 0, 0, 0, 0x0c, 0, 0, 0, 0x18, 0, 0, 0, 0, 0x00, 0x07, 0x46, 0, 0, 0, 0,
                                  0, 0, 0x87, 0x46, 0, 0, 0, 0, 0x18, 0, 0, 0, 0x08, 0, 0, 0, 0, 0, 0, 0};
  ASSERT_GE(bytes.size(), 40u);
  EXPECT_EQ(std::memcmp(bytes.data(), head, 40), 0);

  const Records r = read_records(bytes);
  ASSERT_TRUE(r.framed);
  const std::size_t nseg = 12, nface = 24;
  ASSERT_EQ(r.payloads.size(), 1u + nface + nseg + 2u * (nface + nseg));
  const std::vector<std::string> text = text_dir.lines("WASPDH.OUT");
  ASSERT_EQ(text.size(), r.payloads.size());
  auto near = [](double a, double b) { return std::abs(a - b) <= 1e-6 * std::max(std::abs(b), 1e-30) + 1e-30; };
  for (std::size_t n = 1; n < r.payloads.size(); ++n) {
    SCOPED_TRACE("record " + std::to_string(n) + ": " + text[n]);
    const std::string& rec = r.payloads[n];
    if (n <= nface) {  // from, to
      ASSERT_EQ(rec.size(), 8u);
      const std::vector<double> v = numbers(text[n].substr(0, 10));
      EXPECT_EQ(int_at(rec, 0), v[0]);
      EXPECT_EQ(int_at(rec, 1), v[1]);
      continue;
    }
    const std::vector<double> v = numbers(text[n]);
    const std::size_t block = (n - 1 - nface - nseg) % (nface + nseg);
    const bool face = n > nface + nseg && block < nface;
    ASSERT_EQ(rec.size(), 4 * v.size());
    for (std::size_t i = 0; i < v.size(); ++i) {
      if (face && i == 3)
        EXPECT_EQ(int_at(rec, 3), v[3]);
      else
        EXPECT_TRUE(near(real_at(rec, static_cast<int>(i)), v[i])) << i << " " << real_at(rec, static_cast<int>(i));
    }
  }
}

// One layer; a period shorter than a reference period (still depths in the
// tables, present depths in the period volumes); the short description
// with its diffusivity records.
TEST(WaspLinkageVersion7, OneLayerShortPeriodAndShortDescription) {
  basin6(1, 7);
  ScratchDir one("wasp7-kc1");
  one.write("TAMO.WSP", control7(3, 1));
  ASSERT_EQ(run_writer(one, WASPOUT7), 0);
  EXPECT_EQ(one.lines("WASPB.MRM").size(), 3u + 9u);
  EXPECT_EQ(one.lines("WASPD.MRM")[3], "    0");
  EXPECT_EQ(one.lines("WASPC.OUT")[2].substr(0, 30), "         1         7         1");

  basin6(2, 7);
  NSTEPREF = 101;
  for (int l = 1; l <= LC; ++l) {
    HSTATIC(l) = 3.0f;
    HP(l) = 4.0f;
  }
  ScratchDir dir("wasp7-short");
  dir.write("TAMO.WSP", control7(3, 2));
  ASSERT_EQ(run_writer(dir, WASPOUT7), 0);
  EXPECT_EQ(dir.lines("WASPC.OUT")[2].substr(30, 30), "   15000.0     0.100     0.200");
  const std::vector<std::string> h = dir.lines("WASPDH.OUT");
  EXPECT_EQ(h[25], "      15000.00000000          1.50000000          0.00000000");
  EXPECT_EQ(h[61].substr(0, 34), "  0.200000000E+05  0.100000000E+01");
  // Header, 24 short interface lines, then per period 6 diffusivity records
  // among the interfaces; no segment lines.
  const std::vector<std::string> hd = dir.lines("WASPDHD.OUT");
  ASSERT_EQ(hd.size(), 1u + 24u + 6u);
  EXPECT_EQ(hd[1], "    0    1");
  EXPECT_EQ(hd[25], "    3    2    1    3   0.1000E-02");
}

// A face dried at the first period: "WASPB.OUT" leaves it out and counts the
// exchanges it lists; the flow lists keep the face, with a dispersion of 0.
// With dynamic stepping the period ends at the model time of the clock.
TEST(WaspLinkageVersion6, DriedFaceAndDynamicStepping) {
  basin6(2);
  SUB(4) = 0.0f;  // west face of (4, 2), open at set-up
  IDTDYN = 1;
  TIMESEC = 0.5 * 86400.0;
  ScratchDir dir("wasp6-dry");
  dir.write("TAMO.WSP", control6(1, 3));
  ASSERT_EQ(run_writer(dir, WASPOUT6), 0);
  const std::vector<std::string> b = dir.lines("WASPB.OUT");
  EXPECT_EQ(b[2], "   20");
  EXPECT_EQ(b[2 + 20 + 1], "    6");
  EXPECT_EQ(b[2 + 20 + 2], " 0.000E+00  -0.00002 0.000E+00   0.39999 0.100E+01   0.40001 0.100E+01   0.49999");
  const std::vector<std::string> d = dir.lines("WASPD.OUT");
  EXPECT_EQ(d[2], "   24");
  EXPECT_EQ(d[d.size() - 2], "   0.00000  -0.00002   0.00000   0.39999   1.00000   0.40001   1.00000   0.49999");
  // Face 2 (the dried one) keeps its flow; its dispersion is 0.
  EXPECT_EQ(dir.lines("WASPDH.OUT")[37 + 1], "  0.500000000E+02  0.000000000E+00");
}

}  // namespace
}  // namespace tamo
