// The bed-layer step on prepared beds of the bed fixture: the smallest
// layer thickness by switch, splits, the bottom merge of a full column and
// the absorption of a thin top in the maximum-thickness form; addition,
// re-zoning and removal with their diagnostic lines in the active-layer
// form. Every operation keeps each class mass and the toxic mass of the
// column, and a threaded call gives the serial result bit for bit.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#ifdef _OPENMP
#include <omp.h>
#endif

#include "platform/units.hpp"
#include "sediment/bed.hpp"
#include "sediment/bed_fixture.hpp"
#include "support/scratch.hpp"

namespace tamo {
namespace {

using testing::bed_fixture;

// One cohesive class, one sand class and one toxic, HBNOM = 0.1 m and no
// sand transport switch: HLAYMIN = 0.01 m, layers split above 0.11 m.
void layered_bed(int kb, int iactlay = 1) {
  bed_fixture(1, 1, 1, kb);
  TRANSW(5) = TRANSW(6) = 1;
  TRANSW(7) = 0;  // sand classes carried only where its switch is on
  IBEDLAYM = iactlay;
  HBNOM = 0.1f;
}

// A layer of cell L: thickness h, void ratio e, masses proportional to h,
// and a class-1 volume fraction and carbon value that mark it.
void layer(int L, int K, float h, float e, float mark) {
  HBED(L, K) = h;
  VRDBED(L, K) = e;
  PORBED(L, K) = e / (1.0f + e);
  SEDB(L, K, 1) = 1000.0f * h;
  SNDB(L, K, 1) = 500.0f * h;
  TOXB(L, K, 1) = 3.0f * h;
  SEDBT(L, K) = SEDB(L, K, 1);
  SNDBT(L, K) = SNDB(L, K, 1);
  BEDVFRAC(L, K, 1) = mark;
  FPOCB(L, K, 1) = mark;
  POCB(L, K) = mark;
}

struct Column {
  double sed = 0, tox = 0, h = 0;
};
Column column(int L) {
  Column c;
  for (int K = 1; K <= KB; ++K) c.sed += SEDB(L, K, 1), c.tox += TOXB(L, K, 1), c.h += HBED(L, K);
  return c;
}
void expect_conserved(const Column& before, int L) {
  const Column after = column(L);
  EXPECT_NEAR(after.sed, before.sed, 1e-5 * before.sed);
  EXPECT_NEAR(after.tox, before.tox, 1e-5 * before.tox + 1e-12);
  EXPECT_NEAR(after.h, before.h, 1e-6 * before.h);
}

std::vector<float> thicknesses(int L) {
  std::vector<float> h;
  for (int K = 1; K <= KB; ++K) h.push_back(HBED(L, K));
  return h;
}

TEST(BedLayer, SmallestThicknessBySandSwitchAndForm) {
  struct Case {
    int transw7, iactlay;
    float dmaxsnd, hlaymin;
  };
  const Case cases[] = {
      {0, 1, 0.01f, 0.01f},  {0, 2, 0.01f, 0.01f}, {-1, 1, 0.01f, 0.006f}, {1, 1, 0.01f, 0.01f},
      {1, 1, 0.002f, 0.006f}, {1, 2, 0.0f, 0.04f},  {1, 3, 0.01f, 0.006f},
  };
  for (const Case& c : cases) {
    layered_bed(2, c.iactlay);
    TRANSW(7) = c.transw7, DMAXSND = c.dmaxsnd, HBACT = 0.02f;
    BEDLAYER();
    EXPECT_FLOAT_EQ(HLAYMIN, c.hlaymin) << c.transw7 << " " << c.iactlay << " " << c.dmaxsnd;
  }
}

TEST(BedLayer, MaximumThicknessFormSplitsMergesAndAbsorbs) {
  struct Case {
    const char* what;
    std::vector<float> before;  // layer thicknesses, top layer last
    std::vector<float> after;
    int kbt;
  };
  // Formed as the step forms them: HLAYMIN = 0.1 HBNOM.
  const float hmin = 0.1f * 0.1f, at_threshold = 0.1f + hmin;
  const Case cases[] = {
      {"1.5 x HLAYMAX splits into HLAYMAX under half of it", {0.05f, 0.15f}, {0.05f, 0.1f, 0.05f}, 3},
      {"3 x HLAYMAX keeps twice HLAYMAX under HLAYMAX", {0.3f}, {0.2f, 0.1f, 0.0f}, 2},
      {"a top at the split threshold stays", {0.05f, at_threshold}, {0.05f, at_threshold, 0.0f}, 2},
      {"a full column loses its bottom interface", {0.04f, 0.06f, 0.2f}, {0.1f, 0.2f, 0.0f}, 2},
      {"a thin top is absorbed", {0.05f, 0.005f}, {0.055f, 0.0f, 0.0f}, 1},
      {"a top of HLAYMIN stays", {0.05f, hmin}, {0.05f, hmin, 0.0f}, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    layered_bed(3);
    for (int K = 1; K <= static_cast<int>(c.before.size()); ++K) layer(2, K, c.before[K - 1], 0.5f + 0.25f * K, 0.1f * K);
    KBT(2) = static_cast<int>(c.before.size());
    const Column before = column(2);
    const float top_mark = BEDVFRAC(2, KBT(2), 1);
    BEDLAYER();
    EXPECT_EQ(KBT(2), c.kbt);
    for (int K = 1; K <= 3; ++K) EXPECT_NEAR(HBED(2, K), c.after[K - 1], 1e-7) << K;
    expect_conserved(before, 2);
    // Masses follow the thickness; a split layer's intensive fields go with it.
    for (int K = 1; K <= KBT(2); ++K) EXPECT_NEAR(SEDB(2, K, 1), 1000.0 * HBED(2, K), 1e-3) << K;
    if (c.after.size() == 3 && c.kbt == 3) EXPECT_EQ(BEDVFRAC(2, 3, 1), top_mark);
    // Bulk densities of the final state; 0 in a layer without thickness.
    for (int K = 1; K <= 3; ++K)
      EXPECT_FLOAT_EQ(BDENBED(2, K), bed::bulk_density(PORBED(2, K), HBED(2, K), SEDBT(2, K) + SNDBT(2, K)));
    EXPECT_EQ(BDENBED(2, 3) == 0.0f, HBED(2, 3) == 0.0f);
  }
}

TEST(BedLayer, MergedVoidRatioIsTheSolidsWeightedMean) {
  layered_bed(2);
  layer(2, 1, 0.1f, 1.0f, 0.1f);    // solids 0.05 m
  layer(2, 2, 0.004f, 3.0f, 0.2f);  // solids 0.001 m
  KBT(2) = 2;
  // Two empty layers: the merge keeps the receiving layer's void ratio.
  layer(3, 1, 0.0f, 0.7f, 0.1f);
  layer(3, 2, 0.0f, 0.9f, 0.2f);
  KBT(3) = 2;
  BEDLAYER();
  EXPECT_NEAR(VRDBED(2, 1), (1.0 * 0.05 + 3.0 * 0.001) / 0.051, 1e-6);
  EXPECT_NEAR(PORBED(2, 1), VRDBED(2, 1) / (1.0 + VRDBED(2, 1)), 1e-7);
  EXPECT_EQ(BEDVFRAC(2, 1, 1), 0.1f);  // the receiving layer's
  EXPECT_EQ(KBT(3), 1);
  EXPECT_FLOAT_EQ(VRDBED(3, 1), 0.7f);
}

TEST(BedLayer, OneBedLayerOnlyGetsItsBulkDensity) {
  for (int form : {1, 2}) {
    layered_bed(1, form);
    layer(2, 1, 0.5f, 1.0f, 0.1f);
    KBT(2) = 1;
    BEDLAYER();
    EXPECT_EQ(KBT(2), 1);
    EXPECT_EQ(HBED(2, 1), 0.5f);
    EXPECT_FLOAT_EQ(BDENBED(2, 1), 500.0f + 0.001f * 750.0f / 0.5f);  // the sand mass counts as it stands
  }
}

// ---- Active layer ---------------------------------------------------------------

// The diagnostics stream of the sediment step, opened as the step opens it.
int open_diagnostics() {
  io::OpenOptions app;
  app.position = io::FilePosition::Append;
  const int u = io::free_unit();
  io::open(u, "SSEDTOX0.DIA", app);
  return u;
}

TEST(BedLayer, ActiveLayerAddsRezonesAndRemovesWithTheirLines) {
  struct Case {
    const char* what;
    std::vector<float> before, after;
    int kbt;
    std::vector<std::string> lines;
  };
  // HBACT = 0.02 m and sand on: HLAYMIN = 0.04 m, parents split above 0.14 m.
  const Case cases[] = {
      {"a thick parent gives up a layer", {0.05f, 0.2f, 0.02f}, {0.05f, 0.1f, 0.1f, 0.02f}, 4,
       {"INT           7    1    1  0.050000  0.200000  0.020000  0.000000",
        "ADD           7    1    1  0.050000  0.100000  0.100000  0.020000"}},
      {"a full column re-zones", {0.05f, 0.05f, 0.25f, 0.02f}, {0.1f, 0.25f, 0.02f, 0.0f}, 3,
       {"INT           7    1    1  0.050000  0.050000  0.250000  0.020000",
        "REZ           7    1    1  0.100000  0.250000  0.020000  0.000000"}},
      {"a thin parent is removed", {0.05f, 0.1f, 0.03f, 0.02f}, {0.05f, 0.13f, 0.02f, 0.0f}, 3,
       {"INT           7    1    1  0.050000  0.100000  0.030000  0.020000",
        "RMV           7    1    1  0.050000  0.130000  0.020000  0.000000"}},
      {"a parent of HLAYMIN stays", {0.05f, 0.04f, 0.02f}, {0.05f, 0.04f, 0.02f, 0.0f}, 3, {}},
      {"a cell without a parent layer is left alone", {0.3f}, {0.3f, 0.0f, 0.0f, 0.0f}, 1, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    testing::ScratchDir dir("bedlayer");
    layered_bed(4, 2);
    TRANSW(7) = 1, HBACT = 0.02f, ISEDDIAG = 1, N = 7;
    const int n = static_cast<int>(c.before.size());
    for (int K = 1; K <= n; ++K) layer(2, K, c.before[K - 1], 0.5f + 0.25f * K, 0.1f * K);
    KBT(2) = n;
    const Column before = column(2);
    const float active_mark = BEDVFRAC(2, n, 1), active_sed = SEDB(2, n, 1);
    testing::run_with_logs(dir, [] {
      const int u = open_diagnostics();
      BEDLAYER(io::find(u));
      io::close(u);
    });
    EXPECT_EQ(KBT(2), c.kbt);
    for (int K = 1; K <= 4; ++K) EXPECT_NEAR(HBED(2, K), c.after[K - 1], 1e-7) << K;
    expect_conserved(before, 2);
    // The active layer keeps its thickness, masses and own fields, wherever it sits.
    EXPECT_EQ(BEDVFRAC(2, KBT(2), 1), active_mark);
    EXPECT_EQ(FPOCB(2, KBT(2), 1), active_mark);
    EXPECT_EQ(SEDB(2, KBT(2), 1), active_sed);
    EXPECT_EQ(dir.exists("SSEDTOX0.DIA") ? dir.lines("SSEDTOX0.DIA") : std::vector<std::string>{}, c.lines);
  }
}

TEST(BedLayer, AdditionDividesTheParentsToxicsAsItsSediment) {
  layered_bed(3, 2);
  TRANSW(7) = 1, HBACT = 0.02f;
  ISEDDIAG = 1;  // the step has not opened its diagnostics stream
  layer(2, 1, 0.22f, 1.0f, 0.1f);
  layer(2, 2, 0.02f, 1.0f, 0.2f);
  TOXB(2, 1, 1) = 10.0f;
  KBT(2) = 2;
  BEDLAYER();
  EXPECT_EQ(KBT(2), 3);
  EXPECT_NEAR(HBED(2, 1), 0.1, 1e-7);  // the parent keeps exactly HLAYMAX
  EXPECT_NEAR(TOXB(2, 1, 1), 10.0 * 0.1 / 0.22, 1e-5);
  EXPECT_NEAR(TOXB(2, 2, 1), 10.0 * 0.12 / 0.22, 1e-5);
  EXPECT_NEAR(SEDB(2, 2, 1) / SEDB(2, 1, 1), 1.2, 1e-5);
  // No stream held open: the lines go nowhere, and no unit is left open.
  EXPECT_EQ(io::find(1), nullptr);
}

// ---- Threads --------------------------------------------------------------------

#ifdef _OPENMP
TEST(BedLayer, ThreadedCallEqualsTheSerialOneBitForBit) {
  // 75 x 75 cells, every seventh too thick, every eleventh too thin.
  const std::string row(75, '.');
  bed_fixture(1, 1, 1, 3, 0, std::vector<std::string>(75, row));
  TRANSW(5) = TRANSW(6) = 1, TRANSW(7) = 0;
  IBEDLAYM = 1, HBNOM = 0.1f;
  ASSERT_GT(LA, 4096);
  auto bytes = [](const auto& a) {
    const char* p = reinterpret_cast<const char*>(a.data());
    return std::vector<char>(p, p + a.size() * sizeof(*a.data()));
  };
  auto run = [&](int threads) {
    for (int L = 2; L <= LA; ++L) {
      layer(L, 1, 0.05f + 1e-5f * L, 0.8f, 0.1f);
      layer(L, 2, L % 7 == 0 ? 0.31f : L % 11 == 0 ? 0.003f : 0.05f, 1.1f, 0.2f);
      layer(L, 3, 0.0f, 0.0f, 0.0f);
      KBT(L) = 2;
    }
    omp_set_num_threads(threads);
    BEDLAYER();
    return std::vector<std::vector<char>>{bytes(HBED), bytes(VRDBED), bytes(SEDB), bytes(TOXB), bytes(BDENBED),
                                          bytes(KBT)};
  };
  const int was = omp_get_max_threads();
  const auto serial = run(1);
  const auto threaded = run(4);
  omp_set_num_threads(was);
  EXPECT_TRUE(serial == threaded);
  EXPECT_EQ(KBT(70), 3);
  EXPECT_EQ(KBT(121), 1);
}
#endif

}  // namespace
}  // namespace tamo
