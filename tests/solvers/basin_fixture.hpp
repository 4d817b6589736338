// Small free-surface systems with a known solution, set directly in the
// model's grid and system fields, for the solver tests and the solver
// benchmark.
//
// A basin is a map of water ('.') and land ('#') cells, top row first.
// Cells are numbered row by row from the bottom row up, as the cell map
// numbers them; a neighbour beyond the top row is a closed cell (LC), any
// other missing neighbour land (cell 1). The system is the free-surface
// equation of an implicit step: a storage term on the diagonal plus a
// coupling -k*h on every open face (k along I and J, h a face depth that
// varies over the basin), so it is symmetric and diagonally dominant. The
// right side is the system applied to a known smooth surface, so the
// solution is known. The red-black lists and colour neighbour tables are
// built with the conventions of the cell map: 0 for a land neighbour and
// count + 1 for no neighbour of the other colour.
#pragma once

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "input/cellmap.hpp"
#include "solvers/solvers.hpp"
#include "state/clock.hpp"
#include "state/controls.hpp"
#include "state/grid.hpp"
#include "state/external.hpp"
#include "state/geometry.hpp"
#include "state/hydro.hpp"
#include "state/sizes.hpp"

namespace tamo::testing {

struct ChannelLink {
  int hi, hj;  // host cell (I, J)
  int ci, cj;  // channel cell (I, J)
  int type;    // 1 or 2 enter the system; other types are ignored by the solver
  float coef;  // link coefficient
};

struct BasinLayout {
  std::vector<std::string> map;  // top row first
  float kx = 1.0f, ky = 1.0f;    // face coupling per unit face depth along I and J
  float storage = 1.0f;          // diagonal storage term (area over time step)
  bool open_west = false;        // column 1 as open boundary: odd rows fixed surface, even rows radiation
  std::vector<ChannelLink> links;
};

// A rectangle of water.
inline std::vector<std::string> rectangle(int nx, int ny) {
  return std::vector<std::string>(ny, std::string(nx, '.'));
}

// A basin with open-boundary rows on its west side.
inline BasinLayout open_boundary_basin() {
  BasinLayout s;
  s.map = rectangle(8, 5);
  s.open_west = true;
  return s;
}

// An irregular basin with land, unequal couplings along I and J and a
// small storage term.
inline BasinLayout anisotropic_basin() {
  BasinLayout s;
  s.map = {"###.....##",  //
           "#........#",  //
           "#..##....#",  //
           "#..##.....",  //
           "#.........",  //
           "##.......#"};
  s.kx = 2.5f;
  s.ky = 0.4f;
  s.storage = 0.5f;
  return s;
}

class Basin {
 public:
  explicit Basin(const BasinLayout& spec) : spec_(spec) { build(); }

  int nx() const { return nx_; }
  int ny() const { return ny_; }
  int cell(int i, int j) const { return LIJMAP(i, j); }
  // The known solution of cell L in the unscaled system.
  double exact(int L) const { return xs_[L]; }

  // Puts the unscaled system into the solver copy and the assembled system,
  // the initial guess P = 0.
  void load_unscaled() {
    for (int L = 1; L <= LC; ++L) {
      CGCC(L) = CC(L) = float(cc_[L]);
      CGCS(L) = CS(L) = float(cs_[L]);
      CGCW(L) = CW(L) = float(cw_[L]);
      CGCE(L) = CE(L) = float(ce_[L]);
      CGCN(L) = CN(L) = float(cn_[L]);
      CGFP(L) = FP(L) = float(fp_[L]);
      CGCCI(L) = float(1.0 / cc_[L]);
      P(L) = 0.0f;
    }
    for (int n = 1; n <= NMDCH; ++n) CCCCHUV(n) = float(link_coef_[n]);
    scaled_ = false;
  }

  // The same system symmetrically scaled to a unit diagonal, in the solver
  // copy and the assembled system; the unknown is sqrt(CC)*P.
  void load_scaled() {
    auto s = [&](int L) { return L >= 2 && L <= LA ? 1.0 / std::sqrt(cc_[L]) : 0.0; };
    for (int L = 1; L <= LC; ++L) {
      const bool water = L >= 2 && L <= LA;
      CGCC(L) = CC(L) = 1.0f;
      CGCCI(L) = 1.0f;
      // Each face value formed once, south or west cell first, so that the
      // two cells of a face hold the same bits.
      CGCS(L) = CS(L) = water ? float(cs_[L] * s(LSCELL(L)) * s(L)) : 0.0f;
      CGCW(L) = CW(L) = water ? float(cw_[L] * s(L - 1) * s(L)) : 0.0f;
      CGCE(L) = CE(L) = water ? float(ce_[L] * s(L) * s(L + 1)) : 0.0f;
      CGCN(L) = CN(L) = water ? float(cn_[L] * s(L) * s(LNCELL(L))) : 0.0f;
      CGFP(L) = FP(L) = water ? float(fp_[L] * s(L)) : 0.0f;
      P(L) = 0.0f;
    }
    for (int n = 1; n <= NMDCH; ++n)
      CCCCHUV(n) = float(link_coef_[n] * s(LCHNH(n)) * s(ICHNTYP(n) == 1 ? LCHNU(n) : LCHNV(n)));
    scaled_ = true;
  }

