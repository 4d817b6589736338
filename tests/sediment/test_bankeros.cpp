// Bank erosion on a row of four cells: sediment leaves a bank cell's top
// layer and reaches its channel cell's water and bed, mass conserved class
// by class, and a bank is never taken below empty; on the generalized
// vertical grid the water share lands in the channel's lowest active layer.
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <vector>

#include "sediment/bank_erosion.hpp"
#include "state/sediment_step.hpp"
#include "state/series.hpp"
#include "bed_fixture.hpp"

namespace tamo {
namespace {

constexpr float kDt = 100.0f;

// Cells 2..5 at I = 1..4 (J = 1), 2 m deep in two equal water layers, two
// bed layers; top layers hold 10 g/m2 mud and 5 g/m2 sand with volume
// shares 0.5 and 0.5 at void ratio 1.5. Bank cells have 200 m2, channel
// cells 100 m2. One series of rate 2 g/s and water share `fwat`; each pair
// (bank I, channel I) has the factor 1.
void bank_row(const std::vector<std::pair<int, int>>& pairs, float fwat) {
  testing::bed_fixture(1, 1, 0, 2, 0, {"...."});
  for (RArr3* a : {&SED, &SND}) a->allocate(LC, KC, 1);
  DZIC.allocate(KC);
  DZIC.fill(2.0f);
  for (int L = 2; L <= LA; ++L) {
    KBT(L) = 2;
    CELLAREA(L) = L == 3 ? 100.0f : 200.0f;
    RCELLAREA(L) = 1.0f / CELLAREA(L);
    HP(L) = 2.0f;
    SEDB(L, 2, 1) = 10.0f, SNDB(L, 2, 1) = 5.0f;
    BEDVFRAC(L, 2, 1) = BEDVFRAC(L, 2, 2) = 0.5f;
    VRDBED(L, 2) = 1.5f;
    SED(L, 1, 1) = SND(L, 1, 1) = 0.0f;
  }
  NBEPAIR = static_cast<int>(pairs.size());
  NBESER = 1;
  const int n = std::max(NBEPAIR, 1);
  for (IArr1* a : {&IBEBANK, &JBEBANK, &IBECHAN, &JBECHAN, &NBESERP}) a->allocate(n);
  BESPLIT.allocate(n);
  for (RArr2* a : {&BESEDBK, &BESEDCH, &BESEDWC, &BESNDBK, &BESNDCH, &BESNDWC, &BETOXBK, &BETOXCH, &BETOXWC})
    a->allocate(n, 1);
  for (RArr1* a : {&BEVOLSBK, &BEVOLWBK, &BEVOLSCH, &BEVOLWCH, &BEVOLSWC, &BEVOLWWC}) a->allocate(n);
  for (RArr2* a : {&SEDFBANK, &SEDFCHAN, &SNDFBANK, &SNDFCHAN}) a->allocate(LC, 1);
  for (int p = 1; p <= NBEPAIR; ++p) {
    const auto [b, c] = pairs[static_cast<std::size_t>(p - 1)];
    IBEBANK(p) = b, JBEBANK(p) = 1, IBECHAN(p) = c, JBECHAN(p) = 1;
    NBESERP(p) = 1, BESPLIT(p) = 1.0f;
  }
  for (RArr1* a : {&BESERT, &BESERT2}) a->allocate(Dim(0, 1));
  BESERT(1) = 2.0f, BESERT2(1) = fwat;
  ICONSOL = 0;
}

// Mass per unit plan area of a class in the bottom water layer (1 m thick).
double water_mass(int L, RArr3& c) { return c(L, 1, 1) * HP(L) / DZIC(1); }

TEST(BankErosion, BankLossReachesTheChannelWaterAndBed) {
  for (float fwat : {0.0f, 0.3f, 1.0f}) {
    SCOPED_TRACE(fwat);
    bank_row({{1, 2}}, fwat);
    BANKEROS(kDt);
    // 0.5 x 2 g/s over 200 m2 for 100 s: 0.5 g/m2 of each kind leaves the
    // bank, 1 g/m2 of channel area arrives.
    struct Kind {
      RArr3 &bed, &water;
      RArr2 &fbank, &fchan;
      float start;
    };
    for (const Kind& k : {Kind{SEDB, SED, SEDFBANK, SEDFCHAN, 10.0f}, Kind{SNDB, SND, SNDFBANK, SNDFCHAN, 5.0f}}) {
      const double bank_loss = k.start - k.bed(2, 2, 1);
      const double water_gain = water_mass(3, k.water), bed_gain = k.bed(3, 2, 1) - k.start;
      EXPECT_NEAR(bank_loss, 0.5, 1e-4);
      EXPECT_NEAR(bank_loss * 200.0, (water_gain + bed_gain) * 100.0, 1e-3);
      EXPECT_NEAR(water_gain, fwat * 1.0, 1e-4);
      EXPECT_NEAR(bed_gain, (1.0f - fwat) * 1.0, 1e-4);
      // The balance's per-cell rates give the same book.
      EXPECT_NEAR(k.fbank(2, 1) * kDt, bank_loss, 1e-5);
      EXPECT_NEAR(-k.fchan(3, 1) * kDt, bed_gain, 1e-5);
    }
    // Volume rates: solids 2 x 0.005 g/m2/s / 2.65e6 g/m3, pore water 1.5 times that.
    const double vs = 2.0 * 0.005 / 2.65e6;
    EXPECT_NEAR(BEVOLSBK(1), vs, 1e-6 * vs);
    EXPECT_NEAR(BEVOLWBK(1), 1.5 * vs, 1e-6 * vs);
    EXPECT_NEAR(BEVOLSWC(1), 2.0 * fwat * vs, 1e-6 * vs);
    EXPECT_NEAR(BEVOLSCH(1), -2.0 * (1.0 - fwat) * vs, 1e-6 * vs);
    EXPECT_NEAR(BEVOLWCH(1), -3.0 * (1.0 - fwat) * vs, 1e-6 * vs);
  }
}

TEST(BankErosion, ErodesOnlyWhatTheBankStillHolds) {
  struct Case {
    const char* what;
    std::vector<std::pair<int, int>> pairs;
    float mud;      // top-layer mud of bank cell 2
    float left;     // after the step
    float channel;  // mud gained by the bed of channel cell 3 (g/m2)
  };
  const Case cases[] = {
      {"exactly the step's mass", {{1, 2}}, 0.5f, 0.0f, 1.0f},
      {"less than the step's mass", {{1, 2}}, 0.4999f, 0.4999f, 0.0f},
      {"two pairs, room for one", {{1, 2}, {1, 2}}, 0.75f, 0.25f, 1.0f},
      {"two pairs, room for both", {{1, 2}, {1, 2}}, 1.0f, 0.0f, 2.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    bank_row(c.pairs, 0.0f);
    SEDB(2, 2, 1) = c.mud;
    BANKEROS(kDt);
    EXPECT_NEAR(SEDB(2, 2, 1), c.left, 1e-6);
    EXPECT_GE(SEDB(2, 2, 1), 0.0f);
    EXPECT_NEAR(SEDB(3, 2, 1) - 10.0f, c.channel, 1e-3);
  }
  // No pairs: only the clearing.
  bank_row({}, 0.5f);
  BEVOLSBK(1) = 9.0f;
  BANKEROS(kDt);
  EXPECT_EQ(BEVOLSBK(1), 0.0f);
  EXPECT_EQ(SEDB(2, 2, 1), 10.0f);
}

TEST(BankErosion, ChannelConcentrationRiseHalvesWhenTheDepthDoubles) {
  bank_row({{1, 2}}, 1.0f);
  BANKEROS(kDt);
  const float rise = SED(3, 1, 1);
  bank_row({{1, 2}}, 1.0f);
  HP(3) = 4.0f;
  BANKEROS(kDt);
  EXPECT_NEAR(SED(3, 1, 1), 0.5f * rise, 1e-6f * rise);
  EXPECT_GT(rise, 0.0f);
}

// Every field the routine writes, in one vector, for bitwise comparison.
std::vector<float> bank_results() {
  std::vector<float> v;
  auto add = [&v](const auto& a) { v.insert(v.end(), a.data(), a.data() + a.size()); };
  for (RArr3* a : {&SED, &SND, &SEDB, &SNDB}) add(*a);
  for (RArr2* a : {&BESEDBK, &BESEDCH, &BESEDWC, &BESNDBK, &BESNDCH, &BESNDWC, &SEDFBANK, &SEDFCHAN, &SNDFBANK,
                   &SNDFCHAN})
    add(*a);
  for (RArr1* a : {&BEVOLSBK, &BEVOLWBK, &BEVOLSCH, &BEVOLWCH, &BEVOLSWC, &BEVOLWWC}) add(*a);
  return v;
}

// Two pairs into one channel cell, with a bottom
// layer of 0.3 of an uneven depth, so that the rounding of every factor
// shows; each cell has the layer scale `scale` and its lowest active layer
// the share `share` of the depth.
void gvc_row(float scale, float share) {
  bank_row({{1, 2}, {3, 2}}, 0.3f);
  DZIC(1) = 1.0f / 0.3f;
  BESPLIT(2) = 0.7f;
  HP(3) = 1.7f;
  for (int L = 1; L <= LC; ++L) {
    GVCSCL(L) = scale, GVCSCLI(L) = 1.0f / scale;
    for (int K = 1; K <= KC; ++K) GVCDZA(L, K) = K == 1 ? share : 0.0f;
  }
}

TEST(BankErosion, GeneralizedGridWithEveryLayerActiveEqualsTheSigmaStep) {
  gvc_row(1.0f, 0.3f);
  BANKEROS(kDt);
  const std::vector<float> sigma = bank_results();
  gvc_row(1.0f, 0.3f);
  BANKEROSGVC(kDt);
  const std::vector<float> gvc = bank_results();
  ASSERT_EQ(gvc.size(), sigma.size());
  for (std::size_t i = 0; i < gvc.size(); ++i)
    ASSERT_EQ(std::bit_cast<std::uint32_t>(gvc[i]), std::bit_cast<std::uint32_t>(sigma[i])) << "value " << i;
  EXPECT_GT(SED(3, 1, 1), 0.0f);
}

// A channel cell with half its layers active (layer scale 2) whose lowest
// active layer holds 0.25 of the grid depth: that layer is 2 x 1.7 x 0.25 m
// thick and takes the whole water share of the eroded mass; the layer above
// gets none, and the beds and volume rates are those of the sigma step.
TEST(BankErosion, GeneralizedGridPutsTheWaterShareInTheLowestActiveLayer) {
  gvc_row(1.0f, 0.3f);
  BANKEROS(kDt);
  const std::vector<float> sigma_sedb(SEDB.data(), SEDB.data() + SEDB.size());
  const float sigma_vol = BEVOLSWC(1);
  gvc_row(2.0f, 0.25f);
  for (int K = 1; K <= KC; ++K) GVCDZA(3, K) = 0.25f;
  BANKEROSGVC(kDt);
  for (std::size_t i = 0; i < sigma_sedb.size(); ++i) EXPECT_EQ(SEDB.data()[i], sigma_sedb[i]);
  EXPECT_EQ(BEVOLSWC(1), sigma_vol);
  // Channel cell 3 (area 100 m2) receives from two bank cells of 200 m2:
  // 0.5 and 0.35 g/m2 of bank area of each kind, 0.3 of it into the water.
  const double water = 0.3 * (0.5 + 0.35) * 200.0 / 100.0;
  for (RArr3* c : {&SED, &SND}) {
    EXPECT_NEAR((*c)(3, 1, 1) * 2.0 * 1.7 * 0.25, water, 1e-5);
    EXPECT_EQ((*c)(3, 2, 1), 0.0f);
    // Bank loss equals water plus channel-bed gain, by area.
    RArr3& bed = c == &SED ? SEDB : SNDB;
    const float start = c == &SED ? 10.0f : 5.0f;
    const double loss = (start - bed(2, 2, 1)) * 200.0 + (start - bed(4, 2, 1)) * 200.0;
    EXPECT_NEAR(loss, ((*c)(3, 1, 1) * 2.0 * 1.7 * 0.25 + bed(3, 2, 1) - start) * 100.0, 1e-3);
  }
}

}  // namespace
}  // namespace tamo
