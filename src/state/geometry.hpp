// Cell and face geometry: the uniform cell sizes and the offsets and
// factors that turn the values of the cell-size file into cell sizes,
// static depths, bottom elevations and roughness heights; the wetting and
// drying thresholds; the layer thickness fractions.
#pragma once

#include "platform/farray.hpp"

namespace tamo {

// First card 11 of "TAMO.INP".
inline float DXCON = 0.0f;   // uniform cell size in I (m): default and dummy-cell size
inline float DYCON = 0.0f;   // uniform cell size in J (m)
inline float ZRADD = 0.0f;   // offset of the roughness heights (m); default roughness height
inline float ZRFAC = 0.0f;   // factor of the roughness heights
inline float DEPMIN = 0.0f;  // smallest static depth (m)
inline float DEPADD = 0.0f;  // offset of the file depths (m)
inline float DEPFAC = 0.0f;  // factor of the file depths
inline float HDRYTH = 0.0f;  // depth below which a cell counts as dry (m)
inline float HWETTH = 0.0f;  // second depth threshold of wetting and drying (m)
inline float BELADD = 0.0f;  // offset of the file bottom elevations (m)
inline float BELFAC = 0.0f;  // factor of the file bottom elevations
// Held for the reader of the cell-size file only.
inline float DXYFAC = 0.0f;  // factor on DXCON, DYCON and every cell size of "DXDY.INP"
inline int IMODDXDY = 0;     // positive: apply the corrections of "MODDXDY.INP"

// Layer thickness of layer K = 1..KC as a fraction of the water depth (card 10).
extern RArr1 DZC;

// ---- Cell geometry, per cell L = 1..LC ------------------------------------
extern RArr1 DXCELL, DYCELL;  // cell sizes along I and J (m)
extern RArr1 HSTATIC;         // static water depth (m)
extern RArr1 BELV;            // bottom elevation above the model datum (m)
extern RArr1 BELV1;           // bottom elevation of the previous time level (m)
extern RArr1 ZROUGH;          // bottom roughness height (m)
extern RArr1 ZROUGHEFF;       // working roughness height of the bottom-stress routines (m)
extern IArr1 IVEGTYP;         // vegetation class of the cell
extern RArr1 BELAGW;          // bottom elevation of the groundwater layer (m)
extern RArr1 HSTATCOR;        // static depth at a corner of the cell (m)

// ---- Face geometry, per cell L: its west (U) face, shared with L-1, and
// its south (V) face, shared with LSCELL(L) ---------------------------------
extern RArr1 DXFACU, DYFACU;  // centre distance across, and width of, the U face (m)
extern RArr1 DXFACV, DYFACV;  // width of, and centre distance across, the V face (m)
extern RArr1 HSTATU, HSTATV;  // static depth at the U and the V face (m)
extern RArr1 RDXFACU, RDYFACU, RDXFACV, RDYFACV;  // their reciprocals (1/m)
extern RArr1 AREAU, AREAV;    // plan areas of the U-face and V-face control volumes (m2)
extern RArr1 RAREAU, RAREAV;  // their reciprocals (1/m2)
extern RArr1 CELLAREA;        // plan area of the cell, FAREA x DXCELL x DYCELL (m2)
extern RArr1 RCELLAREA;       // its reciprocal (1/m2)
extern RArr1 FCONDU, FCONDV;  // static conductances SUB x HSTATU x DYFACU / DXFACU and the V twin (m)
extern RArr1 GCONDU, GCONDV;  // geometric conductances SUBINI x DYFACU / DXFACU and the V twin
extern RArr1 HWFACU, HWFACV;  // face factors, then half the face width times the factor (m)
extern RArr1 HWFACU1, HWFACV1;  // working copies of HWFACU, HWFACV for the external-mode solvers
extern RArr1 GFACU, GFACV;    // face factors, then GFAC x (0.5 / G) x face width

// ---- Face and cell switches (1.0 open or active, 0.0 closed) --------------
extern RArr1 SUB, SVB;        // switches of the U face and of the V face
extern RArr1 SUBINI, SVBINI;  // the switches once the faces are set, start of the wet/dry logic
extern RArr1 SUBWD, SVBWD;    // copies for the wet/dry members of the two-level external mode
extern RArr1 SFULLC;          // 1 full cell, 0 corner cell (types 1..4)
extern RArr1 FAREA;           // plan-area factor: 1, or 0.5 for corner cells
extern RArr1 PBMASK;          // 0 where an open boundary prescribes the surface, else 1
extern RArr1 SWVEL;           // switch of the vertical velocity: 0 at open-boundary cells
extern RArr1 SMOMU1, SMOMU2, SMOMU3;  // switches of the explicit momentum terms, U face
extern RArr1 SMOMV1, SMOMV2, SMOMV3;  // the same, V face
extern RArr1 SCONC;           // 0 at an entry cell of the concentration open boundaries
extern RArr1 STBX, STBY;      // bottom-stress factors of the U and V faces
extern RArr1 UCWGTE, UCWGTW;  // weights of the east and west U-face values in cell-centre values
extern RArr1 VCWGTN, VCWGTS;  // weights of the north and south V-face values
extern RArr1 HWETU, HWETV;    // wetting depth thresholds of the U and V faces (m)
extern RArr1 HDRYU, HDRYV;    // drying depth thresholds of the U and V faces (m)

// ---- Cell position and orientation ----------------------------------------
extern RArr1 DLONG, DLAT;     // cell-centre coordinates, east and north
// Rotation from grid-axis components (u along I, v along J) to east and
// north: east = ROTEU u + ROTEV v, north = ROTNU u + ROTNV v.
extern RArr1 ROTEU, ROTEV, ROTNU, ROTNV;
extern RArr1 WINDFAC;         // factor of the wind forcing
extern RArr1 CORIOLIS;        // Coriolis parameter (1/s)

// ---- Corner coefficients, food-chain zones and field angles ---------------
extern RArr1 CORNCOEF;        // corner coefficient of the two-level drivers and the bed routines
extern IArr1 FCZONE;          // food-chain zone of the cell, 0 for none
extern RArr1 FLDANG1, FLDANG2;  // field angles of the behaving-tracer step (radians)

// ---- Grid metrics of the curvilinear grid ---------------------------------
extern RArr1 DYDI;  // change of the cell's J-width from its west face to its east face (m)
extern RArr1 DXDJ;  // change of the cell's I-width from its south face to its north face (m)

// ---- Layer constants (fractions of the water depth) -----------------------
extern RArr1 DZIC;    // (1..KC) 1 / DZC
extern RArr1 DZG;     // (1..KS) distance between the centres of layers K and K+1
extern RArr1 DZIG;    // (0..KC) 1 / DZG, 0 at K = 0 and K = KC
extern RArr1 Z;       // (0..KC) height of the interface on top of layer K above the bottom
extern RArr1 ZZ;      // (1..KC) height of the centre of layer K
extern RArr1 DZIGSQ;  // (1..KS) 0.25 DZIG**2
extern RArr1 ZINTB;   // (1..KS) interface height above the bottom
extern RArr1 CDZHM;   // (1..KS) DZC(K) DZC(K+1) / (DZC(K) + DZC(K+1))
extern RArr1 CDZFL;   // (1..KS) -DZC(K) / (DZC(K) + DZC(K+1))
extern RArr1 CDZFU;   // (1..KS) -DZC(K+1) / (DZC(K) + DZC(K+1))
extern RArr1 CDZPR;   // (1..KS) 0.5 DZC(K) DZC(K+1)
extern RArr1 CDZZM;   // (1..KS) (Z(K) - 1) CDZFU(1) DZG(K)
extern RArr1 CDZLB;   // (1..KC) coefficient of the interface below layer K, DZIC(K) DZIG(K-1)
extern RArr1 CDZLT;   // (1..KC) coefficient of the interface above layer K, DZIC(K) DZIG(K)
extern RArr1 CDZIU;   // (1..KS) coefficient of interface K seen from the layer above, DZIG(K) DZIC(K+1)
extern RArr1 PROXW;   // (1..KS) wall-proximity function of the turbulence closure

// ---- Generalized vertical layers: active layers and layer switches --------
extern IArr1 KGVCP, KGVCU, KGVCV;  // bottom active layer of the cell, its U face, its V face
extern RArr1 GVCSCL, GVCSCU, GVCSCV;     // layer scale factors of the cell and its faces
extern RArr1 GVCSCLI, GVCSCUI, GVCSCVI;  // their reciprocals
extern RArr2 SUBK1, SUBK2, SUBK3, SUBK4;  // (L, K) layer switches of the U face
extern RArr2 SVBK1, SVBK2, SVBK3, SVBK4;  // (L, K) layer switches of the V face
extern FArray<bool, 2> LGVCP, LGVCU, LGVCV;  // (L, K) layer active in the cell, U face, V face
extern RArr2 SWBK1, SWBK2;  // (L, 0..KC) interface switches of the vertical velocity
extern IArr1 LCTYPEV;       // layer scheme of the cell: 1 variable layer count, 2 fixed count KGVCSET, 0 none
extern FArray<bool, 2> LGVCW;  // (L, K) interface on top of layer K active (layers K and K+1 active)
extern RArr2 GVCZU, GVCZV;  // (L, K) top of layer K above the face's active bottom, fraction of its active depth
extern RArr2 GVCZAU, GVCZAV;  // (L, K) layer coefficients of the faces for the vertical velocity
extern IArr1 KGVCZU, KGVCZV;  // bottom active layer of the U, V face that GVCZU, GVCZAU, GVCZV, GVCZAV were formed from
extern RArr2 GVCPROX;       // (L, 0..KC) wall-proximity weight of the interfaces

// ---- Sub-grid channel connections of "MODCHAN.INP", M = 1..NMDCH -----------
inline int NMDCH = 0;      // number of connections
extern IArr1 ICHNTYP;      // 1 host with the first partner, 2 with the second
extern IArr1 ICHNH, JCHNH; // column and row of the host cell
extern IArr1 ICHNU, JCHNU; // first partner; (1, 1) for none
extern IArr1 ICHNV, JCHNV; // second partner; (1, 1) for none
extern IArr1 LCHNH, LCHNU, LCHNV;  // their cell indices (1 for no partner)
extern RArr1 CHNLEN;       // connection length (m)
extern RArr1 CHNDRY;       // dry-depth threshold of the connection (m)
inline int IMDCHOUT = 0;   // positive: the external-mode solvers write "MODCHAN.OUT"
inline int NMDCHOUT = 0;   // time steps between those writes
inline int MDCHITM = 0;    // iteration cap of the connections (older external-mode solvers)
inline int MDCHOPT = 0;    // mode of that iteration
inline float MDCHWT = 0.0f;  // weighting factor of the exchange flows
extern RArr1 QCHNU, QCHNV;   // exchange flows with the first and second partner (m3/s)
extern RArr1 QCHNU1, QCHNV1; // their previous values (m3/s)

// ---- Cross-sections of the one-dimensional channel network ("CHANSEC.INP"),
// section point M = 1..NCHSEC(L) of cell L, elevations ascending ------------
extern IArr1 NCHSEC;          // points of the cell's section table
extern RArr1 CHSECREF;        // reference elevation of the section (m)
extern RArr2 ZCHSEC;          // (M, L) elevation of the point (m)
extern RArr2 ACHSECX, BCHSECX, CCHSECX;  // (M, L) area (m2) and two widths (m), flow along I
extern RArr2 ACHSECY, BCHSECY, CCHSECY;  // (M, L) the same for flow along J

// ---- Junctions of the channel network ("CHANJUN.INP") ----------------------
inline int NJUNX = 0, NJUNY = 0;  // junctions of kind 1 and of kind 2
extern IArr1 LJUNX, KJUNX;        // kind 1: junction cell and code
extern IArr1 LJUNY, KJUNY;        // kind 2: junction cell and code

}  // namespace tamo
