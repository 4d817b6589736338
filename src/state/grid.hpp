// Grid tables: the size of the horizontal grid and of the cell list, the
// number of layers, and (filled by the cell map) the cell numbering and the
// neighbour tables.
#pragma once

#include "platform/farray.hpp"

namespace tamo {

// Grid size and cell count, from card 9 of "TAMO.INP".
inline int ICOLS = 0;  // grid columns, I = 1..ICOLS
inline int JROWS = 0;  // grid rows, J = 1..JROWS
inline int LC = 0;     // water cells + 2: cell 1 stands for land, cell LC for closed cells
inline int LVC = 0;    // cell records of "DXDY.INP" and "LXLY.INP"; 0 skips "DXDY.INP"

// Layers, from card 901: K = 1 (bottom) .. KC (surface).
inline int KC = 0;

// ---- Cell-type maps and the cell numbering (built by CELLMAP) -------------
//
// Grid maps are indexed (I, J) with I = 0..ICOLS+1 and J = 0..JROWS+1: the
// ring outside the grid holds land (type 0, no cell index), so that a
// neighbour lookup from a cell on the edge of the grid reads land.
extern IArr2 IJCT;     // cell-type code: 0 land, 1-4 corner cells, 5 full cell, 6-8 further water types, 9 closed
extern IArr2 IJCTCLT;  // second cell-type map, of the linkage output ("CELLLT.INP")
extern IArr2 LIJMAP;   // cell index L of grid cell (I, J); 0 where the grid cell is no water cell
extern IArr2 LIJCLT;   // index of grid cell (I, J) in the second numbering; 0 where not numbered
extern IArr2 IJCTV;    // layer-scheme code of grid cell (I, J) for generalized vertical layers ("CELLGVC.INP")

// Water cells L = 2..LA, numbered row by row (row J outer, column I inner),
// so that L-1 and L+1 are the west and east neighbours wherever those grid
// cells are water. Cell 1 stands for land, cell LC = LA+1 for closed cells.
inline int LA = 0;     // last water cell index (number of water cells + 1)
extern IArr1 IL, JL;   // column and row of cell L; 0 for cells 1 and LC
extern IArr1 LCTYPE;   // cell-type code of water cell L (1..8)
// Neighbours of cell L: north (I, J+1), south (I, J-1), north-east,
// north-west, south-east, south-west. A closed neighbour gives LC, land 1;
// entry 1 of each table is LC and entry LC is 1.
extern IArr1 LNCELL, LSCELL, LNECELL, LNWCELL, LSECELL, LSWCELL;

// Second numbering, of the map "CELLLT.INP" (cells LT = 2..LACLT).
inline int LACLT = 0;  // last index of the second numbering
inline int LCLT = 0;   // LACLT + 1, its closed-cell dummy
extern IArr1 ILCLT, JLCLT, LCTCLT;  // column, row and cell-type code of cell LT
extern IArr1 LNCLT, LSCLT;          // north and south neighbours; 0 where not numbered

// Extra north-south connections of "MAPPGNS.INP", p = 1..NNSLINK: the cell
// (INLINK, JNLINK) becomes the north neighbour of the cell (ISLINK, JSLINK).
inline int NNSLINK = 0;
extern IArr1 INLINK, JNLINK, ISLINK, JSLINK;

// Global grid of the three-dimensional output ("GCELLMP.INP"), record n = 1..NGCELL.
inline int ICOLSG = 0, JROWSG = 0;    // columns and rows of the global grid
extern IArr1 IGCELL, JGCELL, LGCELL;  // global column, global row, local cell index

// ---- Red-black ordering of the water cells --------------------------------
//
// Cell L is red when IL(L) + JL(L) is even, black when odd. Colour tables
// give, for each cell of one colour, positions in the other colour's list:
// a position 1..count, count + 1 for no neighbour of the other colour, or 0
// (north and south entries) for a land neighbour or a same-colour cell
// joined by an extra connection. Not built when ISOLVER = 9.
inline int NRED = 0, NBLACK = 0;  // numbers of red and black cells
extern IArr1 LRED;                // cell of red position n = 1..NRED, increasing L
extern IArr1 LBLACK;              // cell of black position m = 1..NBLACK
extern IArr1 ISRED;               // per cell: 1 red, 0 black (0 for cells 1 and LC)
extern IArr1 IREDOF, IBLKOF;      // per cell: its position in LRED / LBLACK, 0 when not that colour
extern IArr1 IRNB, IRSB, IREB, IRWB;  // red position n: black positions of its N, S, E, W neighbours
extern IArr1 IBNR, IBSR, IBER, IBWR;  // black position m: red positions of its N, S, E, W neighbours

}  // namespace tamo
