// Internal mode: layer velocities, vertical mixing, turbulence closure and
// bottom drag (the equation of state is in calbuoy.hpp).
#pragma once

namespace tamo {

// Vertical eddy viscosity AV and diffusivity AB at the interior interfaces,
// with the step extremes AVMA, AVMI, ABMA, ABMI: closure option 1 in its
// newer (CALAVB) and older (CALAVBOLD) form, closure option 2 (CALAVB2).
void CALAVB(int ISTL);
void CALAVBOLD(int ISTL);
void CALAVB2(int ISTL);
// Turbulence transport of QQ and QQL of a two-level pass (closure option 1,
// newer and older form) and of closure option 2.
void CALQQ2T(int ISTL);
void CALQQ2TOLD(int ISTL);
void CALQQ2(int ISTL);
// Layer velocities U, V from the layer flows and the vertical velocity W
// from continuity; in a two-level pass the advecting transports U2, V2,
// UHDY2, VHDX2, W2 become the mean of the pass. Raises the Courant maxima
// CFLU, CFLV, CFLW, CFLC.
void CALUVW(int ISTL, int I2TLFLG);
// Bottom drag coefficients STBX, STBY at the U and V faces.
void CALTAUB(int ISTL, int I2TLFLG);

}  // namespace tamo
