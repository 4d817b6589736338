// Vertical-section snapshots: the constituent contours of every kind
// (CNVOUT) and the normal, tangential and vertical velocities (VELCNVOUT)
// along the sections of cards 74 to 79.
//
// Each section gets its own text file per kind (and two velocity files),
// recreated with a header (title, section name, cell and layer counts, the
// layer-centre heights ZZ) at the kind's first event and appended to at
// every event: the step and model time, then per section cell its position,
// surface elevation and depth, and its layer values bottom layer first.
// Every file is opened and closed within the call.
//
// Fields read: the section tables, TRANSW, ICNVZREF/CNVZFAC, N, DT, TUNIT,
// TSTART, TIMESEC, IDTDYN, KC, ZZ, LIJMAP, IL, JL, DLONG, DLAT, P, P1, BELV,
// HSTATIC, SAL, TEM, DYE, SFL, TOX, SED, SND, U, V, W, ROTEU..ROTNV,
// RDXFACU, RDYFACV, LNCELL, LSCELL, GI, NTOX, NSED, NSND. Written: ICNV1ST,
// IVCNV1ST and the files.
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "output/output.hpp"
#include "platform/fformat.hpp"
#include "platform/units.hpp"
#include "state/bed.hpp"
#include "state/clock.hpp"
#include "state/constants.hpp"
#include "state/constituents.hpp"
#include "state/controls.hpp"
#include "state/geometry.hpp"
#include "state/grid.hpp"
#include "state/hydro.hpp"
#include "state/output.hpp"

namespace tamo {

namespace {

struct Kind {
  const char* stem;
  const char* title;
  int unit_base;
};
// Kind k is class k of the class table.
constexpr Kind kKinds[8] = {
    {"", "", 0},
    {"SALCNV", "INSTANTANEOUS SALINITY CONTOURS", 10},
    {"TEMCNV", "INSTANTANEOUS TEMPERATURE CONTOURS", 20},
    {"DYECNV", "INSTANTANEOUS DYE CONC CONTOURS", 30},
    {"SFLCNV", "INSTANT SHELLFISH LARVAE CONTOURS", 70},
    {"TOXCNV", "INSTANT TOXIC CONTAM CONC CONTOURS", 60},
    {"SEDCNV", "INSTANT COHESIVE SED CONC CONTOURS", 40},
    {"SNDCNV", "INSTANT NONCOH SED CONC CONTOURS", 50},
};

std::string file_name(const char* stem, int section) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%s%02d.OUT", stem, section);
  return buf;
}

std::string padded(std::string s, std::size_t n) {
  s.resize(n, ' ');
  return s;
}

// Model time in input time units.
float model_time() {
  return IDTDYN == 0 ? (DT * static_cast<float>(N) + TUNIT * TSTART) / TUNIT : TIMESEC / TUNIT;
}

void recreate(int unit, const std::string& name) {
  io::open(unit, name);
  io::close(unit, io::CloseMode::Delete);
  io::open(unit, name);
}

// Header of a section file: the title's first 40 characters, the section
// name, the cell and layer counts and the layer-centre heights.
void header(int unit, const char* title, const std::string& section_name, int cells) {
  io::Unit& u = io::get(unit);
  io::fwrite(u, "(A40,2X,A20)", {padded(title, 40), padded(section_name, 20)});
  io::fwrite(u, "(2I10)", {cells, KC});
  io::cached_format("(12E12.4)").write(u, std::span<const float>(ZZ.data(), static_cast<std::size_t>(KC)));
}

void open_append(int unit, const std::string& name) {
  io::OpenOptions opt;
  opt.position = io::FilePosition::Append;
  io::open(unit, name, opt);
}

std::string section_name(const std::vector<std::string>& names, int s) {
  return s - 1 < static_cast<int>(names.size()) ? names[static_cast<std::size_t>(s - 1)] : std::string();
}

// The kind's field of member n (1 for the single-field kinds).
float field_value(int kind, int L, int K, int n) {
  switch (kind) {
    case 1: return SAL(L, K);
    case 2: return TEM(L, K);
    case 3: return DYE(L, K);
    case 4: return SFL(L, K);
    case 5: return TOX(L, K, n);
    case 6: return SED(L, K, n);
    default: return SND(L, K, n);
  }
}

int members_of(int kind) {
  if (kind <= 4) return 1;
  return kind == 5 ? NTOX : kind == 6 ? NSED : NSND;
}

// Layer values of one cell, bottom layer first, as one (12E12.4) record.
void layer_record(io::Unit& u, std::vector<float>& work) {
  io::cached_format("(12E12.4)").write(u, std::span<const float>(work.data(), static_cast<std::size_t>(KC)));
}

}  // namespace

