// Boundary and face set-up: the face switches from the cell types, the
// open-boundary cells, the face spacings, the masks, the width factors of
// sources and structures, the cell-centre weights of dead-end cells, the
// concentration-boundary cells, the cells of the sub-grid channel links and
// the wet/dry thresholds, with the face table "SETBC.DIA". The card
// positions it looks up were checked by the input reader once the cell map
// existed (check_card_positions), so they are looked up here unchecked.
//
// Fields read: LA, LC, IL, JL, LCTYPE, IJCT, LIJMAP, LNCELL, LSCELL,
// ICONNECT, NNSLINK, INLINK, JNLINK, DXCELL, DYCELL, BELV, IMASK, IWETDRY,
// HWETTH, HDRYTH; the entries of cards 18-21 (NELS..NELN, ICOLELS..JROWELN,
// IELS..IELN), 24 (NQSIJ, IQSIJ, JQSIJ, IQSWOPT), 32 (NQCTL, ICTLUP, JCTLUP,
// ICTLDN, JCTLDN, ICTLWOPT), 33 (NQWR, IWRUP, JWRUP, IWRDN, JWRDN) and 47,
// 52, 57, 62 (NOBS..NOBN, ICBS..JCBN); the channel links of "MODCHAN.INP".
// Fields written: SUB, SVB, SUBINI, SVBINI, SUBWD, SVBWD, SFULLC, FAREA,
// PBMASK, SWVEL, SMOMU1..3, SMOMV1..3, LELS, LELW, LELE, LELN, DXFACU,
// DYFACU, DXFACV, DYFACV, LQS, QSWFAC, QCTLWFAC, UCWGTE, UCWGTW, VCWGTN,
// VCWGTS, LOBS, LOBW, LOBE, LOBN, SCONC, LCHNH, LCHNU, LCHNV, HWETU, HWETV,
// HDRYU, HDRYV; "SETBC.DIA" and the "DDYDDDX"/"DDXDDDY" lines of
// "TAMOLOG.OUT"; with IMASK = 1 the faces and fields CELLMASK closes.
#include <algorithm>
#include <cmath>
#include <string>

#include "control/masks.hpp"
#include "control/setup.hpp"
#include "input/positions.hpp"
#include "input/sat_files.hpp"
#include "input/satellite.hpp"
#include "platform/fformat.hpp"
#include "state/boundaries.hpp"
#include "state/controls.hpp"
#include "state/forcing.hpp"
#include "state/geometry.hpp"
#include "state/grid.hpp"

