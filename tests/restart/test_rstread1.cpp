// The start from a restart file in the writer's layout: a written file read
// back in the same process restores every field to the file's 8 digits and
// rebuilds the derived fields; read errors name their record and cell; a
// changed bottom keeps the water surface; a depth that is not positive
// stops the run after the check files are written.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "control/tamo_main.hpp"
#include "drivers/members.hpp"
#include "restart/restart.hpp"
#include "restart/restart_fixture.hpp"
#include "state/bed.hpp"
#include "state/boundaries.hpp"
#include "state/clock.hpp"
#include "state/constituents.hpp"
#include "state/controls.hpp"
#include "state/forcing.hpp"
#include "state/geometry.hpp"
#include "state/grid.hpp"
#include "state/hydro.hpp"
#include "state/mixing.hpp"
#include "state/series.hpp"
#include "support/scratch.hpp"

namespace tamo {
namespace {

using testing::ScratchDir;

// Writes the restart file of the model in dir and puts it (and the
// bed-temperature and wet/dry tables) in place as the restart input.
void write_and_put_in_place(const ScratchDir& dir) {
  ASSERT_EQ(testing::run_restart(dir, [] { RSTWRITE(0); }).status, 0);
  for (const char* stem : {"RESTART", "TEMPB_RST", "RSTWD"})
    if (dir.exists(std::string(stem) + ".OUT"))
      std::filesystem::copy_file(dir.file(std::string(stem) + ".OUT"),
                                 dir.file(std::string(stem) + ".INP"),
                                 std::filesystem::copy_options::overwrite_existing);
}

bool same_to_8_digits(float got, float want) {
  return std::fabs(got - want) <= 1.2e-7f * std::fabs(want);
}

// A field and the copy of it taken before the read.
template <class A>
struct Kept {
  A* field;
  A before;
};

template <class A>
std::vector<Kept<A>> keep(std::initializer_list<A*> fields) {
  std::vector<Kept<A>> v;
  for (A* f : fields) v.push_back({f, *f});
  return v;
}

void model_for_reading() {
  testing::build_restart_model();
  testing::fill_restart_fields();
  IWETDRY = 99;  // the wet/dry tables go with the file; no forcing is formed
  for (int L = 2; L <= LA; ++L) {
    IDRY(L) = L % 2;
    NFCLOSED(L) = L;
    IWETMASK(L) = L % 3;
  }
}

TEST(RestartRead, WrittenFileComesBackWithTheDerivedFieldsRebuilt) {
  model_for_reading();
  ScratchDir dir("rstround");
  write_and_put_in_place(dir);
  auto cells = keep<RArr1>({&HP, &H1P, &HPWQ, &HPWQ1, &SFLBED, &QSUME, &AGWELV, &AGWELV1});
  auto faces = keep<RArr1>({&UHDYE, &UHDY1E, &VHDXE, &VHDX1E});
  auto layers = keep<RArr2>({&QQ, &QQ1, &QQLEN, &QQLEN1, &TURBLEN, &SAL, &SAL1, &TEM, &TEM1, &DYE,
                             &DYE1, &SFL, &SFL1, &HBED, &HBED1, &VRDBED, &VRDBED1, &QSUM});
  auto velocities = keep<RArr2>({&U, &U1, &V, &V1});
  auto members = keep<RArr3>({&TOX, &TOX1, &TOXB, &TOXB1, &SED, &SED1, &SEDB, &SEDB1, &SND, &SND1,
                              &SNDB, &SNDB1, &COUTS, &COUTE});
  auto counters = keep<IArr3>({&NOUTS, &NOUTE});
  const RArr1 qch = QCHNV;
  const RArr2 tembl = TEMBL;
  const IArr1 idry = IDRY, nfclosed = NFCLOSED, mask = IWETMASK;
  testing::fill_restart_fields();  // the reader must replace all of it
  IDRY.fill(0);
  NFCLOSED.fill(0);
  IWETMASK.fill(0);
  const int written_at = N;

  const auto r = testing::run_restart(dir, [] { select_restart_reader(); });
  ASSERT_EQ(r.status, 0) << r.console;

  for (const auto& k : cells)
    for (int L = 2; L <= LA; ++L) EXPECT_TRUE(same_to_8_digits((*k.field)(L), k.before(L))) << L;
  // Closed faces carry no flow.
  for (std::size_t i = 0; i < faces.size(); ++i)
    for (int L = 2; L <= LA; ++L) {
      const float open = i < 2 ? SUB(L) : SVB(L);
      EXPECT_TRUE(same_to_8_digits((*faces[i].field)(L), open * faces[i].before(L))) << L;
    }
  for (const auto& k : layers)
    for (int K = k.before.lbound(2); K <= k.before.ubound(2); ++K)
      for (int L = 2; L <= LA; ++L)
        EXPECT_TRUE(same_to_8_digits((*k.field)(L, K), k.before(L, K))) << L << " " << K;
  for (std::size_t i = 0; i < velocities.size(); ++i)
    for (int K = 1; K <= KC; ++K)
      for (int L = 2; L <= LA; ++L) {
        const float open = i < 2 ? SUB(L) : SVB(L);
        EXPECT_TRUE(same_to_8_digits((*velocities[i].field)(L, K), open * velocities[i].before(L, K)));
      }
  for (const auto& k : members)
    for (int m = k.before.lbound(3); m <= k.before.ubound(3); ++m)
      for (int K = k.before.lbound(2); K <= k.before.ubound(2); ++K)
        for (int L = k.field == &COUTS || k.field == &COUTE ? 1 : 2;
             L <= (k.field == &COUTS ? NOBS : k.field == &COUTE ? NOBE : LA); ++L)
          EXPECT_TRUE(same_to_8_digits((*k.field)(L, K, m), k.before(L, K, m)));
  // The step counters come back as ages: stored minus the writer's step.
  for (const auto& k : counters)
    for (std::size_t i = 0; i < k.before.size(); ++i)
      EXPECT_EQ(k.field->data()[i], k.before.data()[i] - written_at);
  EXPECT_TRUE(same_to_8_digits(QCHNV(1), qch(1)));
  // The bed temperatures come through their table, in F7.3.
  for (int m = 1; m <= 8; ++m)
    for (int L = 2; L <= LA; ++L) EXPECT_NEAR(TEMBL(L, m), tembl(L, m), 5.1e-4f);
  EXPECT_EQ(N, 0);
  for (int L = 2; L <= LA; ++L) {
    EXPECT_EQ(IDRY(L), idry(L));
    EXPECT_EQ(NFCLOSED(L), nfclosed(L));
    EXPECT_EQ(IWETMASK(L), mask(L));
    EXPECT_EQ(IWETSTATE(L), mask(L) == 0 ? -1 : 0);
    // Derived: surface potential, face depths from the cell volumes, layer flows.
    EXPECT_FLOAT_EQ(P(L), G * (HP(L) + BELV(L)));
    EXPECT_FLOAT_EQ(P1(L), G * (H1P(L) + BELV(L)));
    const float au = DXFACU(L) * DYFACU(L);
    EXPECT_FLOAT_EQ(HU(L), 0.5f * (DXCELL(L) * DYCELL(L) * HP(L) +
                                   DXCELL(L - 1) * DYCELL(L - 1) * HP(L - 1)) / au);
    EXPECT_FLOAT_EQ(RHP(L) * HP(L), 1.0f);
    for (int K = 1; K <= KC; ++K) EXPECT_FLOAT_EQ(UHDY(L, K), DYFACU(L) * HU(L) * U(L, K));
  }
  for (int K = 1; K <= KC; ++K)
    for (int L : {1, LC}) {
      EXPECT_EQ(U(L, K), 0.0f);
      EXPECT_EQ(SAL1(L, K), 0.0f);
      EXPECT_EQ(SND(L, K, 1), 0.0f);
    }
  EXPECT_EQ(dir.lines("NEWSALT.INP").size(), static_cast<std::size_t>(LA));
  EXPECT_EQ(dir.lines("RSTDXDY.INP").size(), static_cast<std::size_t>(LA - 1));
  EXPECT_EQ(dir.lines("RSTWD.RCK").size(), static_cast<std::size_t>(LA - 1));
}

std::vector<std::string> forcing_calls;
void wind_double() { forcing_calls.push_back("CALTSWIND N=" + std::to_string(N)); }
// A source of 3 m3/s in the bottom layer of every cell and rain of 1e-5
// m/s over the cell's plan area into the top layer.
constexpr float kRain = 1e-5f;
void sources_double(int istl) {
  forcing_calls.push_back("CALQSRC " + std::to_string(istl) + " N=" + std::to_string(N));
  QSUM.fill(0.0f);
  QSUME.fill(0.0f);
  for (int L = 2; L <= LA; ++L) {
    QSUM(L, 1) = 3.0f;
    QSUM(L, KC) += kRain * CELLAREA(L);
    QSUME(L) = QSUM(L, 1) + (KC > 1 ? QSUM(L, KC) : 0.0f);
  }
}

TEST(RestartRead, WithoutWettingAndDryingTheStartTimeGivesWindAndSources) {
  // Still water over a flat bottom: the only vertical flow comes from the
  // sources, the bottom one rising through the interfaces above it and the
  // rain sinking through those below the top layer, each in proportion to
  // the layer thicknesses. The reader runs before the start-up derives the
  // cell plan areas, so they are 0 on entry, as in this model.
  testing::build_restart_model({3, 1, 0, 0, false});
  testing::fill_restart_fields();
  for (RArr1* f : {&UHDYE, &UHDY1E, &VHDXE, &VHDX1E}) f->fill(0.0f);
  for (RArr2* f : {&U, &U1, &V, &V1}) f->fill(0.0f);
  IWETDRY = 0;
  ScratchDir dir("rstforcing");
  write_and_put_in_place(dir);
  W.fill(0.0f);
  W1.fill(0.0f);
  for (int L = 2; L <= LA; ++L) CELLAREA(L) = RCELLAREA(L) = 0.0f;
  forcing_calls.clear();
  members().CALTSWIND = wind_double;
  members().CALQSRC = sources_double;
  const auto r = testing::run_restart(dir, [] { select_restart_reader(); });
  reset_members();
  ASSERT_EQ(r.status, 0) << r.console;
  EXPECT_EQ(forcing_calls, (std::vector<std::string>{"CALTSWIND N=0", "CALQSRC 2 N=0"}));
  for (int L = 2; L <= LA; ++L) {
    const float area = FAREA(L) * DXCELL(L) * DYCELL(L);
    const float rain = kRain * area;
    EXPECT_EQ(QSUME(L), 3.0f + rain);  // the file's sources are replaced
    ASSERT_GT(area, 0.0f);
    EXPECT_EQ(SWVEL(L), 1.0f);
    // W(K) = (sources below K - (K/3) of all sources) / area.
    const float w1 = (3.0f - (3.0f + rain) / 3.0f) / area;
    const float w2 = (3.0f - 2.0f * (3.0f + rain) / 3.0f) / area;
    EXPECT_NEAR(W(L, 1), w1, 1e-6f * w1);
    EXPECT_NEAR(W1(L, 2), w2, 1e-6f * w1);
    EXPECT_EQ(IWETMASK(L), 0);
    EXPECT_EQ(IWETSTATE(L), -1);
  }
}

struct BrokenFile {
  const char* what;
  int keep_lines;             // lines kept from the written file (-1: all)
  int replace_line;           // line replaced by "junk" (-1: none)
  const char* junk;
  std::vector<std::string> message;  // the console lines
  int duplicate_line = -1;    // line written twice (-1: none)
  const char* appended = "";  // lines added after the last one
};

// A file that is cut, garbled, has a line twice or more lines than the
// run's layout stops the read naming the record, the cell and the line of
// the file where the read stood; nothing is taken one line late.
TEST(RestartRead, ReadErrorsNameTheRecordTheCellAndTheLine) {
  // Six cells of 39 records, then group 4 (8 constituents x 3 boundary
  // cells x 2 records, the south cell first), group 5 (6), the link record
  // and the groundwater records of the six cells.
  const int cells_end = 1 + 6 * 39;
  const int last = cells_end + 48 + 6 + 1 + 6;
  const std::string after = "  DATA AFTER THE LAST RECORD: THE FILE HOLDS MORE RECORDS THAN THE RUN'S SETTINGS READ";
  const std::vector<BrokenFile> cases = {
      {"empty file", 0, -1, "", {"  READ ERROR ON FILE RESTART.INP ERR 1000", "  RESTART.INP HOLDS NO LINES"}},
      {"header only", 1, -1, "", {"  READ ERROR ON FILE RESTART.INP ERR 1001 L =     2", "  AT LINE 1 OF RESTART.INP"}},
      {"salinity of cell 3", -1, 1 + 39 + 11, "0.1 x",
       {"  READ ERROR ON FILE RESTART.INP ERR 1013 L =     3", "  AT LINE 52 OF RESTART.INP"}},
      {"no boundary records", cells_end, -1, "",
       {"  READ ERROR ON FILE RESTART.INP ERR 1023 L =     1", "  AT LINE 235 OF RESTART.INP"}},
      {"no sources", cells_end + 48, -1, "",
       {"  READ ERROR ON FILE RESTART.INP ERR 1031 L =     2", "  AT LINE 283 OF RESTART.INP"}},
      {"no link", cells_end + 48 + 6, -1, "",
       {"  READ ERROR ON FILE RESTART.INP ERR 1032 NMD =     1", "  AT LINE 289 OF RESTART.INP"}},
      {"not a number", -1, 1, "NaN 1. 1. 1. 1.",
       {"  READ ERROR ON FILE RESTART.INP ERR 1001 L =     2", "  AT LINE 2 OF RESTART.INP"}},
      {"a value too many", -1, 1 + 39 + 1, "0. 0. 0. 0. 0.",
       {"  READ ERROR ON FILE RESTART.INP ERR 1003 L =     3", "  AT LINE 42 OF RESTART.INP"}},
      // The depths of cell 3 twice: the face flows would be read from them.
      {"depth line twice", -1, -1, "",
       {"  READ ERROR ON FILE RESTART.INP ERR 1003 L =     3", "  AT LINE 42 OF RESTART.INP"}, 1 + 39},
      // The last groundwater record twice: every record reads, one line is
      // left over.
      {"last line twice", -1, -1, "", {"  READ ERROR ON FILE RESTART.INP AT LINE " + std::to_string(last + 1), after},
       last - 1},
      {"line appended", -1, -1, "", {"  READ ERROR ON FILE RESTART.INP AT LINE " + std::to_string(last + 2), after},
       -1, "\n 0.5 0.5\n"},
  };
  model_for_reading();
  IWETDRY = 1;
  ScratchDir dir("rstbroken");
  write_and_put_in_place(dir);
  const auto written = dir.lines("RESTART.INP");
  ASSERT_EQ(static_cast<int>(written.size()), last);
  for (const BrokenFile& c : cases) {
    SCOPED_TRACE(c.what);
    std::string text;
    for (int i = 0; i < static_cast<int>(written.size()); ++i) {
      if (c.keep_lines >= 0 && i >= c.keep_lines) break;
      const std::string line = i == c.replace_line ? std::string(c.junk) : written[static_cast<std::size_t>(i)];
      text += line + "\n";
      if (i == c.duplicate_line) text += line + "\n";
    }
    dir.write("RESTART.INP", text + c.appended);
    const auto r = testing::run_restart(dir, [] { select_restart_reader(); });
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(testing::split_lines(r.console), c.message);
  }
}

TEST(RestartRead, RaisedBottomKeepsTheSurfaceAndTheFaceFlows) {
  model_for_reading();
  IWETDRY = 1;
  ScratchDir dir("rstbelv");
  write_and_put_in_place(dir);
  const RArr1 hp = HP, h1p = H1P, hpwq = HPWQ, hpwq1 = HPWQ1;
  IRSTIN = -1;
  BELV(4) += 0.1f;
  const auto r = testing::run_restart(dir, [] { select_restart_reader(); });
  ASSERT_EQ(r.status, 0);
  const auto lines = testing::split_lines(r.console);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0], "  I,J,BELVOLD,BELVNEW    3    1       -2.00       -1.90");
  for (int L = 2; L <= LA; ++L) {
    const float drop = L == 4 ? 0.1f : 0.0f;
    EXPECT_NEAR(HP(L), hp(L) - drop, 2e-6f);
    EXPECT_NEAR(H1P(L), h1p(L) - drop, 2e-6f);
    EXPECT_NEAR(HPWQ(L), hpwq(L) - drop, 2e-6f);
    EXPECT_NEAR(HPWQ1(L), hpwq1(L) - drop, 2e-6f);
    // The layers carry the depth-integrated flow of each open face.
    for (auto [flow, total] : {std::pair{&UHDY, &UHDYE}, std::pair{&UHDY1, &UHDY1E},
                               std::pair{&VHDX, &VHDXE}, std::pair{&VHDX1, &VHDX1E}}) {
      float sum = 0.0f;
      for (int K = 1; K <= KC; ++K) sum += DZC(K) * (*flow)(L, K);
      EXPECT_NEAR(sum, (*total)(L), 1e-5f * std::fabs((*total)(L)) + 1e-7f);
    }
  }
}

TEST(RestartRead, DepthThatIsNotPositiveStopsAfterTheCheckFiles) {
  for (float depth : {-0.5f, 0.0f}) {
    SCOPED_TRACE(depth);
    model_for_reading();
    IWETDRY = 1;
    HP(3) = depth;
    ScratchDir dir("rstneg");
    write_and_put_in_place(dir);
    const auto r = testing::run_restart(dir, [] { select_restart_reader(); });
    EXPECT_EQ(r.status, 1);
    const auto lines = testing::split_lines(r.console);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].substr(0, 62),
              "  NEGATIVE DEPTH RESTART, L,I,J,HP,H1P =       3      2      1");
    EXPECT_TRUE(dir.exists("NEWSALT.INP"));
    EXPECT_TRUE(dir.exists("RSTDXDY.INP"));
  }
}

}  // namespace
}  // namespace tamo
