// Satellite files after the cell geometry: channel files, groundwater,
// body-force and bed-load files, roughness and organic-carbon files, the
// initial water-column and bed files, and their stops on missing, short
// and faulty files.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "input/cellmap.hpp"
#include "input/sat_files.hpp"
#include "state/bed.hpp"
#include "state/constituents.hpp"
#include "state/controls.hpp"
#include "state/geometry.hpp"
#include "state/grid.hpp"
#include "state/hydro.hpp"
#include "support/grid_fixture.hpp"
#include "support/scratch.hpp"

namespace tamo {
namespace {

using testing::ScratchDir;

std::string head(int n) {
  std::string s;
  for (int i = 0; i < n; ++i) s += "C HEADER LINE " + std::to_string(i + 1) + " 1 2 3\n";
  return s;
}

// A channel cell along I (2,2), one along J (3,2) and a full cell (4,2);
// two layers, kb bed layers, the class counts given; every option off.
void three_cells(int kb = 0, int ntox = 0, int nsed = 0,
                 const std::vector<std::string>& map = {"99999", "96759", "99999"}) {
  testing::reset_grid_controls();
  // The controls are globals that earlier tests change, so they are cleared here. A test must
  // therefore set its own options after this call, or they are lost.
  for (int c = 0; c <= 8; ++c) TRANSW(c) = CLASSOPT(c) = RSTINC(c) = 0;
  IRSTIN = IRESTRAN = 0;
  IMDCHAN = IGWOPT = IFBODY = IBEDLOAD = ISEDSTRB = 0;
  IDOCWC = IPOCWC = IDOCBD = IPOCBD = 0;
  ISEDICO = ICONSOL = ITEMBPRF = NTEMBL = 0;
  KB = kb;
  NTOX = ntox;
  NSED = nsed;
  NCMAX = 4 + ntox + nsed;
  // At least one element is allocated even with no class, so index 1 exists for every class count.
  for (FArray<int, 1>* a : {&ITXPOPT, &ITOXICO}) a->allocate(std::max(ntox, 1));
  for (FArray<float, 1>* a : {&TOXCON0, &TOXBCON0}) a->allocate(std::max(ntox, 1));
  for (FArray<float, 1>* a : {&SEDCON0, &SEDBCON0}) a->allocate(std::max(nsed, 1));
  testing::set_cell_map(map, 2);
  ScratchDir dir("grid");
  // CELLMAP numbers the water cells from 2, so (2,2), (3,2) and (4,2) become cells 2, 3 and 4, and
  // LC is 5. A failed ASSERT leaves only this helper; the calling test goes on.
  ASSERT_EQ(testing::run_with_logs(dir, [] { CELLMAP(); }), 0);
}

int read_in(const ScratchDir& dir, void (*reader)(), std::string* console = nullptr) {
  // A static can be used in a lambda without a capture, which is how the reader gets into the call
  // below. It is set anew on each call, so calls must not overlap.
  static void (*current)() = nullptr;
  current = reader;
  return testing::run_with_logs(dir, [] { current(); }, console);
}

TEST(SatelliteFiles, OrganicCarbonLayoutsFillTheBedLayers) {
  three_cells(4, 1);
  ITXPOPT(1) = 1;
  IDOCWC = IDOCBD = 1;
  IPOCBD = 4;
  ScratchDir dir("carbon");
  // Records in cell order; the leading integers of another cell are not read.
  dir.write("DOCW.INP", head(8) + "1\n9 9 9 1.5 2.5\n1 1 1 3.5 4.5\n0 0 0 5.5 6.5\n");
  // The leading 0 means the records hold values only, and the last 2 is the number of layers
  // given. Cell 2 gets 0.01 and 0.03, and layers 3 and 4 repeat the 0.03 of the deepest layer
  // given.
  dir.write("DOCB.INP", head(8) + "0 2 2\n0.01 0.03\n0.02 0.04\n0.05 0.06\n");
  // These records carry three leading integers although the first flag is 0, unlike those of
  // DOCB.INP. The value is scaled by 1E-6, so 20000 becomes 0.02, and the single layer is repeated
  // through all four.
  dir.write("FOCB.INP", head(8) + "0 0 1\n1 1 1 20000.\n1 1 1 10000.\n1 1 1 0.\n");
  dir.write("PSEUDO_FOCB.INP", head(8) + "1 0 2\n1 1 1 1E6 2E6\n1 1 1 0 0\n1 1 1 0 0\n");
  ASSERT_EQ(read_in(dir, read_roughness_carbon_files), 0);
  EXPECT_EQ(DOCW(2, 1), 1.5f);
  EXPECT_EQ(DOCW(2, 2), 2.5f);
  EXPECT_EQ(DOCW(4, 2), 6.5f);
  const float docb[] = {0.01f, 0.03f, 0.03f, 0.03f};
  for (int k = 1; k <= 4; ++k) EXPECT_EQ(DOCB(2, k), docb[k - 1]) << k;
  for (int k = 1; k <= 4; ++k) EXPECT_FLOAT_EQ(FOCB(2, k), 0.02f) << k;
  // Layer 2 of the file holds 2E6, which scales to 2.0 and is carried down to layer 4. The result
  // is not limited to 1.
  EXPECT_FLOAT_EQ(PFOCB(2, 4), 2.0f);
}

TEST(SatelliteFiles, BedFilesFillTheirLayersOverTheUniformValues) {
  three_cells(3, 1, 1);
  TRANSW(5) = TRANSW(6) = 1;
  ITOXICO(1) = 2;
  ISEDICO = 2;
  // The uniform values 4, 9 and 7 differ from the 6 and 5 of the files, so each check below shows
  // which source filled a layer.
  TOXBCON0(1) = 4.0f;
  SEDBCON0(1) = 9.0f;
  SEDCON0(1) = 7.0f;
  // Set to a nonzero value so that an unwanted fill of the temperature field would show up as 20
  // instead of 0.
  TEMREF = 20.0f;
  ScratchDir dir("bed");
  // TOXW.INP is not needed: the first toxic starts its water column uniform.
  dir.write("TOXB.INP", head(8) + "0 0 1\n6.\n6.\n6.\n");
  dir.write("SEDB.INP", head(8) + "0 0 1\n5.\n5.\n5.\n");
  ASSERT_EQ(read_in(dir, read_initial_field_files), 0);
  EXPECT_EQ(TOXBIC(3, 1, 1), 6.0f);
  EXPECT_EQ(TOXBIC(3, 3, 1), 4.0f);  // below the file's layers: the uniform value
  EXPECT_EQ(SEDBIC(3, 1, 1), 5.0f);
  // SEDB.INP gives one layer. Layer 2 is 0 and not the uniform 9, whereas the toxic above keeps
  // its uniform 4 below the file's layer.
  EXPECT_EQ(SEDBIC(3, 2, 1), 0.0f);  // a sediment block clears its class first
  EXPECT_EQ(SEDWIC(3, 2, 1), 7.0f);
  // Temperature is not transported: its field is not filled, whatever the
  // reference temperature an earlier run left.
  EXPECT_EQ(TEMIC(2, 1), 0.0f);
}

// Two channel cells along I, (2,2) and (4,2), with one along J between
// them, 1 m wide across their flow.
void channel_cells() {
  three_cells(0, 0, 0, {"99999", "96769", "99999"});
  DXCELL.allocate(LC);
  DYCELL.allocate(LC);
  for (int l = 1; l <= LC; ++l) DXCELL(l) = DYCELL(l) = 1.0f;
}

TEST(SatelliteFiles, ChannelSectionsAreScaledAndJunctionsSorted) {
  channel_cells();
  IMDCHAN = 2;
  I1DCHAN = 1;
  ScratchDir dir("channels");
  // The record names the host (2,2), the partner along I (3,2) and the partner along J (1,1). The
  // 0.5 of the second line is the weight checked as MDCHWT.
  dir.write("MODCHAN.INP", head(8) + "1 0 0\n0 0 0.5\n1 2 2 3 2 1 1 -1. -1.\n");
  // Feet to metres; flag 0: elevations from the reference elevation.
  dir.write("CHANSEC.INP", head(21) +
                               "2 2 0 2 2.0 0.3048\n2.0 100. 10. 5.\n5.0 200. 20. 6.\n"
                               "4 2 1 3 0.0 1.0\n0.5 1. 1. 0.\n1.0 2. 2. 0.\n2.0 3. 3. 0.\n"
                               "3 2 1 2 0.0 1.0\n1.0 50. 5. 2.\n2.0 60. 6. 2.\n");
  dir.write("CHANJUN.INP", head(17) + "2\n3 2 3 7\n2 2 1 4\n");
  ASSERT_EQ(read_in(dir, read_channel_files), 0);
  ASSERT_EQ(NMDCH, 1);
  EXPECT_EQ(LCHNH(1), 2);
  EXPECT_EQ(LCHNU(1), 3);
  EXPECT_EQ(LCHNV(1), 1);  // (1, 1): no partner
  EXPECT_EQ(QCHNU(1), 0.0f);
  EXPECT_EQ(MDCHWT, 0.5f);
  EXPECT_EQ(NCHSEC(2), 2);
  EXPECT_FLOAT_EQ(ZCHSEC(1, 2), 0.0f);
  // With flag 0 the reference 2.0 is subtracted before scaling: (5.0 - 2.0) x 0.3048 = 0.9144, and
  // the first point gives 0.
  EXPECT_FLOAT_EQ(ZCHSEC(2, 2), 3.0f * 0.3048f);
  // Areas take the square of the length factor: 100 x 0.3048 x 0.3048 = 9.2903. The width-like
  // columns take it once, as the next check shows.
  EXPECT_NEAR(ACHSECX(1, 2), 9.2903f, 1e-4f);
  EXPECT_FLOAT_EQ(BCHSECX(2, 2), 20.0f * 0.3048f);
  EXPECT_FLOAT_EQ(CCHSECY(1, 2), 0.0f);
  EXPECT_EQ(NCHSEC(4), 3);
  // Records are stored by cell and not by file order: (3,2) comes last in the file but is cell 3.
  // Being a cell along J, it puts its areas in the Y table and has unit areas in the X table.
  EXPECT_EQ(ACHSECY(1, 3), 50.0f);
  EXPECT_EQ(ACHSECY(2, 4), 1.0f);  // a cell along I has unit areas along J
  EXPECT_EQ(ZCHSEC(1, 3), 1.0f);  // flag 1: absolute elevations
  EXPECT_EQ(ACHSECX(1, 3), 1.0f);
  EXPECT_EQ(NJUNX, 1);  // the kind-3 junction is passed over
  EXPECT_EQ(NJUNY, 0);
  // The skipped junction leaves no gap, so the second record becomes entry 1, with cell 2 and
  // layer 4.
  EXPECT_EQ(LJUNX(1), 2);
  EXPECT_EQ(KJUNX(1), 4);

  // Any other layout reads the header lines only.
  IMDCHAN = 3;
  // With the sections off, neither CHANSEC.INP nor CHANJUN.INP is needed in the new directory.
  // NMDCH must fall back to 0 from the 1 of the first read.
  I1DCHAN = 0;
  ScratchDir other("channels");
  other.write("MODCHAN.INP", head(8));
  ASSERT_EQ(read_in(other, read_channel_files), 0);
  EXPECT_EQ(NMDCH, 0);
}

// A section the lookup cannot interpolate in stops the read, naming the
// cell and the point.
TEST(SatelliteFiles, ChannelSectionsThatCannotBeInterpolatedStopTheRead) {
  // Valid sections for (3,2) and (4,2), with depth rising from 1 to 2 and area from 5 to 6. Most
  // cases put a faulty section for (2,2) in front; in the full-cell case the map makes (4,2)
  // itself the fault.
  const std::string good = "3 2 1 2 0. 1.\n1. 5. 1. 0.\n2. 6. 1. 0.\n4 2 1 2 0. 1.\n1. 5. 1. 0.\n2. 6. 1. 0.\n";
  struct Case {
    const char* what;
    std::vector<std::string> map;
    std::string sections;
    float cross_width;
    std::string message;
  };
  const Case cases[] = {
      {"section of a full cell", {"99999", "96759", "99999"}, "2 2 1 2 0. 1.\n1. 5. 1. 0.\n2. 6. 1. 0.\n" + good, 1.0f,
       " CHANSEC.INP: THE CELL I,J = 4,2 HAS CELL TYPE 5: ONLY CHANNEL CELLS (TYPE 6 OR 7) TAKE A SECTION"},
      {"one point", {"99999", "96769", "99999"}, "2 2 1 1 0. 1.\n1. 5. 1. 0.\n" + good, 1.0f,
       " CHANSEC.INP: THE CELL I,J = 2,2 HAS 1 SECTION POINTS: AT LEAST 2 ARE NEEDED"},
      {"falling depth", {"99999", "96769", "99999"}, "2 2 1 2 0. 1.\n2. 5. 1. 0.\n1. 6. 1. 0.\n" + good, 1.0f,
       " CHANSEC.INP: THE CELL I,J = 2,2: THE DEPTH AND THE AREA OF SECTION POINT 2 DO NOT BOTH EXCEED THOSE OF POINT 1"},
      {"equal areas along J", {"99999", "96769", "99999"},
       "2 2 1 2 0. 1.\n1. 5. 1. 0.\n2. 6. 1. 0.\n3 2 1 3 0. 1.\n1. 5. 1. 0.\n2. 6. 1. 0.\n3. 6. 1. 0.\n"
       "4 2 1 2 0. 1.\n1. 5. 1. 0.\n2. 6. 1. 0.\n",
       1.0f, " CHANSEC.INP: THE CELL I,J = 3,2: THE DEPTH AND THE AREA OF SECTION POINT 3 DO NOT BOTH EXCEED"},
      {"card width across the flow", {"99999", "96769", "99999"}, "2 2 1 2 0. 1.\n1. 5. 1. 0.\n2. 6. 1. 0.\n" + good,
       100.0f, " CHANSEC.INP: THE CELL I,J = 2,2 HAS DYCELL =  1.0000E+02 M: A CHANNEL CELL IS 1 M WIDE"},
  };
  for (const Case& c : cases) {
    three_cells(0, 0, 0, c.map);
    DXCELL.allocate(LC);
    DYCELL.allocate(LC);
    // The width goes into both sizes, so 100 also reaches DYCELL of (2,2), the size across the
    // flow of a cell along I.
    for (int l = 1; l <= LC; ++l) DXCELL(l) = DYCELL(l) = c.cross_width;
    I1DCHAN = 1;
    IMDCHAN = 0;
    ScratchDir dir("sections");
    dir.write("CHANSEC.INP", head(21) + c.sections);
    // No junctions are listed, so the stop can only come from the sections.
    dir.write("CHANJUN.INP", head(17) + "0\n");
    std::string console;
    EXPECT_NE(read_in(dir, read_channel_files, &console), 0) << c.what;
    EXPECT_NE(console.find(c.message), std::string::npos) << c.what << ": " << console;
    EXPECT_NE(dir.read("TAMOLOG.OUT").find(c.message), std::string::npos) << c.what;
  }
  I1DCHAN = 0;
}

TEST(SatelliteFiles, GroundwaterBodyForceAndBedLoadFiles) {
  three_cells();
  IGWOPT = 1;
  IFBODY = 2;
  IBEDLOAD = 1;
  ScratchDir dir("hydro");
  dir.write("GWATER.INP", head(6) + "0\n");
  dir.write("FBODY.INP", head(7) + "1. 2.\n2 2 0.001 0.5\n3 2 0.002 0.5\n4 2 0.003 0.5\n");
  dir.write("SEDBLBC.INP", head(12) + "2\n2 2 3 2 1\n4 2 0 2 2\n");
  ASSERT_EQ(read_in(dir, read_groundwater_bodyforce_files), 0);
  EXPECT_EQ(IGWATER, 0);
  // The file holds just the option 0 and no coefficients, so this is a default value and not one
  // read.
  EXPECT_EQ(GWCOEF1, 1.0E-12f);
  EXPECT_EQ(FBODYX(2, 2), 0.001f);
  // With IFBODY = 2 the force enters the upper of the two layers only, and layer 1 stays 0. The
  // factors 1 and 2 apply to the X and Y values, so 0.5 becomes 1.0 in the check below.
  EXPECT_EQ(FBODYX(2, 1), 0.0f);
  EXPECT_EQ(FBODYY(4, 2), 1.0f);
  ASSERT_EQ(NSBLBC, 2);
  EXPECT_EQ(LSBLBCD(1), 3);
  // The second record gives column 0 for its downstream cell, which is stored as index 0 for no
  // cell.
  EXPECT_EQ(LSBLBCD(2), 0);
  EXPECT_EQ(KSBLBC(2), 2);
}

TEST(SatelliteFiles, MissingShortAndFaultyFilesStopNamingTheFile) {
  struct Case {
    const char* what;
    std::function<void()> controls;
    // A plain function pointer, because read_in keeps it in a static of that type; the controls
    // may be any callable.
    void (*reader)();
    const char* file;
    std::string text;  // empty: the file is missing
    const char* message;
  };
  const Case cases[] = {
      {"salinity file ends early", [] { TRANSW(1) = CLASSOPT(1) = 1; }, read_initial_field_files, "SALT.INP",
       head(4) + "0\n30. 30.\n30. 30.\n", "  READ ERROR FOR FILE SALT.INP "},
      {"temperature file missing", [] { TRANSW(2) = CLASSOPT(2) = 1; }, read_initial_field_files, "TEMP.INP",
       "", " THE INPUT FILE TEMP.INP WAS NOT FOUND IN THE WORKING DIRECTORY"},
      {"bed layers beyond the bed",
       [] {
         TRANSW(6) = 1;
         // The file announces 5 layers while the loop below sets up a bed of 2.
         ISEDICO = 2;
       },
       read_initial_field_files, "SEDB.INP", head(8) + "0 0 5\n1 2 3 4 5\n", "THE LAYER COUNT NL = 5 OF FILE SEDB.INP"},
      {"consolidation zone without a surface condition",
       [] {
         TRANSW(6) = 1;
         ICONSOL = 9;
         IRSTIN = 1;  // the bed comes from the restart: no bed property files
         RSTINC(6) = RSTINC(7) = 1;
       },
       read_initial_field_files, "CONSOLMAP.INP", head(6) + "0\n1\n5\n2\n",
       " CONSOLIDATION ZONE 5 ABOVE 3 ON LINE 9 OF FILE CONSOLMAP.INP"},
      {"letter in a carbon value",
       [] {
         ITXPOPT(1) = 1;
         // The flag 0 means no leading integers, so the x is read as the second layer's value of
         // the second cell.
         IDOCWC = 1;
       },
       read_roughness_carbon_files, "DOCW.INP", head(8) + "0\n1. 2.\n1. x\n", "  READ ERROR FOR FILE DOCW.INP "},
      {"section on a closed cell", [] { I1DCHAN = 1; }, read_channel_files, "CHANSEC.INP",
       head(21) + "1 1 0 0 0. 1.\n", "THE CELL I,J = 1,1 OF RECORD 1 OF FILE CHANSEC.INP IS NOT A WATER CELL"},
      {"channel partner on a closed cell", [] { IMDCHAN = 1; }, read_channel_files, "MODCHAN.INP",
       head(8) + "2 0 0\n0 0 0.5\n1 2 2 3 2 1 1\n1 3 2 1 2 1 1\n",
       "  THE CELL I,J = 1,2 OF RECORD 2 OF FILE MODCHAN.INP IS NOT A WATER CELL OF THE GRID"},
      {"body forces end early", [] { IFBODY = 1; }, read_groundwater_bodyforce_files, "FBODY.INP",
       head(7) + "1. 1.\n2 2 0. 0.\n", "END OF FILE WHILE READING FILE FBODY.INP"},
      {"zero soil-water porosity", [] { IGWOPT = 1; }, read_groundwater_bodyforce_files,
       "GWATER.INP", head(6) + "1\n0.5 0. 1.E-6\n",
       " THE SOIL-WATER POROSITY (VALUE 2 OF RECORD 2 OF \"GWATER.INP\") IS  0.0000E+00"},
  };
  for (const Case& c : cases) {
    three_cells(2, 1, 1);
    // The controls must follow three_cells, which clears the options they switch on.
    c.controls();
    ScratchDir dir("faults");
    if (!c.text.empty()) dir.write(c.file, c.text);
    std::string console;
    EXPECT_NE(read_in(dir, c.reader, &console), 0) << c.what;
    EXPECT_NE(console.find(c.message), std::string::npos) << c.what << ": " << console;
    EXPECT_NE(dir.read("TAMOLOG.OUT").find(c.message), std::string::npos) << c.what;
  }
  // IGWATER needs this line because three_cells clears IGWOPT but not IGWATER, and the porosity
  // case reads a 1 into it.
  IGWOPT = IGWATER = 0;  // no soil water for the tests that follow
  ICONSOL = IRSTIN = 0;
  // Clears the whole array, where three_cells goes through the indices 0 to 8.
  RSTINC.fill(0);
}

}  // namespace
}  // namespace tamo