  // The red-black form of the loaded system (both coefficient sets).
  void load_colour_system() {
    for (RArr1* a : {&FPRED, &CSRED2, &CWRED2, &CERED2, &CNRED2, &CSRED3, &CWRED3, &CERED3,
                     &CNRED3})
      a->allocate(std::max(NRED, 1));
    for (RArr1* a : {&FPBLACK, &CSBLK2, &CWBLK2, &CEBLK2, &CNBLK2, &CSBLK3, &CWBLK3, &CEBLK3,
                     &CNBLK3})
      a->allocate(std::max(NBLACK, 1));
    for (int i = 1; i <= NRED; ++i) {
      const int L = LRED(i);
      const float d = CGCC(L);
      FPRED(i) = CGFP(L) / d;
      CSRED2(i) = CSRED3(i) = CGCS(L) / d;
      CWRED2(i) = CWRED3(i) = CGCW(L) / d;
      CERED2(i) = CERED3(i) = CGCE(L) / d;
      CNRED2(i) = CNRED3(i) = CGCN(L) / d;
    }
    for (int j = 1; j <= NBLACK; ++j) {
      const int L = LBLACK(j);
      const float d = CGCC(L);
      FPBLACK(j) = CGFP(L) / d;
      CSBLK2(j) = CSBLK3(j) = CGCS(L) / d;
      CWBLK2(j) = CWBLK3(j) = CGCW(L) / d;
      CEBLK2(j) = CEBLK3(j) = CGCE(L) / d;
      CNBLK2(j) = CNBLK3(j) = CGCN(L) / d;
    }
  }

  // The known solution of cell L in the loaded form of the system.
  double solution(int L) const { return scaled_ ? xs_[L] * std::sqrt(cc_[L]) : xs_[L]; }

  // Largest |P - solution| over the water cells, relative to the largest
  // |solution|.
  double relative_error() const {
    double e = 0.0, m = 0.0;
    for (int L = 2; L <= LA; ++L) {
      e = std::max(e, std::fabs(double(P(L)) - solution(L)));
      m = std::max(m, std::fabs(solution(L)));
    }
    return e / m;
  }

