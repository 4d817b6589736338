// Stages of the earlier three-level external passes (see stages.hpp and
// README.md of this folder).
//
// Reads the clock (N, DT, DT2, WTL1, WTL2, RAMPFAC), the controls (IEQDUMP,
// INEGDCHK, IDIVEX, NALTRMPS), the geometry (CELLAREA, RCELLAREA, PBMASK,
// SUB, SVB, SUBINI, SVBINI, GCONDU, GCONDV, FCONDU, FCONDV, HWFACU1,
// HWFACV1, HSTATU, HSTATV, HSTATIC, BELV, RDXFACU, RDYFACV, RDYFACU, RDXFACV,
// AREAU, AREAV, FSCORU, FSCORV), the forcing (TAUSX, TAUSY, BSTRX, BSTRY,
// CORFUE, CORFVE, EXFUE, EXFVE, QSUME, PSERT, the open-boundary tables),
// the buoyancy integrals BINT, BMOM, BDEP and the colour lists. Writes the
// levels of the surface, depths and transports, FBUOYU, FBUOYV, FUHDYE,
// FVHDXE, the systems, FP, the colour sets and right sides, PSOUTHW, NORTHW,
// CELLW (work), the dump files and the reports.
#include "external/earlier/stages.hpp"

#include <algorithm>
#include <cmath>

#include "external/eqdump.hpp"
#include "external/external.hpp"
#include "platform/console.hpp"
#include "state/clock.hpp"
#include "state/constants.hpp"
#include "state/controls.hpp"
#include "state/drivers.hpp"
#include "state/external.hpp"
#include "state/flow.hpp"
#include "state/forcing.hpp"
#include "state/geometry.hpp"
#include "state/grid.hpp"
#include "state/hydro.hpp"
#include "state/limits.hpp"
#include "state/series.hpp"

