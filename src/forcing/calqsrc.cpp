// Volume sources and sinks of every cell and layer for the pass: point
// sources, groundwater, hydraulic control structures with rating tables,
// withdrawal-return pairs and rain minus evaporation, with the optional
// source listing.
#include <algorithm>
#include <bit>
#include <cstdint>
#include <cmath>
#include <string>

#include "forcing/forcing.hpp"
#include "forcing/series_time.hpp"
#include "input/series.hpp"
#include "forcing/jetplume.hpp"
#include "platform/cells.hpp"
#include "platform/console.hpp"
#include "platform/fformat.hpp"
#include "platform/stop.hpp"
#include "platform/units.hpp"
#include "state/clock.hpp"
#include "state/constituents.hpp"
#include "state/controls.hpp"
#include "state/forcing.hpp"
#include "state/geometry.hpp"
#include "state/grid.hpp"
#include "state/hydro.hpp"
#include "state/limits.hpp"
#include "state/series.hpp"

namespace tamo {

using forcing_detail::bracket;
using forcing_detail::series_time;
using forcing_detail::TimeBase;

namespace {

// Whether layer k of cell l holds water: every layer of a sigma grid, the
// active layers of a grid of generalized layers (the only grid with LGVCP).
bool layer_active(int l, int k) { return IGVC != 1 || LGVCP(l, k); }

// Cells of a structure: upstream LU, downstream LD (the dummy cell LC when
// there is none) and whether its flow returns to LD.
struct StructureCells {
  int LU = 0;
  int LD = 0;
  float flag = 0.0f;
  float HUP = 0.0f;  // upstream water-surface elevation or depth (m)
  float HDW = 0.0f;  // downstream water-surface elevation (m), 0 without a return
};

StructureCells structure_cells(int n) {
  StructureCells c;
  const int T = NCTLTAB(n);
  c.LU = LIJMAP(ICTLUP(n), JCTLUP(n));
  const int kind = ICTLKIND(n);
  c.HUP = kind == -1 ? HP(c.LU) : HUPADD(T) + HP(c.LU) + BELV(c.LU);
  if (structure_leaves_model(n)) {
    c.LD = LC;
  } else {
    c.LD = LIJMAP(ICTLDN(n), JCTLDN(n));
    c.HDW = HDWADD(T) + HP(c.LD) + BELV(c.LD);
    c.flag = 1.0f;
  }
  if (kind == 2) c.flag = 1.0f;
  return c;
}

// First bracket j (searched from the start) with tab(j) <= h <= tab(j + 1)
// among the m heads of table column tab; 0 when h lies outside the table.
int table_bracket(const float* tab, int m, float h) {
  for (int j = 1; j < m; ++j)
    if (tab[j - 1] <= h && h <= tab[j]) return j;
  return 0;
}

float upper_weight(const float* tab, int j, float h) {
  const float span = tab[j] - tab[j - 1];
  return span > 0.0f ? (h - tab[j - 1]) / span : 1.0f;
}

// The lines that name a structure whose head ran off its rating table, on
// the console and then in "TAMOLOG.OUT"; the run stops with no stop text.
[[noreturn]] void table_stop(std::string_view what, int n, const StructureCells& c, bool limits) {
  const int T = NCTLTAB(n);
  const std::string ids = io::fstring("(A,6I5)", {" NCTL,NCTLT,IU,JU,ID,JD = ", n, T, ICTLUP(n), JCTLUP(n),
                                                  ICTLDN(n), JCTLDN(n)});
  const std::string heads =
      io::fstring("(A,4(2X,E12.4))", {" SELU,HU,SELD,HD = ", c.HUP, HP(c.LU), c.HDW, HP(c.LD)});
  if (!limits) fatal({what, ids, heads}, {6, 8});
  const int m = MQCTL(T);
  const std::string lim = io::fstring("(A,4(2X,E12.4))", {" HUF,HUL,HDF,HDL = ", HUPTAB(1, T), HUPTAB(m, T),
                                                          HDWTAB(1, T), HDWTAB(m, T)});
  fatal({what, ids, heads, lim}, {6, 8});
}

// Takes the structure's layer flows QCTL(., n) times its width factor from
// upstream cell LU and returns them to LD when flag is 1, capped so that
// the pass cannot take the upstream cell below HDRYTH.
void apply_structure(int n, const StructureCells& c, float DTS) {
  // A cell already below HDRYTH gives nothing (the cap never turns into a
  // reverse flow that would create water in the dry cell).
  const float QMAX =
      std::max((HP(c.LU) - HDRYTH) * CELLAREA(c.LU) / (static_cast<float>(KC) * DTS), 0.0f);
  const float fac = QCTLWFAC(n);
  // The cap holds for the water that leaves, fac x QCTL: a factor above 1
  // lowers the cap of QCTL by that factor; a factor of at most 1 leaves
  // fac x QMAX <= QMAX, and QCTL keeps the cap QMAX.
  const float cap = fac > 1.0f ? QMAX / fac : QMAX;
  for (int K = 1; K <= KC; ++K) {
    QCTL(K, n) = std::min(QCTL(K, n), cap);
    if (layer_active(c.LU, K)) QSUM(c.LU, K) -= fac * QCTL(K, n);
    if (layer_active(c.LD, K)) QSUM(c.LD, K) += c.flag * fac * QCTL(K, n);
  }
}

// Structures of kinds 0, 1 and -1: flow from a single-valued table of the
// head difference (its square root for kind 1, which also lags the flow).
void single_valued_structure(int n, int ISTL, float DTS) {
  const int T = NCTLTAB(n);
  const int kind = ICTLKIND(n);
  const StructureCells c = structure_cells(n);
  float DELH = c.HUP * HUPFAC(T) - c.HDW * HDWFAC(T);
  if (kind == 0 && QCTLRLX(T) > 0.0f && c.HUP < QCTLRLX(T)) DELH = -100.0f;
  if (DELH <= 0.0f || HP(c.LU) < HWETTH) {
    for (int K = 1; K <= KC; ++K) QCTL(K, n) = 0.0f;
  } else {
    if (kind == 1) DELH = std::sqrt(DELH);
    const float* tab = HUPTAB.ptr(1, T);
    const int j = table_bracket(tab, MQCTL(T), DELH);
    if (j == 0) table_stop(" SINGLE VAL CONTROL STRUCTURE TABLE OUT OF BOUNDS ", n, c, false);
    const float w2 = upper_weight(tab, j, DELH);
    const float w1 = 1.0f - w2;
    for (int K = 1; K <= KC; ++K) QCTL(K, n) = w1 * QCTLTAB(j, 1, K, T) + w2 * QCTLTAB(j + 1, 1, K, T);
  }
  if (kind == 1) {
    const float R = DT * QCTLRLX(T);
    for (int K = 1; K <= KC; ++K) {
      const float Q = QCTL(K, n), QP = QCTLREL(K, n);
      const float lagged = (R * Q * Q + QP) / (R * QP + 1.0f);
      if (ISTL == 3) {
        QCTL(K, n) = lagged;
        QCTLREL(K, n) = lagged;
      } else {
        QCTL(K, n) = 0.5f * (lagged + QP);
      }
    }
  }
  apply_structure(n, c, DTS);
}

// Structures of kind 2: flow from a table of the upstream and downstream
// water-surface elevations, interpolated bilinearly.
void double_valued_structure(int n, float DTS) {
  const int T = NCTLTAB(n);
  StructureCells c = structure_cells(n);
  c.HUP = HUPADD(T) + HP(c.LU) + BELV(c.LU);
  const float* hu = HUPTAB.ptr(1, T);
  const float* hd = HDWTAB.ptr(1, T);
  if (c.HUP < hu[0] || HP(c.LU) < HWETTH) {
    for (int K = 1; K <= KC; ++K) QCTL(K, n) = 0.0f;
  } else {
    c.HDW = std::max(HDWADD(T) + HP(c.LD) + BELV(c.LD), hd[0] + 0.001f);
    const int m = MQCTL(T);
    const int ju = table_bracket(hu, m, c.HUP);
    if (ju == 0) table_stop(" DOUBLE VAL CONTROL STRUCTURE TABLE OUT OF BOUNDS, UP ", n, c, true);
    const int jd = table_bracket(hd, m, c.HDW);
    if (jd == 0) table_stop(" DOUBLE VAL CONTROL STRUCTURE TABLE OUT OF BOUNDS, DW ", n, c, true);
    const float wu2 = upper_weight(hu, ju, c.HUP), wu1 = 1.0f - wu2;
    const float wd2 = upper_weight(hd, jd, c.HDW), wd1 = 1.0f - wd2;
    for (int K = 1; K <= KC; ++K)
      QCTL(K, n) = wu1 * (wd1 * QCTLTAB(ju, jd, K, T) + wd2 * QCTLTAB(ju, jd + 1, K, T)) +
                   wu2 * (wd1 * QCTLTAB(ju + 1, jd, K, T) + wd2 * QCTLTAB(ju + 1, jd + 1, K, T));
  }
  apply_structure(n, c, DTS);
}

// Rain on the surface layer, less the evaporation unless the external mode
// takes it (IGWATER > 0); below an evaporation factor of 0 the evaporation
// rate is formed from the wind and the humidity of the air. In the same
// sweep, the groundwater inflow of each cell from its series (kept apart
// from QSUM) where the cells have a groundwater map. Returns whether any
// cell took a surface flow other than +0.
bool surface_and_ground_water() {
  const int kc = KC;
  const bool external_evaporation = IGWATER > 0;
  const bool computed = !external_evaporation && EVAPFAC < 0.0f;
  bool bad = false;
  if (computed) {
#pragma omp parallel for schedule(static) reduction(|| : bad) if (LA > NPARCELLS)
    for (int L = 2; L <= LA; ++L) bad = bad || !(ATMPRES(L) > 0.0f && VAPRES(L) >= 0.0f);
    if (bad)
      for (int L = 2; L <= LA; ++L) forcing_detail::check_atmosphere_cell(L);
  }
  const bool ground = IGWMAP.allocated() && GWMAPFAC.allocated();
  const bool gvc = IGVC == 1;
  const float hwetth = HWETTH;
  std::uint32_t bits = 0;
  // Each block of cells on its own, every loop over the block's run of
  // cells; only the surface layers that hold water take the flow.
  const SweepBlocks blocks(2, LA, LA > NPARCELLS);
#pragma omp parallel for schedule(static) reduction(| : bits) if (LA > NPARCELLS)
  for (int b = 0; b < blocks.count; ++b) {
    const auto [l0, n] = blocks[b];
    if (ground)
      for (int i = 0; i < n; ++i) QGWL(l0 + i) = GWMAPFAC(l0 + i) * GWSERT(IGWMAP(l0 + i));
    const unsigned char* act = gvc ? flags(LGVCP.ptr(l0, kc)) : nullptr;
    Run qs = QSUM.ptr(l0, kc);
    ConstRun area = CELLAREA.ptr(l0), rainflx = RAINFLX.ptr(l0);
    std::uint32_t held = 0;
    if (external_evaporation) {
      for (int i = 0; i < n; ++i) {
        const bool on = act == nullptr || act[i] != 0;
        const float q = area[i] * rainflx[i];
        qs[i] = pick(on, qs[i] + q, qs[i]);
        held |= std::bit_cast<std::uint32_t>(pick(on, q, 0.0f));
      }
      bits |= held;
      continue;
    }
    Run evap = EVAPFLX.ptr(l0);
    ConstRun hp = HP.ptr(l0);
    if (computed)
      for (int i = 0; i < n; ++i) {
        const int L = l0 + i;
        if (act == nullptr || act[i] != 0)
          evap[i] = CEVAP(L) * 0.0007464f * WINDSPD(L) *
                    (forcing_detail::saturation_vapour_pressure(TEM(L, kc)) - VAPRES(L)) / ATMPRES(L);
      }
    // No evaporation from a dry cell; the rate is stored over only where
    // a cell is dry, so that a wet domain leaves the field unwritten.
    bool dry = false;
    for (int i = 0; i < n; ++i) dry |= (act == nullptr || act[i] != 0) && hp[i] < hwetth;
    if (dry)
      for (int i = 0; i < n; ++i)
        if ((act == nullptr || act[i] != 0) && hp[i] < hwetth) evap[i] = 0.0f;
    for (int i = 0; i < n; ++i) {
      const bool on = act == nullptr || act[i] != 0;
      const float q = (rainflx[i] - evap[i]) * area[i];
      qs[i] = pick(on, qs[i] + q, qs[i]);
      held |= std::bit_cast<std::uint32_t>(pick(on, q, 0.0f));
    }
    bits |= held;
  }
  return bits != 0;
}

void warn_source_cells() {
  for (int i = 1; i <= NQSIJ; ++i) {
    const int L = LQS(i);
    const int type = L >= 1 && L <= LC ? LCTYPE(L) : 0;
    if (type >= 1 && type <= 7) continue;
    const std::string line =
        io::fstring("(A,7I5)", {" INVALID NQSIJ LOCATION, NQSIJ,I,J = ", i, IQSIJ(i), JQSIJ(i), L, type});
    console_line(line);
    if (io::Unit* u = io::find(8)) u->write_line(line);
  }
}

// The jet model at the first step and then every JPUPDPER(1) counted
// passes (a three-level pass counts, and every pass of a two-level run),
// then the volume its results move: the discharge cell gives each layer's
// entrained flow to the plume, which releases the discharge with all the
// entrained water in layer KEFFJP; a withdrawal-return jet draws its
// discharge from the withdrawal cell and layer. All flows are per port.
void jet_sources(int ISTL) {
  if (N == 1) JETPLUME();
  const int counts = (ISTL == 3 ? 1 : 0) + (I2TLMODE > 0 ? 1 : 0);
  for (int c = 0; c < counts; ++c) {
    if (JPUPDCNT(1) == JPUPDPER(1)) {
      JETPLUME();
      JPUPDCNT(1) = 1;
    } else {
      ++JPUPDCNT(1);
    }
  }
  for (int n = 1; n <= NQJPIJ; ++n) {
    const int kind = JPTYPE(n);
    if (kind != 1 && kind != 2) continue;
    const int L = LIJMAP(IQJPIJ(n), JQJPIJ(n));
    const float ports = static_cast<float>(JPNPORT(n));
    float q = 0.0f;
    if (kind == 1) {
      q = JPQCON(n);
      for (int K = 1; K <= KC; ++K) q += QSERT(K, NSERJP(n, 0));
    } else {
      q = JPWQCON(n) + QWRSERT(JPWRSER(n));
    }
    for (int K = 1; K <= KC; ++K)
      if (layer_active(L, K)) QSUM(L, K) -= ports * QJPENT(K, n);
    const int ke = KEFFJP(n);
    if (ke >= 1 && ke <= KC && layer_active(L, ke)) QSUM(L, ke) += ports * (q + QJPENTT(n));
    if (kind == 2) {
      const int Lw = LIJMAP(JPWCOL(n), JPWROW(n)), Kw = JPWLAY(n);
      if (layer_active(Lw, Kw)) QSUM(Lw, Kw) -= ports * q;
    }
  }
}

void source_listing();

}  // namespace

bool structure_leaves_model(int n) { return (ICTLDN(n) == 0 && JCTLDN(n) == 0) || ICTLKIND(n) == -1; }

// Reads the series tables, the source, structure and pair tables, HP, BELV,
// TEM, the surface fields of the atmosphere and QSUMDA; writes QSUM, QSUME,
// QSERT, QCTL, QCTLREL (three-level passes), GWSERT, QGWL, QWRSERT,
// CQWRSERT, EVAPFLX and the cursors; through the jet model KEFFJP, QJPENT,
// QJPENTT and JPUPDCNT.
void CALQSRC(int ISTL) {
  const float DTS = IDTDYN != 0 ? DTDYN : (ISTL == 2 ? DT : 2.0f * DT);
  const int kc = KC;

  for (int K = 1; K <= kc; ++K) QSERT(K, 0) = 0.0f;
  GWSERT(0) = 0.0f;
  QWRSERT(0) = 0.0f;
  for (int NC = CQWRSERT.lbound(2); NC <= CQWRSERT.ubound(2); ++NC) CQWRSERT(0, NC) = 0.0f;
  // Layer sources start from the assimilated ones or from nothing, layer by
  // layer over blocks of cells.
  const bool assimilated = IWLDASW > 0;
  // Blocks of one size on every thread of the team.
  const SweepBlocks blocks(1, LC, LA > NPARCELLS);
#pragma omp parallel for schedule(static) if (LA > NPARCELLS)
  for (int b = 0; b < blocks.count; ++b) {
    const auto [l0, n] = blocks[b];
    for (int K = 1; K <= kc; ++K) {
      Run q = QSUM.ptr(l0, K);
      if (assimilated)
        std::copy(QSUMDA.ptr(l0, K), QSUMDA.ptr(l0, K) + n, q);
      else
        clear_unless_zero(q, n);
    }
    clear_unless_zero(QSUME.ptr(l0), n);
    clear_unless_zero(QGWL.ptr(l0), n);
  }

  // Flow series per layer (half-step time).
  for (int NS = 1; NS <= NQSER; ++NS) {
    const float t = series_time(QSERTFAC(NS), TimeBase::HalfStep, ISTL);
    const SeriesBracket b =
        bracket(SeriesKind::Flow, NS, 0, QSERTIME.ptr(1, NS), QSERNPT(NS), QSERPTR(NS), t, "QSER.INP");
    for (int K = 1; K <= kc; ++K) QSERT(K, NS) = b.w1 * QSERVAL(b.j, K, NS) + b.w2 * QSERVAL(b.j + 1, K, NS);
  }

  if (N == 1) warn_source_cells();

  // Point sources (a negative total is a sink).
  for (int i = 1; i <= NQSIJ; ++i) {
    const int L = LQS(i);
    if (L < 1 || L > LC) continue;
    const int ns = NSERQS(i, 0);
    for (int K = 1; K <= kc; ++K)
      if (layer_active(L, K)) QSUM(L, K) += (QSSERFAC(i) * QSERT(K, ns) + QSS(K, i)) * QSWFAC(i);
  }

  // Groundwater series; each cell's inflow is formed in the sweep of the
  // rain below.
  for (int NS = 1; NS <= NGWSER; ++NS) {
    const float t = series_time(GWSTFAC(NS), TimeBase::HalfStep, ISTL);
    const SeriesBracket b =
        bracket(SeriesKind::Groundwater, NS, 0, GWSTIME.ptr(1, NS), GWSNPT(NS), GWSPTR(NS), t, "GWSER.INP");
    GWSERT(NS) = b.w1 * GWSVAL(b.j, NS) + b.w2 * GWSVAL(b.j + 1, NS);
  }

  // Hydraulic structures: single-valued tables first, then double-valued.
  for (int n = 1; n <= NQCTL; ++n)
    if (ICTLKIND(n) == 0 || ICTLKIND(n) == 1 || ICTLKIND(n) == -1) single_valued_structure(n, ISTL, DTS);
  for (int n = 1; n <= NQCTL; ++n)
    if (ICTLKIND(n) == 2) double_valued_structure(n, DTS);

  // Withdrawal-return series and pairs.
  for (int NS = 1; NS <= NQWRSER; ++NS) {
    const float t = series_time(QWRSTFAC(NS), TimeBase::HalfStep, ISTL);
    const SeriesBracket b = bracket(SeriesKind::WithdrawalReturn, NS, 0, QWRSTIME.ptr(1, NS), QWRSNPT(NS),
                                    QWRSPTR(NS), t, "QWRS.INP");
    QWRSERT(NS) = b.w1 * QWRSVAL(b.j, NS) + b.w2 * QWRSVAL(b.j + 1, NS);
    for (int NC = 1; NC <= std::min(NCMAX, QWRSCONC.ubound(3)); ++NC)
      CQWRSERT(NS, NC) = b.w1 * QWRSCONC(b.j, NS, NC) + b.w2 * QWRSCONC(b.j + 1, NS, NC);
  }
  for (int i = 1; i <= NQWR; ++i) {
    const int LU = LIJMAP(IWRUP(i), JWRUP(i));
    const int LD = LIJMAP(IWRDN(i), JWRDN(i));
    const float q = QWRSERT(NSERWR(i)) + QWR(i);
    if (layer_active(LU, KWRUP(i))) QSUM(LU, KWRUP(i)) -= q;
    if (layer_active(LD, KWRDN(i))) QSUM(LD, KWRDN(i)) += q;
  }

  if (NQJPIJ > 0) jet_sources(ISTL);

  const bool rain = surface_and_ground_water();

  // Depth total of each cell, summed bottom up as a column would. Where no
  // source, structure, pair, jet or rain put anything into a layer, every
  // layer holds the +0 it started from and so does the total.
  const bool any = assimilated || NQSIJ > 0 || NQCTL > 0 || NQWR > 0 || NQJPIJ > 0 || rain;
  if (any) {
#pragma omp parallel for schedule(static) if (LA > NPARCELLS)
    for (int b = 0; b < blocks.count; ++b) {
      const auto [l0, n] = blocks[b];
      Run s = QSUME.ptr(l0);
      std::fill(s, s + n, 0.0f);
      for (int K = 1; K <= kc; ++K) {
        ConstRun q = QSUM.ptr(l0, K);
#pragma omp simd
        for (int i = 0; i < n; ++i) s[i] += q[i];
      }
    }
  }

  if (IQSRCOPT == 1 || (IQSRCOPT == 2 && ISTL == 2)) source_listing();
}

namespace {

void list_layers(io::FList& list, const RArr2& a, int col) {
  for (int K = 1; K <= KC; ++K) list << a(K, col);
}

// The source and sink listing: a new "QDIAG1.OUT" at the first step and at
// the end of each reference period (both listing files deleted first),
// appended to "QDIAG.OUT" otherwise.
void source_listing() {
  if (N == 1 || N == NSTEPREF) {
    for (const char* name : {"QDIAG.OUT", "QDIAG1.OUT"}) {
      io::open(1, name);
      io::close(1, io::CloseMode::Delete);
    }
    io::open(1, "QDIAG1.OUT");
  } else {
    io::OpenOptions append;
    append.position = io::FilePosition::Append;
    io::open(1, "QDIAG.OUT", append);
  }
  io::fwrite(1, "('  SOURCE/SINK DIAGNOSTICS AT TIME STEP =',I8,/,/)", {N});
  io::FList list;
  for (int i = 1; i <= NQSIJ; ++i) {
    const int L = LQS(i);
    io::fwrite(1, "(3X,'CONST NQSIJ SOURCE/SINK FLOW AT I =',I5,' J =',I5,/)", {IQSIJ(i), JQSIJ(i)});
    list.clear();
    list << i << L;
    for (int K = 1; K <= KC; ++K) list << QSS(K, i);
    io::fwrite(1, "(5X,'NQ,LQ =',2I4,3X,'QSS() = ',24E12.4)", list);
    for (int NT = 1; NT <= NCMAX; ++NT) {
      list.clear();
      list << i << NT;
      for (int K = 1; K <= KC; ++K) list << CQS(K, i, NT);
      io::fwrite(1, "(5X,'NQ,NT =',2I4,3X,'CQS() = ',24E12.4)", list);
    }
    io::get(1).write_line("");
    io::fwrite(1, "(3X,'TIME VAR NQSIJ SOURCE/SINK FLOW AT I =',I5,' J=',I5,/)", {IQSIJ(i), JQSIJ(i)});
    list.clear();
    list << i << L;
    list_layers(list, QSERT, NSERQS(i, 0));
    io::fwrite(1, "(5X,'NQ,LQ     =',2I4,7X,'QSERT() = ',24E12.4)", list);
    for (int NT = 1; NT <= NCMAX; ++NT) {
      const int ncq = NSERQS(i, NT);
      list.clear();
      list << i << NT << ncq;
      for (int K = 1; K <= KC; ++K)
        list << (CSERT.allocated() && ncq <= CSERT.ubound(2) && NT <= CSERT.ubound(3) ? CSERT(K, ncq, NT) : 0.0f);
      io::fwrite(1, "(5X,'NQ,NT,NCQ =',3I4,3X,'CSERT() = ',24E12.4)", list);
    }
    io::get(1).write_line("");
  }
  for (int n = 1; n <= NQCTL; ++n) {
    const int T = NCTLTAB(n);
    int LU = 0, LD = 0;
    float HUP = 0.0f, HDW = 0.0f;
    if (!(ICTLUP(n) == 0 && JCTLUP(n) == 0)) {
      LU = LIJMAP(ICTLUP(n), JCTLUP(n));
      HUP = ICTLKIND(n) == -1 ? HP(LU) : HUPADD(T) + HP(LU) + BELV(LU);
    }
    if (!(ICTLDN(n) == 0 && JCTLDN(n) == 0)) {
      LD = LIJMAP(ICTLDN(n), JCTLDN(n));
      HDW = HDWADD(T) + HP(LD) + BELV(LD);
    }
    io::fwrite(1, "(3X,'UPSTRM CONTROLED SINK FLOW AT I =',I5,' J =',I5,' L =',I5,'  NQCTLT =',I5,'  HUP = ',E12.4,/)",
               {ICTLUP(n), JCTLUP(n), LU, T, HUP});
    for (int K = 1; K <= KC; ++K) io::fwrite(1, "(5X,'K =',I5,5X,'QCTL(K) = ',2E12.4)", {K, QCTL(K, n)});
    io::get(1).write_line("");
    io::fwrite(1, "(3X,'DWNSTRM CONTROLED SOURCE FLOW AT I =',I5,' J =',I5,' L =',I5,'  NQCTLT =',I5,'  HDW = ',E12.4,/)",
               {ICTLDN(n), JCTLDN(n), LD, T, HDW});
    for (int K = 1; K <= KC; ++K) io::fwrite(1, "(5X,'K =',I5,5X,'QCTL(K) = ',2E12.4)", {K, QCTL(K, n)});
    io::get(1).write_line("");
  }
  auto cq = [](const RArr2& a, int row, int nc) {
    return a.allocated() && nc <= a.ubound(2) && row >= a.lbound(1) && row <= a.ubound(1) ? a(row, nc) : 0.0f;
  };
  for (int i = 1; i <= NQWR; ++i) {
    const int ns = NSERWR(i);
    io::fwrite(1, "(3X,'UPSTRM CONST WITHDRW SINK FLOW AT I =',I5,' J =',I5,/)", {IWRUP(i), JWRUP(i)});
    io::fwrite(1, "(5X,'K =',I5,5X,'QWR(K) = ',E12.4,5X,'CQWR(1) = ',E12.4,5X,'CQWR(2) = ',E12.4)",
               {KWRUP(i), QWR(i), cq(CQWR, i, 1), cq(CQWR, i, 2)});
    io::get(1).write_line("");
    io::fwrite(1, "(3X,'DWNSTRM CONST RETN SOURCE FLOW AT I =',I5,' J =',I5,/)", {IWRDN(i), JWRDN(i)});
    io::fwrite(1, "(5X,'K =',I5,5X,'QWR(K) = ',E12.4,5X,'CQWR(1) = ',E12.4,5X,'CQWR(2) = ',E12.4)",
               {KWRDN(i), QWR(i), cq(CQWR, i, 1), cq(CQWR, i, 2)});
    io::get(1).write_line("");
    io::fwrite(1, "(3X,'UPSTRM VAR WITHDRW SINK FLOW AT I =',I5,' J =',I5,/)", {IWRUP(i), JWRUP(i)});
    io::fwrite(1, "(5X,'K =',I5,5X,'QSERT(K) = ',E12.4,5X,'CSERT(K,1) = ',E12.4,5X,'CSERT(K,2) = ',E12.4)",
               {KWRUP(i), QWRSERT(ns), cq(CQWRSERT, ns, 1), cq(CQWRSERT, ns, 2)});
    io::get(1).write_line("");
    io::fwrite(1, "(3X,'DWNSTRM VAR RETN SOURCE FLOW AT I =',I5,' J =',I5,/)", {IWRDN(i), JWRDN(i)});
    io::fwrite(1, "(5X,'K =',I5,5X,'QSERT(K) = ',E12.4,5X,'CSERT(K,1) = ',E12.4,5X,'CSERT(K,2) = ',E12.4)",
               {KWRDN(i), QWRSERT(ns), cq(CQWRSERT, ns, 1), cq(CQWRSERT, ns, 2)});
    io::get(1).write_line("");
  }
  io::close(1);
}

}  // namespace

}  // namespace tamo
