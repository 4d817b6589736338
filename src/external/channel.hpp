// External mode of the one-dimensional channel network: the cross-section
// lookup of the channel cells and their faces, and the free-surface step.
#pragma once

namespace tamo {

// Cross-section geometry of the channel cells (type 6 along I, type 7 along
// J) from their tables NCHSEC, ZCHSEC, ACHSEC*, BCHSEC* (wetted perimeter),
// CCHSEC* (wind width), by linear interpolation on the table segment that
// holds the lookup value:
//   IA = 2  new-level area, perimeter, wind width and top width from HP,
//           then the face values and the junction faces;
//   IA = 3  HP, perimeter and top width back from the new-level areas
//           ACHX, ACHY, then the faces and junctions (wind widths kept);
//   IA = 4  areas of the open-boundary cells from HP;
//   other   areas ACHX1, ACHY1 of the level one back from H1P.
// A value beyond the last point of a table stops the run.
void CALAREA(int IA);

// One free-surface step of DT from the latest level (the channel driver
// passes ISTL = 2): explicit face flows on the section geometry with
// Manning's friction when IBSTROPT3 > 0, the level shift, the five-point
// system with the channel storage BTOPCH CELLAREA / DT, its symmetric
// scaling and serial conjugate-gradient solve whatever ISOLVER holds, the
// new flows, continuity of the flow areas, the depths back from the
// tables, the derived face depths and flows, and the checks and dumps.
void CALPUV1D(int ISTL);

}  // namespace tamo
