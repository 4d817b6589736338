// Constants derived once from the run controls right after the input:
// gravity and buoyancy factors, the closure powers, the uniform layer
// constants and the layer weights of the open-boundary profiles.
#pragma once

#include "platform/farray.hpp"

namespace tamo {

inline float GI = 0.0f;        // 1/G (s2/m), single-precision 1/9.81
inline float GI2 = 0.0f;       // 0.5/G (s2/m)
inline float GBUOY = 0.0f;     // gravity of the buoyancy terms, 9.81 x BSC (m/s2)
inline float CORCON2 = 0.0f;   // copy of the Coriolis parameter CORCON (1/s)
inline float CTE2P667 = 0.0f;  // closure constant CTE2 raised to 0.667
inline float CTE2P333 = 0.0f;  // CTE2 raised to 0.333

inline int KS = 0;           // interior layer interfaces: KC - 1, at least 1
inline float DZI = 0.0f;     // layers per unit depth (KC)
inline float DZ = 0.0f;      // uniform layer thickness as a fraction of the depth, 1/KC
inline float DZSQ = 0.0f;    // DZ squared
inline float AVBKGK = 0.0f;  // 2 (1 - ABDAMP) AVBKG DZI: damped background viscosity term
inline int NLETTER = 0;      // value classes of the letter maps (49)

// Weights of the bottom and the top boundary value in layer K = 1..KC of an
// open-boundary concentration profile: 0.5 and 0.5 in a one-layer run.
extern RArr1 WTLBOT;
extern RArr1 WTLTOP;

}  // namespace tamo
