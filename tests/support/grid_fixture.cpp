/*
 * Writes small test grids straight into the global model state and runs the model's own set-up
 * routines on them. A test resets the controls, turns a picture into the cell-type map and then
 * builds as far as it needs, either to the boundary set-up or on to the geometry. The map has to
 * be set before either build, which loops over the LC it leaves. Values stay in the shared state
 * until something writes them again.
 */
#include "support/grid_fixture.hpp"

#include <gtest/gtest.h>

#include "control/setup.hpp"
#include "input/cellgeom.hpp"
#include "input/cellmap.hpp"
#include "platform/console.hpp"
#include "platform/units.hpp"
#include "state/allocate.hpp"
#include "state/bed.hpp"
#include "state/boundaries.hpp"
#include "state/clock.hpp"
#include "state/constants.hpp"
#include "state/constituents.hpp"
#include "state/controls.hpp"
#include "state/forcing.hpp"
#include "state/geometry.hpp"
#include "state/grid.hpp"
#include "state/hydro.hpp"
#include "state/mixing.hpp"
#include "state/output.hpp"
#include "state/series.hpp"

namespace tamo::testing {

void reset_grid_controls() {
  G = 9.81f;
  ISOLVER = 0;
  IWASP = 0;
  ICONNECT = 0;
  NNSLINK = 0;
  ILXLY = 0;
  NGCELL = 0;
  IRESTRAN = 0;
  IRSTIN = 0;
  IMASK = 0;
  LVC = 0;
  IVEGSW = 0;
  I1DCHAN = 0;
  IGWATER = 0;
  IMODDXDY = 0;
  INEWDXDY = 0;
  DEPSMF = 0.0f;
  DXYFAC = 1.0f;
  DXCON = DYCON = 100.0f;
  ZRADD = 0.01f;
  ZRFAC = 1.0f;
  DEPMIN = 0.1f;
  DEPADD = 0.0f;
  DEPFAC = 1.0f;
  BELADD = 0.0f;
  BELFAC = 1.0f;
  HWETTH = 0.1f;
  HDRYTH = 0.05f;
  IWETDRY = 0;
  SURFINIT = 0.0f;
  DT = 10.0f;
  IWDALT = 0;
  NELS = NELW = NELE = NELN = 0;
  NQSIJ = NQCTL = NQWR = NQJPIJ = 0;
  NOBS = NOBW = NOBE = NOBN = 0;
  NMDCH = 0;
  ICORNER = 0;
  CORNDEF = 0.0f;
  IFOODCH = 0;
  TRANSW(4) = 0;
  SFBPAR6 = 0;
  ICORVAR = 0;
  CORCON = 1e-4f;
  IZGRID = 0;
  CTE1 = 0.4f;
  AVBKG = 1e-4f;
  ABBKG = 1e-6f;
  IWLDASW = IUVDASW = 0;
  NCDA = 0;
  for (int c = 1; c <= 7; ++c) ICDASW(c) = 0;
  for (int k = 1; k <= 7; ++k) ICNVOUT(k) = IRCNVOUT(k) = 0;
  IVCNVOUT = IRVCNVOUT = 0;
  ILSHA = ITSOUT = IVSFP = 0;
  NSED = NSND = NTOX = 0;
  KB = 0;
}

std::vector<std::string> ringed_map(int nx, int ny) {
  const std::string edge(static_cast<std::size_t>(nx) + 2, '9');
  std::string row(edge.size(), '.');
  row.front() = row.back() = '9';
  std::vector<std::string> map(static_cast<std::size_t>(ny) + 2, row);
  map.front() = map.back() = edge;
  return map;
}

void set_cell_map(const std::vector<std::string>& rows, int kc) {
  JROWS = static_cast<int>(rows.size());
  // The first row sets the width: a shorter row is filled up with land on its right, and
  // characters beyond the width are ignored.
  ICOLS = rows.empty() ? 0 : static_cast<int>(rows[0].size());
  allocate_grid_maps();
  int water = 0;
  for (int j = 1; j <= JROWS; ++j)
    for (int i = 1; i <= ICOLS; ++i) {
      // J counts upward while the picture runs downward: of three rows, J = 3 reads rows[0] and J
      // = 1 reads rows[2].
      const std::string& row = rows[static_cast<std::size_t>(JROWS - j)];
      const char c = i <= static_cast<int>(row.size()) ? row[static_cast<std::size_t>(i - 1)] : ' ';
      const int t = c == '.' ? 5 : c == ' ' ? 0 : c - '0';
      IJCT(i, j) = t;
      if (t >= 1 && t <= 8) ++water;
    }
  // Two indices more than the water cells: ringed_map(3, 2) holds six cells of type 5, so LC = 8.
  LC = water + 2;
  KC = kc;
  KS = kc > 1 ? kc - 1 : 1;
  DZC.allocate(kc);
  for (int k = 1; k <= kc; ++k) DZC(k) = 1.0f / static_cast<float>(kc);
}

int run_with_logs(const ScratchDir& dir, const std::function<void()>& fn, std::string* console) {
  // run_in_dir takes a plain function pointer, which a capturing lambda cannot become, so this
  // static carries fn to it.
  static const std::function<void()>* current = nullptr;
  current = &fn;
  if (console) ::testing::internal::CaptureStdout();
  const int status = run_in_dir(dir, [] {
    io::open(7, "TAMO.OUT");
    io::open(8, "TAMOLOG.OUT");
    (*current)();
  });
  // Flushed before the capture ends, so that what it writes still lands in *console.
  console_flush();
  if (console) *console = ::testing::internal::GetCapturedStdout();
  return status;
}

void build_grid_through_setbc(const std::function<void()>& after_sizes) {
  CELLMAP();
  set_default_cell_sizes();
  for (int l = 1; l <= LC; ++l) {
    HSTATIC(l) = 2.0f;
    BELV(l) = -2.0f;
  }
  // Runs after the defaults so that its values win, and before AINIT and SETBC so that they work
  // from them.
  if (after_sizes) after_sizes();
  AINIT();
  SETBC();
}

void build_grid_through_geometry(const std::function<void()>& after_sizes) {
  build_grid_through_setbc(after_sizes);
  set_layer_constants();
  set_cell_face_geometry();
}

std::function<void()> uniform_depth(float h, float bed) {
  // Copies h and bed, which are gone when the step runs; LC is read only then.
  return [h, bed] {
    for (int l = 1; l <= LC; ++l) {
      HSTATIC(l) = h;
      BELV(l) = bed;
    }
  };
}

}  // namespace tamo::testing
