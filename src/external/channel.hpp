// External mode of the one-dimensional channel network: the cross-section
// lookup of the channel cells and their faces.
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

}  // namespace tamo
