// The water-quality control file and its map and kinetics files, read on a
// basin of 3 x 3 cells with two layers and two zones: the listing, the
// state it fills, the files it creates, and its stops on bad input.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "state/clock.hpp"
#include "state/constituents.hpp"
#include "state/controls.hpp"
#include "state/drivers.hpp"
#include "state/grid.hpp"
#include "state/waterquality.hpp"
#include "support/scratch.hpp"
#include "waterquality/wq_deck.hpp"

namespace tamo {
namespace {

using testing::name_line;
using testing::read_wq_control;
using testing::ScratchDir;
using testing::WqDeck;

// Feeds the reader complete sets of input files, each with at most a few deliberate changes, and
// checks the status, the console, the listing and the global state. WqDeck holds the cards of the
// control file in data and the companion files in files; a test edits these texts, writes them to
// a scratch directory and calls read_wq_control. Table-driven tests keep the edit as a function
// applied to a fresh deck, so no case inherits another's change. Failing cases expect status 1 and
// the exact console text, which must also reach the log file.
std::string expected_listing() {
  std::ifstream in(std::string(TAMO_TEST_DATA) + "/waterquality/WQ3D.OUT", std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// Everything the reader fills, flattened, to compare two readings.
std::vector<float> state_digest() {
  std::vector<float> d;
  // Copies the whole storage of a field, dummy cells included, so a difference outside the water
  // cells shows up too.
  const auto add = [&](const auto& a) { d.insert(d.end(), a.data(), a.data() + a.size()); };
  add(WQWC), add(WQWCO), add(CHLWQ), add(PO4DWQ), add(SADWQ), add(TAMPWQ), add(PSLWQ), add(NPSLWQ);
  add(MALGCELL), add(PSHADE), add(KMV), add(KBP), add(MUD), add(FNH4), add(BFO2), add(ATMCWQ);
  add(TTGROWC), add(TTNITR), add(TTFCB1), add(TTCODX), add(WQTDKR), add(PMC), add(WSS), add(REAC), add(KCD);
  add(CBWQS), add(CBWQE);
  for (const auto* a : {&IWQZMAP, &LPSWQ, &ICWQTS})
    for (std::size_t n = 0; n < a->size(); ++n) d.push_back(static_cast<float>(a->data()[n]));
  // Two digests are compared element by element with ==, so no tolerance applies, and a NaN in
  // either one would make them unequal.
  for (float v : {SALHALF, CCHLC, AANOX, KPO4P, KSAP, DTWQ, WSM, MALGMIN, KTBFLX}) d.push_back(v);
  for (int v : {IWQRST, IWQBEN, IWQTSBEG, IWQTSEND, IWQTSDT, IWQDIUDT, LWQTS(1), LWQTS(2), IWQKA(2)})
    d.push_back(static_cast<float>(v));
  return d;
}

// The line number of the first line of the text that holds `part`.
long line_of(const std::string& text, const std::string& part) {
  const std::size_t at = text.find(part);
  return at == std::string::npos ? -1 : 1 + static_cast<long>(std::count(text.begin(), text.begin() + at, '\n'));
}

TEST(WqControlFile, BothLayoutsGiveTheHandCheckedListingAndTheSameState) {
  std::vector<float> states[2];
  for (int mode = 0; mode < 2; ++mode) {
    SCOPED_TRACE(mode == 0 ? "comment mode" : "heading mode");
    // A new directory for each pass keeps the output of the first layout from standing in for that
    // of the second.
    ScratchDir dir("wqgold");
    WqDeck deck;
    deck.write(dir, mode == 0);
    std::string console;
    ASSERT_EQ(read_wq_control(dir, &console), 0) << console;
    EXPECT_EQ(dir.read("WQ3D.OUT"), expected_listing());
    // The restart layout and the negative-concentration log start with their
    // title lines alone.
    EXPECT_EQ(dir.read("WQWCRST.OUT"),
              "    L    K          BC          BD          BG        RPOC        LPOC         DOC        RPOP"
              "        LPOP         DOP        PO4T        RPON        LPON         DON         NH4         NO3"
              "          SU          SA         COD          O2         TAM         FCB\n");
    EXPECT_EQ(dir.read("WQNEG.LOG"), "* NEGATIVE CONCENTRATION OCCURS:\nNAME    ITNWQ    L    I    J    K       CONC\n");
    EXPECT_EQ(IWQRST, 1);
    EXPECT_EQ(IWQBEN, 2);
    // An ordinary successful reading prints nothing to the console.
    EXPECT_EQ(console, "");
    states[mode] = state_digest();
  }
  EXPECT_EQ(states[0], states[1]);
}

TEST(WqControlFile, FillsTheStateTheListingShows) {
  ScratchDir dir("wqstate");
  WqDeck deck;
  deck.write(dir, true);
  ASSERT_EQ(read_wq_control(dir), 0);
  // Time-series cells (3,3) and (4,2); the macroalgae flag in slot 22.
  EXPECT_EQ(LWQTS(1), 6);
  // Water cells are numbered row by row from 2, so L = 2 + (I - 2) + 3 (J - 2): cell (3,3) gives 2
  // + 1 + 3 = 6 and cell (4,2) gives 4. The other cell numbers in this test follow the same rule.
  EXPECT_EQ(LWQTS(2), 4);
  EXPECT_EQ(ICWQTS(22, 2), 1);
  EXPECT_EQ(ICWQTS(21, 2), 0);
  // Macroalgae in the bottom layer of the two listed cells only; the record
  // after the one with I = 0 is not read.
  for (int L = 1; L <= LC; ++L) {
    // Cells 2 and 10 are (2,2) and (4,4), the first and last water cells. The loop also covers the
    // dummy cells 1 and LC, which must stay without macroalgae.
    const bool listed = L == 2 || L == 10;
    EXPECT_EQ(MALGCELL(L), listed ? 1.0f : 0.0f) << L;
    EXPECT_EQ(WQWC(L, 1, 22), listed ? 5.0f : 0.0f) << L;
    EXPECT_EQ(WQWC(L, 2, 22), 0.0f) << L;
    // A cell without a record keeps the factor 1, full light; cell 10 is listed and has 1 as well.
    EXPECT_EQ(PSHADE(L), L == 2 ? 0.8f : 1.0f) << L;
  }
  // The constant state in every cell and layer, the dummy cells in the copy too.
  for (int K = 1; K <= 2; ++K)
    for (int L = 1; L <= LC; ++L) {
      EXPECT_EQ(WQWC(L, K, 19), 8.0f);
      EXPECT_EQ(WQWC(L, K, 21), 100.0f);
    }
  EXPECT_EQ(WQWCO(1, 2, 19), 8.0f);
  EXPECT_EQ(WQWCO(LC, 1, 6), 2.0f);
  // Only the dummy cells of the copy are filled here; an interior cell such as 5 still holds 0.
  EXPECT_EQ(WQWCO(5, 1, 6), 0.0f);
  // Zones: zone 2 from its "KINETICS.INP" record, zone 1 from the record
  // that names it; the east column of cells in zone 2 in both layers.
  EXPECT_EQ(IWQKA(2), 2);
  // Records are stored by the zone number they carry and not by their place in the file, where
  // zone 2 comes first.
  EXPECT_FLOAT_EQ(WQKRO(1), 3.933f);
  EXPECT_FLOAT_EQ(KCD(2), 10.0f);
  EXPECT_EQ(REAC(1), 1.5f);  // the settling card's value, not the light card's
  EXPECT_EQ(PMC(2), 2.5f);
  EXPECT_EQ(WSG(2), 0.3f);
  for (int K = 1; K <= 2; ++K)
    for (int L = 2; L <= LA; ++L) EXPECT_EQ(IWQZMAP(L, K), (L - 1) % 3 == 0 ? 2 : 1) << L << " " << K;
  // Benthic map: mud 40 % in the middle column, zones 2 and 3 in the top row.
  EXPECT_FLOAT_EQ(MUD(3), 0.4f);
  EXPECT_EQ(IZMUD(9), 2);
  EXPECT_EQ(IZSAND(9), 3);
  // Benthic fluxes stay in cell 1 with the varying option; boundary cells.
  EXPECT_EQ(FNH4(1), 0.02f);
  EXPECT_EQ(FNH4(5), 0.0f);
  EXPECT_EQ(ICBEWQ(2), 4);
  EXPECT_EQ(JCBEWQ(2), 3);
  EXPECT_EQ(IWQOBE(1, 21), 1);
  EXPECT_EQ(CBWQS(1, 2, 7), 2.0f);
  // Point source at (3,3) in every layer; non-point loads per cell area.
  EXPECT_EQ(LPSWQ(6, 1), 1);
  // The source is marked in both layers of its cell; the neighbouring cell 5 stays unmarked.
  EXPECT_EQ(LPSWQ(6, 2), 1);
  EXPECT_EQ(LPSWQ(5, 1), 0);
  // The load per area times the cell area of 10000 m2 gives 1000 per day. It enters the top layer,
  // layer 2, and leaves layer 1 at 0.
  EXPECT_FLOAT_EQ(NPSLWQ(5, 2, 3), 0.1f * 10000.0f);
  EXPECT_EQ(NPSLWQ(5, 1, 3), 0.0f);
  EXPECT_FLOAT_EQ(NPSLWQ(5, 1, 0), 0.001f);
  // This variable gets its load from a concentration and a discharge: 0.1 * 0.001 * 86400 s = 8.64
  // per day.
  EXPECT_FLOAT_EQ(NPSLWQ(1, 1, 19), 0.1f * 0.001f * 86400.0f);
  EXPECT_FLOAT_EQ(ATMCWQ(21), 0.01f);
  EXPECT_EQ(RSTOFN, "WQWCRST.OUT");
  EXPECT_EQ(PSLFN, "WQPSL.INP");
}

// One fault in one file, and the line its stop names.
struct ReadFault {
  const char* name;
  // Applied to a default deck before it is written, so everything but this one fault can be read.
  std::function<void(WqDeck&)> change;
  std::string file;
  bool end_of_file;   // else a bad value
  // Left empty for an end of file, where the expected line is counted from the length of the file
  // instead.
  std::string at;     // the text of the faulty line in the file
};

TEST(WqControlFile, ReadErrorsNameTheFileAndTheLine) {
  const ReadFault cases[] = {
      {"control card", [](WqDeck& d) { d.data["C3"] = "1 1 2 X 1 1 1 0 1"; }, "WQ3DWC.INP", false,
       "1 1 2 X 1 1 1 0 1"},
      {"kinetic card", [](WqDeck& d) { d.data["C20"] = "0.5 0.5 0.5 0.5 0.5 0.5 0.5 0.5 1.0.1"; }, "WQ3DWC.INP",
       false, "1.0.1"},
      {"point source", [](WqDeck& d) { d.data["PSR"] = "3 3 1 0 0.5 1 1 1 1 1 1\n1 1 1 1 1 1 1\n2 1 1 1 1 8 a b"; },
       "WQ3DWC.INP", false, "2 1 1 1 1 8 a b"},
      {"file names cut short",
       [](WqDeck& d) { d.data["FN"] = name_line("NONE") + "\n" + name_line("NONE"); }, "WQ3DWC.INP", true, ""},
      {"fewer zone records", [](WqDeck& d) { d.files["KINETICS.INP"] = "# zones\n2 2 2.0 1.0 1.0 0.0 0 0.5 1 1 1\n"; },
       "KINETICS.INP", true, ""},
      {"zone map value",
       [](WqDeck& d) { d.files["WQWCMAP.INP"].replace(d.files["WQWCMAP.INP"].find("3 3 1 1"), 7, "3 3 1 Z"); },
       "WQWCMAP.INP", false, "3 3 1 Z"},
      {"benthic map cut short",
       [](WqDeck& d) {
         std::string& f = d.files["WQBENMAP.INP"];
         // Cuts the last record down to three values. The reader looks for the missing ones on the
         // next line and meets the end of the file.
         f = f.substr(0, f.rfind("4 4 60.0")) + "4 4 60.0\n";
       },
       "WQBENMAP.INP", true, ""},
      {"macroalgae value",
       [](WqDeck& d) { d.files["MACALGMP.INP"] = "# map\n2 2 0.8 0.25 0.15 six 1.0 12.0 0.3 0.25 2.0\n"; },
       "MACALGMP.INP", false, "six"},
  };
  for (const ReadFault& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDir dir("wqread");
    WqDeck deck;
    c.change(deck);
    deck.write(dir, false);
    std::string console;
    ASSERT_EQ(read_wq_control(dir, &console), 1);
    const std::string text = dir.read(c.file);
    // At an end of file the expected number is that of the last line, which equals the count of
    // line breaks because the text ends with one. For a bad value it is the line that holds the
    // faulty text.
    const long line = c.end_of_file ? std::count(text.begin(), text.end(), '\n') : line_of(text, c.at);
    const std::string msg = std::string(c.end_of_file ? " END OF FILE" : " INVALID VALUE") +
                            " WHILE READING FILE " + c.file + " AT LINE " + std::to_string(line);
    // Equality and not a search: the stop must print this single line and nothing else.
    EXPECT_EQ(console, msg + "\n");
    EXPECT_NE(dir.read("TAMOLOG.OUT").find(msg), std::string::npos);
  }
}

TEST(WqControlFile, MissingFilesStopAndAnEmptyMacroalgaeMapIsAnEmptyList) {
  for (const char* file : {"WQ3DWC.INP", "KINETICS.INP", "WQWCMAP.INP", "WQBENMAP.INP", "MACALGMP.INP"}) {
    SCOPED_TRACE(file);
    ScratchDir dir("wqmissing");
    WqDeck().write(dir, true);
    std::filesystem::remove(dir.file(file));
    std::string console;
    ASSERT_EQ(read_wq_control(dir, &console), 1);
    EXPECT_EQ(console, std::string(" THE INPUT FILE ") + file + " WAS NOT FOUND IN THE WORKING DIRECTORY\n");
    // The failed opening must not leave an empty file behind, which a later run would find and
    // read as input.
    EXPECT_FALSE(dir.exists(file));
  }
  ScratchDir dir("wqempty");
  WqDeck deck;
  // An empty file is valid, unlike a missing one: it lists no cells, so the reading succeeds and
  // all flags stay 0.
  deck.files["MACALGMP.INP"] = "";
  deck.write(dir, true);
  ASSERT_EQ(read_wq_control(dir), 0);
  for (int L = 1; L <= LC; ++L) EXPECT_EQ(MALGCELL(L), 0.0f);
}

// A change of the model and the last line of the stop on the console.
struct Stop {
  const char* name;
  std::function<void(WqDeck&)> change;
  std::string text;
  // The default lets cases without an explanatory line leave this out; where it is given, the
  // console must show it before the stop text.
  std::string console_before = "";  // a console line before the stop text
};

std::string with(std::string s, const std::string& from, const std::string& to) {
  // Replaces the first occurrence only. The searched text must be present, since replace throws
  // std::out_of_range when find returns npos, which exposes a case that no longer fits the default
  // deck. The string is taken by value, so the caller's text changes only when the result is
  // assigned back.
  s.replace(s.find(from), from.size(), to);
  return s;
}

TEST(WqControlFile, StopsWithTheReasonOnBadInput) {
  // Edits one name on the file-name card. The cases using it show that a name with a path, the
  // name of the control file in other letter case, and a name already taken by another output are
  // all refused.
  const auto fn = [](WqDeck& d, const char* from, const char* to) { d.data["FN"] = with(d.data["FN"], from, to); };
  // Some numbers behind the cases: blocks of 2 x 4 hold 8 cells where LA-1 is 9. A map layer takes
  // nine records, so the first record of layer 2 is record 10. Cell (3,3) is the fifth in row
  // order, hence record 5 of the benthic map. Repeating a cell there makes ten records for nine
  // cells, which is refused just as a missing one is.
  const Stop cases[] = {
      {"model size", [](WqDeck& d) { d.data["C3"] = "1 3 2 1 1 1 1 0 1"; },
       " IWQM (CARD 3 ITEM 2) IS 3: 1 (21 VARIABLES) OR 2 (9 VARIABLES)", "** ERROR!!! INVALID IWQM VALUE **\n"},
      {"benthic option", [](WqDeck& d) { d.data["C3"] = "1 1 3 1 1 1 1 0 1"; },
       " IWQBEN (CARD 3 ITEM 3) IS 3: 0 (CONSTANT BENTHIC FLUXES), 1 (SEDIMENT DIAGENESIS) OR 2 (BENTHIC FLUXES BY "
       "ZONE AND DAY)",
       "** ERROR!!! INVALID IWQBEN VALUE **\n"},
      {"silica in the small version", [](WqDeck& d) { d.data["C3"] = "1 2 2 1 1 1 1 0 1"; },
       "** ERROR!!! INCOMPATIBLE IWQM & IWQSI"},
      {"zones above capacity", [](WqDeck& d) { d.data["C4"] = "3 1 1 3 3 0 0 22"; },
       "ERROR!! IWQZ SHOULD BE <= NWQZ"},
      {"variables other than 21", [](WqDeck& d) { d.data["C1"] = "1 22 2 2 3 2 21 3 2 26 0 1"; },
       "ERROR!! NWQV SHOULD BE 21"},
      {"series interval not a multiple", [](WqDeck& d) { d.data["C3"] = "7 1 2 1 1 1 1 0 1"; },
       "ERROR!! IWQTSDT SHOULD BE MULTIPLE OF IWQDT"},
      {"interval of card 3 zero", [](WqDeck& d) { d.data["C3"] = "0 1 2 1 1 1 1 0 1"; },
       "ERROR!! IWQDT OF CARD 3 SHOULD BE > 0"},
      {"time-series cell on land", [](WqDeck& d) { d.data["TS"] = with(d.data["TS"], "4 2 0", "1 1 0"); },
       "ERROR!! INVALID (I,J): TIME-SERIES LOCATION"},
      {"three cells on the east side", [](WqDeck& d) { d.data["OB"] = "1 0 3 0"; },
       "ERROR!! NWQOBE SHOULD <= NBBEM"},
      {"boundary cell on land", [](WqDeck& d) { d.data["S3"] = with(d.data["S3"], "3 2", "5 2"); },
       "  THE CELL I,J = 5,2 OF CELL 1 OF THE SOUTH BOUNDARY BOTTOM CARD OF FILE WQ3DWC.INP IS NOT A WATER CELL OF "
       "THE GRID"},
      {"point sources above capacity", [](WqDeck& d) { d.data["PS"] = "3 0"; }, "ERROR!! IWQPS SHOULD BE <= NWQPS"},
      {"point source on land", [](WqDeck& d) { d.data["PSR"] = with(d.data["PSR"], "3 3 1 0", "1 3 1 0"); },
       "ERROR!! INVALID (I,J) IN FILE WQ3DWC.INP FOR PSL", "\n I,J =     1    3\n"},
      {"point source outside the grid",
       [](WqDeck& d) { d.data["PSR"] = with(d.data["PSR"], "3 3 1 0", "9 3 1 0"); },
       "ERROR!! INVALID (I,J) IN FILE WQ3DWC.INP FOR PSL", "\n I,J =     9    3\n"},
      {"point source above the top layer",
       [](WqDeck& d) { d.data["PSR"] = with(d.data["PSR"], "3 3 1 0", "3 3 3 0"); },
       "ERROR!! INVALID K OR NS IN FILE WQ3DWC.INP FOR PSL", " POINT SOURCE    1: K, NS =     3    0\n"},
      {"point-source series not read", [](WqDeck& d) { d.data["PSR"] = with(d.data["PSR"], "3 3 1 0", "3 3 1 1"); },
       "ERROR!! INVALID K OR NS IN FILE WQ3DWC.INP FOR PSL", " POINT SOURCE    1: K, NS =     1    1\n"},
      {"restart name without the option",
       [](WqDeck& d) { d.data["C4"] = "2 1 0 3 3 0 0 22"; }, "ERROR!! INVALID IWQORST/RSTOFN"},
      {"lower-case none", [&](WqDeck& d) { d.data["C4"] = "2 0 1 3 3 0 0 22"; fn(d, "WQNEG.LOG", "none"); },
       "ERROR!! INVALID IWQNC/NCOFN"},
      {"restart file outside the directory", [&](WqDeck& d) { fn(d, "WQWCRST.OUT", "../WQWCRST.OUT"); },
       "ERROR!! UNSAFE FILE NAME ON FILE-NAME CARD: ../WQWCRST.OUT"},
      {"restart file over the control file", [&](WqDeck& d) { fn(d, "WQWCRST.OUT", "wq3dwc.inp"); },
       "ERROR!! UNSAFE FILE NAME ON FILE-NAME CARD: wq3dwc.inp"},
      {"log over the restart file", [&](WqDeck& d) { fn(d, "WQNEG.LOG", "WQWCRST.OUT"); },
       "ERROR!! UNSAFE FILE NAME ON FILE-NAME CARD: WQWCRST.OUT"},
      {"blocks that do not tile", [](WqDeck& d) { d.data["C1"] = "2 21 2 2 3 2 21 3 2 26 0 1"; d.data["C4"] =
                                                      "2 1 1 2 4 0 0 22"; },
       "ERROR!! CELL BLOCKS NDMWQ, LDMWQ OF CARD 4 DO NOT TILE THE WATER CELLS (LDMWQ = LDW AND NDMWQ*LDW = LA-1 "
       "NEEDED)"},
      {"macroalgae on land", [](WqDeck& d) { d.files["MACALGMP.INP"] = "1 1 1 1 1 1 1 1 1 1 1\n"; },
       "ERROR!! INVALID (I,J) IN FILE MACALGMP.INP", " I, J, IJCT(I,J) =  1 1 9\n"},
      {"kinetics zone outside the zones",
       [](WqDeck& d) { d.files["KINETICS.INP"] = with(d.files["KINETICS.INP"], "\n2 2 2.0", "\n3 2 2.0"); },
       "ERROR!! INVALID ZONE IN FILE KINETICS.INP", " RECORD 1 OF FILE KINETICS.INP\n"},
      {"zone map off the grid",
       [](WqDeck& d) { d.files["WQWCMAP.INP"] = with(d.files["WQWCMAP.INP"], "\n2 2 1 1", "\n0 2 1 1"); },
       "ERROR!! INVALID (I,J) IN FILE WQWCMAP.INP", " I, J, K, IJCT(I,J) =  0 2 1 0\n"},
      {"zone map layer", [](WqDeck& d) { d.files["WQWCMAP.INP"] = with(d.files["WQWCMAP.INP"], "2 2 2 1", "2 2 3 1"); },
       "ERROR!! INVALID K OR ZONE IN FILE WQWCMAP.INP", " RECORD 10 OF FILE WQWCMAP.INP\n"},
      {"zone map short of a cell",
       [](WqDeck& d) { d.files["WQWCMAP.INP"] = with(d.files["WQWCMAP.INP"], "4 4 2 2\n", ""); },
       "ERROR!! NUMBER OF LINES IN FILE WQWCMAP.INP =\\ (LA-1)",
       " ALL ACTIVE WATER CELLS SHOULD BE MAPPED FOR WQ PAR.\n"},
      {"benthic map with a cell twice", [](WqDeck& d) { d.files["WQBENMAP.INP"] += "2 2 50.0 1 1\n"; },
       "ERROR!! NUMBER OF LINES IN FILE WQBENMAP.INP <> (LA-1)",
       " ALL ACTIVE WATER CELLS SHOULD BE MAPPED FOR WQ PAR.\n"},
      {"benthic zone 0", [](WqDeck& d) { d.files["WQBENMAP.INP"] = with(d.files["WQBENMAP.INP"], "3 3 40.0 1 1",
                                                                          "3 3 40.0 0 1"); },
       "ERROR!! INVALID ZONE IN FILE WQBENMAP.INP", " RECORD 5 OF FILE WQBENMAP.INP\n"},
  };
  for (const Stop& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDir dir("wqstop");
    WqDeck deck;
    c.change(deck);
    deck.write(dir, true);
    std::string console;
    ASSERT_EQ(read_wq_control(dir, &console), 1);
    // The exact text also fixes the order, the explanation first and the reason last, and shows
    // that reading ends at the first fault.
    EXPECT_EQ(console, c.console_before + c.text + "\n");
    EXPECT_NE(dir.read("TAMOLOG.OUT").find(c.text), std::string::npos);
  }
}

// Item m (from 1) of a card's data replaced by a value, the lines kept.
void set_item(WqDeck& d, const std::string& card, int m, const std::string& value) {
  // Works on the text in place. Items are separated by blanks or line breaks, and those separators
  // are kept, so a card of several lines still has the same lines afterwards. The new value may
  // differ in length from the old one.
  std::string& text = d.data[card];
  std::size_t at = 0;
  for (int n = 1;; ++n) {
    at = text.find_first_not_of(" \n", at);
    // Guards against an item number beyond the end of the card. A failed ASSERT returns from this
    // helper only, and needs it to be void; the calling test carries on with the deck unchanged.
    ASSERT_NE(at, std::string::npos) << card << " has no item " << m;
    // The last item has no separator after it; find_first_of then returns npos, which min turns
    // into the length of the text.
    const std::size_t end = std::min(text.find_first_of(" \n", at), text.size());
    if (n == m) {
      text.replace(at, end - at, value);
      return;
    }
    at = end;
  }
}

// Parameters without meaning stop the reading, naming the item, its card
// and what it must be, before any of them turns the kinetics into NaN:
// negative half-saturation constants and first-order rates, a reaeration
// temperature factor whose table overflows, a concentration in rain that
// is negative or whose daily loads overflow.
TEST(WqControlFile, MeaninglessParametersStopNamingTheirCardAndItem) {
  const std::string half = ": A HALF-SATURATION CONSTANT MUST BE 0 OR MORE";
  const std::string rate = ": A FIRST-ORDER RATE (/DAY) MUST BE 0 OR MORE";
  // The table starts at -30 degC, where the exponent T - 20 is -50. A factor of 0.1 would give
  // 1E50 there, above the largest float of about 3.4E38, and a factor of 0 would give infinity.
  const std::string reaeration =
      ": THE REAERATION TEMPERATURE FACTOR KTR**(T-20) MUST STAY POSITIVE AND FINITE OVER THE TEMPERATURE TABLE";
  struct Case {
    const char* card;
    int item;
    const char* value;
    std::string text;
  };
  // The values are written as the reader prints them, with three decimals and an exponent: -0.01
  // on the card appears as -1.000E-02.
  const Case cases[] = {
      {"C8", 1, "-0.01", " KHNC (CARD 8 ITEM 1) IS -1.000E-02" + half},
      {"C8", 9, "-0.05", " KHS (CARD 8 ITEM 9) IS -5.000E-02" + half},
      {"C14", 8, "-0.5", " KHRD (CARD 14 ITEM 8) IS -5.000E-01" + half},
      {"C15", 5, "-1", " KHRM (CARD 15 ITEM 5) IS -1.000E+00" + half},
      {"C16", 3, "-20", " KDC (CARD 16 ITEM 3) IS -2.000E+01" + rate},
      {"C17", 5, "-0.4", " KHORDO (CARD 17 ITEM 5) IS -4.000E-01" + half},
      {"C21", 2, "-0.075", " KLP (CARD 21 ITEM 2) IS -7.500E-02" + rate},
      {"C25", 2, "-0.07", " WQNITMAX (CARD 25 ITEM 2) IS -7.000E-02: A MAXIMUM NITRIFICATION RATE (G N/M^3/DAY) MUST "
                          "BE 0 OR MORE"},
      {"C25", 4, "-1", " KHNITN (CARD 25 ITEM 4) IS -1.000E+00" + half},
      {"C26", 1, "-0.005", " KRN (CARD 26 ITEM 1) IS -5.000E-03" + rate},
      {"C27", 7, "-0.08", " WQPSIKD (CARD 27 ITEM 7) IS -8.000E-02" + rate},
      {"C28", 4, "0.1", " WQKTR (CARD 28 ITEM 4) IS 1.000E-01" + reaeration},
      {"C28", 4, "0", " WQKTR (CARD 28 ITEM 4) IS 0.000E+00" + reaeration},
      {"C28", 5, "-1.5", " KHCOD (CARD 28 ITEM 5) IS -1.500E+00" + half},
      {"C28", 6, "-20", " KCD (CARD 28 ITEM 6) IS -2.000E+01" + rate},
      {"C29", 7, "-0.5", " WQFCBKD (CARD 29 ITEM 7) IS -5.000E-01" + rate},
      {"ATM", 17, "1E38", " ATMCWQ(17) (CARD 20 ITEM 17) IS 1.000E+38: A CONCENTRATION IN RAIN (G/M^3) MUST BE 0 TO "
                          "1.0E+20"},
      {"ATM", 2, "-1E38", " ATMCWQ(2) (CARD 20 ITEM 2) IS -1.000E+38: A CONCENTRATION IN RAIN (G/M^3) MUST BE 0 TO "
                          "1.0E+20"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    ScratchDir dir("wqmeaning");
    WqDeck deck;
    // One item of one card changes for each case, so the card and item named in the message can be
    // checked against the ones set here.
    set_item(deck, c.card, c.item, c.value);
    deck.write(dir, true);
    std::string console;
    ASSERT_EQ(read_wq_control(dir, &console), 1);
    EXPECT_EQ(console, c.text + "\n");
    EXPECT_NE(dir.read("TAMOLOG.OUT").find(c.text + "\n"), std::string::npos);
  }
  // A zone's factor in "KINETICS.INP" names the file and the record.
  ScratchDir dir("wqmeaning_zone");
  WqDeck deck;
  // The zone 2 record is the first in the file, so the message must say record 1 and zone 2, two
  // numbers that are easily mixed up.
  deck.files["KINETICS.INP"] = with(deck.files["KINETICS.INP"], "\n2 2 2.0 1.020", "\n2 2 2.0 0.050");
  deck.write(dir, true);
  std::string console;
  ASSERT_EQ(read_wq_control(dir, &console), 1);
  EXPECT_EQ(console, " RECORD 1 OF FILE KINETICS.INP\n KTR OF ZONE 2 IS 5.000E-02" + reaeration + "\n");
  ScratchDir zone_rate("wqmeaning_zone_rate");
  // Resets the deck, otherwise the bad factor of record 1 would stop the reading before the
  // negative rate in record 2 is reached.
  deck = WqDeck();
  deck.files["KINETICS.INP"] = with(deck.files["KINETICS.INP"], "\n1 0 3.933 1.024 1.5 0.01", "\n1 0 3.933 1.024 1.5 -0.01");
  deck.write(zone_rate, true);
  ASSERT_EQ(read_wq_control(zone_rate, &console), 1);
  EXPECT_EQ(console, " RECORD 2 OF FILE KINETICS.INP\n KDC OF ZONE 1 IS -1.000E-02" + rate + "\n");
}

TEST(WqControlFile, StopsAfterTheLinesThatExplainThem) {
  ScratchDir dir("wqsilica");
  WqDeck deck;
  deck.data["C3"] = "1 2 2 1 1 1 1 0 1";
  deck.write(dir, true);
  std::string console;
  ASSERT_EQ(read_wq_control(dir, &console), 1);
  const std::vector<std::string> lines = dir.lines("WQ3D.OUT");
  // The listing must already be on disk when the run stops, with the option that conflicts as its
  // last line.
  EXPECT_EQ(lines.back(), "* SILICA STATE VARIABLES (SU & SA) ARE MODELED    ");

  ScratchDir land("wqtsland");
  deck = WqDeck();
  deck.data["TS"] = with(deck.data["TS"], "4 2 0", "1 1 0");
  deck.write(land, true);
  ASSERT_EQ(read_wq_control(land, &console), 1);
  const std::vector<std::string> ts = land.lines("WQ3D.OUT");
  ASSERT_GE(ts.size(), 2u);
  // The echo gives I, J and the number of the location, here the second, just before the reason.
  EXPECT_EQ(ts[ts.size() - 2], " I,J,M =          1         1         2");
  EXPECT_EQ(ts.back(), "       ERROR!! INVALID (I,J): TIME-SERIES LOCATION");
}

TEST(WqControlFile, BlocksNeedNotTileWhenNoBlockWalkRuns) {
  ScratchDir dir("wqblocks");
  WqDeck deck;
  // Two blocks of 4 cover 8 of the 9 water cells, a layout that stops the reading when the
  // constant initial state is laid out block by block.
  deck.data["C4"] = "2 1 1 2 4 0 0 22";   // blocks that do not tile
  // The first item takes the initial state from a file, so no block walk fills the cells and the
  // tiling is not required.
  deck.data["C5"] = "1 0 0 0 0 0 0 1.5 1";  // initial state from a file
  deck.write(dir, true);
  ASSERT_EQ(read_wq_control(dir), 0);
  // The state of the water cells stays zero; only the macroalgae map sets it.
  for (int nw = 1; nw <= 21; ++nw)
    for (int L = 2; L <= LA; ++L) EXPECT_EQ(WQWC(L, 1, nw), 0.0f) << nw << " " << L;
  // The macroalgae map is applied whatever the source of the initial state.
  EXPECT_EQ(WQWC(2, 1, 22), 5.0f);
  EXPECT_EQ(CHLWQ(5, 1), 0.0f);
}

// A value read and the value the model keeps.
struct Kept {
  const char* name;
  std::function<void(WqDeck&)> change;
  // A function and not a value, because the global it reads is only set once the deck of the case
  // has been read.
  std::function<float()> value;
  float expected;
  std::string listing_line = "";  // a line the listing must hold
};

TEST(WqControlFile, KeepsTheValuesTheModelUses) {
  // Intervals are turned into steps and rounded to the nearest: 1.5 h is 5400 s / 60 = 90 steps,
  // and 0.125 h is 450 s / 60 = 7.5, kept as 8. The oxygen load of 345600 g/day is 4 g/s over
  // 86400 s. A ratio of 0 must give the large finite 1.0E12 and not an infinity.
  const Kept cases[] = {
      {"diurnal interval 1.5 h at 60 s", [](WqDeck&) {}, [] { return float(IWQDIUDT); }, 90.0f},
      {"half a step rounds up", [](WqDeck& d) { d.data["C5"] = "0 0 0 0 0 0 0 0.125 1"; },
       [] { return float(IWQDIUDT); }, 8.0f},
      {"kinetic step on two levels", [](WqDeck&) {}, [] { return DTWQ; }, 60.0f / 86400.0f},
      {"salinity squared", [](WqDeck&) {}, [] { return SALHALF; }, 9.0f},
      {"zero carbon-to-chlorophyll ratio",
       [](WqDeck& d) { d.data["C9"] = "0.2 -1.0 0.0 0.063 0.06 0.05 1.0 1.0 1.0 1.0"; }, [] { return CCHLC; },
       1.0E12f},
      {"denitrification ratio times KHORDO", [](WqDeck&) {}, [] { return AANOX; }, 0.2f},
      {"ammonium load in g/day", [](WqDeck&) {}, [] { return PSLWQ(1, 14); }, 2000.0f},
      {"oxygen load from the discharge", [](WqDeck&) {}, [] { return PSLWQ(1, 19); }, 345600.0f},
      {"restart switch off", [](WqDeck& d) { d.data["C4"] = "2 1 0 3 3 0 0 22";
                                             d.data["FN"] = with(d.data["FN"], "WQWCRST.OUT", "NONE"); },
       [] { return float(IWQRST); }, 0.0f},
      {"a name beginning with NONE", [](WqDeck& d) { d.data["FN"] = with(d.data["FN"], "WQPSL.INP\n" + name_line("NONE"),
                                                                         "WQPSL.INP\n" + name_line("NONEXYZ")); },
       [] { return float(NPLFN == "NONEXYZ"); }, 1.0f},
      {"no sorption forces both partition coefficients",
       [](WqDeck& d) { d.data["C3"] = "1 1 2 1 1 0 1 0 1"; }, [] { return KPO4P + KSAP; }, 0.0f,
       ": NO SORPTION OF PO4T/SA, SO KSAP IS FORCED TO 0  \n"},
      {"no macroalgae: full light under no canopy, no growth limit",
       [](WqDeck& d) { d.data["C4"] = "2 1 1 3 3 0 0 0"; d.files.erase("MACALGMP.INP"); },
       [] { return PSHADE(5) + TTGROWM(2); }, 2.0f},
      {"13 flags a location: the second line holds the macroalgae flag alone",
       [](WqDeck& d) {
         // With 13 flags a location, each record takes a second line that holds one flag.
         d.data["C1"] = "1 21 2 2 3 2 13 3 2 26 0 1";
         // The second location sets that lone flag. The packed value below is 1 only if it lands
         // in slot 22 of location 2, while slots 22 and 14 of location 1 stay 0.
         d.data["TS"] = "3 3 1 1 1 1 1 1 1 1 1 1 1 1 1\n0\n4 2 0 0 0 0 0 0 0 0 0 0 0 0 0\n1";
       },
       [] { return float(ICWQTS(22, 2) + 10 * ICWQTS(22, 1) + 100 * ICWQTS(14, 1)); }, 1.0f,
       "    4    2    0    0    0    0    0    0    0    0    0    0    0    0    0\n              1\n"},
      {"locations above capacity", [](WqDeck& d) { d.data["C6"] = "3 0.0 10.0 1.0 0 0 0 0"; },
       [] { return float(IWQTS); }, 2.0f, "** IWQTS SHOULD BE <= NWQTS **                    \n"},
      {"light per cell", [](WqDeck& d) { d.data["C5"] = "0 0 0 2 0 0 0 1.5 1"; },
       [] { return WQIOL(5) + WQIOL2(10) + WQIOMIN; }, 600.0f},
  };
  for (const Kept& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDir dir("wqkept");
    WqDeck deck;
    c.change(deck);
    deck.write(dir, true);
    std::string console;
    ASSERT_EQ(read_wq_control(dir, &console), 0) << console;
    EXPECT_FLOAT_EQ(c.value(), c.expected);
    // Cases without a listing line are skipped, since searching for an empty string would succeed
    // on any listing.
    if (!c.listing_line.empty()) EXPECT_NE(dir.read("WQ3D.OUT").find(c.listing_line), std::string::npos);
  }
}

TEST(WqControlFile, ThreeLevelRunsDoubleTheKineticStepAndSayTheIntervalIsKept) {
  ScratchDir dir("wq3tl");
  WqDeck().write(dir, true);
  std::string console;
  // Both switches must be 0 for a three-level run; the callback sets them because the kinetic step
  // depends on them during the reading.
  ASSERT_EQ(read_wq_control(dir, &console, [] { IS2TIN = I2TLMODE = 0; }), 0);
  EXPECT_FLOAT_EQ(DTWQ, 2.0f * 60.0f / 86400.0f);
  // Half the kinetic step, which here is one hydrodynamic step of 60 s.
  EXPECT_FLOAT_EQ(DTWQO2, 60.0f / 86400.0f);
  // The notice goes to the console although the status is 0: the interval is reported and kept,
  // not corrected.
  EXPECT_EQ(console, " IWQDT = 1 ON A 3TL HYDRO RUN, KEPT AS READ (2 EXPECTED)\n");
}

TEST(WqControlFile, SumsOfFractionsWarnBeyondTheTolerance) {
  // The sums are 1.00005 and 1.0002, on either side of the tolerance. A sum that is off only warns
  // here, so both readings return 0, whereas the sediment splits stop the run.
  for (const auto& [fcdp, warns] : {std::pair{"0.20005", false}, std::pair{"0.2002", true}}) {
    SCOPED_TRACE(fcdp);
    ScratchDir dir("wqsum");
    WqDeck deck;
    deck.data["C14"] = std::string("0.3 0.5 ") + fcdp + " 0.1 0.1 0.1 0.5 0.5 0.5";
    deck.write(dir, true);
    ASSERT_EQ(read_wq_control(dir), 0);
    const std::string listing = dir.read("WQ3D.OUT");
    EXPECT_EQ(listing.find("\n\n  WARNING!  FCRP+FCLP+FCDP NOT EQUAL TO 1.0\n\n") != std::string::npos, warns);
  }
}

TEST(WqControlFile, RateTablesFollowTheirTemperatures) {
  ScratchDir dir("wqtables");
  WqDeck deck;
  // The fifth item asks for 245 table entries, enough to pass the 30 degC reference of the
  // nitrification curve.
  deck.data["C1"] = "1 21 2 2 245 2 21 3 2 26 0 1";
  deck.data["C25"] = "0.933 0.07 1.0 1.0 30. 0.1 0.01";
  deck.write(dir, true);
  ASSERT_EQ(read_wq_control(dir), 0);
  // Entry 201 is 20 degC: no reaeration correction in any zone.
  EXPECT_EQ(WQTDKR(201, 1), 1.0f);
  EXPECT_EQ(WQTDKR(201, 2), 1.0f);
  // Entry m stands for 0.25 (m - 1) - 30 degC: entry 121 is 0 degC, 201 is 20 degC and 245 is 31
  // degC.
  EXPECT_FLOAT_EQ(WQTDKR(121, 2), std::pow(1.02f, -20.0f));
  // Zone 2 oxidises COD at its own rate, 10/day at 20 degC.
  EXPECT_FLOAT_EQ(TTCODX(201, 2), 10.0f);
  // Zone 1 has its own rate of 20/day at 20 degC; entry 241 is 30 degC, hence the 10 degrees in
  // the exponent.
  EXPECT_FLOAT_EQ(TTCODX(241, 1), 20.0f * std::exp(0.041f * 10.0f));
  // Cyanobacteria grow at the full rate from 20 to 25 degC.
  for (int m = 201; m <= 221; ++m) EXPECT_EQ(TTGROWC(m), 1.0f) << m;
  // Entry 225 is 26 degC and entry 197 is 19 degC, each one degree outside the optimal range, so
  // both give the same reduction.
  EXPECT_FLOAT_EQ(TTGROWC(225), std::exp(-0.006f));
  EXPECT_FLOAT_EQ(TTGROWC(197), std::exp(-0.006f));
  // Nitrification: KNIT1 above the reference 30 degC, KNIT2 below.
  EXPECT_FLOAT_EQ(TTNITR(245), 0.07f * std::exp(-0.1f));
  EXPECT_FLOAT_EQ(TTNITR(237), 0.07f * std::exp(-0.01f));
  EXPECT_FLOAT_EQ(TTNITR(241), 0.07f);
  // Bacteria die-off halves at 20 degC: x = 0.5/day x half a step.
  const float x = 0.5f * 30.0f / 86400.0f;
  EXPECT_FLOAT_EQ(TTFCB1(201), 1.0f - x);
  // The first factor is the explicit half step, 1 - x, and this one the implicit half, 1 / (1 +
  // x), with x about 1.7E-4.
  EXPECT_FLOAT_EQ(TTFCB2(201), 1.0f / (1.0f + x));
  // One reaeration line per entry and one per entry and zone.
  const std::string listing = dir.read("WQ3D.OUT");
  EXPECT_NE(listing.find(" M,WQKTR(1),WQTDKR(M,1) =   201    1.0240    1.0000\n"), std::string::npos);
  // Zone 2 at 31 degC: 1.02 to the power 11 is 1.2434.
  EXPECT_NE(listing.find(" M,I,WQKTR(1),WQTDKR(M,I) =   245    2    1.0200    1.2434\n"), std::string::npos);
}

TEST(WqControlFile, NoTableEntriesLeaveOnlyTheBlankLine) {
  ScratchDir dir("wqnotables");
  WqDeck deck;
  // The fifth item, the number of table entries, is 0, so the loops over the tables do not run,
  // and this must not count as an error.
  deck.data["C1"] = "1 21 2 2 0 2 21 3 2 26 0 1";
  deck.write(dir, true);
  ASSERT_EQ(read_wq_control(dir), 0);
  const std::string listing = dir.read("WQ3D.OUT");
  EXPECT_EQ(listing.find("WQTDKR"), std::string::npos);
  EXPECT_NE(listing.find("BACTERIA DIE-OFF   =   1.0700\n \n \n* CARD 30"), std::string::npos);
}

// Dissolved phosphate and silica of the constant state.
struct Sorption {
  const char* name;
  // The sixth item selects what phosphate and silica sorb to: 0 nothing, 1 the particulate metal,
  // 2 the cohesive sediment.
  const char* c3;
  const char* ic3;  // NH4 NO3 SU SA COD DO TAM FCB MALG MALGMIN
  bool sediment;
  // The expected particulate metal, dissolved phosphate and dissolved silica, the same for each
  // cell and layer.
  float tamp, po4d, sad;
};

TEST(WqControlFile, ConstantStateSetsTheDissolvedFractions) {
  const float po4t = 0.05f, sa = 0.5f;
  // The dissolved part is the total divided by 1 + 0.1 S, where S is the sorbing matter. Metal of
  // 2 gives 0.05 / 1.2 = 0.0417 for phosphate; sediment of 10 + 30 = 40 gives 0.05 / 5 = 0.01 and
  // 0.5 / 5 = 0.1 for silica.
  const Sorption cases[] = {
      {"no sorption", "1 1 2 1 1 0 1 0 1", "0.05 0.3 0 0.5 0 8 3 100 5 0.1", false, 0.0f, po4t, sa},
      {"metal without oxygen", "1 1 2 1 1 1 1 0 1", "0.05 0.3 0 0.5 0 0 3 100 5 0.1", false, 2.0f,
       po4t / (1.0f + 0.1f * 2.0f), sa / (1.0f + 0.1f * 2.0f)},
      {"metal below its solubility", "1 1 2 1 1 1 1 0 1", "0.05 0.3 0 0.5 0 -1 0.5 100 5 0.1", false, 0.0f, po4t, sa},
      {"two cohesive classes", "1 1 2 1 1 2 1 0 1", "0.05 0.3 0 0.5 0 8 3 100 5 0.1", true, 0.0f,
       po4t / (1.0f + 0.1f * 40.0f), sa / (1.0f + 0.1f * 40.0f)},
  };
  for (const Sorption& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDir dir("wqsorb");
    WqDeck deck;
    deck.data["C3"] = c.c3;
    deck.data["IC"] = std::string("0.5 0.6 0.7 1.0 1.0 2.0\n0.01 0.01 0.01 0.05 0.1 0.1 0.1\n") + c.ic3;
    deck.write(dir, true);
    const bool sediment = c.sediment;
    ASSERT_EQ(read_wq_control(dir, nullptr,
                              [sediment] {
                                if (!sediment) return;
                                TRANSW(6) = 1;
                                NSED = 2;
                                // The field needs its two classes allocated before the next lines
                                // store into it, all before the reader uses it.
                                SED.allocate(LC, KC, 2);
                                // Only cell 2, layer 1 gets sediment, yet the checks expect the
                                // same dissolved fractions in the other cells and in layer 2: the
                                // constant state is worked out once and spread over the grid.
                                SED(2, 1, 1) = 10.0f;
                                SED(2, 1, 2) = 30.0f;
                              }),
              0);
    // Takes in both dummy cells, 1 and LC, besides two water cells.
    for (int L : {1, 2, 7, LC})
      for (int K = 1; K <= 2; ++K) {
        EXPECT_FLOAT_EQ(TAMPWQ(L, K), c.tamp);
        EXPECT_FLOAT_EQ(PO4DWQ(L, K), c.po4d);
        EXPECT_FLOAT_EQ(SADWQ(L, K), c.sad);
        // Each algal carbon is divided by its own carbon-to-chlorophyll ratio: 7.69 + 9.52 + 11.67
        // = 28.88.
        EXPECT_FLOAT_EQ(CHLWQ(L, K), 0.5f / 0.065f + 0.6f / 0.063f + 0.7f / 0.06f);
      }
    // Light attenuation by suspended sediment is kept only when sediment is transported, and is 0
    // otherwise.
    EXPECT_EQ(KETSS, c.sediment ? 0.2f : 0.0f);
  }
}

}  // namespace
}  // namespace tamo
