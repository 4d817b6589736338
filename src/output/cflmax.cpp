// The run maxima of the Courant numbers per cell and layer, "CFLMAX.OUT".
#include <algorithm>

#include "output/files.hpp"
#include "output/output.hpp"
#include "platform/fformat.hpp"
#include "platform/ordered_records.hpp"
#include "platform/units.hpp"
#include "state/flow.hpp"
#include "state/grid.hpp"
#include "state/run_threads.hpp"

namespace tamo {

namespace {

// Values of one layer field of one cell, 12 to a line: the first line with
// the cell's indices (format head), the rest after ten blanks (format more).
void add_layers(io::RecordBuffer& b, const io::FFormat& head, const io::FFormat& more, const RArr2& a, int L,
                bool first_with_cell) {
  for (int k0 = 1; k0 <= KC; k0 += 12) {
    b.values.clear();
    const bool with_cell = first_with_cell && k0 == 1;
    if (with_cell) {
      b.values.emplace_back(IL(L));
      b.values.emplace_back(JL(L));
    }
    for (int K = k0; K <= std::min(KC, k0 + 11); ++K) b.values.emplace_back(a(L, K));
    b.add(with_cell ? head : more);
  }
}

}  // namespace

// The largest Courant numbers of every cell and layer, the lines of the
// cells formed on the team's threads and written in cell order.
void write_cflmax() {
  const int u = outfile::open_fresh("CFLMAX.OUT");
  if (u == 0) return;
  io::Unit& f = io::get(u);
  if (CFLU.allocated()) {
    const io::FFormat& head = io::cached_format("(2I5,12F8.3)");
    const io::FFormat& more = io::cached_format("(10X,12F8.3)");
    io::write_ordered(f, 2, LA, wide_grid(), [&](int L, io::RecordBuffer& b) {
      add_layers(b, head, more, CFLU, L, true);
      add_layers(b, head, more, CFLV, L, false);
      add_layers(b, head, more, CFLW, L, false);
      add_layers(b, head, more, CFLC, L, false);
    });
  }
  io::close(u);
}

}  // namespace tamo