namespace tamo {

namespace {

// Face switches from the cell types of a cell and of its west and south
// grid neighbours. A corner cell of type 1 has closed north and east sides,
// type 2 east and south, type 3 south and west, type 4 west and north; a
// closed (type 9) neighbour closes the face between them. The east and
// north sides of a cell are the west and south faces of its neighbours.
void faces_from_cell_types() {
  for (int l = 2; l <= LA; ++l) {
    const int t = LCTYPE(l);
    if (t < 1 || t > 7) continue;
    const int i = IL(l), j = JL(l);
    const int w = IJCT(i - 1, j), s = IJCT(i, j - 1);
    if (w == 1 || w == 2 || w == 9 || ((t == 3 || t == 4) && (w == 3 || w == 4 || w == 5)))
      SUB(l) = 0.0f;
    if (s == 1 || s == 4 || s == 9 || ((t == 2 || t == 3) && (s == 2 || s == 3 || s == 5)))
      SVB(l) = 0.0f;
    if (t <= 4) {
      SFULLC(l) = 0.0f;
      FAREA(l) = 0.5f;
    }
  }
  SUB(1) = SVB(1) = SUB(LC) = SVB(LC) = 0.0f;
  // An extra connection opens the south face of its north member.
  if (ICONNECT > 0)
    for (int p = 1; p <= NNSLINK; ++p) {
      const int l = LIJMAP(INLINK(p), JNLINK(p));
      SVB(l) = SVBINI(l) = 1.0f;
    }
}

// The cells of one side's prescribed-elevation entries.
void entry_cells(IArr1& cells, const IArr1& ic, const IArr1& jc, int count) {
  cells.allocate(std::max(count, 0));
  for (int n = 1; n <= count; ++n) cells(n) = cell_index_at(ic(n), jc(n));
}

// Prescribed-elevation open boundaries: the boundary cell's own west and
// south faces are closed except the one that joins it to its interior
// neighbour Li; the momentum terms of the joining face are cleared; a flag
// of 1 or less also closes the interior neighbour's face across the
// boundary direction and its vertical velocity.
void open_boundaries() {
  entry_cells(LELS, ICOLELS, JROWELS, NELS);
  entry_cells(LELW, ICOLELW, JROWELW, NELW);
  entry_cells(LELE, ICOLELE, JROWELE, NELE);
  entry_cells(LELN, ICOLELN, JROWELN, NELN);
  for (int n = 1; n <= NELS; ++n) {
    const int l = LELS(n), li = LNCELL(l);
    PBMASK(l) = SUB(l) = SVB(l) = SWVEL(l) = 0.0f;
    if (IELS(n) <= 1) SUB(li) = SWVEL(li) = SMOMV1(li) = 0.0f;
    SMOMV2(li) = SMOMV3(li) = 0.0f;
  }
  for (int n = 1; n <= NELW; ++n) {
    const int l = LELW(n), li = l + 1;
    PBMASK(l) = SUB(l) = SVB(l) = SWVEL(l) = 0.0f;
    if (IELW(n) <= 1) SVB(li) = SWVEL(li) = SMOMU1(li) = 0.0f;
    SMOMU2(li) = SMOMU3(li) = 0.0f;
  }
  for (int n = 1; n <= NELE; ++n) {
    const int l = LELE(n), li = l - 1;
    PBMASK(l) = SVB(l) = SWVEL(l) = 0.0f;
    if (IELE(n) <= 1) {
      SVB(li) = SWVEL(li) = 0.0f;
      SMOMU1(l) = 0.0f;
    }
    SMOMU2(l) = SMOMU3(l) = 0.0f;
  }
  for (int n = 1; n <= NELN; ++n) {
    const int l = LELN(n), li = LSCELL(l);
    PBMASK(l) = SUB(l) = SWVEL(l) = 0.0f;
    if (IELN(n) <= 1) {
      SUB(li) = SWVEL(li) = 0.0f;
      SMOMV1(l) = 0.0f;
    }
    SMOMV2(l) = SMOMV3(l) = 0.0f;
  }
}

// Face spacings: half-sums across open faces; across a closed face the
// cell's own sizes, or, where the opposite face is open, the face width
// extrapolated half a cell along the gradient of the cell width.
void face_spacings() {
  io::Unit* log = io::find(8);
  for (int l = 2; l <= LA; ++l) {
    if (SUB(l) > 0.5f) {
      DXFACU(l) = 0.5f * (DXCELL(l) + DXCELL(l - 1));
      DYFACU(l) = 0.5f * (DYCELL(l) + DYCELL(l - 1));
    } else if (SUB(l + 1) > 0.5f) {
      if (log) log->write_line(io::list_string({"DDYDDDX", l, IL(l), JL(l), DXCELL(l), DXCELL(l + 1)}));
      const float g = 2.0f * (DYCELL(l + 1) - DYCELL(l)) / (DXCELL(l) + DXCELL(l + 1));
      DXFACU(l) = DXCELL(l);
      DYFACU(l) = DYCELL(l) - 0.5f * DXCELL(l) * g;
    } else {
      DXFACU(l) = DXCELL(l);
      DYFACU(l) = DYCELL(l);
    }
    const int ls = LSCELL(l), ln = LNCELL(l);
    if (SVB(l) > 0.5f) {
      DXFACV(l) = 0.5f * (DXCELL(l) + DXCELL(ls));
      DYFACV(l) = 0.5f * (DYCELL(l) + DYCELL(ls));
    } else if (SVB(ln) > 0.5f) {
      if (log) log->write_line(io::list_string({"DDXDDDY", l, IL(l), JL(l), DXCELL(l), DXCELL(ln)}));
      const float g = 2.0f * (DXCELL(ln) - DXCELL(l)) / (DYCELL(l) + DYCELL(ln));
      DYFACV(l) = DYCELL(l);
      DXFACV(l) = DXCELL(l) - 0.5f * DYCELL(l) * g;
    } else {
      DXFACV(l) = DXCELL(l);
      DYFACV(l) = DYCELL(l);
    }
  }
}

// Width factor of a source or structure flow: 0 none (1), 1 the cell width,
// 2 the cell length, 3 their sum; other options 0.
float width_factor(int option, int l) {
  switch (option) {
    case 0: return 1.0f;
    case 1: return DYCELL(l);
    case 2: return DXCELL(l);
    case 3: return DXCELL(l) + DYCELL(l);
    default: return 0.0f;
  }
}

// A cell that is a dead end of a one-dimensional reach takes its
// cell-centre velocity wholly from its single open face.
void dead_end_weights(int l) {
  const int ln = LNCELL(l);
  if (SVB(l) + SVB(ln) < 0.5f) {
    if (SUB(l) < 0.5f && 0.5f < SUB(l + 1)) {
      UCWGTW(l) = 0.0f;
      UCWGTE(l) = 2.0f;
    }
    if (SUB(l) > 0.5f && 0.5f > SUB(l + 1)) {
      UCWGTW(l) = 2.0f;
      UCWGTE(l) = 0.0f;
    }
  }
  if (SUB(l) + SUB(l + 1) < 0.5f) {
    if (SVB(l) < 0.5f && 0.5f < SVB(ln)) {
      VCWGTS(l) = 0.0f;
      VCWGTN(l) = 2.0f;
    }
    if (SVB(l) > 0.5f && 0.5f > SVB(ln)) {
      VCWGTS(l) = 2.0f;
      VCWGTN(l) = 0.0f;
    }
  }
}

void sources_and_weights() {
  LQS.allocate(std::max(NQSIJ, 0));
  QSWFAC.allocate(std::max(NQSIJ, 0));
  for (int n = 1; n <= NQSIJ; ++n) {
    LQS(n) = cell_index_at(IQSIJ(n), JQSIJ(n));
    QSWFAC(n) = width_factor(IQSWOPT(n), LQS(n));
  }
  QCTLWFAC.allocate(std::max(NQCTL, 0));
  for (int n = 1; n <= NQCTL; ++n)
    QCTLWFAC(n) = width_factor(ICTLWOPT(n), cell_index_at(ICTLUP(n), JCTLUP(n)));

  for (int l = 2; l <= LA; ++l) UCWGTE(l) = UCWGTW(l) = VCWGTN(l) = VCWGTS(l) = 1.0f;
  for (int n = 1; n <= NQSIJ; ++n) dead_end_weights(LQS(n));
  for (int n = 1; n <= NQCTL; ++n) {
    dead_end_weights(cell_index_at(ICTLUP(n), JCTLUP(n)));
    if (ICTLDN(n) != 0 && JCTLDN(n) != 0)
      dead_end_weights(cell_index_at(ICTLDN(n), JCTLDN(n)));
  }
  for (int n = 1; n <= NQWR; ++n) {
    dead_end_weights(cell_index_at(IWRUP(n), JWRUP(n)));
    dead_end_weights(cell_index_at(IWRDN(n), JWRDN(n)));
  }
}

void concentration_boundaries() {
  struct Side {
    IArr1& cells;
    const IArr1& ic;
    const IArr1& jc;
    int count;
  };
  for (const Side& s : {Side{LOBS, ICBS, JCBS, NOBS}, Side{LOBW, ICBW, JCBW, NOBW},
                        Side{LOBE, ICBE, JCBE, NOBE}, Side{LOBN, ICBN, JCBN, NOBN}}) {
    s.cells.allocate(std::max(s.count, 0));
    for (int n = 1; n <= s.count; ++n) {
      s.cells(n) = cell_index_at(s.ic(n), s.jc(n));
      SCONC(s.cells(n)) = 0.0f;
    }
  }
}

// Wetting and drying thresholds of the faces, raised by half the bottom
// step across the face unless IWETDRY is positive and odd.
void wet_dry_thresholds() {
  for (int l : {1, LC}) {
    HWETU(l) = HWETV(l) = HWETTH;
    HDRYU(l) = HDRYV(l) = HDRYTH;
  }
  const bool plain = IWETDRY > 0 && IWETDRY % 2 == 1;
  for (int l = 2; l <= LA; ++l) {
    const float du = plain ? 0.0f : 0.5f * std::fabs(BELV(l) - BELV(l - 1));
    const float dv = plain ? 0.0f : 0.5f * std::fabs(BELV(l) - BELV(LSCELL(l)));
    HWETU(l) = HWETTH + du;
    HDRYU(l) = HDRYTH + du;
    HWETV(l) = HWETTH + dv;
    HDRYV(l) = HDRYTH + dv;
  }
}

void write_setbc_dia() {
  io::Unit& out = open_output_file("SETBC.DIA");
  const io::FFormat& fmt = io::cached_format("(2I5,5E13.4)");
  for (int l = 2; l <= LA; ++l)
    fmt.write(out, {IL(l), JL(l), SUB(l), SUB(l + 1), SVB(l), SVB(LNCELL(l)), PBMASK(l)});
  io::close(1);
}

}  // namespace

void SETBC() {
  faces_from_cell_types();
  open_boundaries();
  for (int l = 1; l <= LC; ++l) {
    SUBINI(l) = SUBWD(l) = SUB(l);
    SVBINI(l) = SVBWD(l) = SVB(l);
  }
  face_spacings();
  if (IMASK == 1) CELLMASK();
  sources_and_weights();
  concentration_boundaries();
  channel_link_cells();
  check_channel_links();
  wet_dry_thresholds();
  write_setbc_dia();
}

}  // namespace tamo
