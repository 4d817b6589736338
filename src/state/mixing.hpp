// Mixing and turbulence: the constants of horizontal and vertical mixing and
// of the turbulence closure (cards 12, 121 and 13 of "TAMO.INP"), read every
// step by the horizontal-diffusion, vertical-mixing, turbulence and
// bottom-stress routines.
#pragma once

#include "platform/farray.hpp"

namespace tamo {

// Card 12.
inline float AHBKG = 0.0f;    // background horizontal eddy viscosity (m2/s)
inline float AHDCOEF = 0.0f;  // coefficient of the deformation-dependent horizontal viscosity
inline float AVBKG = 0.0f;    // background vertical eddy viscosity (m2/s)
inline float ABBKG = 0.0f;    // background vertical eddy diffusivity (m2/s)
inline float AVMINF = 0.0f;   // lower bound of the vertical eddy viscosity
inline float ABMINF = 0.0f;   // lower bound of the vertical eddy diffusivity
inline float TAUBPAR = 0.0f;  // constant of the bottom-stress and wave boundary-layer routines
inline float ABDAMP = 0.0f;   // damping factor of the background viscosity
inline float AHDPAR = 0.0f;   // further constant of the horizontal diffusion

// Card 121 (its first item is CLASSOPT(0) of the class table).
inline int IAVBOPT1 = 0;   // branch of the sigma-layer vertical-mixing routines (0, 1)
inline int IAVBOPT2 = 0;   // option of all vertical-mixing routines
inline int IAVBOPT3 = 0;   // non-zero: alternative branch of the vertical mixing
inline int ITURBOPT2 = 0;  // option of the vertical-mixing and turbulence-closure routines
inline int IZGRID = 0;     // wall-proximity function: 0 none, 1 and 2 its two forms

// Card 13: closure constants and the floors (and starting values) of the
// turbulence quantities.
inline float CTE1 = 0.0f;     // closure constant; coefficient of the cold-start length profile
inline float CTE2 = 0.0f;     // closure constant
inline float CTE3 = 0.0f;     // closure constant
inline float CTE4 = 0.0f;     // closure constant
inline float CTE5 = 0.0f;     // closure constant
inline float CTE6 = 0.0f;     // closure constant
inline float CTE7 = 0.0f;     // layer-geometry constant
inline float CTURBG = 0.0f;   // constant combined with G in the closure
inline float QQMIN = 0.0f;    // smallest and starting value of QQ
inline float QQLMIN = 0.0f;   // smallest and starting value of QQLEN
inline float TLENMIN = 0.0f;  // smallest and starting value of TURBLEN (m)

// ---- Mixing and turbulence fields ------------------------------------------
// Interior interfaces (L, K = 1..KS): vertical eddy viscosity and
// diffusivity (m2/s) and the reciprocal viscosities at the U and V faces.
extern RArr2 AV, AB, RAVU, RAVV;
// Interfaces (L, K = 0..KC), present and two earlier levels: twice the
// turbulent kinetic energy (m2/s2), its product with the length scale, and
// the turbulent length scale.
extern RArr2 QQ, QQ1, QQ2;
extern RArr2 QQLEN, QQLEN1, QQLEN2;
extern RArr2 TURBLEN;
// Layers (L, K = 1..KC): buoyancy (relative density excess), present and previous.
extern RArr2 BUOY, BUOY1;
// True only while BUOY is known to be zero in every cell: set by the
// routines that fill the whole field (CALBUOY, the driver with the buoyancy
// off), cleared where the field is allocated or reset, so that a field
// written any other way always has its baroclinic force computed.
inline bool BUOYZERO = false;
// Layers (L, K = 1..KC): horizontal eddy viscosity and diffusivity (m2/s).
extern RArr2 AHCELL;
// Extremes of AV and AB over the cells in the last mixing call (m2/s).
inline float AVMA = 0.0f, AVMI = 0.0f, ABMA = 0.0f, ABMI = 0.0f;

// ---- Closure of the vertical mixing ---------------------------------------
// (L, 0..KC): vertical diffusivity of QQ and QQLEN at the centre of layer
// K = 1..KC, divided by the water depth like AV (m/s); layer 0 unused.
extern RArr2 QQDIF;
// (L, 0..KC): closure constants B1 and B2 of each cell and interface.
extern RArr2 TURBB1, TURBB2;
// (L, 1..KS): buoyancy variance of closure 2, left by its turbulence
// transport for the next step's adjustment of B2; 0 from set-up.
extern RArr2 BUOYVAR;
// Lower bound of the stability parameter of the active constant set.
inline float GHLOWER = 0.0f;

// Allocates the closure fields above, the shared work arrays of the
// turbulence transport and the wave dissipation fields it reads, from NCELLM
// and NLAYM.
void allocate_mixing_fields();

}  // namespace tamo
