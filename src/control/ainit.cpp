// Default values of the global state, set once between the input and the
// set-up of boundaries, layers and initial fields: the two dummy cells, the
// face spacings and face static depths that follow from the cell sizes and
// depths, the initial depths and surface potential at every time level, the
// open state of every face switch and factor, the background mixing and
// turbulence fields, the uniform initial concentrations, the initial bed,
// the sub-grid channel connections, the channel-network geometry and the
// organic carbon of the toxic partitioning. Everything it does not set keeps the zero of the store.
#include <algorithm>
#include <string>

#include "control/setup.hpp"
#include "platform/fformat.hpp"
#include "platform/stop.hpp"
#include "state/allocate.hpp"
#include "state/bed.hpp"
#include "state/constants.hpp"
#include "state/constituents.hpp"
#include "state/controls.hpp"
#include "state/flow.hpp"
#include "state/forcing.hpp"
#include "state/geometry.hpp"
#include "state/grid.hpp"
#include "state/hydro.hpp"
#include "state/mixing.hpp"
#include "state/output.hpp"
#include "state/work.hpp"

namespace tamo {

namespace {

// Entry n of a class table, 0 past its end (a table may hold fewer classes
// than the fields it initialises).
float class_value(const RArr1& table, int n) {
  return n >= table.lbound(1) && n <= table.ubound(1) && table.allocated() ? table(n) : 0.0f;
}

float reciprocal_depth(float h) { return h == 0.0f ? 0.0f : 1.0f / h; }

void dummy_cells() {
  for (int l : {1, LC}) {
    CELLAREA(l) = DXCON * DYCON;
    ZROUGH(l) = ZRADD;
    ZROUGHEFF(l) = ZRADD;
    for (RArr1* a : {&HSTATIC, &HSTATU, &HSTATV, &HSTATCOR, &HPCOR, &HPWQ, &HPWQ1}) (*a)(l) = DEPMIN;
    DXCELL(l) = DXFACU(l) = DXFACV(l) = DXCON;
    DYCELL(l) = DYFACU(l) = DYFACV(l) = DYCON;
    IVEGTYP(l) = 1;
  }
  BELV(1) = BELV(2);
  BELV(LC) = BELV(LA);
}

void water_cells() {
  if (IGWATER == 0) GWINIVAL = 0.0f;
  for (int l = 2; l <= LA; ++l) {
    ROTEU(l) = ROTNV(l) = 1.0f;
    ROTEV(l) = ROTNU(l) = 0.0f;
    ZROUGHEFF(l) = ZROUGH(l);
    // Coordinates of card 69, degrees plus minutes per row and column.
    DLAT(l) = CDLAT1 + (static_cast<float>(JL(l)) * CDLAT2 + CDLAT3) / 60.0f;
    DLONG(l) = CDLON1 + (static_cast<float>(IL(l)) * CDLON2 + CDLON3) / 60.0f;
    BELAGW(l) = BELV(l) - GWINIVAL;
  }
  // Face spacings and face static depths: the half-sums of the two cells
  // and their volume-weighted depth; the face set-up replaces the spacings
  // where the cell types call for it.
  for (int l = 2; l <= LA; ++l) {
    const int w = l - 1, s = LSCELL(l);
    DYFACU(l) = 0.5f * (DYCELL(l) + DYCELL(w));
    DXFACU(l) = 0.5f * (DXCELL(l) + DXCELL(w));
    HSTATU(l) = 0.5f * (DXCELL(l) * DYCELL(l) * HSTATIC(l) + DXCELL(w) * DYCELL(w) * HSTATIC(w)) /
                (DXFACU(l) * DYFACU(l));
    DXFACV(l) = 0.5f * (DXCELL(s) + DXCELL(l));
    DYFACV(l) = 0.5f * (DYCELL(s) + DYCELL(l));
    HSTATV(l) = 0.5f * (DXCELL(l) * DYCELL(l) * HSTATIC(l) + DXCELL(s) * DYCELL(s) * HSTATIC(s)) /
                (DXFACV(l) * DYFACV(l));
  }
}

// Sets cells 1..LC of a per-cell field to v, one field at a time: a sweep
// over the cells that set every field at each cell would stride across
// dozens of fields whose pages lie at the same offsets and miss the cache
// at every write. A zero fill leaves the pages nothing has written as they
// are. A field not allocated for this run needs no start value.
template <class T>
void set_cells(FArray<T, 1>& a, T v) {
  if (a.allocated()) fill_values(a.ptr(1), static_cast<std::size_t>(std::min(LC, a.ubound(1))), v);
}

void cell_fields() {
  const int kc = std::max(KC, 1);
  for (int l = 1; l <= LC; ++l) HP(l) = HSTATIC(l) + SURFINIT;
  for (RArr1* a : {&H1P, &H2P, &HPWQ, &HPWQ1}) std::copy(HP.ptr(1), HP.ptr(1) + LC, a->ptr(1));
  for (int l = 1; l <= LC; ++l) HU(l) = H1U(l) = HSTATU(l) + SURFINIT;
  for (int l = 1; l <= LC; ++l) HV(l) = H1V(l) = HSTATV(l) + SURFINIT;
  for (int l = 1; l <= LC; ++l) P(l) = P1(l) = G * (HSTATIC(l) + BELV(l));
  for (RArr1* a : {&CC, &CGCC, &SUB, &SVB, &SWVEL, &SFULLC, &SCONC, &PBMASK, &FAREA, &STBX, &STBY, &GFACU,
                   &GFACV, &HWFACU, &HWFACV, &SMOMU1, &SMOMU2, &SMOMU3, &SMOMV1, &SMOMV2, &SMOMV3, &GVCSCL,
                   &GVCSCU, &GVCSCV, &GVCSCLI, &GVCSCUI, &GVCSCVI})
    set_cells(*a, 1.0f);
  for (IArr1* a : {&KGVCP, &KGVCU, &KGVCV, &KBT}) set_cells(*a, 1);
  set_cells(WETMASK, true);
  for (RArr2* a : {&TURBLEN, &QQLEN, &QQLEN1, &QQLEN2})
    for (int k : {0, kc})
      if (a->allocated()) fill_values(a->ptr(1, k), static_cast<std::size_t>(LC), 0.0f);
  // A depth of exactly zero (a dry start cell of wetting and drying, or a
  // dummy cell below the start surface) gets a zero reciprocal, not an
  // infinite one.
  for (int l = 1; l <= LC; ++l) {
    RH1V(l) = reciprocal_depth(H1V(l));
    RH1U(l) = reciprocal_depth(H1U(l));
    RHV(l) = reciprocal_depth(HV(l));
    RHU(l) = reciprocal_depth(HU(l));
    RHP(l) = reciprocal_depth(HP(l));
  }
  for (RArr1* a : {&CS, &CW, &CE, &CN, &CGCS, &CGCW, &CGCE, &CGCN, &FP, &FUHDYE, &FVHDXE, &UHDYE, &UHDY1E,
                   &UHDY2E, &VHDXE, &VHDX1E, &VHDX2E, &FCONDU, &FCONDV, &WRK1, &WRK2, &WRK3, &WRK4})
    set_cells(*a, 0.0f);
  set_cells(LMAPFLD, 0.0f);
  set_cells(IDRY, 0);
}

void bed() {
  for (int ns = 1; ns <= NSED; ++ns)
    for (int k = 1; k <= KB; ++k)
      for (int l = 1; l <= LC; ++l) SEDB(l, k, ns) = SEDB1(l, k, ns) = SEDBIC(l, k, ns);
  for (int nx = 1; nx <= NSND; ++nx)
    for (int k = 1; k <= KB; ++k)
      for (int l = 1; l <= LC; ++l) SNDB(l, k, nx) = SNDB1(l, k, nx) = SNDBIC(l, k, nx);
  for (int nt = 1; nt <= NTOX; ++nt)
    for (int k = 1; k <= KB; ++k)
      for (int l = 1; l <= LC; ++l) TOXB(l, k, nt) = TOXB1(l, k, nt) = TOXBIC(l, k, nt);
}

void mixing() {
  const int kc = std::max(KC, 1);
  for (int k = 1; k <= KS; ++k)
    for (int l = 1; l <= LC; ++l) {
      AV(l, k) = AVBKG;
      RAVU(l, k) = RAVV(l, k) = 1.0f / AVBKG;
      AB(l, k) = ABBKG;
      QQLEN(l, k) = QQLEN1(l, k) = QQLMIN;
      TURBLEN(l, k) = TLENMIN;
    }
  const bool b2 = closure_b2_fields_needed();
  for (int k = 0; k <= kc; ++k)
    for (int l = 1; l <= LC; ++l) {
      TURBB1(l, k) = CTE2;
      if (b2) TURBB2(l, k) = CTE3;
    }
  for (int k = 1; k <= kc; ++k)
    for (int l = 1; l <= LC; ++l) TEM(l, k) = TEM1(l, k) = TEMREF;
  // The layer switches of the cells and faces, held on generalized vertical
  // layers alone (on sigma layers every layer is active and the faces take
  // the face switches SUB and SVB).
  if (IGVC == 1) {
    ensure_gvc_layer_fields();
    for (int k = 1; k <= kc; ++k)
      for (int l = 1; l <= LC; ++l) {
        LGVCP(l, k) = LGVCU(l, k) = LGVCV(l, k) = true;
        SUBK1(l, k) = SUBK2(l, k) = SUBK3(l, k) = SUBK4(l, k) = SUB(l);
        SVBK1(l, k) = SVBK2(l, k) = SVBK3(l, k) = SVBK4(l, k) = SVB(l);
      }
  }
  // Horizontal eddy viscosity of the centres and corners before the first
  // call of the viscosity routine (dummy cells keep it), for the runs that
  // read it: the horizontal viscosity and diffusion, and the residual
  // averages of the mixing.
  if (IHDIFF > 0 || residual_fields_needed())
    for (int k = 1; k <= kc; ++k)
      for (int l = 1; l <= LC; ++l) AHCELL(l, k) = AHCORN(l, k) = AHBKG;
  for (RArr2* a : {&SAL, &SAL1, &DYE, &DYE1, &SFL, &SFL1, &U, &U1, &V, &V1, &UHDY, &VHDX, &BUOY,
                   &BUOY1, &WRK3DA, &WRK3DB})
    a->fill(0.0f);
  BUOYZERO = false;
  ThreadScratch& s = thread_scratch();
  s.TPSCR1.fill(0.0f);
  s.TPSCR2.fill(0.0f);
  s.TPSCR3.fill(0.0f);
}

void concentrations() {
  const int kc = std::max(KC, 1);
  // Class 1 of each field is set even without classes of its kind, in a run
  // with sediment (without, the fields have no storage); a zero start value
  // leaves an untouched field unmapped.
  const bool sed = sediment_fields_needed();
  for (int ns = 1; sed && ns <= std::max(NSED, 1); ++ns) {
    const float c = class_value(SEDCON0, ns);
    for (int k = 1; k <= kc; ++k) {
      fill_values(SED.ptr(1, k, ns), static_cast<std::size_t>(LC), c);
      fill_values(SED1.ptr(1, k, ns), static_cast<std::size_t>(LC), c);
    }
  }
  // Auxiliary fields of the cohesive settling: the single-precision
  // constants 0.0004 and 0.00008 and their single-precision product (the
  // settling speed is shown by the vector output in every run). The floc
  // carrier follows the uniform start concentration of class 1.
  const float aux2 = 0.0004f, aux3 = 0.00008f;
  const float prod = aux2 * aux3;
  const float carrier = 172.0f * class_value(SEDCON0, 1) / prod;
  const std::size_t wet = static_cast<std::size_t>(std::max(LA - 1, 0));
  for (int k = 1; k <= kc && wet > 0; ++k) {
    fill_values(SEDAUX.ptr(2, k), wet, carrier);
    fill_values(SEDAUX2.ptr(2, k), wet, aux2);
    fill_values(SEDAUX3.ptr(2, k), wet, aux3);
  }
  for (int nx = 1; sed && nx <= std::max(NSND, 1); ++nx) {
    const float c = class_value(SEDCON0, NSED + nx);
    for (int k = 1; k <= kc; ++k) {
      fill_values(SND.ptr(1, k, nx), static_cast<std::size_t>(LC), c);
      fill_values(SND1.ptr(1, k, nx), static_cast<std::size_t>(LC), c);
    }
  }
  for (int nt = 1; nt <= NTOX; ++nt) {
    const float c = class_value(TOXCON0, nt);
    for (int k = 1; k <= kc; ++k)
      for (int l = 1; l <= LC; ++l) TOX(l, k, nt) = TOX1(l, k, nt) = c;
  }
  // Interfaces: the turbulence floor, and the interface switches of the
  // generalized vertical layers from the vertical-velocity switch.
  for (int k = 0; k <= kc; ++k)
    for (int l = 1; l <= LC; ++l) {
      QQ(l, k) = QQ1(l, k) = QQMIN;
      W(l, k) = W1(l, k) = 0.0f;
    }
  // The advected level of the leapfrog passes starts as the present one;
  // a two-level run has none.
  if (QQ2.allocated())
    for (int k = 0; k <= kc; ++k)
      for (int l = 1; l <= LC; ++l) {
        QQ2(l, k) = QQ(l, k);
        QQLEN2(l, k) = QQLEN(l, k);
      }
  if (IGVC == 1)
    for (int k = 0; k <= kc; ++k)
      for (int l = 1; l <= LC; ++l) SWBK1(l, k) = SWBK2(l, k) = SWVEL(l);
}

// Sub-grid channel connections: a negative dry depth takes the wetting
// threshold; a negative length a quarter of the host cell's width across
// the link, a given length is shortened by half the partner's width.
void channel_connections() {
  if (NMDCH <= 0) return;
  for (IArr1* a : {&LCHNH, &LCHNU, &LCHNV}) a->ensure(NMDCH);
  auto cell = [](int l) { return std::clamp(l, 1, LC); };
  for (int m = 1; m <= NMDCH; ++m) {
    if (CHNDRY(m) < 0.0f) CHNDRY(m) = HWETTH;
    if (ICHNTYP(m) == 1) {
      if (CHNLEN(m) < 0.0f)
        CHNLEN(m) = 0.25f * DYCELL(cell(LCHNH(m)));
      else
        CHNLEN(m) -= 0.5f * DYCELL(cell(LCHNU(m)));
    } else if (ICHNTYP(m) == 2) {
      if (CHNLEN(m) < 0.0f)
        CHNLEN(m) = 0.25f * DXCELL(cell(LCHNH(m)));
      else
        CHNLEN(m) -= 0.5f * DXCELL(cell(LCHNV(m)));
    }
  }
}

// Organic carbon of the toxic partitioning: the uniform values or the
// class fractions of the cards where a toxic uses carbon-based sorption,
// otherwise no carbon and a particulate fraction of 1 in every class.
void organic_carbon() {
  const int kc = std::max(KC, 1);
  const int nclass = NSED + NSND;
  bool carbon = false;
  for (int nt = 1; nt <= NTOX; ++nt) carbon = carbon || ITXPOPT(nt) > 0;
  auto fraction = [](const FArray<float, 2>& t, int ns) {
    return t.allocated() && ns <= t.ubound(1) && t.ubound(2) >= 1 ? t(ns, 1) : 0.0f;
  };
  if (carbon) {
    if (IDOCBD == 0) DOCB.fill(DOCBD0);
    if (IPOCBD == 0) POCB.fill(POCBD0);
    if (IPOCBD == 2)
      for (int ns = 1; ns <= nclass; ++ns)
        for (int k = 1; k <= KB; ++k)
          for (int l = 1; l <= LC; ++l) FPOCB(l, k, ns) = fraction(TXDEFB, ns);
    if (IDOCWC == 0) DOCW.fill(DOCWC0);
    if (IPOCWC == 0) POCW.fill(POCWC0);
    if (IPOCWC == 2)
      for (int ns = 1; ns <= nclass; ++ns)
        for (int k = 1; k <= kc; ++k)
          for (int l = 1; l <= LC; ++l) FPOCW(l, k, ns) = fraction(TXDEFW, ns);
    return;
  }
  DOCB.fill(0.0f);
  POCB.fill(0.0f);
  DOCW.fill(0.0f);
  POCW.fill(0.0f);
  FPOCB.fill(1.0f);
  FPOCW.fill(1.0f);
}

// Without wetting and drying every water cell must start wet: its static
// depth plus the initial surface elevation is the depth the first steps
// divide by.
void check_start_depths() {
  if (IWETDRY != 0) return;
  for (int l = 2; l <= LA; ++l) {
    if (HP(l) > 0.0f) continue;
    const std::string bed = LVC > 0 ? "\"DXDY.INP\"" : "THE DEFAULTS OF CARD 11";
    fatal({" THE WATER CELL I,J = " + std::to_string(IL(l)) + "," + std::to_string(JL(l)) +
               " STARTS DRY WITHOUT WETTING AND DRYING (IWETDRY = 0, ITEM 5 OF CARD 5)",
           io::fstring("(A,1PE12.4,A,E12.4,A)",
                       {"  START DEPTH", HP(l), " M = STATIC DEPTH", HSTATIC(l),
                        " M FROM " + bed + " PLUS THE INITIAL SURFACE ELEVATION"}),
           io::fstring("(A,1PE12.4,A)", {"  OF", SURFINIT, " M (ITEM 8 OF CARD 16)"})},
          {6, 8, 7});
  }
}

// Channel network: every area, wetted perimeter and top width, of cells and
// faces, starts at 1 and every wind width at 0, so that a cell or face the
// section lookup never reaches divides by a unit area.
void channel_geometry() {
  if (I1DCHAN != 1) return;
  for (int l = 1; l <= LC; ++l) {
    for (RArr1* a : {&ACHX, &ACHY, &ACHX1, &ACHY1, &PCHX, &PCHY, &ACHU, &ACHV, &PCHU, &PCHV, &BTOPCH})
      (*a)(l) = 1.0f;
    for (RArr1* a : {&BWCHX, &BWCHY, &BWCHU, &BWCHV}) (*a)(l) = 0.0f;
  }
}

}  // namespace

void AINIT() {
  dummy_cells();
  water_cells();
  cell_fields();
  bed();
  mixing();
  concentrations();
  channel_connections();
  channel_geometry();
  organic_carbon();
  check_start_depths();
}

}  // namespace tamo
