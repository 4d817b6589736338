// Three-dimensional flow on sigma layers: the momentum forcing that the
// external and internal modes read, and the run maxima of the Courant
// numbers.
#pragma once

#include "platform/farray.hpp"

namespace tamo {

inline RArr2 CORCUR;        // (L, K) Coriolis-curvature coefficient of the cell (m3/s)
inline RArr1 EXFUE, EXFVE;  // depth integrals of the explicit layer forces, open faces only
inline float CFMAX = 0.0f;  // largest Coriolis-curvature frequency of the step (1/s)
inline RArr2 CFLU, CFLV, CFLW, CFLC;  // (L, K) running maxima over the run

}  // namespace tamo
