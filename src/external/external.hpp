// External mode of the two-time-level sigma driver: the free-surface step,
// the open-boundary surface forcing, the compact-vector solver, the depth
// integrals of buoyancy and the negative-depth checks.
#pragma once

#include "platform/farray.hpp"

namespace tamo {

// One free-surface step (see README.md in this folder): explicit face
// transports with implicit friction, the five-point equation for the surface
// potential P, its solve, new transports, depths by continuity, face depths
// and their reciprocals, soil water, negative-depth handling and the
// optional continuity report and equation dumps.
void CALPUV2T();

// The same step with wetting and drying and sub-grid channel links.
void CALPUV2TDRY();

// The plain step and its wet/dry twin on generalized vertical layers: the
// baroclinic bracket from the buoyancy integrals of each face's bottom
// active layer, friction on the bottom active layer of the face, face depths
// from the stretched cell depths GVCSCL HP over the stretched face areas.
void CALPUV2TGVC();
void CALPUV2TGDRY();
// Free-surface solve of a three-level pass (ISTL 3 leapfrog, 2 correction)
// with wetting and drying and sub-grid channel links.
void CALPUVDRY(int ISTL);

// One pass of the three-time-level sigma driver: ISTL = 3 a leapfrog pass
// over 2 DT that shifts the time levels, ISTL = 2 the two-level correction
// pass over DT that shifts none. Explicit transports from the "1" level,
// the five-point equation for P with open-boundary rows, limited sources
// and soil water, the conjugate-gradient solve, new transports, depths by
// continuity from the older level, negative-depth reports and the
// continuity residual lines.
void CALPUV(int ISTL);
// CALPUV on generalized vertical layers: the stretched buoyancy bracket,
// bottom friction on each face's bottom active layer, sinks over the
// stretched active layers, infiltration from the bottom active layer, the
// face depths of the stretched columns.
void CALPUVGVC(int ISTL);
// CALPUVDRY on generalized vertical layers, with the GVC terms of
// CALPUVGVC; the wet/dry check by IWETDRY (1..98 drying, 99 drying and
// rewetting by the flow direction, above 98 otherwise none) and the count
// of repeated solves to the run log.
void CALPUVGVCDRY(int ISTL);

// Equations of the open-boundary cells: prescribed surface potential from
// pressure series and harmonics, or a radiation condition. Arguments: the
// step length (s), half of it, and its inverse (1/s).
void SETOPBC2T(float DTSTEP, float HDTSTEP, float DTSTEPI);

// Jacobi-preconditioned conjugate gradient on gathered neighbour vectors,
// stopping when the preconditioned residual product r.z is at most RSQTOL.
// ISTL is not used.
void CONGRADC(int ISTL);

// Depth integrals BINT, BMOM, BDEP of the buoyancy over the sigma layers.
void CALEBI();
// Their partial sums from each layer to the surface over the active layers
// of the generalized vertical grid: BINTGVC, BMOMGVC, BDEPGVC (L, 1..KC).
void CALEBIGVC();
// Whether both, called now, make every integral +0: water of the
// reference density in every cell.
bool buoyancy_integrals_zero();

// Repairing negative-depth check: reports, sets the depth to HDRYTH and
// marks the cell dry (IDRYST = 2, WETMASK false).
void NEGDEPCHK();

// Reporting negative-depth check; with INEGDCHK = 2 a negative depth ends the
// run after the crash dump and the diagnostic files. QLNK1 and QLNK2 are
// printed in the channel-link table; ISTL in the file headers.
void NEGDEPDIA(float QLNK1, float QLNK2, int ISTL);
// The same check with the step-start flows of each link (QU0 for type 1,
// QV0 for type 2, links 1..NMDCH) in the channel-link table.
void NEGDEPDIA(const RArr1& QU0, const RArr1& QV0, int ISTL);

// The sub-grid channel links of one wet/dry surface solve: which links
// carry flow (LNKACT, their count NLNKACT), the link factors CCCCHU, CCCCHV
// and the coupling CCCCHUV, and the link terms added to CC and FP of host
// and partner, for the time weights W (new level) and W1 (old level) over
// a step DT (s), from the step-start flows QU0, QV0. Nothing when NMDCH <= 0.
void CAL2GRIDQ(const RArr1& QU0, const RArr1& QV0, IArr1& LNKACT, float W, float W1, float DT,
               int& NLNKACT);

}  // namespace tamo
