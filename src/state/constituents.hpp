// Constituents: the class counts and the constituent numbering shared by
// the transport, series, boundary and output routines.
//
// Constituent numbers NC: 1 salinity, 2 temperature, 3 dye, 4 behaving
// tracer, then the toxics NCTOX(1..NTOX), the cohesive classes
// NCSED(1..NSED) and the sand classes NCSND(1..NSND), numbered on in that
// order up to NCMAX.
#pragma once

#include "platform/farray.hpp"

namespace tamo {

// Class counts, from card 22 of "TAMO.INP".
inline int NTOX = 0;  // toxic contaminants
inline int NSED = 0;  // cohesive sediment classes
inline int NSND = 0;  // non-cohesive sediment (sand) classes

// Highest constituent number: 4 + NTOX + NSED + NSND (counts below 0 count
// as 0). The per-constituent tables of sources, jets and withdrawal-return
// pairs hold constituents 1..NCMAX.
inline int NCMAX = 4;

// Constituent numbers of toxic NT, cohesive class NS and sand class NX.
inline IArr1 NCTOX;
inline IArr1 NCSED;
inline IArr1 NCSND;

// First-order decay rate of dye (1/s), card 46: each transport step divides
// the dye concentration by 1 + dt x DYEDECAY.
inline float DYEDECAY = 0.0f;

// Assimilation of observed concentrations (second and third cards 66).
// Class c = 1..7: salinity, temperature, dye, behaving tracer, toxics,
// cohesive sediment, sand. Location j = 1..NCDA (tables have at least one slot).
inline int NCDA = 0;            // assimilation locations (0 or less: none)
inline float CDAWT = 0.0f;      // relaxation weight w: C becomes w x target + (1 - w) x C
inline IArr1 ICDASW{Dim(7)};    // (c) class assimilated when positive
inline IArr1 ICDASRC;           // (j) target: 0 observed series, 1 another cell, else none
inline IArr1 ICDA;              // (j) grid column I of the assimilated cell
inline IArr1 JCDA;              // (j) grid row J of the assimilated cell
inline IArr1 ICDAREF;           // (j) grid column I of the source cell (target 1)
inline IArr1 JCDAREF;           // (j) grid row J of the source cell (target 1)
inline IArr1 ICDADIR;           // (j) flow-direction condition of series targets
inline IArr2 NCDASER;           // (j, c) observed concentration series, 0 none

// ---- Concentration fields, present and previous level ---------------------
// Layers (L, K = 1..KC); the class fields (L, K, class) hold at least one class.
inline RArr2 SAL, SAL1;  // salinity
inline RArr2 TEM, TEM1;  // temperature (deg C)
inline RArr2 DYE, DYE1;  // dye
inline RArr2 SFL, SFL1;  // behaving tracer (shellfish larvae)
inline RArr1 SFLBED;     // (L) behaving-tracer mass settled into the bed, the running sum of the bottom flux
// Work fields of one behaving-tracer step, sized once beside the tracer:
// migration flux through the top of layer K, positive upward (L, 0:KC), the
// downward part of the migration velocity (L, 0:KC), the tracer's own
// vertical velocity (L, 0:KC, m/s), the flood weight (L, K: 1 flood, 0 ebb),
// the driver's bottom-layer UHDYWQ, VHDXWQ, UWQ, VWQ saved across the ebb
// hold-back (L, 1..4), and the flood-direction weight of the bed per layer.
inline RArr2 SFBFLX, SFBWDN, SFBW, SFBFLOOD, SFBQ1;
inline RArr1 SFBWBOT;
inline RArr3 SED, SED1;  // cohesive sediment, class NS = 1..max(NSED, 1)
inline RArr3 SND, SND1;  // sand, class NX = 1..max(NSND, 1)
inline RArr3 TOX, TOX1;  // toxics, NT = 1..max(NTOX, 1)
// Auxiliary cohesive-sediment fields of the settling routines, (L, K).
inline RArr2 SEDAUX, SEDAUX2, SEDAUX3;
// Organic carbon of the toxic partitioning in the water column: dissolved
// and particulate (L, K) and the particulate fraction of each sediment
// class (L, K, N = 1..NSED + NSND). DOCW is the dissolved slot 0 of the
// class fractions, kept as a field of its own.
inline RArr2 DOCW, POCW;
inline RArr3 FPOCW;
// Advective mass fluxes of the last transport step of each constituent,
// NC = 1..NCMAX: through the west and the south face (L, K, NC) and the top
// of the layer (L, K = 0..KC, NC), low-order (MFLX) and the limited
// anti-diffusive correction (AFLX); written when IRESAVG = 0.
inline RArr3 MFLXU, MFLXV, MFLXW;
inline RArr3 AFLXU, AFLXV, AFLXW;

// ---- Initial fields read by the input reader, (L, K) and (L, K, member) ---
inline RArr2 SALIC, TEMIC, DYEIC, SFLIC;  // salinity, temperature, dye, behaving tracer
inline RArr3 TOXWIC;   // toxics, NT = 1..NTOX
inline RArr3 SEDWIC;   // cohesive classes, NS = 1..NSED
inline RArr3 SNDWIC;   // sand classes, NX = 1..NSND
inline IArr1 ITXWFMT;  // (NT) second value of the first record of each toxic block of "TOXW.INP"

// Accumulators of the concentration assimilation of the transport step
// (1024 x 2 entries each), cleared at start-up and kept by the restart file.
inline RArr2 DAACC1{Dim(1024), Dim(2)};
inline RArr2 DAACC2{Dim(1024), Dim(2)};
inline RArr2 DAACC3{Dim(1024), Dim(2)};

}  // namespace tamo