namespace tamo::earlier_detail {

using namespace external_detail;

namespace {

constexpr std::string_view kCoefFormat = "(2I5,6(1X,E12.4))";
constexpr std::string_view kTermFormat = "(3I4,8(1X,E9.2))";

// The colour-ordered coefficient set of a pass kind.
struct ColourSet {
  RArr1 *sr, *wr, *er, *nr, *sb, *wb, *eb, *nb;
};
ColourSet colour_set(bool three) {
  if (three) return {&CSRED3, &CWRED3, &CERED3, &CNRED3, &CSBLK3, &CWBLK3, &CEBLK3, &CNBLK3};
  return {&CSRED2, &CWRED2, &CERED2, &CNRED2, &CSBLK2, &CWBLK2, &CEBLK2, &CNBLK2};
}

// With Clamp the depths of cells and faces enter by their non-negative
// parts, so that a cell gone below its bed exerts no buoyancy force.
template <bool Static, bool Blend, bool Clamp = false>
void baroclinic_sweep() {
  const int la = LA;
  auto d = [](float h) { return Clamp ? std::max(h, 0.0f) : h; };
  const float w1 = WTL1, w2 = WTL2;
  const RArr1& bed = Static ? HSTATIC : BELV;
  const float bed_sign = Static ? -1.0f : 1.0f;
#pragma omp parallel for schedule(static) if (la > NPARCELLS)
  for (int L = 2; L <= la; ++L) {
    const int LS = LSCELL(L);
    const float hu = d(HU(L)), hv = d(HV(L));
    float bu = -HWFACU1(L) * hu *
               ((BDEP(L - 1) + BDEP(L)) * (d(HP(L)) - d(HP(L - 1))) +
                2.0f * hu * (BMOM(L) - BMOM(L - 1)) +
                bed_sign * (BINT(L - 1) + BINT(L)) * (bed(L) - bed(L - 1)));
    float bv = -HWFACV1(L) * hv *
               ((BDEP(LS) + BDEP(L)) * (d(HP(L)) - d(HP(LS))) + 2.0f * hv * (BMOM(L) - BMOM(LS)) +
                bed_sign * (BINT(LS) + BINT(L)) * (bed(L) - bed(LS)));
    if constexpr (Static) {
      bu -= (P(L) + P(L - 1)) * FSCORU(L) * (P(L) - P(L - 1));
      bv -= (P(L) + P(LS)) * FSCORV(L) * (P(L) - P(LS));
    }
    if constexpr (Blend) {
      FBUOYU(L) = w2 * FBUOYU(L) + w1 * bu;
      FBUOYV(L) = w2 * FBUOYV(L) + w1 * bv;
    } else {
      FBUOYU(L) = bu;
      FBUOYV(L) = bv;
    }
  }
}

// The coefficient of a row towards one neighbour: south, west, east, north.
enum class Slot { S, W, E, N };

// The open-boundary entries of one side and the slot of their rows that
// points inward (east for the west side, and so on).
struct Side {
  int count;
  const IArr1 &cells, &flag, &ser;
  const RArr2 &pcos, &psin;
  Slot slot;
};

RArr1& row_slot(const Rows& r, Slot s) {
  switch (s) {
    case Slot::S: return *r.cs;
    case Slot::W: return *r.cw;
    case Slot::E: return *r.ce;
    case Slot::N: break;
  }
  return *r.cn;
}
RArr1& colour_slot(const ColourSet& c, Slot s, bool red) {
  switch (s) {
    case Slot::S: return red ? *c.sr : *c.sb;
    case Slot::W: return red ? *c.wr : *c.wb;
    case Slot::E: return red ? *c.er : *c.eb;
    case Slot::N: break;
  }
  return red ? *c.nr : *c.nb;
}

// The row of a radiating cell L: the outgoing characteristic through its
// inward face f (static depth h, inverse centre distance d, inverse width
// w, explicit transport q, s the sign of an outgoing flow) with the
// implicit part of the surface gradient, C = sqrt(G h) DELT d:
//   P(L) + (1 - C)/(1 + C) P(inside) = (4 PB + s 2 sqrt(G/h) q w)/(1 + C),
// PB in FP(L) on entry. The coefficient goes into both systems and both
// colour sets.
void radiating_row(const Pass& p, const Rows& three, const Rows& two, Slot slot, int L) {
  float h = 0.0f, d = 0.0f, w = 0.0f, q = 0.0f, s = 1.0f;
  switch (slot) {
    case Slot::E: {  // west side: the U face of L+1
      const int f = L + 1;
      h = HSTATU(f), d = RDXFACU(f), w = RDYFACU(f), q = FUHDYE(f), s = -1.0f;
      break;
    }
    case Slot::W:  // east side: the U face of L
      h = HSTATU(L), d = RDXFACU(L), w = RDYFACU(L), q = FUHDYE(L), s = 1.0f;
      break;
    case Slot::N: {  // south side: the V face of the north neighbour
      const int f = LNCELL(L);
      h = HSTATV(f), d = RDYFACV(f), w = RDXFACV(f), q = FVHDXE(f), s = -1.0f;
      break;
    }
    case Slot::S:  // north side: the V face of L
      h = HSTATV(L), d = RDYFACV(L), w = RDXFACV(L), q = FVHDXE(L), s = 1.0f;
      break;
  }
  const float C = std::sqrt(G * h) * p.delt * d;
  const float a = (1.0f - C) / (1.0f + C);
  row_slot(three, slot)(L) = a;
  row_slot(two, slot)(L) = a;
  const bool red = ISRED(L) == 1;
  const int pos = red ? IREDOF(L) : IBLKOF(L);
  colour_slot(colour_set(true), slot, red)(pos) = a;
  colour_slot(colour_set(false), slot, red)(pos) = a;
  FP(L) = (4.0f * FP(L) + s * 2.0f * std::sqrt(G / h) * q * w) / (1.0f + C);
}

}  // namespace

Pass pass_constants(int istl) {
  Pass p;
  p.istl = istl;
  p.three = istl == 3;
  p.delt = p.three ? DT2 : DT;
  p.deltd2 = p.three ? DT : 0.5f * DT;
  p.delti = 1.0f / p.delt;
  return p;
}

void ensure_colour_fields() {
  const int nr = std::max(NRED, 1), nb = std::max(NBLACK, 1);
  for (RArr1* a : {&CSRED3, &CWRED3, &CERED3, &CNRED3, &CSRED2, &CWRED2, &CERED2, &CNRED2, &FPRED})
    a->ensure(nr);
  for (RArr1* a : {&CSBLK3, &CWBLK3, &CEBLK3, &CNBLK3, &CSBLK2, &CWBLK2, &CEBLK2, &CNBLK2, &FPBLACK})
    a->ensure(nb);
  PRED.ensure(Dim(0, NRED + 1));
  PBLACK.ensure(Dim(0, NBLACK + 1));
  PRED(0) = PRED(NRED + 1) = 0.0f;
  PBLACK(0) = PBLACK(NBLACK + 1) = 0.0f;
}

Rows leapfrog_rows() { return {&CS, &CW, &CE, &CN, &CC, &CCI}; }
Rows correction_rows() { return {&CGCS, &CGCW, &CGCE, &CGCN, &CGCC, &CGCCI}; }

void reset_dumps() {
  for (const char* f : {"EQCOEF.OUT", "EQTERM.OUT", "FP.OUT"}) delete_file(f);
}

void write_dumps(const Pass& p) {
  const Rows r = p.three ? leapfrog_rows() : correction_rows();
  write_dump(
      "EQCOEF.OUT", false, 0,
      [&r](int L, io::FList& l) {
        l << (*r.cs)(L) << (*r.cw)(L) << (*r.cc)(L) << (*r.ce)(L) << (*r.cn)(L) << FP(L);
      },
      kCoefFormat);
  if (N != 1 && N != 2) return;
  write_dump(
      "EQTERM.OUT", false, 0,
      [](int L, io::FList& l) {
        l << IDRY(L) << SUB(L) << SVB(L) << GCONDU(L) << GCONDV(L) << RFRICU(L) << RFRICV(L)
          << HUOLD(L) << HVOLD(L);
      },
      kTermFormat, kCoefFormat);
}

void baroclinic_forcing(bool blend, bool static_bed) {
  CALEBI();
  if (static_bed)
    blend ? baroclinic_sweep<true, true>() : baroclinic_sweep<true, false>();
  else
    blend ? baroclinic_sweep<false, true>() : baroclinic_sweep<false, false>();
}

void baroclinic_forcing_clamped() {
  CALEBI();
  baroclinic_sweep<false, true, true>();
}

void explicit_transports(const Pass& p) {
  const int la = LA;
  const float dt = p.delt, hdt = p.deltd2, ramp = RAMPFAC;
#pragma omp parallel for schedule(static) if (la > NPARCELLS)
  for (int L = 2; L <= la; ++L) {
    const int LS = LSCELL(L);
    FUHDYE(L) = UHDY1E(L) + SUB(L) * (-GCONDU(L) * hdt * H1U(L) * (P1(L) - P1(L - 1)) +
                                      RDXFACU(L) * dt *
                                          ((TAUSX(L) - BSTRX(L)) * AREAU(L) + CORFUE(L) +
                                           FBUOYU(L) - EXFUE(L) * ramp));
    FVHDXE(L) = VHDX1E(L) + SVB(L) * (-GCONDV(L) * hdt * H1V(L) * (P1(L) - P1(LS)) +
                                      RDYFACV(L) * dt *
                                          ((TAUSY(L) - BSTRY(L)) * AREAV(L) - CORFVE(L) +
                                           FBUOYV(L) - EXFVE(L) * ramp));
  }
}

void explicit_transports_static(const Pass& p) {
  const int la = LA;
  const float dt = p.delt, hdt = p.deltd2, ramp = RAMPFAC;
#pragma omp parallel for schedule(static) if (la > NPARCELLS)
  for (int L = 2; L <= la; ++L) {
    const int LS = LSCELL(L);
    FUHDYE(L) = UHDY1E(L) - FCONDU(L) * hdt * (P1(L) - P1(L - 1)) +
                SUB(L) * dt * RDXFACU(L) *
                    ((TAUSX(L) - BSTRX(L)) * AREAU(L) + CORFUE(L) + FBUOYU(L) - EXFUE(L) * ramp);
    FVHDXE(L) = VHDX1E(L) - FCONDV(L) * hdt * (P1(L) - P1(LS)) +
                SVB(L) * dt * RDYFACV(L) *
                    ((TAUSY(L) - BSTRY(L)) * AREAV(L) - CORFVE(L) + FBUOYV(L) - EXFVE(L) * ramp);
  }
}

void leapfrog_coefficients(const Pass& p) {
  const int la = LA;
  const float c = -0.25f * G * p.delt * p.delt;
#pragma omp parallel for schedule(static) if (la > NPARCELLS)
  for (int L = 2; L <= la; ++L) {
    const int LN = LNCELL(L);
    const float f = c * PBMASK(L) * RCELLAREA(L);
    CS(L) = f * SVB(L) * GCONDV(L) * (2.0f * HV(L) - H1V(L));
    CW(L) = f * SUB(L) * GCONDU(L) * (2.0f * HU(L) - H1U(L));
    CE(L) = f * SUB(L + 1) * GCONDU(L + 1) * (2.0f * HU(L + 1) - H1U(L + 1));
    CN(L) = f * SVB(LN) * GCONDV(LN) * (2.0f * HV(LN) - H1V(LN));
  }
#pragma omp parallel for schedule(static) if (la > NPARCELLS)
  for (int L = 2; L <= la; ++L) {
    CC(L) = 1.0f - CS(L) - CW(L) - CE(L) - CN(L);
    CCI(L) = 1.0f / CC(L);
  }
}

void correction_coefficients() {
  const int la = LA;
  const float c = -0.25f * G * DT * DT;
#pragma omp parallel for schedule(static) if (la > NPARCELLS)
  for (int L = 2; L <= la; ++L) {
    const int LN = LNCELL(L);
    const float f = c * PBMASK(L) * RCELLAREA(L);
    CGCS(L) = f * SVB(L) * GCONDV(L) * HV(L);
    CGCW(L) = f * SUB(L) * GCONDU(L) * HU(L);
    CGCE(L) = f * SUB(L + 1) * GCONDU(L + 1) * HU(L + 1);
    CGCN(L) = f * SVB(LN) * GCONDV(LN) * HV(LN);
    CGCC(L) = 1.0f - CGCS(L) - CGCW(L) - CGCE(L) - CGCN(L);
    CGCCI(L) = 1.0f / CGCC(L);
  }
}

void colour_coefficients(const Pass& p, const Rows& r) {
  const ColourSet c = colour_set(p.three);
  for (int i = 1; i <= NRED; ++i) {
    const int L = LRED(i);
    const float ci = (*r.cci)(L);
    (*c.sr)(i) = (*r.cs)(L) * ci;
    (*c.wr)(i) = (*r.cw)(L) * ci;
    (*c.er)(i) = (*r.ce)(L) * ci;
    (*c.nr)(i) = (*r.cn)(L) * ci;
  }
  for (int j = 1; j <= NBLACK; ++j) {
    const int L = LBLACK(j);
    const float ci = (*r.cci)(L);
    (*c.sb)(j) = (*r.cs)(L) * ci;
    (*c.wb)(j) = (*r.cw)(L) * ci;
    (*c.eb)(j) = (*r.ce)(L) * ci;
    (*c.nb)(j) = (*r.cn)(L) * ci;
  }
}

void right_side(const Pass& p, const RArr1& q) {
  const int la = LA;
  const float gh = G * p.deltd2;
#pragma omp parallel for schedule(static) if (la > NPARCELLS)
  for (int L = 2; L <= la; ++L) {
    const int LN = LNCELL(L);
    NORTHW(L) = VHDX1E(LN) + FVHDXE(LN);
  }
#pragma omp parallel for schedule(static) if (la > NPARCELLS)
  for (int L = 2; L <= la; ++L) {
    const float D = (UHDY1E(L + 1) + FUHDYE(L + 1)) - (UHDY1E(L) + FUHDYE(L)) + NORTHW(L) -
                    (VHDX1E(L) + FVHDXE(L));
    FP(L) = (P1(L) - RCELLAREA(L) * gh * D) * PBMASK(L) * q(L);
  }
}

void boundary_rows(const Pass& p, const Rows& three, const Rows& two) {
  const Side sides[] = {
      {NELW, LELW, IELW, NPSOBW, PCOSW, PSINW, Slot::E},
      {NELE, LELE, IELE, NPSOBE, PCOSE, PSINE, Slot::W},
      {NELS, LELS, IELS, NPSOBS, PCOSS, PSINS, Slot::N},
      {NELN, LELN, IELN, NPSOBN, PCOSN, PSINN, Slot::S},
  };
  for (const Side& sd : sides)
    for (int M = 1; M <= sd.count; ++M) {
      const int L = sd.cells(M);
      FP(L) = boundary_potential(sd.ser(M), sd.pcos, sd.psin, M);
      if (sd.flag(M) > 0) radiating_row(p, three, two, sd.slot, L);
    }
}

void volume_sources(const Pass& p, const RArr1& q) {
  if (N <= NALTRMPS) return;
  const int la = LA;
  const float dg = p.delt * G;
#pragma omp parallel for schedule(static) if (la > NPARCELLS)
  for (int L = 2; L <= la; ++L) FP(L) = FP(L) + PBMASK(L) * dg * QSUME(L) * RCELLAREA(L) * q(L);
}

void surface_equation(const Pass& p, const RArr1& q, const Rows& three, const Rows& two) {
  right_side(p, q);
  harmonic_phases(harmonic_time());
  boundary_rows(p, three, two);
  volume_sources(p, q);
  gather_right_side();
  if (p.three) level_shift();
  colour_residuals(p);
}

void gather_right_side() {
  for (int i = 1; i <= NRED; ++i) FPRED(i) = FP(LRED(i));
  for (int j = 1; j <= NBLACK; ++j) FPBLACK(j) = FP(LBLACK(j));
}

void level_shift() {
  const int la = LA;
#pragma omp parallel for schedule(static) if (la > NPARCELLS)
  for (int L = 2; L <= la; ++L) {
    H2P(L) = H1P(L);
    VHDX2E(L) = VHDX1E(L);
    UHDY2E(L) = UHDY1E(L);
    VHDX1E(L) = VHDXE(L);
    UHDY1E(L) = UHDYE(L);
  }
#pragma omp parallel for schedule(static) if (la > NPARCELLS)
  for (int L = 2; L <= la; ++L) {
    U1ATV(L) = UATV(L);
    V1ATU(L) = VATU(L);
    H1U(L) = HU(L);
    const float p0 = P(L);
    P(L) = 2.0f * p0 - P1(L);
    P1(L) = p0;
  }
#pragma omp parallel for schedule(static) if (la > NPARCELLS)
  for (int L = 2; L <= la; ++L) {
    H1V(L) = HV(L);
    RH1U(L) = RHU(L);
    RH1V(L) = RHV(L);
  }
#pragma omp parallel for schedule(static) if (la > NPARCELLS)
  for (int L = 2; L <= la; ++L) H1P(L) = HP(L);
}

void colour_residuals(const Pass& p) {
  const ColourSet c = colour_set(p.three);
  for (int i = 1; i <= NRED; ++i) PRED(i) = P(LRED(i));
  for (int j = 1; j <= NBLACK; ++j) PBLACK(j) = P(LBLACK(j));
  for (int i = 1; i <= NRED; ++i)
    FPRED(i) = FPRED(i) - PRED(i) - (*c.sr)(i) * PBLACK(IRSB(i)) -
               (*c.wr)(i) * PBLACK(IRWB(i)) - (*c.er)(i) * PBLACK(IREB(i)) -
               (*c.nr)(i) * PBLACK(IRNB(i));
  for (int j = 1; j <= NBLACK; ++j)
    FPBLACK(j) = FPBLACK(j) - PBLACK(j) - (*c.sb)(j) * PRED(IBSR(j)) -
                 (*c.wb)(j) * PRED(IBWR(j)) - (*c.eb)(j) * PRED(IBER(j)) -
                 (*c.nb)(j) * PRED(IBNR(j));
}

void new_transports(const Pass& p) {
  const int la = LA;
  const float h = 0.5f * p.deltd2, gi = GI;
#pragma omp parallel for schedule(static) if (la > NPARCELLS)
  for (int L = 2; L <= la; ++L) PSOUTHW(L) = P(LSCELL(L));
#pragma omp parallel for schedule(static) if (la > NPARCELLS)
  for (int L = 2; L <= la; ++L) {
    const int LS = LSCELL(L);
    UHDYE(L) = SUB(L) * (FUHDYE(L) - h * GCONDU(L) * (P(L) - P(L - 1)) *
                                         ((P(L - 1) + P(L)) * gi - BELV(L) - BELV(L - 1)));
    UHE(L) = UHDYE(L) * RDYFACU(L);
    VHDXE(L) = SVB(L) * (FVHDXE(L) - h * GCONDV(L) * (P(L) - PSOUTHW(L)) *
                                         ((PSOUTHW(L) + P(L)) * gi - BELV(L) - BELV(LS)));
    VHE(L) = VHDXE(L) * RDXFACV(L);
  }
}

void new_transports_static(const Pass& p) {
  const int la = LA;
  const float hdt = p.deltd2;
#pragma omp parallel for schedule(static) if (la > NPARCELLS)
  for (int L = 2; L <= la; ++L) {
    UHDYE(L) = FUHDYE(L) - hdt * FCONDU(L) * (P(L) - P(L - 1));
    UHE(L) = UHDYE(L) * RDYFACU(L);
    VHDXE(L) = FVHDXE(L) - hdt * FCONDV(L) * (P(L) - P(LSCELL(L)));
    VHE(L) = VHDXE(L) * RDXFACV(L);
  }
}

OldLevel old_level(const Pass& p) {
  if (p.three) return {H2P, UHDY2E, VHDX2E};
  return {H1P, UHDY1E, VHDX1E};
}

void new_depths(const Pass& p) {
  const int la = LA;
  const OldLevel o = old_level(p);
  const float dt = p.delt, g = G, gi = GI;
#pragma omp parallel for schedule(static) if (la > NPARCELLS)
  for (int L = 2; L <= la; ++L) {
    const int LN = LNCELL(L);
    NORTHW(L) = VHDXE(LN) + o.v(LN);
  }
  // CELLW keeps the net outflow of each cell (m3/s, twice) for the
  // continuity residual.
#pragma omp parallel for schedule(static) if (la > NPARCELLS)
  for (int L = 2; L <= la; ++L) {
    const float D = (UHDYE(L + 1) + o.u(L + 1)) - (UHDYE(L) + o.u(L)) + NORTHW(L) -
                    (VHDXE(L) + o.v(L));
    CELLW(L) = D;
    const float pb = PBMASK(L);
    HP(L) = pb * (o.h(L) + dt * RCELLAREA(L) * (QSUME(L) - 0.5f * D)) +
            (1.0f - pb) * (P(L) * gi - BELV(L));
    P(L) = (HP(L) + BELV(L)) * g;
  }
#pragma omp parallel for schedule(static) if (la > NPARCELLS)
  for (int L = 2; L <= la; ++L) PSOUTHW(L) = P(LSCELL(L));
#pragma omp parallel for schedule(static) if (la > NPARCELLS)
  for (int L = 2; L <= la; ++L) {
    const int LS = LSCELL(L);
    HU(L) = 0.5f * ((P(L - 1) + P(L)) * gi - (BELV(L - 1) + BELV(L)));
    HV(L) = 0.5f * ((PSOUTHW(L) + P(L)) * gi - (BELV(LS) + BELV(L)));
  }
  zero_depth_stop(p.istl);
  depth_reciprocals();
}

void negative_depth_blocks() {
  for (int L = 2; L <= LA; ++L)
    if (HP(L) < 0.0f) depth_block(L);
}

void negative_depth_lines() {
  for (int L = 2; L <= LA; ++L)
    if (HP(L) < 0.0f)
      console_line(
          io::fstring("('  NEG DEPTH AT L,I,J,HP=',3I6,2X,E12.4)", {L, IL(L), JL(L), HP(L)}));
}

void divergence_report(const Pass& p, std::string_view efield) {
  const OldLevel o = old_level(p);
  ResidualExtremes x;
  for (int L = 2; L <= LA; ++L) {
    const float r =
        PBMASK(L) * (CELLAREA(L) * p.delti * (HP(L) - o.h(L)) - QSUME(L) + 0.5f * CELLW(L));
    x.add(r, L);
  }
  x.lines(efield);
}

// Face depths and reciprocals: a depth of exactly 0 has reciprocal 0, a
// non-finite one stops the run with its report block, a negative one keeps
// 1/h for the negative-depth report.
void face_depths_and_reciprocals(bool clamp) {
  const int la = LA;
  const float g = G;
  for (int L = 2; L <= la; ++L) P(L) = g * (HP(L) + BELV(L));
#pragma omp parallel for schedule(static) if (la > NPARCELLS)
  for (int L = 2; L <= la; ++L) {
    HU(L) = 0.5f * (HP(L - 1) + HP(L));
    HV(L) = 0.5f * (HP(LSCELL(L)) + HP(L));
  }
  if (clamp) {
    // Depths cut at zero (P keeps the continuity depth), the inverses kept
    // finite at a zero depth.
#pragma omp parallel for schedule(static) if (la > NPARCELLS)
    for (int L = 2; L <= la; ++L) {
      HP(L) = std::max(HP(L), 0.0f);
      HU(L) = std::max(HU(L), 0.0f);
      HV(L) = std::max(HV(L), 0.0f);
      RHP(L) = 1.0f / (HP(L) + 1.0e-12f);
      RHU(L) = 1.0f / (HU(L) + 1.0e-12f);
      RHV(L) = 1.0f / (HV(L) + 1.0e-12f);
    }
    return;
  }
  bool bad = false;
  const struct {
    const RArr1& h;
    const char* title;
  } checks[] = {{HP, " ZERO OR NON-FINITE DEPTH AT CELL CENTER"},
                {HU, " ZERO OR NON-FINITE DEPTH AT WEST FACE"},
                {HV, " ZERO OR NON-FINITE DEPTH AT SOUTH FACE"}};
  for (const auto& c : checks)
    for (int L = 2; L <= la; ++L)
      if (!std::isfinite(c.h(L))) {
        depth_block(c.title, L);
        bad = true;
      }
  if (bad) bad_depth_stop(0.0f, 0.0f, 3, " ZERO OR NON-FINITE DEPTH");
  auto inv = [](float h) { return h != 0.0f ? 1.0f / h : 0.0f; };
#pragma omp parallel for schedule(static) if (la > NPARCELLS)
  for (int L = 2; L <= la; ++L) {
    RHP(L) = inv(HP(L));
    RHU(L) = inv(HU(L));
    RHV(L) = inv(HV(L));
  }
}

}  // namespace tamo::earlier_detail