void CNVOUT(int kind) {
  if (kind < 1 || kind > 7) return;
  const Kind& k = kKinds[kind];
  if (ICNV1ST(kind) == 1) {
    if (TRANSW(kind) > 0 && NCNVSEC > 0) {
      for (int s = 1; s <= NCNVSEC; ++s) {
        recreate(k.unit_base + s, file_name(k.stem, s));
        header(k.unit_base + s, k.title, section_name(CNVSECNM, s), NCNVCELL(s));
        io::close(k.unit_base + s);
      }
    }
    ICNV1ST(kind) = 0;
  }
  if (TRANSW(kind) <= 0 || NCNVSEC <= 0) return;
  const float t = model_time();
  const io::FFormat& cell_line = io::cached_format("(2I5,1X,6E14.6)");
  static std::vector<float> work;
  if (static_cast<int>(work.size()) < KC) work.resize(static_cast<std::size_t>(KC));
  const int members = members_of(kind);
  for (int s = 1; s <= NCNVSEC; ++s) {
    const int unit = k.unit_base + s;
    open_append(unit, file_name(k.stem, s));
    io::Unit& u = io::get(unit);
    io::fwrite(u, "(I10,F12.4)", {N, t});
    for (int m = 1; m <= NCNVCELL(s); ++m) {
      const int L = LIJMAP(ICNVSEC(m, s), JCNVSEC(m, s));
      // Salinity shows the surface elevation and the bottom; the others
      // the surface measured as the section card asks, and the depth.
      const float c5 = kind == 1 ? GI * P(L) : GI * P(L) - CNVZFAC(kind) * (HSTATIC(L) + BELV(L));
      const float c6 = kind == 1 ? BELV(L) : HSTATIC(L);
      cell_line.write(u, {IL(L), JL(L), DLONG(L), DLAT(L), c5, c6});
      for (int n = 1; n <= members; ++n) {
        for (int K = 1; K <= KC; ++K) work[static_cast<std::size_t>(K - 1)] = field_value(kind, L, K, n);
        layer_record(u, work);
      }
    }
    io::close(unit);
  }
}

void VELCNVOUT() {
  const char* kNormal = "INSTANTANEOUS NORMAL VELOCITY CONTOURS";
  const char* kTangent = "INSTANTANEOUS TANGENTIAL VELOCITY VECTORS";
  if (IVCNV1ST == 1) {
    for (int s = 1; s <= NVCNVSEC; ++s) {
      recreate(10 + s, file_name("VELCNV", s));
      recreate(40 + s, file_name("VELVCV", s));
      const std::string name = section_name(VCNVSECNM, s);
      header(10 + s, kNormal, name, NVCNVCELL(s));
      header(40 + s, kTangent, name, NVCNVCELL(s));
      io::close(10 + s);
      io::close(40 + s);
    }
    IVCNV1ST = 0;
  }
  const float t = model_time();
  if (NVCNVSEC <= 0) return;
  const io::FFormat& cell_line = io::cached_format("(2I5,1X,6E14.6)");
  static std::vector<float> un, ut, uw;
  if (static_cast<int>(un.size()) < KC) {
    un.resize(static_cast<std::size_t>(KC));
    ut.resize(static_cast<std::size_t>(KC));
    uw.resize(static_cast<std::size_t>(KC));
  }
  const float pi = 3.1415927f;
  const float gi = 1.0f / 9.81f;
  // The surface rise of the pass, which may stand for several base steps.
  const float dtpass = DT * static_cast<float>(NSTEPINC > 0 ? NSTEPINC : 1);
  for (int s = 1; s <= NVCNVSEC; ++s) {
    open_append(10 + s, file_name("VELCNV", s));
    open_append(40 + s, file_name("VELVCV", s));
    io::Unit& fn = io::get(10 + s);
    io::Unit& ft = io::get(40 + s);
    io::fwrite(fn, "(I10,F12.4)", {N, t});
    io::fwrite(ft, "(I10,F12.4)", {N, t});
    const float th = VCNVANG(s) * pi / 180.0f;
    const float c = std::cos(th), sn = std::sin(th);
    for (int m = 1; m <= NVCNVCELL(s); ++m) {
      const int L = LIJMAP(IVCNVSEC(m, s), JVCNVSEC(m, s));
      const int LN = LNCELL(L), LS = LSCELL(L);
      const float bw = (BELV(L) - BELV(L - 1)) * RDXFACU(L), be = (BELV(L + 1) - BELV(L)) * RDXFACU(L + 1);
      const float bs = (BELV(L) - BELV(LS)) * RDYFACV(L), bn = (BELV(LN) - BELV(L)) * RDYFACV(LN);
      const float pw = (P(L) - P(L - 1)) * RDXFACU(L), pe = (P(L + 1) - P(L)) * RDXFACU(L + 1);
      const float ps = (P(L) - P(LS)) * RDYFACV(L), pn = (P(LN) - P(L)) * RDYFACV(LN);
      for (int K = 1; K <= KC; ++K) {
        const float sb = U(L, K) * bw + U(L + 1, K) * be + V(L, K) * bs + V(LN, K) * bn;
        const float sp = U(L, K) * pw + U(L + 1, K) * pe + V(L, K) * ps + V(LN, K) * pn;
        uw[static_cast<std::size_t>(K - 1)] =
            50.0f * (W(L, K - 1) + W(L, K) + (1.0f - ZZ(K)) * sb) +
            ZZ(K) * gi * (50.0f * sp + 100.0f * (P(L) - P1(L)) / dtpass);
        const float us = U(L, K) + U(L + 1, K), vs = V(L, K) + V(LN, K);
        const float ex = ROTEU(L) * us + ROTEV(L) * vs;
        const float ey = ROTNU(L) * us + ROTNV(L) * vs;
        un[static_cast<std::size_t>(K - 1)] = 50.0f * (c * ex + sn * ey);
        ut[static_cast<std::size_t>(K - 1)] = 50.0f * (c * ey - sn * ex);
      }
      const float elev = P(L) * gi - CNVZFAC(1) * (HSTATIC(L) + BELV(L));
      cell_line.write(fn, {IL(L), JL(L), DLONG(L), DLAT(L), elev, HSTATIC(L)});
      cell_line.write(ft, {IL(L), JL(L), DLONG(L), DLAT(L), elev, HSTATIC(L)});
      layer_record(fn, un);
      layer_record(ft, ut);
      layer_record(ft, uw);
    }
    io::close(10 + s);
    io::close(40 + s);
  }
}

}  // namespace tamo
