// Mass-budget series of the first toxic and the sediment classes: at each
// output step the running totals of every cell (advection through the west
// and south faces by phase and class, bed load, sources, sinks, decay and
// the bed-water exchanges) are appended to eight files, a time line in days
// and one line per water cell. The files are deleted at the first event of
// the run (TOXALLC 0 until then) and appended to afterwards; each is opened
// and closed within the event.
//
// Fields read: the series of src/state/bed.hpp, IL, JL, LA, NSED, NSND, N,
// DT, TUNIT, TSTART, TIMESEC, IDTDYN. Written: TOXALLC and the files.
#include <string>
#include <vector>

#include "analysis/analysis.hpp"
#include "platform/fformat.hpp"
#include "platform/units.hpp"
#include "state/bed.hpp"
#include "state/clock.hpp"
#include "state/constituents.hpp"
#include "state/controls.hpp"
#include "state/grid.hpp"

namespace tamo {

namespace {

struct Series {
  int unit;
  const char* name;
};
constexpr Series kFiles[] = {{1, "TOXALL.OUT"},       {2, "TOXALLBW.OUT"},     {3, "TOXALLB2W.OUT"},
                             {4, "TOXALLW2B.OUT"},    {11, "TOXALLBWAD.OUT"}, {12, "TOXALLB2WAD.OUT"},
                             {13, "TOXALLW2BAD.OUT"}, {14, "SEDALL.OUT"}};

void per_class(std::vector<io::FValue>& v, const RArr2& a, int L, int n) {
  for (int c = 1; c <= n; ++c) v.emplace_back(a(L, c));
}

// The values of file f for cell L, in the file's order.
void values(int f, int L, std::vector<io::FValue>& v) {
  const int nc = NSED + NSND;
  switch (f) {
    case 0:
      per_class(v, TOXADXC, L, nc);
      per_class(v, TOXADYC, L, nc);
      for (const RArr1* a : {&TOXADXP, &TOXADYP, &TOXADXD, &TOXADYD}) v.emplace_back((*a)(L));
      per_class(v, TOXBLXC, L, NSND);
      per_class(v, TOXBLYC, L, NSND);
      for (const RArr1* a : {&TOXSRCP, &TOXSRCN, &TOXKINL}) v.emplace_back((*a)(L));
      per_class(v, TOXBWC, L, nc);
      for (const RArr1* a : {&TOXBWP, &TOXBWD, &TOXBLS1, &TOXBLS2, &TOXBLS3}) v.emplace_back((*a)(L));
      break;
    case 1:
      per_class(v, TOXBWC, L, nc);
      v.emplace_back(TOXBWP(L));
      v.emplace_back(TOXBWD(L));
      break;
    case 2:
      per_class(v, TOXB2WC, L, nc);
      v.emplace_back(TOXB2WP(L));
      v.emplace_back(TOXB2WD(L));
      break;
    case 3:
      per_class(v, TOXW2BC, L, nc);
      v.emplace_back(TOXW2BP(L));
      v.emplace_back(TOXW2BD(L));
      break;
    case 4:
      v.emplace_back(TXBWAD1(L));
      v.emplace_back(TXBWAD2(L));
      break;
    case 5:
      v.emplace_back(TXB2WAD1(L));
      v.emplace_back(TXB2WAD2(L));
      break;
    case 6:
      v.emplace_back(TXW2BAD1(L));
      v.emplace_back(TXW2BAD2(L));
      break;
    default:
      per_class(v, SEDADXC, L, nc);
      per_class(v, SEDADYC, L, nc);
      per_class(v, SNDBLX, L, NSND);
      per_class(v, SNDBLY, L, NSND);
  }
}

}  // namespace

void TOXALL() {
  if (TOXALLC == 0) {
    for (const Series& s : kFiles) {
      io::open(s.unit, s.name);
      io::close(s.unit, io::CloseMode::Delete);
    }
    TOXALLC = 1;
  }
  io::OpenOptions append;
  append.position = io::FilePosition::Append;
  for (const Series& s : kFiles) io::open(s.unit, s.name, append);
  const float T = IDTDYN == 0 ? (static_cast<float>(N) * DT + TUNIT * TSTART) / 86400.0f : TIMESEC / 86400.0f;
  for (const Series& s : kFiles) io::fwrite(s.unit, "(F10.3)", {T});
  const io::FFormat& line = io::cached_format("(2I6,64E14.6:/(12X,64E14.6))");
  static std::vector<io::FValue> v;
  for (int L = 2; L <= LA; ++L)
    for (int f = 0; f < 8; ++f) {
      v.clear();
      v.emplace_back(IL(L));
      v.emplace_back(JL(L));
      values(f, L, v);
      line.write(io::get(kFiles[f].unit), v);
    }
  for (const Series& s : kFiles) io::close(s.unit);
}

}  // namespace tamo
