/*
 * Builds the text of a diagenesis control file card by card and runs the sediment setup on a small
 * ringed basin. An SdDeck holds the data text of each card, and control_file joins it with the
 * heading, comment and skip lines that layout() places before each card. A test writes the deck
 * first, because read_sd_control only prepares the model state and then calls the reader in the
 * directory. The basin size and the model arrays are globals, so they carry over from one call to
 * the next until they are set again.
 */
#include "waterquality/sd_deck.hpp"

#include <vector>

#include "state/clock.hpp"
#include "state/constituents.hpp"
#include "state/controls.hpp"
#include "state/diagenesis.hpp"
#include "state/grid.hpp"
#include "state/hydro.hpp"
#include "state/output.hpp"
#include "state/waterquality.hpp"
#include "support/grid_fixture.hpp"
#include "waterquality/diagenesis.hpp"

namespace tamo::testing {

namespace {

// Kinds of lines before a card: a heading read in both modes, comment
// lines of comment mode only, a skip step (a comment line, or one line
// discarded in heading mode).
enum class Pre { Heading, Comment, Skip };
// The text is used for Heading lines alone; control_file puts its own fixed wording on the other
// two kinds.
struct Line {
  Pre kind;
  const char* text = "";
};
struct Card {
  std::vector<Line> before;
  const char* key;
};

// The vector fixes the order of the cards in the file. The data map could not supply it, since its
// string keys sort C10 before C2 and LOC after all the C cards.
std::vector<Card> layout() {
  const Line com{Pre::Comment};
  const Line skip{Pre::Skip};
  const auto head = [](const char* t) { return Line{Pre::Heading, t}; };
  return {
      {{com, head("DIAGENESIS OF THE TEST BASIN, TITLE LINE 1"), head("TITLE LINE 2: 2 X 1 CELLS"),
        head("TITLE LINE 3: SALT AND FRESH"), com, head("* CARD 1: ZONES AND OPTIONS"), skip},
       "C1"},
      {{skip}, "C2"},
      {{com, head("       I       J  ICSMTS")}, "LOC"},
      {{skip}, "C4"},
      {{com, head("* CARD 5: ALGAL SPLITS"), skip}, "C5"},
      {{skip}, "C6"},
      {{skip}, "C7"},
      {{com, head("* CARD 8: DIAGENESIS RATES"), skip}, "C8"},
      {{skip}, "C9"},
      {{com, head("* CARD 10: SOLIDS AND MIXING"), skip}, "C10"},
      {{skip}, "C11"},
      {{com, head("* CARD 12: AMMONIUM, NITRATE, PHOSPHATE"), skip}, "C12"},
      {{com, head("* CARD 13: SULFIDE AND METHANE"), skip}, "C13"},
      {{skip}, "C14"},
      {{com, head("* CARD 15: SILICA"), skip}, "C15"},
      {{com, head("* CARD 16: INITIAL PARTICULATES"), com, head("  GPON1 GPON2 GPON3 GPOP1 ..")}, "C16"},
      {{com, head("* CARD 17: INITIAL DISSOLVED")}, "C17"},
      {{com, head("* CARD 18: ZONES"), com, head("  IZ  HSED  W2  DD  DP  KNH4 K1NO3 K2NO3 DP1PO4 SODF")}, "C18"},
      {{com, head("* CARD 19: REFRACTORY SPLITS"), com, head("  IZ FNR1 FNR2 FNR3 FPR1 .. FCR3")}, "C19"},
  };
}

// Stays as last set for the rest of the process, so a test that enlarges the basin has to set 2 x
// 1 again for those that follow.
int basin_nx = 2, basin_ny = 1;

}  // namespace

void set_sd_basin(int nx, int ny) {
  basin_nx = nx;
  basin_ny = ny;
}

// One zone and one series location. Each split triple sums to one, as 0.65 + 0.25 + 0.10 does, so
// a test that edits one fraction must adjust its neighbours to keep the sum.
SdDeck::SdDeck() {
  data["C1"] = "1 0 1 0 1";
  data["C2"] = "1 0.0 10.0 1.0 0";
  data["LOC"] = "       2       2       1       1";
  data["C4"] = "  0.0010";
  data["C5"] = "0.65 0.25 0.10 0.65 0.25 0.10 0.65 0.25 0.10";
  data["C6"] = "0.65 0.25 0.10 0.65 0.25 0.10 0.65 0.25 0.10";
  data["C7"] = "0.65 0.25 0.10 0.65 0.25 0.10 0.65 0.25 0.10";
  data["C8"] = "0.035 0.0018 0.0 0.035 0.0018 0.0 0.035 0.0018 0.0";
  data["C9"] = "1.10 1.15 1.17 1.10 1.15 1.17 1.10 1.15 1.17";
  data["C10"] = "0.5 0.5 1.08 1.117 0.1 4.0 0.03 0.00001 1.0";
  data["C11"] = "1.0 14.0 3.0";
  data["C12"] = "1.0 1.0 0.728 0.37 1.123 1.08 100.0 2.0";
  data["C13"] = "100.0 100.0 0.2 0.4 1.08 4.0 0.7 1.079 1.0";
  data["C14"] = "2.6667 2.8571 4.33";
  data["C15"] = "0.5 1.1 50.0 40.0 100.0 10.0 1.0 0.0";
  data["C16"] = "1.0 2.0 3.0 0.1 0.2 0.3 10.0 20.0 30.0";
  data["C17"] = "1.0 2.0 0.1 0.5 1.0 10.0 5.0 0.0 20.0";
  data["C18"] = "1 0.1 0.25 0.001 0.00012 0.131 0.1 0.25 20.0 1.0";
  data["C19"] = "1 0.65 0.25 0.10 0.65 0.25 0.10 0.65 0.25 0.10";
}

std::string SdDeck::control_file(bool comment_mode) const {
  std::string out;
  if (comment_mode) out += "# diagenesis control file of the test basin\n";
  for (const Card& c : layout()) {
    for (const Line& l : c.before) {
      switch (l.kind) {
        case Pre::Heading: out += std::string(l.text) + "\n"; break;
        case Pre::Comment:
          if (comment_mode) out += "# a comment line\n";
          break;
        case Pre::Skip: out += comment_mode ? "# a skipped line\n" : "---- a skipped line\n"; break;
      }
    }
    // A card whose data is absent or empty loses its data line but keeps the lines before it,
    // which shifts the later cards up. Only the last newline is added here, so a card of several
    // zones carries its inner newlines in its own string.
    const auto it = data.find(c.key);
    if (it != data.end() && !it->second.empty()) out += it->second + "\n";
  }
  return out;
}

void SdDeck::write(const ScratchDir& dir, bool comment_mode) const {
  dir.write("WQ3DSD.INP", control_file(comment_mode));
}

void set_wq_dimensions(float dtwq) {
  NSMG = 3;
  NSMZ = 2;
  NWQTS = 2;
  NTSSMV = 2;
  NWQTD = 800;
  NWQV = 21;
  DT = 60.0f;
  IS2TIN = I2TLMODE = 1;
  // The time step in days: 60 / 86400, about 0.00069.
  DTDWQ = DT / 86400.0f;
  DTWQ = dtwq;
  TSOUTFAC = 86400.0f;
  TUNIT = 86400.0f;
  TSTART = 0.0f;
  N = 0;
  IDTDYN = 0;
  ITNWQ = 0;
  IWQSI = 1;
  ANCC = ANCD = ANCG = 0.167f;
  WQSICD = 0.0f;
}

int run_sd(const ScratchDir& dir, const std::function<void()>& fn, std::string* console) {
  return run_with_logs(dir, fn, console);
}

int read_sd_control(const ScratchDir& dir, std::string* console, const std::function<void()>& before, int iwqdtstep,
                    float dtwq, int kc) {
  // The lambda below captures nothing and can reach the arguments only through statics. Each call
  // overwrites all four before the run; the hook points at the caller's function and is valid only
  // during this call.
  static const std::function<void()>* hook = nullptr;
  static int step = 1;
  static float dt_wq = 0.25f;
  static int layers = 1;
  layers = kc;
  hook = &before;
  step = iwqdtstep;
  dt_wq = dtwq;
  return run_with_logs(
      dir,
      [] {
        reset_grid_controls();
        set_cell_map(ringed_map(basin_nx, basin_ny), layers);
        build_grid_through_geometry();
        set_wq_dimensions(dt_wq);
        WQWC.ensure(LC, KC, 22);
        WQWC.fill(0.0f);
        for (int L = 2; L <= LA; ++L) {
          for (int k = 1; k <= KC; ++k) {
            TEM(L, k) = 20.0f;
            // In a larger basin cell 2 is still the only salt cell.
            SAL(L, k) = L == 2 ? 30.0f : 0.0f;
            WQWC(L, k, 19) = 8.0f;
            WQWC(L, k, 14) = 0.1f;
            WQWC(L, k, 15) = 0.2f;
          }
        }
        SMSETUP();
        // Nothing settles unless a test says so.
        for (RArr1* a : {&DEPBC, &DEPBD, &DEPBG, &DEPRPC, &DEPLPC, &DEPRPP, &DEPLPP, &DEPRPN, &DEPLPN, &DEPSU, &ALGPCR})
          a->fill(0.0f);
        for (RArr1* a : {&FPO4D, &FNH4, &FNO3, &FSAD, &BFCOD, &BFO2, &G1NO3, &G1PO4, &G1H2S, &G1SI}) a->fill(0.0f);
        SMTS0();
        for (int L = 2; L <= LA; ++L) {
          for (int k = 1; k <= KC; ++k) {
            PO4DWQ(L, k) = 0.01f;
            SADWQ(L, k) = 1.0f;
          }
        }
        // Runs after the setup, the zero fills and the bottom water, so a test's values replace
        // these defaults, and before the control file is read. An empty function is skipped.
        if (*hook) (*hook)();
        int s = step;
        RWQ3DSD(s);
      },
      console);
}

}  // namespace tamo::testing
