// The open-boundary table of the drifter and particle trackers.
#include "analysis/tracking.hpp"

#include "state/forcing.hpp"

namespace tamo::tracking {

namespace {

std::vector<unsigned char> sides;  // per cell 0..LC, bits of OpenSide

}  // namespace

void mark_open_boundaries() {
  sides.assign(static_cast<std::size_t>(LC) + 1, 0);
  auto mark = [](const IArr1& cells, int count, OpenSide side) {
    for (int n = 1; n <= count; ++n) {
      const int L = cells(n);
      if (L >= 2 && L <= LA) sides[static_cast<std::size_t>(L)] |= side;
    }
  };
  mark(LELW, NELW, kOpenWest);
  mark(LELE, NELE, kOpenEast);
  mark(LELS, NELS, kOpenSouth);
  mark(LELN, NELN, kOpenNorth);
}

unsigned char open_sides(int L) {
  return L >= 0 && static_cast<std::size_t>(L) < sides.size() ? sides[static_cast<std::size_t>(L)] : 0;
}

}  // namespace tamo::tracking
