// Constituent transport step on sigma layers.
#pragma once

namespace tamo {

// One transport pass of every active class (advection, sources, heat
// exchange, dye decay, sediment and toxics, vertical diffusion), serial
// (CALCONC) and multi-threaded (CALCONC_PAR); I2TLFLG is 1 in two-level runs.
void CALCONC(int ISTL, int I2TLFLG);
void CALCONC_PAR(int ISTL, int I2TLFLG);

}  // namespace tamo
