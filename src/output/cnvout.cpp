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

#include "output/files.hpp"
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

// The layers 1..KC of a work column.
std::span<const float> work_layers(const std::vector<float>& work) {
  return std::span<const float>(work.data(), static_cast<std::size_t>(KC));
}

int members_of(int kind) {
  if (kind <= 4) return 1;
  return kind == 5 ? NTOX : kind == 6 ? NSED : NSND;
}

}  // namespace

void CNVOUT(int kind) {
  if (kind < 1 || kind > 7) return;
  const Kind& k = kKinds[kind];
  if (ICNV1ST(kind) == 1) {
    if (TRANSW(kind) > 0 && NCNVSEC > 0) {
      for (int s = 1; s <= NCNVSEC; ++s) {
        outfile::recreate(k.unit_base + s, file_name(k.stem, s));
        outfile::section_header(io::get(k.unit_base + s), k.title, section_name(CNVSECNM, s), NCNVCELL(s));
        io::close(k.unit_base + s);
      }
    }
    ICNV1ST(kind) = 0;
  }
  if (TRANSW(kind) <= 0 || NCNVSEC <= 0) return;
  const float t = outfile::model_time();
  const io::FFormat& cell_line = io::cached_format("(2I5,1X,6E14.6)");
  static std::vector<float> work;
  if (static_cast<int>(work.size()) < KC) work.resize(static_cast<std::size_t>(KC));
  const int members = members_of(kind);
  for (int s = 1; s <= NCNVSEC; ++s) {
    const int unit = k.unit_base + s;
    outfile::open_append(unit, file_name(k.stem, s));
    io::Unit& u = io::get(unit);
    outfile::time_record(u, t);
    for (int m = 1; m <= NCNVCELL(s); ++m) {
      const int L = LIJMAP(ICNVSEC(m, s), JCNVSEC(m, s));
      // Salinity shows the surface elevation and the bottom; the others
      // the surface measured as the section card asks, and the depth.
      const float c5 = kind == 1 ? GI * P(L) : GI * P(L) - CNVZFAC(kind) * (HSTATIC(L) + BELV(L));
      const float c6 = kind == 1 ? BELV(L) : HSTATIC(L);
      cell_line.write(u, {IL(L), JL(L), DLONG(L), DLAT(L), c5, c6});
      for (int n = 1; n <= members; ++n) {
        for (int K = 1; K <= KC; ++K) work[static_cast<std::size_t>(K - 1)] = field_value(kind, L, K, n);
        outfile::layer_record(u, work_layers(work));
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
      outfile::recreate(10 + s, file_name("VELCNV", s));
      outfile::recreate(40 + s, file_name("VELVCV", s));
      const std::string name = section_name(VCNVSECNM, s);
      outfile::section_header(io::get(10 + s), kNormal, name, NVCNVCELL(s));
      outfile::section_header(io::get(40 + s), kTangent, name, NVCNVCELL(s));
      io::close(10 + s);
      io::close(40 + s);
    }
    IVCNV1ST = 0;
  }
  const float t = outfile::model_time();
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
    outfile::open_append(10 + s, file_name("VELCNV", s));
    outfile::open_append(40 + s, file_name("VELVCV", s));
    io::Unit& fn = io::get(10 + s);
    io::Unit& ft = io::get(40 + s);
    outfile::time_record(fn, t);
    outfile::time_record(ft, t);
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
      outfile::layer_record(fn, work_layers(un));
      outfile::layer_record(ft, work_layers(ut));
      outfile::layer_record(ft, work_layers(uw));
    }
    io::close(10 + s);
    io::close(40 + s);
  }
}

}  // namespace tamo
