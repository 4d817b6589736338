// Internal mode: layer velocities, vertical mixing, turbulence closure and
// bottom drag (the equation of state is in calbuoy.hpp).
#pragma once

namespace tamo {

// Vertical eddy viscosity AV and diffusivity AB at the interior interfaces,
// with the step extremes AVMA, AVMI, ABMA, ABMI: closure option 1 in its
// newer (CALAVB) and older (CALAVBOLD) form, closure option 2 (CALAVB2).
void CALAVB(int ISTL);
// CALAVB on generalized vertical layers: stored values also times GVCSCLI,
// no mixing below the active column, face inverses on active face layers.
void CALAVBGVC(int ISTL);
void CALAVBOLD(int ISTL);
void CALAVB2(int ISTL);
// Without a closure: the background AVBKG, ABBKG (m2/s) stored divided by
// the depth of the step, and the face inverses; sigma and generalized
// vertical layers.
void CALAVBKG(int ISTL);
void CALAVBKGGVC(int ISTL);
// Turbulence transport of QQ and QQLEN: closure option 1 in a two-level
// pass (newer and older form) and in a pass of the three-level drivers
// (ISTL 3 leapfrog, 2 correction; newer and older form), and closure
// option 2 in any pass (I2TLFLG 1 from the two-level and channel drivers,
// 0 from the three-level drivers).
void CALQQ2T(int ISTL);
// CALQQ2T on generalized vertical layers (no wave source, QQLEN by CLASSOPT(0)).
void CALQQ2TGVC(int ISTL);
void CALQQ2TOLD(int ISTL);
void CALQQ1(int ISTL);
void CALQQ1OLD(int ISTL);
// CALQQ1 on generalized vertical layers (QQLEN by CLASSOPT(0)).
void CALQQ1GVC(int ISTL);
void CALQQ2(int ISTL, int I2TLFLG);
// Vertical 1-2-1 filter of the layer flows: filtered flows UFILT, VFILT and
// the removed parts UHDYRES, VHDXRES in the calling thread's first scratch
// block (slabs from 0, NLAYM, 2 NLAYM, 3 NLAYM); the layer flows and
// velocities copied across the east and north open boundaries; the extremes
// of the removed parts on the console. No time loop calls it.
void FILTRAN();
// Layer flows UHDY, VHDX, velocities U, V and the vertical velocity W of a
// pass from the depth-integrated flows of the free-surface solve, the
// advecting means U2, V2, UHDY2, VHDX2, W2, the depth HP from their
// continuity, and the Courant maxima CFLU, CFLV, CFLW, CFLC. I2TLFLG is
// passed by the drivers and not used.
void CALUVW(int ISTL, int I2TLFLG);
// CALUVW on generalized vertical layers: the active face layers and columns.
void CALUVWGVC(int ISTL, int I2TLFLG);
// Bottom drag coefficients STBX, STBY at the U and V faces, vegetation
// resistance VEGFU, VEGFV and the friction of the sub-grid channel links.
void CALTAUB(int ISTL, int I2TL);
// CALTAUB's wave-current path (IWCBLOPT > 0): effective roughness, wave
// and combined stresses, and the face drag of the wave-current boundary
// layer; first is CALTAUB's first call.
void wave_current_drag(int ISTL, int I2TL, bool first);
// Kinematic viscosity (m2/s) of water carrying c g/m3 of cohesive sediment.
float VISMUD(float c);

}  // namespace tamo
