// Snapshot, field-dump, time-series, section and progress output that the
// drivers call on their output schedule.
#pragma once

#include "platform/farray.hpp"

namespace tamo {

// Time series at the listed cells, one file per quantity and cell.
void TSOUT();
// Scaled field dumps of the selected fields.
void FLDDUMP();
// Hydrodynamic binary file "HYDTS.BIN" (no driver calls them): INITBIN0
// creates it with its header (ITSOUT = 1) or reopens it for appending
// (ITSOUT = 2); HBHYDTS adds each step to the period sums of the
// depth-averaged fields and at each time-series output step in the window
// NSBHBEG..NSBHEND appends the period means; HBHYDTSZERO clears the sums.
void INITBIN0();
void HBHYDTS();
void HBHYDTSZERO();
// Horizontal contour file of constituent kind k (1 salinity, 2 temperature,
// 3 dye, 4 behaving tracer, 5 toxic, 6 cohesive sediment, 7 sand) from the
// per-cell and per-layer field given.
void CONHOUT(int kind, const RArr2& field);
// Vertical-section contour files of constituent kind k.
void CNVOUT(int kind);
// Surface-elevation contours "SURFCON.OUT"; SURFCONB writes its binary form.
void SURFCON();
void SURFCONB();
// Horizontal velocity vectors and their companion vector files; VECHBIN
// writes their binary form.
void VECHOUT();
void VECHBIN();
// Normal-velocity contours and tangential vectors of the vertical sections.
void VELCNVOUT();
// Vertical profiles of the scalars at the listed cells and steps
// ("VSFP1.OUT" at listed depths, "VSFP2.OUT" per layer).
void VSFPOUT();
// Console progress display, layouts 1 and 2 ("SHOW.INP"); SHOWOUT3 is the
// display of the generalized-layer driver.
void SHOWOUT1();
void SHOWOUT2();
void SHOWOUT3();

// Writes "CFLMAX.OUT", the run maxima of the U, V, vertical and
// Coriolis-curvature Courant numbers per cell and layer: at the end of a
// run, and on the external mode's fatal paths before the stop.
void write_cflmax();

// Residual outputs of the period means: horizontal contours of constituent
// kind 1..7 from a field (L, K), vertical-section contours of a kind,
// horizontal vectors, surface-elevation contours, vertical-section
// velocities and three-dimensional field files.
void RCNHOUT(int kind, const RArr2& field);
void RCVOUT(int kind);
void RVECHOUT();
void RSURFCN();
void RVLCNVOUT();
void ROUT3D();

// Instantaneous three-dimensional field files, at the dump steps of the
// generalized-vertical driver.
void OUT3D();

}  // namespace tamo
