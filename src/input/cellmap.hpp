// The cell map: numbering of the water cells, neighbour tables, the second
// numbering of the linkage map, red-black lists and colour tables. Built by
// the satellite stage of the input reader right after the cell-type maps,
// before the first file that addresses cells by column and row.
#pragma once

namespace tamo {

// The steps, in order: the count of water cells of IJCT checked against LC
// of card 9 (a mismatch stops the run); every per-cell and per-cell-layer
// field sized by size_cell_fields(), now that LC is sure; the water cells of
// IJCT numbered row by row; the second numbering of IJCTCLT; the neighbour
// tables (with the extra connections of "MAPPGNS.INP"); the red-black lists
// (wherever a solver, the transport-only adjustment or the red-cell vector
// snapshots sweep them) and the colour tables with "RBCM.DIA" (unless
// ISOLVER = 9); "GCELLMP.INP" when asked.
//
// Fields read: IJCT, IJCTCLT, ICOLS, JROWS, LC, KC, IWASP, ISOLVER, IRESTRAN,
// IVECHOUT, IVECHFMT, ICONNECT, NNSLINK, INLINK, JNLINK, ISLINK, JSLINK,
// ILXLY, NGCELL. Fields written: NCELLM, NLAYM and the storage of every per-cell field; LA, IL, JL, LCTYPE,
// LIJMAP, LNCELL, LSCELL, LNECELL, LNWCELL, LSECELL, LSWCELL, LACLT, LCLT,
// ILCLT, JLCLT, LCTCLT, LIJCLT, LNCLT, LSCLT, NRED, NBLACK, LRED, LBLACK,
// ISRED, IREDOF, IBLKOF, the colour neighbour tables IRNB..IBWR, ICOLSG,
// JROWSG, IGCELL, JGCELL, LGCELL; "RBCM.DIA" and the "  LA=" and LACLT, LCLT
// lines of "TAMO.OUT" and "TAMOLOG.OUT".
void CELLMAP();

// The red-black lists (before the neighbour tables) and the colour
// neighbour tables with "RBCM.DIA" (after them and the connections).
void build_red_black_lists();
void build_colour_tables();
// The colour neighbour tables alone, without the "RBCM.DIA" report.
void fill_colour_tables();

}  // namespace tamo
