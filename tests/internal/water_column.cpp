/*
 * Builds the small grids that the turbulence tests run on, by writing straight into the model's
 * global arrays. water_column must come first: it sizes the fields, numbers the cells and resets
 * the switches, and the other setters then overwrite parts of that state. cell depends on the
 * width stored by the latest water_column call, so cell numbers from an earlier grid no longer
 * apply. dense_solve stands apart and touches no model state.
 */
#include "water_column.hpp"

#include <cmath>
#include <utility>

#include "control/setup.hpp"
#include "state/allocate.hpp"
#include "state/bed.hpp"
#include "state/boundaries.hpp"
#include "state/clock.hpp"
#include "state/constituents.hpp"
#include "state/constants.hpp"
#include "state/controls.hpp"
#include "state/forcing.hpp"
#include "state/geometry.hpp"
#include "state/grid.hpp"
#include "state/external.hpp"
#include "state/hydro.hpp"
#include "state/mixing.hpp"
#include "state/sizes.hpp"
#include "support/gvc_fixture.hpp"
#include "support/scratch.hpp"

namespace tamo::testing {

namespace {
int g_nx = 1;
}

// Row by row from 2, since 1 and LC are dummy cells: with nx = 3, cell(2, 2) = 2 + 3 + 1 = 6. No
// range check is made.
int cell(int i, int j) { return 2 + (j - 1) * g_nx + (i - 1); }

// Sets all three time levels alike, so the depth starts without a trend. AV and AB are not
// rescaled, and a depth of zero makes RHP infinite.
void set_depth(int l, float hp) {
  HP(l) = H1P(l) = H2P(l) = hp;
  RHP(l) = 1.0f / hp;
}

void water_column(int nx, int ny, int kc) {
  g_nx = nx;
  ICOLS = nx;
  JROWS = ny;
  // Computed cells run from 2 to LA; a 3 by 3 grid has LA = 10 and LC = 11.
  LA = nx * ny + 1;
  LC = LA + 1;
  KC = kc;
  KS = kc - 1;
  NCELLM = LC;
  NLAYM = KC;
  NSED = NSND = NTOX = KB = 0;
  allocate_cell_fields();
  // The column tests pick the closure and its variance after sizing, so the
  // column holds the closure's B2 whatever the switches were.
  TURBB2.allocate(LC, Dim(0, kc));

  for (int j = 1; j <= ny; ++j)
    for (int i = 1; i <= nx; ++i) {
      const int l = cell(i, j);
      IL(l) = i;
      JL(l) = j;
      // Cells on the north and south edges point to dummy cell 1, which keeps neighbour lookups
      // inside the arrays.
      LNCELL(l) = j < ny ? cell(i, j + 1) : 1;
      LSCELL(l) = j > 1 ? cell(i, j - 1) : 1;
    }
  LNCELL(1) = LSCELL(1) = LC;
  LNCELL(LC) = LSCELL(LC) = 1;

  // Layers and the closure constants.
  DZC.allocate(kc);
  for (int k = 1; k <= kc; ++k) DZC(k) = 1.0f / static_cast<float>(kc);
  IRSTIN = 0;
  IZGRID = 0;
  CTE1 = 0.4f;    // von Karman constant
  CTE2 = 16.6f;   // B1
  CTE3 = 10.1f;   // B2
  CTE4 = 1.8f;    // E1
  CTE5 = 1.8f;    // E3
  CTE6 = 1.33f;   // E2
  CTE7 = 0.25f;   // E4
  CTURBG = 0.0233f;
  QQMIN = 1e-8f;
  QQLMIN = 1e-12f;
  TLENMIN = 1e-4f;
  set_layer_constants();

  CLASSOPT(0) = 1;
  ITURBOPT = 1;
  IAVBOPT1 = IAVBOPT2 = IAVBOPT3 = ITURBOPT2 = 0;
  AVBKG = 1e-4f;
  ABBKG = 1e-6f;
  AVMINF = ABMINF = 0.0f;
  ABDAMP = 1.0f;
  G = 9.81f;
  GBUOYNOW = 9.81f;
  N = 1;
  DT = 10.0f;
  DTDYN = 0.0f;
  IDTDYN = IDTDHDT = 0;
  IWAVEOPT = 0;
  NWVRAMP = 0;
  NOBS = NOBW = NOBE = NOBN = 0;
  for (FArray<int, 1>* a : {&LOBS, &LOBW, &LOBE, &LOBN}) a->allocate(2);

  for (int l = 1; l <= LC; ++l) {
    set_depth(l, 2.0f);
    CELLAREA(l) = 1e4f;
    RCELLAREA(l) = 1e-4f;
    PBMASK(l) = 1.0f;
    WETMASK(l) = true;
    IDRYST(l) = 0;
  }
  for (int k = 0; k <= kc; ++k)
    for (int l = 1; l <= LC; ++l) {
      QQ(l, k) = QQ1(l, k) = 1e-4f;
      // The length scale is zero at the bed and surface, so QQLEN is 2e-5 at interior interfaces
      // and 0 at both ends.
      const float tl = k == 0 || k == kc ? 0.0f : 0.2f;
      TURBLEN(l, k) = tl;
      QQLEN(l, k) = QQLEN1(l, k) = 1e-4f * tl;
      TURBB1(l, k) = CTE2;
      TURBB2(l, k) = CTE3;
    }
  for (int k = 1; k <= KS; ++k)
    for (int l = 1; l <= LC; ++l) {
      // Needs RHP from the depth loop above: 1e-4 over a depth of 2 gives 5e-5.
      AV(l, k) = AVBKG * RHP(l);
      AB(l, k) = ABBKG * RHP(l);
    }
}

int water_column_gvc(int nx, int ny, int kc, const std::function<int(int, int)>& count, int izgrid) {
  water_column(nx, ny, kc);
  IZGRID = izgrid;
  // Repeated because IZGRID has changed since water_column made this call.
  set_layer_constants();
  allocate_grid_maps();
  // Runs one cell past the grid on each side, so a ring of non-water cells surrounds it.
  for (int j = 0; j <= ny + 1; ++j)
    for (int i = 0; i <= nx + 1; ++i) {
      const bool water = i >= 1 && i <= nx && j >= 1 && j <= ny;
      IJCT(i, j) = water ? 5 : 9;
      LIJMAP(i, j) = water ? cell(i, j) : 0;
    }
  for (int l = 1; l <= LC; ++l) {
    DXCELL(l) = DYCELL(l) = DXFACU(l) = DYFACU(l) = DXFACV(l) = DYFACV(l) = 100.0f;
    SUB(l) = SVB(l) = 0.0f;
    SWVEL(l) = 1.0f;
  }
  for (int l = 2; l <= LA; ++l) {
    // The first column and first row keep closed west and south faces, having no water cell beyond
    // them.
    SUB(l) = IL(l) > 1 ? 1.0f : 0.0f;
    SVB(l) = JL(l) > 1 ? 1.0f : 0.0f;
  }
  for (int c = 0; c <= 8; ++c) TRANSW(c) = 0;
  IMASK = 0;
  NQSIJ = 0;
  ScratchDir dir("gvc_column");
  return gvc_layers(dir, count);
}

void uniform_shear(float u0, float du) {
  for (int k = 1; k <= KC; ++k)
    for (int l = 1; l <= LC; ++l) U(l, k) = u0 + du * static_cast<float>(k - 1);
}

// Values depend only on the cell number, so repeated runs start identically. As 97 and 31 share no
// factor, a pair (x, y) recurs only after 3007 cells. Depths lie from 1 to just under 5, and flows
// take both signs. Bed and surface interfaces keep the values from water_column.
void varied_state() {
  for (int l = 2; l <= LA; ++l) {
    const float x = static_cast<float>(l % 97) / 97.0f, y = static_cast<float>(l % 31) / 31.0f;
    set_depth(l, 1.0f + 4.0f * x);
    H1P(l) = HP(l) * (1.0f + 0.01f * y);
    for (int k = 1; k <= KC; ++k) {
      U(l, k) = 0.1f * x * static_cast<float>(k);
      V(l, k) = 0.05f * y * static_cast<float>(k);
      UHDY2(l, k) = 10.0f * (x - 0.5f);
      VHDX2(l, k) = 10.0f * (y - 0.5f);
      BUOY(l, k) = 0.001f * (1.0f - 0.1f * static_cast<float>(k) * x);
    }
    for (int k = 1; k < KC; ++k) {
      QQ(l, k) = 1e-4f * (1.0f + x);
      TURBLEN(l, k) = 0.1f + 0.1f * y;
      QQLEN(l, k) = QQ(l, k) * TURBLEN(l, k);
      W2(l, k) = 1e-4f * (y - 0.5f);
    }
  }
}

// Gaussian elimination with partial pivoting on a full matrix, because row swaps can put entries
// outside the three diagonals. lower[0] and the last entry of upper are ignored; b is a copy and
// is overwritten. The matrix must be nonsingular. For diagonals of 2, off-diagonals of 1 and b =
// (3, 3), f = 0.5 leaves 1.5 x1 = 1.5, so x = (1, 1).
std::vector<double> dense_solve(const std::vector<double>& lower, const std::vector<double>& diag,
                                const std::vector<double>& upper, std::vector<double> b) {
  const int n = static_cast<int>(b.size());
  std::vector<std::vector<double>> a(n, std::vector<double>(n, 0.0));
  for (int i = 0; i < n; ++i) {
    a[i][i] = diag[i];
    if (i > 0) a[i][i - 1] = lower[i];
    if (i + 1 < n) a[i][i + 1] = upper[i];
  }
  for (int c = 0; c < n; ++c) {
    int p = c;
    for (int r = c + 1; r < n; ++r)
      if (std::fabs(a[r][c]) > std::fabs(a[p][c])) p = r;
    std::swap(a[p], a[c]);
    std::swap(b[p], b[c]);
    for (int r = c + 1; r < n; ++r) {
      const double f = a[r][c] / a[c][c];
      for (int j = c; j < n; ++j) a[r][j] -= f * a[c][j];
      b[r] -= f * b[c];
    }
  }
  std::vector<double> x(n);
  // Works upward from the last row, since each unknown needs those after it.
  for (int i = n - 1; i >= 0; --i) {
    double s = b[i];
    for (int j = i + 1; j < n; ++j) s -= a[i][j] * x[j];
    x[i] = s / a[i][i];
  }
  return x;
}

}  // namespace tamo::testing
