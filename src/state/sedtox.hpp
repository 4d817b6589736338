// Fields of the sediment and toxic process step itself: the derived bed
// state it rebuilds on each call, the bed stresses of the two sediment
// kinds, the copies taken before the processes run, the active-layer
// exchange of the top bed layer and the work of the bed and depth update.
//
// Per-cell fields hold cells L = 1..LC; bed fields (L, bed layer 1..KB);
// copies of the water column (L, K = 1..KC, class).
#pragma once

#include "platform/farray.hpp"

namespace tamo {

// ---- Derived bed state -----------------------------------------------------
extern RArr2 BEDMTOT;        // (L, K) solids of the layer, cohesive plus sand (g/m2)
extern RArr2 VFRSND;         // (L, K) volume fraction of the sand classes in the solids
extern RArr2 SEDGSD, SEDD90; // (L, K) geometric spread and 90th percentile (m) of the sand grains
extern RArr2 SEDKSG;         // (L, K) grain roughness of the layer (m)

// ---- Bed stress and bottom velocity ----------------------------------------
extern RArr1 CDBED;     // drag of the bottom layer, TAUBED / UBEDMAG**2
extern RArr1 BEDSPFAC;  // bed-slope factor of the stress partition (1 on a flat bed)
extern RArr1 RATSQ;     // squared ratio of the depth-mean to the bottom-layer speed
extern RArr1 RPOW;      // the same ratio to the power 16/7
extern RArr1 TCPREV;    // cohesive bed stress of the previous sediment step (m2/s2)
extern RArr1 USTCOH;    // shear velocity of the stress on the cohesive classes (m/s)

// ---- Copies before the processes -------------------------------------------
extern RArr3 TOXSAV;    // (L, K, NT) water-column toxic
extern RArr3 TOXBSAV;   // (L, K bed, NT) bed toxic
extern RArr3 SEDBSAV;   // (L, K bed, NS) cohesive bed masses
extern RArr3 SNDBSAV;   // (L, K bed, NX) sand bed masses

// ---- Active-layer exchange of the top bed layer ----------------------------
// Mass rate of each class from the layer below into the top layer (g/m2/s,
// negative from the top layer down), (L, NS) cohesive and (L, NX) sand, and
// the solids and pore-water volume rates of that exchange (m/s).
extern RArr2 QSEDLAY, QSNDLAY;
extern RArr1 QSVLAY, QWLAY;

// ---- Bed and depth update --------------------------------------------------
extern RArr1 HBEDT1;  // total bed thickness before the update (m)
extern RArr1 DHB;     // bed-thickness loss of the update (m; negative when the bed grows)
extern RArr1 HOLDP;   // water depth before the update (m)
extern IArr1 NEGDEP;  // 1 where the update left a depth of zero or less

inline int ISUD = 0;  // 1 when the present level weighs fully (S3TL = 1)

// Sizes the fields above for the grid, bed layers and class counts of the run.
void allocate_sedtox_fields();

// Share of the depth of compact layer K on the generalized vertical grid,
// the twin of GVCDZA kept for the cohesive step's second table, (L, K).
extern RArr2 GVCDZB;

}  // namespace tamo
