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
inline RArr2 BEDMTOT;        // (L, K) solids of the layer, cohesive plus sand (g/m2)
inline RArr2 VFRSND;         // (L, K) volume fraction of the sand classes in the solids
inline RArr2 SEDGSD, SEDD90; // (L, K) geometric spread and 90th percentile (m) of the sand grains
inline RArr2 SEDKSG;         // (L, K) grain roughness of the layer (m)

// ---- Bed stress and bottom velocity ----------------------------------------
inline RArr1 CDBED;     // drag of the bottom layer, TAUBED / UBEDMAG**2
inline RArr1 BEDSPFAC;  // bed-slope factor of the stress partition (1 on a flat bed)
inline RArr1 RATSQ;     // squared ratio of the depth-mean to the bottom-layer speed
inline RArr1 RPOW;      // the same ratio to the power 16/7
inline RArr1 TCPREV;    // cohesive bed stress of the previous sediment step (m2/s2)
inline RArr1 USTCOH;    // shear velocity of the stress on the cohesive classes (m/s)

// ---- Copies before the processes -------------------------------------------
inline RArr3 TOXSAV;    // (L, K, NT) water-column toxic
inline RArr3 TOXBSAV;   // (L, K bed, NT) bed toxic
inline RArr3 SEDBSAV;   // (L, K bed, NS) cohesive bed masses
inline RArr3 SNDBSAV;   // (L, K bed, NX) sand bed masses

// ---- Active-layer exchange of the top bed layer ----------------------------
// Mass rate of each class from the layer below into the top layer (g/m2/s,
// negative from the top layer down), (L, NS) cohesive and (L, NX) sand, and
// the solids and pore-water volume rates of that exchange (m/s).
inline RArr2 QSEDLAY, QSNDLAY;
inline RArr1 QSVLAY, QWLAY;

// ---- Bed and depth update --------------------------------------------------
inline RArr1 HBEDT1;  // total bed thickness before the update (m)
inline RArr1 DHB;     // bed-thickness loss of the update (m; negative when the bed grows)
inline RArr1 HOLDP;   // water depth before the update (m)
inline IArr1 NEGDEP;  // 1 where the update left a depth of zero or less

inline int ISUD = 0;  // 1 when the present level weighs fully (S3TL = 1)

// Sizes the fields above for the grid, bed layers and class counts of the run.
void allocate_sedtox_fields();

}  // namespace tamo
