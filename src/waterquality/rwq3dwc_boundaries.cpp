// The open-boundary and initial-condition cards of "WQ3DWC.INP": boundary
// cells and their constant and series concentrations per side, and the
// constant initial state spread over the cells with the dissolved fractions
// of phosphate and silica that follow from it.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "input/positions.hpp"
#include "platform/fformat.hpp"
#include "platform/stop.hpp"
#include "state/constituents.hpp"
#include "state/controls.hpp"
#include "state/grid.hpp"
#include "state/waterquality.hpp"
#include "waterquality/wqcontrol.hpp"

namespace tamo::wq {

namespace {

struct Side {
  const char* name;  // in the record names of the cell check
  int& count;
  IArr1& ic;
  IArr1& jc;
  IArr2& series;
  RArr3& conc;
};

// The three cards of one side: series numbers, bottom and surface constants,
// one record per boundary cell.
void read_side(ControlFile& f, const Side& s) {
  std::vector<io::FRef> refs;
  refs.reserve(NWQV + 2);
  const auto check_cell = [&](int m, int card) {
    water_cell_at(s.ic(m), s.jc(m),
                  std::string("CELL ") + std::to_string(m) + " OF THE " + s.name + " BOUNDARY " +
                      (card == 0 ? "SERIES" : card == 1 ? "BOTTOM" : "SURFACE") + " CARD OF FILE WQ3DWC.INP");
  };
  ControlFile::blank();
  f.comments();
  f.heading(true);
  f.text_lines(5);
  for (int m = 1; m <= s.count; ++m) {
    refs.clear();
    refs.emplace_back(s.ic(m));
    refs.emplace_back(s.jc(m));
    for (int nw = 1; nw <= NWQV; ++nw) refs.emplace_back(s.series(m, nw));
    f.card(refs);
    io::FList echo;
    echo << s.ic(m) << s.jc(m);
    for (int nw = 1; nw <= NWQV; ++nw) echo << s.series(m, nw);
    io::fwrite(kListing, "(2I4,1X,21I3)", echo);
    check_cell(m, 0);
  }
  for (int b = 1; b <= 2; ++b) {
    if (b == 1) {
      ControlFile::blank();
      f.comments();
    } else {
      f.comments();
      ControlFile::blank();
    }
    f.text_lines(5);
    for (int m = 1; m <= s.count; ++m) {
      refs.clear();
      refs.emplace_back(s.ic(m));
      refs.emplace_back(s.jc(m));
      for (int nw = 1; nw <= NWQV; ++nw) refs.emplace_back(s.conc(m, b, nw));
      f.card(refs);
      io::FList echo;
      echo << s.ic(m) << s.jc(m);
      for (int nw = 1; nw <= NWQV; ++nw) echo << s.conc(m, b, nw);
      io::fwrite(kListing, "(2I4,6F8.3,/,8X,7F8.3,/,8X,8F8.3)", echo);
      check_cell(m, b);
    }
  }
}

}  // namespace

float suspended_sediment(int L, int K) {
  if (TRANSW(6) <= 0 || !SED.allocated()) return 0.0f;
  float s = 0.0f;
  for (int ns = 1; ns <= NSED; ++ns) s += SED(L, K, ns);
  return s;
}

void dissolved_parts(const float* c, float tss, float& tamp, float& po4d, float& sad) {
  const float po4t = c[10], sa = c[17], dox = c[19], tam = c[20];
  po4d = po4t;
  sad = sa;
  if (IWQSRP == 1) {
    const float tamd = std::min(tam, WQTAMSOL * std::exp(-WQTAMDO * std::max(dox, 0.0f)));
    tamp = tam - tamd;
    po4d = po4t / (1.0f + KPO4P * tamp);
    sad = sa / (1.0f + KSAP * tamp);
  } else if (IWQSRP == 2) {
    po4d = po4t / (1.0f + KPO4P * tss);
    sad = sa / (1.0f + KSAP * tss);
  }
}

void derive_from_state() {
  float c[23] = {};
  const int nv = std::min(NWQV, 22);
  for (int K = 1; K <= KC; ++K)
    for (int L = 2; L <= LA; ++L) {
      for (int nw = 1; nw <= nv; ++nw) c[nw] = WQWC(L, K, nw);
      CHLWQ(L, K) = c[1] * CCHLC + c[2] * CCHLD + c[3] * CCHLG;
      dissolved_parts(c, IWQSRP == 2 ? suspended_sediment(L, K) : 0.0f, TAMPWQ(L, K), PO4DWQ(L, K), SADWQ(L, K));
    }
}

void read_boundary_and_initial_cards(ControlFile& f) {
  ControlFile::blank();
  f.comments();
  f.heading(true);
  f.skip(1);
  f.card({NWQOBS, NWQOBW, NWQOBE, NWQOBN});
  io::fwrite(kListing, "(A46,I5)", {"* # OF OPEN BDRY CELLS ON SOUTH BDRY       = ", NWQOBS});
  io::fwrite(kListing, "(A46,I5)", {"* # OF OPEN BDRY CELLS ON WEST BDRY        = ", NWQOBW});
  io::fwrite(kListing, "(A46,I5)", {"* # OF OPEN BDRY CELLS ON EAST BDRY        = ", NWQOBE});
  io::fwrite(kListing, "(A46,I5)", {"* # OF OPEN BDRY CELLS ON NORTH BDRY       = ", NWQOBN});
  if (NWQOBS > NBBSM) fatal("ERROR!! NWQOBS SHOULD <= NBBSM");
  if (NWQOBW > NBBWM) fatal("ERROR!! NWQOBW SHOULD <= NBBWM");
  if (NWQOBE > NBBEM) fatal("ERROR!! NWQOBE SHOULD <= NBBEM");
  if (NWQOBN > NBBNM) fatal("ERROR!! NWQOBN SHOULD <= NBBNM");
  ControlFile::blank();
  text50("* CONSTANT OBC AT (ICBX(M),JCBX(M)) IF IWQOBX(M)=0");
  text50(": READ TIME-SERIES OBCS IWQOBX TIMES IF IWQOBX > 0");
  read_side(f, {"SOUTH", NWQOBS, ICBSWQ, JCBSWQ, IWQOBS, CBWQS});
  read_side(f, {"WEST", NWQOBW, ICBWWQ, JCBWWQ, IWQOBW, CBWQW});
  read_side(f, {"EAST", NWQOBE, ICBEWQ, JCBEWQ, IWQOBE, CBWQE});
  read_side(f, {"NORTH", NWQOBN, ICBNWQ, JCBNWQ, IWQOBN, CBWQN});

  // Constant initial state, kept in the dummy cell 1; the macroalgae value
  // goes to its slot when macroalgae are modelled.
  ControlFile::blank();
  f.comments();
  const std::string heading = f.heading(false);
  f.skip(3);
  const int malg = NWQV + 1;
  float v[23] = {};
  float macro = 0.0f;
  f.variables({}, v, {macro, MALGMIN});
  for (int nw = 1; nw <= NWQV; ++nw) WQWC(1, 1, nw) = v[nw];
  if (IWQMALG > 0) WQWC(1, 1, malg) = macro;
  if (IWQICI == 1) return;  // the initial-condition file sets the state

  ControlFile::blank();
  io::get(kListing).write_line(heading);
  const auto c = [](int nw) { return WQWC(1, 1, nw); };
  io::fwrite(kListing, "(A27,1P,4E11.3)", {" : (BC, BD, BG)         = ", c(1), c(2), c(3)});
  io::fwrite(kListing, "(A27,1P,4E11.3)", {" : (RPOC, LPOC, DOC)    = ", c(4), c(5), c(6)});
  io::fwrite(kListing, "(A27,1P,4E11.3)", {" : (RPOP,LPOP,DOP,PO4T) = ", c(7), c(8), c(9), c(10)});
  io::fwrite(kListing, "(A27,1P,4E11.3)", {" : (RPON, LPON, DON)    = ", c(11), c(12), c(13)});
  io::fwrite(kListing, "(A27,1P,4E11.3)", {" : (NH4, NO3)           = ", c(14), c(15)});
  io::fwrite(kListing, "(A27,1P,4E11.3)", {" : (SU, SA, COD, DO)    = ", c(16), c(17), c(18), c(19)});
  io::fwrite(kListing, "(A27,1P,3E11.3)", {" : (TAM, FCB,MALG)     = ", c(20), c(21), c(22)});

  // Dissolved phosphate and silica of the constant state: metal sorption
  // takes the particulate metal above its DO-dependent solubility,
  // sediment sorption the suspended sediment of the first water cell.
  const float chl = c(1) * CCHLC + c(2) * CCHLD + c(3) * CCHLG;
  float tamp = TAMPWQ(1, 1), po4d = 0.0f, sad = 0.0f;
  float state[23] = {};
  for (int nw = 1; nw <= NWQV; ++nw) state[nw] = c(nw);
  dissolved_parts(state, IWQSRP == 2 && LA >= 2 ? suspended_sediment(2, 1) : 0.0f, tamp, po4d, sad);

  // The dummy cells hold the constants in the state and its copy; every
  // water cell takes them (the block check guarantees the blocks tile the
  // water cells 2..LA).
  for (int nw = 1; nw <= NWQV; ++nw) {
    const float val = WQWC(1, 1, nw);
    for (int K = 1; K <= KC; ++K) {
      for (int L : {1, LC}) WQWC(L, K, nw) = WQWCO(L, K, nw) = val;
      for (int L = 2; L <= LA; ++L) WQWC(L, K, nw) = val;
    }
  }
  for (int K = 1; K <= KC; ++K)
    for (int L = 1; L <= LC; ++L) {
      CHLWQ(L, K) = chl;
      TAMPWQ(L, K) = tamp;
      PO4DWQ(L, K) = po4d;
      SADWQ(L, K) = sad;
    }
}

}  // namespace tamo::wq
