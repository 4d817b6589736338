// Face masks: "MASK.INP" closes single faces or takes whole cells out of
// the computation in all layers; "MASKGVC.INP" closes faces layer by layer
// under generalized vertical layers. A closed face also loses every flow
// and velocity stored for it.
#include "control/masks.hpp"

#include <algorithm>
#include <vector>

#include "input/positions.hpp"
#include "input/satellite.hpp"
#include "platform/console.hpp"
#include "platform/fformat.hpp"
#include "state/constituents.hpp"
#include "state/controls.hpp"
#include "state/geometry.hpp"
#include "state/grid.hpp"
#include "state/hydro.hpp"
#include "state/mixing.hpp"

namespace tamo {

namespace {

// Opens a mask file: 6 header lines, then the record count.
struct MaskFile {
  SatelliteFile f;
  int count = 0;
  explicit MaskFile(const char* name) : f(name, 6, ReadErrorTo::Console) {
    // Both mask files report their read faults with this text.
    f.set_read_error_message("  READ ERROR ON FILE MASK.INP ");
    f.read(count);
  }
};

// The cell of a mask record, or 0 when the record names no water cell: a
// land or closed grid cell draws a message line, a position without a cell
// index another; such a record is passed over.
int mask_cell(int n, int i, int j) {
  const std::string line = io::list_string({"INVALID MASK LOCATION AT ", n, i, j});
  bool bad = false;
  const int t = cell_type_at(i, j);
  if (t == 0 || t == 9) {
    console_line(line);
    bad = true;
  }
  const int l = cell_index_at(i, j);
  if (l < 2 || l > LA) {
    console_line(line);
    bad = true;
  }
  return bad ? 0 : l;
}

void clear_u_face_flows(int l, int k) {
  U(l, k) = U1(l, k) = U2(l, k) = 0.0f;
  UHDY(l, k) = UHDY1(l, k) = UHDY2(l, k) = 0.0f;
}

void clear_v_face_flows(int l, int k) {
  V(l, k) = V1(l, k) = V2(l, k) = 0.0f;
  VHDX(l, k) = VHDX1(l, k) = VHDX2(l, k) = 0.0f;
}

void close_u_face(int l) {
  SUB(l) = SUBINI(l) = 0.0f;
  UHDYE(l) = UHDY1E(l) = UHDY2E(l) = 0.0f;
  for (int k = 1; k <= KC; ++k) clear_u_face_flows(l, k);
}

void close_v_face(int l) {
  SVB(l) = SVBINI(l) = 0.0f;
  VHDXE(l) = VHDX1E(l) = VHDX2E(l) = 0.0f;
  for (int k = 1; k <= KC; ++k) clear_v_face_flows(l, k);
}

// A cell taken out: its four faces closed and its surface, constituents,
// buoyancy and turbulence cleared. It keeps its number and its entries in
// the neighbour tables.
void close_cell(int l) {
  close_u_face(l);
  close_u_face(l + 1);
  close_v_face(l);
  close_v_face(LNCELL(l));
  P(l) = P1(l) = 0.0f;
  for (int k = 1; k <= KC; ++k) {
    SAL(l, k) = SAL1(l, k) = TEM(l, k) = TEM1(l, k) = DYE(l, k) = DYE1(l, k) = 0.0f;
    if (SED.allocated()) SED(l, k, 1) = SED1(l, k, 1) = 0.0f;
    BUOY(l, k) = BUOY1(l, k) = 0.0f;
  }
  for (int k = 0; k <= KC; ++k) QQ(l, k) = QQ1(l, k) = QQLEN(l, k) = QQLEN1(l, k) = 0.0f;
}

}  // namespace

void CELLMASK() {
  MaskFile m("MASK.INP");
  for (int n = 1; n <= m.count; ++n) {
    int i = 0, j = 0, type = 0;
    m.f.read(i, j, type);
    const int l = mask_cell(n, i, j);
    if (l == 0) continue;
    if (type == 1) close_u_face(l);
    if (type == 2) close_v_face(l);
    if (type == 3) close_cell(l);
  }
}

void CELLMASKGVC() {
  MaskFile m("MASKGVC.INP");
  std::vector<int> flag(static_cast<std::size_t>(std::max(KC, 0)) + 1, 0);
  for (int n = 1; n <= m.count; ++n) {
    int i = 0, j = 0, type = 0;
    m.f.read_with([&](io::ListReader& r) {
      r >> i >> j >> type;
      for (int k = 1; k <= KC; ++k) r >> flag[static_cast<std::size_t>(k)];
    });
    const int l = mask_cell(n, i, j);
    if (l == 0) continue;
    if (type == 1) {
      KGVCU(l) = std::max(KGVCP(l - 1), KGVCP(l));
      for (int k = std::max(KGVCU(l), 1); k <= KC; ++k) {
        if (flag[static_cast<std::size_t>(k)] != 1) continue;
        SUBK1(l, k) = SUBK2(l, k) = SUBK3(l, k) = SUBK4(l, k) = 0.0f;
        clear_u_face_flows(l, k);
      }
    }
    if (type == 2) {
      KGVCV(l) = std::max(KGVCP(LSCELL(l)), KGVCP(l));
      for (int k = std::max(KGVCV(l), 1); k <= KC; ++k) {
        if (flag[static_cast<std::size_t>(k)] != 1) continue;
        SVBK1(l, k) = SVBK2(l, k) = SVBK3(l, k) = SVBK4(l, k) = 0.0f;
        clear_v_face_flows(l, k);
      }
    }
  }
}

}  // namespace tamo