 private:
  void build() {
    ny_ = static_cast<int>(spec_.map.size());
    nx_ = ny_ ? static_cast<int>(spec_.map[0].size()) : 0;
    auto water = [&](int i, int j) {
      return i >= 1 && i <= nx_ && j >= 1 && j <= ny_ && spec_.map[ny_ - j][i - 1] == '.';
    };
    ICOLS = nx_;
    JROWS = ny_;
    LIJMAP.allocate(Dim(0, nx_ + 1), Dim(0, ny_ + 1));
    int L = 1;
    for (int j = 1; j <= ny_; ++j)
      for (int i = 1; i <= nx_; ++i)
        if (water(i, j)) LIJMAP(i, j) = ++L;
    LA = L;
    LC = LA + 1;
    NCELLM = LC;
    for (IArr1* a : {&IL, &JL, &LNCELL, &LSCELL, &ISRED, &IREDOF, &IBLKOF}) a->allocate(LC);
    for (RArr1* a : {&P, &HP, &HU, &HV, &CC, &CS, &CW, &CE, &CN, &FP}) a->allocate(LC);
    allocate_solver_arrays();
    for (int j = 1; j <= ny_; ++j)
      for (int i = 1; i <= nx_; ++i) {
        const int l = LIJMAP(i, j);
        if (!l) continue;
        IL(l) = i;
        JL(l) = j;
        LNCELL(l) = j == ny_ ? LC : (water(i, j + 1) ? LIJMAP(i, j + 1) : 1);
        LSCELL(l) = water(i, j - 1) ? LIJMAP(i, j - 1) : 1;
        HP(l) = 10.0f + float(i) * 0.1f;
        HU(l) = HV(l) = HP(l);
      }
    LNCELL(1) = LC;
    LSCELL(1) = LC;
    LNCELL(LC) = 1;
    LSCELL(LC) = 1;

    cc_.assign(LC + 1, 0.0);
    cs_ = cw_ = ce_ = cn_ = fp_ = xs_ = cc_;
    cc_[1] = cc_[LC] = 1.0;
    auto depth = [](int i, int j) { return 1.0 + 0.5 * std::sin(0.9 * i + 0.4 * j); };
    for (int j = 1; j <= ny_; ++j)
      for (int i = 1; i <= nx_; ++i) {
        const int l = LIJMAP(i, j);
        if (!l) continue;
        if (water(i + 1, j)) {
          const double c = -spec_.kx * depth(i, j);
          ce_[l] = c;
          cw_[l + 1] = c;
        }
        if (water(i, j + 1)) {
          const double c = -spec_.ky * depth(i, j) * 0.8;
          cn_[l] = c;
          cs_[LIJMAP(i, j + 1)] = c;
        }
      }
    for (int l = 2; l <= LA; ++l)
      cc_[l] = spec_.storage + std::fabs(cs_[l]) + std::fabs(cw_[l]) + std::fabs(ce_[l]) +
               std::fabs(cn_[l]);

    if (spec_.open_west) {
      for (int j = 1; j <= ny_; ++j) {
        const int l = LIJMAP(1, j);
        if (!l) continue;
        // No coupling along the boundary line.
        if (cn_[l] != 0.0) cs_[LNCELL(l)] = 0.0;
        if (cs_[l] != 0.0) cn_[LSCELL(l)] = 0.0;
        cn_[l] = cs_[l] = 0.0;
        if (j % 2) {  // prescribed surface
          if (ce_[l] != 0.0) cw_[l + 1] = 0.0;
          ce_[l] = 0.0;
          cc_[l] = 10.0 * spec_.storage;
        } else {  // radiation row, TM = 0.5
          cc_[l] = 3.0 * std::fabs(ce_[l]) + 0.1;
        }
      }
    }

    NMDCH = static_cast<int>(spec_.links.size());
    const int nl = std::max(NMDCH, 1);
    for (IArr1* a : {&ICHNTYP, &LCHNH, &LCHNU, &LCHNV}) a->allocate(nl);
    CCCCHUV.allocate(nl);
    link_coef_.assign(nl + 1, 0.0);
    for (int n = 1; n <= NMDCH; ++n) {
      const ChannelLink& s = spec_.links[n - 1];
      ICHNTYP(n) = s.type;
      LCHNH(n) = LIJMAP(s.hi, s.hj);
      // The partner of the other type names a different cell, which the
      // solver must ignore.
      const int c = LIJMAP(s.ci, s.cj);
      LCHNU(n) = s.type == 1 ? c : LCHNH(n);
      LCHNV(n) = s.type == 2 ? c : LCHNH(n);
      link_coef_[n] = s.coef;
      if (s.type == 1 || s.type == 2) {
        cc_[LCHNH(n)] += s.coef;
        cc_[c] += s.coef;
      }
    }

    for (int l = 2; l <= LA; ++l)
      xs_[l] = 1.0 + 0.5 * std::sin(0.7 * IL(l)) + 0.3 * std::cos(0.5 * JL(l)) + 0.05 * IL(l);
    for (int l = 2; l <= LA; ++l) {
      double a = cc_[l] * xs_[l] + cs_[l] * xs_[LSCELL(l)] + cw_[l] * xs_[l - 1] +
                 ce_[l] * xs_[l + 1] + cn_[l] * xs_[LNCELL(l)];
      for (int n = 1; n <= NMDCH; ++n) {
        if (ICHNTYP(n) != 1 && ICHNTYP(n) != 2) continue;
        const int h = LCHNH(n), c = ICHNTYP(n) == 1 ? LCHNU(n) : LCHNV(n);
        if (l == h) a -= link_coef_[n] * xs_[c];
        if (l == c) a -= link_coef_[n] * xs_[h];
      }
      fp_[l] = a;
    }
    build_colours();
    load_unscaled();
  }

  // The red-black lists and colour tables as the cell map builds them.
  void build_colours() {
    build_red_black_lists();
    fill_colour_tables();
  }

  BasinLayout spec_;
  int nx_ = 0, ny_ = 0;
  bool scaled_ = false;
  std::vector<double> cc_, cs_, cw_, ce_, cn_, fp_, xs_, link_coef_;
};

}  // namespace tamo::testing
