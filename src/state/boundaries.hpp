// Open-boundary tables, one set per side with the side letter last (S south,
// W west, E east, N north).
#pragma once

#include "platform/farray.hpp"

namespace tamo {

// ---- Concentration open boundaries ---------------------------------------
//
// Entry n = 1..NOBS (NOBW, NOBE, NOBN) of a side; constituent number NC =
// 1..4 + NTOX + NSED + NSND (salinity, temperature, dye, behaving tracer,
// toxics, cohesive classes, sand classes); layer end M = 1 bottom, 2 top.
// Every table has at least one entry slot.

inline int NOBS = 0;  // concentration boundary entries, south side
inline int NOBW = 0;  // west side
inline int NOBE = 0;  // east side
inline int NOBN = 0;  // north side

// Grid column I and row J of the entry's cell, as read (the boundary set-up
// turns them into the cell index).
extern FArray<int, 1> ICBS, ICBW, ICBE, ICBN;
extern FArray<int, 1> JCBS, JCBW, JCBE, JCBN;
// Cell of the entry, looked up by the face set-up.
extern FArray<int, 1> LOBS, LOBW, LOBE, LOBN;
// Steps over which an inflow recovers from the last outflow concentration.
extern FArray<int, 1> NRCVS, NRCVW, NRCVE, NRCVN;
// (n, NC) concentration-series number driving the constituent, 0 = constant.
extern FArray<int, 2> ISOBS, ISOBW, ISOBE, ISOBN;
// (n, M, NC) constant boundary concentration at the bottom (M = 1) and top
// (M = 2) layers.
extern FArray<float, 3> COBS, COBW, COBE, COBN;
// Outflow memory, (n, K, NC): the concentration of the latest outflow through
// the entry in layer K and the step number of that outflow. The advection
// step relaxes a following inflow from it towards the boundary value.
extern FArray<float, 3> COUTS, COUTW, COUTE, COUTN;
extern FArray<int, 3> NOUTS, NOUTW, NOUTE, NOUTN;

}  // namespace tamo
