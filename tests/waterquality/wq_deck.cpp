/*
 * Builds the text of a water-quality control file and its companion files for a small basin,
 * writes them to a directory and has RWQ3DWC read them. The order and headings of the cards come
 * from one fixed table, while their data lines sit in a map that a test can change; the card key
 * joins the two. The control file is put together only when the deck is written, so edits made up
 * to then take effect. The read step first sets the global grid and run state, then lets the
 * caller alter it before the reader starts.
 */
#include "waterquality/wq_deck.hpp"

#include <vector>

#include "state/clock.hpp"
#include "state/constituents.hpp"
#include "state/controls.hpp"
#include "state/waterquality.hpp"
#include "support/grid_fixture.hpp"
#include "waterquality/rwq3dwc.hpp"

namespace tamo::testing {

namespace {

// What stands before a card's data: a heading read in either mode, the
// comment lines of comment mode, a skip step (comment lines, or n heading
// lines), n lines discarded in either mode.
enum class Pre { Heading, Comments, Skip, Discard };
// Heading and Discard use text, Skip and Discard use n, and Comments uses neither. The text is a
// bare pointer, so what it points to must outlive the table, as the string literals used here do.
struct Line {
  Pre kind;
  int n = 1;
  const char* text = "";
};

// The lines in before are written ahead of the data that WqDeck::data holds under key.
struct Card {
  std::vector<Line> before;
  const char* key;
};

// The order of this vector is the order of the cards in the written file, so a card moved or
// inserted here shifts everything the reader meets after it.
std::vector<Card> layout() {
  const Line com{Pre::Comments};
  const auto head = [](const char* t) { return Line{Pre::Heading, 1, t}; };
  const auto skip = [](int n) { return Line{Pre::Skip, n}; };
  const Line text{Pre::Heading, 1, "  ... text line"};
  std::vector<Card> cards = {
      {{com, head("TEST BASIN WATER QUALITY, TITLE LINE 1"), head("TITLE LINE 2: 3 X 3 CELLS, 2 LAYERS"),
        head("TITLE LINE 3: TWO ZONES"), com, head("* CARD 1: KINETICS OPTION AND DIMENSIONS"), skip(1)},
       "C1"},
      {{skip(1)}, "C2"},
      {{skip(1)}, "C3"},
      {{skip(1)}, "C4"},
      {{skip(1)}, "C5"},
      {{skip(1)}, "C6"},
      {{skip(1), head("  I    J  BC BD BG RPOC LPOC DOC RPOP LPOP DOP PO4T RPON LPON DON"),
        head("  NH4 NO3 SU SA COD DO TAM FCB MALG")},
       "TS"},
      {{com, head("* CARD 8: NUTRIENT UPTAKE"), skip(1)}, "C8"},
      {{skip(1)}, "C9"},
      {{skip(1)}, "C10"},
      {{skip(1)}, "C11"},
      {{skip(1)}, "C12"},
      {{skip(1)}, "C13"},
      {{com, head("* CARD 14: CARBON"), skip(1)}, "C14"},
      {{com, head("* CARD 15: MACROALGAE CARBON"), skip(1)}, "C15"},
      {{skip(1)}, "C16"},
      {{skip(1)}, "C17"},
      {{com, head("* CARD 18: PHOSPHORUS"), skip(1)}, "C18"},
      {{com, head("* CARD 19: MACROALGAE PHOSPHORUS"), skip(2)}, "C19"},
      {{skip(1)}, "C20"},
      {{skip(1)}, "C21"},
      {{com, head("* CARD 22: NITROGEN"), skip(1)}, "C22"},
      {{com, head("* CARD 23: MACROALGAE NITROGEN"), skip(1)}, "C23"},
      {{skip(1)}, "C24"},
      {{skip(1)}, "C25"},
      {{skip(1)}, "C26"},
      {{com, head("* CARD 27: SILICA"), skip(1)}, "C27"},
      {{com, head("* CARD 28: OXYGEN"), skip(1)}, "C28"},
      {{com, head("* CARD 29: METAL AND BACTERIA"), skip(1)}, "C29"},
      {{com, head("* CARD 30: CONCENTRATION SERIES PER VARIABLE"), text, text, text, text, text}, "C30"},
      {{com, head("* OPEN BOUNDARY CELL COUNTS"), skip(1)}, "OB"},
  };
  // The letters run S, W, E, N, in step with the four counts of the OB card: its default "1 0 2 0"
  // goes with one data line in each S card, none in the W cards, two in each E card and none in
  // the N cards. A test that changes a count has to change the lines of that side's three cards
  // with it.
  const char* sides[4][3] = {{"S2", "S3", "S4"}, {"W2", "W3", "W4"}, {"E2", "E3", "E4"}, {"N2", "N3", "N4"}};
  for (auto& side : sides) {
    // Only the first card of a side carries a title. The five text lines of each card are of kind
    // Heading, so they are written in comment mode too.
    cards.push_back({{com, head("* BOUNDARY SERIES NUMBERS"), text, text, text, text, text}, side[0]});
    cards.push_back({{com, text, text, text, text, text}, side[1]});
    cards.push_back({{com, text, text, text, text, text}, side[2]});
  }
  const std::vector<Card> rest = {
      {{com, head("* CONSTANT INITIAL CONDITIONS"), skip(3)}, "IC"},
      {{com, head("* ALGAL RATES OF ZONE 1"), skip(1)}, "ZR"},
      {{com, head("* SETTLING RATES OF ZONE 1"), skip(1)}, "ST"},
      {{com, head("* CONSTANT BENTHIC FLUXES"), skip(1)}, "BF"},
      {{com, head("* POINT SOURCES"), skip(1)}, "PS"},
      {{text, text, text}, "PSR"},
      {{com, head("* NON-POINT-SOURCE LOADS"), Line{Pre::Discard, 3, "  ... discarded"}}, "NPL"},
      {{com, head("* WET DEPOSITION"), Line{Pre::Discard, 3, "  ... discarded"}}, "ATM"},
      {{com, head("* FILE NAMES")}, "FN"},
  };
  cards.insert(cards.end(), rest.begin(), rest.end());
  return cards;
}

// Joins n copies of v with single blanks between them, so ones(3, "0") gives "0 0 0"; an n of zero
// gives an empty string.
std::string ones(int n, const char* v) {
  std::string s;
  for (int i = 0; i < n; ++i) s += std::string(i ? " " : "") + v;
  return s;
}

}  // namespace

// The 11 characters of the label are padded with 33 blanks, which puts the first character of the
// name in column 45.
std::string name_line(const std::string& name) {
  std::string label = "* FILE NAME";
  label.resize(44, ' ');
  return label + name;
}

WqDeck::WqDeck() {
  // Each key of layout() needs an entry, so the W and N cards hold empty text instead of being
  // left out. Entries have no final line break because control_file adds it; a card of several
  // lines has breaks only between them.
  data = {
      {"C1", "1 21 2 2 3 2 21 3 2 26 0 1"},
      {"C2", ones(21, "1")},
      {"C3", "1 1 2 1 1 1 1 0 1"},
      {"C4", "2 1 1 3 3 0 0 22"},
      {"C5", "0 0 0 0 0 0 0 1.5 1"},
      {"C6", "2 0.0 10.0 1.0 0 0 0 0"},
      {"TS", "3 3 1 1 1 1 1 1 1 1 1 1 1 1 1\n1 1 1 1 1 1 1 1 1\n"
             "4 2 0 0 0 0 0 0 0 0 0 0 0 0 1\n1 0 0 0 0 0 0 0 1"},
      {"C8", "0.01 0.01 0.01 0.01 0.001 0.001 0.001 0.001 0.05 3.0"},
      {"C9", "0.2 -1.0 0.065 0.063 0.06 0.05 1.0 1.0 1.0 1.0"},
      {"C10", "300. 40. 0.5 0.7 0.2 0.1 2.0 3.0 0.43 1.0"},
      {"C11", "20 25 15 20 20 25 15 25 5 10"},
      {"C12", "0.006 0.006 0.004 0.006 0.008 0.008 0.004 0.006 0.01 0.01"},
      {"C13", "20 20 20 20 0.069 0.069 0.069 0.069"},
      {"C14", "0.3 0.5 0.2 0.1 0.1 0.1 0.5 0.5 0.5"},
      {"C15", "0.35 0.55 0.1 0.0 0.5"},
      {"C16", "0.005 0.075 0.01 0.0 0.0 0.0 0.0"},
      {"C17", "20 20 0.069 0.069 0.4 0.1 0.5"},
      {"C18", "0.1 0.2 0.5 0.2 0.0 0.0 0.0 0.0 0.0 0.0"},
      {"C19", "0.1 0.2 0.3 0.4 0.0 0.0 0.0"},
      {"C20", "0.5 0.5 0.5 0.5 0.5 0.5 0.5 0.5 0.1"},
      {"C21", "0.005 0.075 0.1 0.0 0.0 0.2 42. 85. 200."},
      {"C22", "0.35 0.55 0.0 0.1 0.0 0.0 0.0 0.0 0.0 0.0"},
      {"C23", "0.1 0.1 0.1 0.1 0.1 0.1"},
      {"C24", "0.0 0.0 0.0 0.0 1.0 1.0 1.0 1.0 0.167 0.167 0.167 0.167"},
      {"C25", "0.933 0.07 1.0 1.0 27. 0.0045 0.0045"},
      {"C26", "0.005 0.075 0.015 0.0 0.0 0.0"},
      {"C27", "0.0 1.0 0.0 1.0 0.5 0.1 0.08 20. 0.069"},
      {"C28", "2.67 4.33 3.933 1.024 1.5 20.0 20.0 0.041 2.67 2.67"},
      {"C29", "1.0 0.01 20. 0.0 1.0 0.2 0.5 1.07"},
      {"C30", ones(21, "0")},
      {"OB", "1 0 2 0"},
      {"S2", "3 2 " + ones(21, "0")},
      {"S3", "3 2 " + ones(21, "1.0")},
      {"S4", "3 2 " + ones(21, "2.0")},
      {"E2", "4 2 " + ones(20, "0") + " 1\n4 3 " + ones(21, "0")},
      {"E3", "4 2 " + ones(21, "0.5") + "\n4 3 " + ones(21, "0.25")},
      {"E4", "4 2 " + ones(21, "0.5") + "\n4 3 " + ones(21, "0.25")},
      {"W2", ""}, {"W3", ""}, {"W4", ""}, {"N2", ""}, {"N3", ""}, {"N4", ""},
      {"IC", "0.5 0.6 0.7 1.0 1.0 2.0\n0.01 0.01 0.01 0.05 0.1 0.1 0.1\n"
             "0.05 0.3 0.0 0.5 0.0 8.0 1.0 100.0 5.0 0.1"},
      {"ZR", "2.5 2.5 2.5 1.0 0.1 0.1 0.1 0.05 0.1 0.1 0.1 0.05 0.45"},
      {"ST", "0.1 0.2 0.3 1.0 1.0 1.0 0.0 1.5"},
      {"BF", "0.01 0.02 0.03 0.04 0.05 -1.0 1.07"},
      {"PS", "1 0"},
      {"PSR", "3 3 1 0 0.5 1 1 1 1 1 1\n1 1 1 1 1 1 1\n2 1 1 1 1 8 1 1"},
      {"NPL", "0.001 " + ones(6, "0.1") + "\n" + ones(7, "0.1") + "\n" + ones(8, "0.1")},
      {"ATM", ones(6, "0.01") + "\n" + ones(7, "0.01") + "\n" + ones(8, "0.01")},
      {"FN", name_line("WQWCRST.OUT") + "\n" + name_line("NONE") + "\n" + name_line("NONE") + "\n" +
                 name_line("NONE") + "\n" + name_line("NONE") + "\n" + name_line("WQBENZ.INP") + "\n" +
                 name_line("WQPSL.INP") + "\n" + name_line("NONE") + "\n" + name_line("WQNEG.LOG")},
  };
  // WQBENMAP.INP gets just its four heading lines here. The cell rows are appended at the end of
  // the constructor, so this assignment has to come first.
  files = {
      {"MACALGMP.INP", "# macroalgae map: I J PSHADE KMV KMVMIN KBP KMVA KMVB KMVC KMVD KMVE\n"
                       "2 2 0.8 0.25 0.15 6.5 1.0 12.0 0.3 0.25 2.0\n"
                       "4 4 1.0 0.3 0.1 5.0 1.0 10.0 0.3 0.25 2.0\n"
                       "0 0 0 0 0 0 0 0 0 0 0\n"
                       "3 3 0.5 0.3 0.1 5.0 1.0 10.0 0.3 0.25 2.0\n"},
      {"KINETICS.INP", "# zone IWQKA KRO KTR REAC KDC KDCALGM KHRM DOPTM KCD KHCOD\n"
                       "2 2 2.0 1.020 1.0 0.02 0.0 0.5 1.0 10.0 1.0\n"
                       "1 0 3.933 1.024 1.5 0.01 0.0 0.5 1.0 20.0 1.5\n"},
      {"WQBENMAP.INP", "# benthic map of the test basin\nC  I  J  MUD%  ZONES\n# mud and sand zones\n"
                       "# every water cell once\n"},
  };
  std::string zmap = "ZONE MAP OF THE TEST BASIN\nEAST COLUMN IN ZONE 2\n  I  J  K  ZONE\n----\n";
  // Gives one row per cell and layer, 18 in all, with the layer varying slowest. Column 4 goes to
  // zone 2: i = 4, j = 2, k = 1 gives "4 2 1 2", while i = 3 gives "3 2 1 1". The two layers match
  // the count read_wq_control passes to set_cell_map, so a test with more layers has to replace
  // this text.
  for (int k = 1; k <= 2; ++k)
    for (int j = 2; j <= 4; ++j)
      for (int i = 2; i <= 4; ++i)
        zmap += std::to_string(i) + " " + std::to_string(j) + " " + std::to_string(k) + " " + (i == 4 ? "2" : "1") +
                "\n";
  files["WQWCMAP.INP"] = zmap;
  // The percentage depends on the column and the zone pair on the row: cell (3, 4) gets "3 4 40.0
  // 2 3" and cell (2, 2) gets "2 2 60.0 1 1".
  for (int j = 2; j <= 4; ++j)
    for (int i = 2; i <= 4; ++i)
      files["WQBENMAP.INP"] += std::to_string(i) + " " + std::to_string(j) + " " + (i == 3 ? "40.0" : "60.0") +
                               " " + (j == 4 ? "2 3" : "1 1") + "\n";
}

// The two modes differ only in the Comments and Skip lines. Before the data of C19, comment mode
// writes three comment lines, the heading and one column line, five in all; heading mode writes
// the heading and two column lines, because n counts only there.
std::string WqDeck::control_file(bool comment_mode) const {
  std::string s;
  for (const Card& c : layout()) {
    for (const Line& l : c.before) {
      switch (l.kind) {
        case Pre::Heading: s += std::string(l.text) + "\n"; break;
        case Pre::Comments:
          if (comment_mode) s += "# comment line\nC   and another\n\n";
          break;
        case Pre::Skip:
          if (comment_mode)
            s += "#  column names\n";
          else
            for (int i = 0; i < l.n; ++i) s += "    column names of the card\n";
          break;
        case Pre::Discard:
          for (int i = 0; i < l.n; ++i) s += std::string(l.text) + "\n";
          break;
      }
    }
    // A key missing from data makes at() throw std::out_of_range. An empty entry adds nothing, not
    // even a blank line.
    const std::string& d = data.at(c.key);
    if (!d.empty()) s += d + "\n";
  }
  return s;
}

void WqDeck::write(const ScratchDir& dir, bool comment_mode) const {
  dir.write("WQ3DWC.INP", control_file(comment_mode));
  for (const auto& [name, text] : files) dir.write(name, text);
}

int read_wq_control(const ScratchDir& dir, std::string* console, const std::function<void()>& before) {
  // The lambda below captures nothing and reaches before through this static pointer. The pointer
  // is good only while this call runs, and each call sets it again before the lambda reads it.
  static const std::function<void()>* hook = nullptr;
  hook = &before;
  return run_with_logs(
      dir,
      [] {
        reset_grid_controls();
        set_cell_map(ringed_map(3, 3), 2);
        build_grid_through_geometry();
        DT = 60.0f;
        IS2TIN = I2TLMODE = 1;
        LDW = 3;
        TRANSW(6) = 0;
        TRANSW(8) = 1;
        NSED = 0;
        // Drops concentrations left by an earlier test, which may have had another number of
        // layers.
        WQWC.deallocate();
        WQWCO.deallocate();
        // Runs after the defaults and before the read, so its settings win and the reader sees
        // them. It may even rebuild the grid, as the eight-layer test does.
        if (*hook) (*hook)();
        int iwqdtstep = 0;
        RWQ3DWC(iwqdtstep);
      },
      console);
}

}  // namespace tamo::testing
