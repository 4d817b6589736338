// The ends of the withdrawal-return pairs whose water leaves or enters
// through a named face, as the momentum routines see them.
#pragma once

#include "state/forcing.hpp"
#include "state/geometry.hpp"
#include "state/grid.hpp"
#include "state/hydro.hpp"
#include "state/series.hpp"

namespace tamo {

// One end of pair n: its cell and layer, face code (1 west, 2 south,
// 3 east, 4 north), jet width (m), the pair's current flow (m3/s), and
// whether it is the return end.
struct JetEnd {
  int n, l, k, code;
  float width, q;
  bool ret;
};

// Calls f(end) for every end with a face code 1..4 in a water cell and a
// layer of the grid, withdrawal before return, pair by pair. An end whose
// cell holds no water this pass carries nothing.
template <class F>
void for_each_jet_end(F&& f) {
  for (int n = 1; n <= NQWR; ++n) {
    const float q = QWR(n) + QWRSERT.value_or(NSERWR(n), 0.0f);
    const JetEnd ends[2] = {{n, IWRUP(n), KWRUP(n), IWRMOMU(n), WRMOMFU(n), q, false},
                            {n, IWRDN(n), KWRDN(n), IWRMOMD(n), WRMOMFD(n), q, true}};
    const int js[2] = {JWRUP(n), JWRDN(n)};
    for (int e = 0; e < 2; ++e) {
      JetEnd end = ends[e];
      const int i = end.l, j = js[e];
      if (end.code < 1 || end.code > 4) continue;
      if (i < 0 || i > ICOLS + 1 || j < 0 || j > JROWS + 1) continue;
      end.l = LIJMAP(i, j);
      if (end.l < 2 || end.l > LA || end.k < 1 || end.k > KC) continue;
      if (!(H1P(end.l) > 0.0f)) continue;
      f(end);
    }
  }
}

// The cell owning the face that code names: the end's own cell for the
// west and south faces, its east or north neighbour otherwise.
inline int jet_face_cell(const JetEnd& e) {
  switch (e.code) {
    case 3: return e.l + 1;
    case 4: return LNCELL(e.l);
    default: return e.l;
  }
}

}  // namespace tamo
