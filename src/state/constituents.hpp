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
extern IArr1 NCTOX;
extern IArr1 NCSED;
extern IArr1 NCSND;

// First-order decay rate of dye (1/s), card 46: each transport step divides
// the dye concentration by 1 + dt x DYEDECAY.
inline float DYEDECAY = 0.0f;

// Assimilation of observed concentrations (second and third cards 66).
// Class c = 1..7: salinity, temperature, dye, behaving tracer, toxics,
// cohesive sediment, sand. Location j = 1..NCDA (tables have at least one slot).
inline int NCDA = 0;            // assimilation locations (0 or less: none)
inline float CDAWT = 0.0f;      // relaxation weight w: C becomes w x target + (1 - w) x C
extern IArr1 ICDASW;    // (c) class assimilated when positive
extern IArr1 ICDASRC;           // (j) target: 0 observed series, 1 another cell, else none
extern IArr1 ICDA;              // (j) grid column I of the assimilated cell
extern IArr1 JCDA;              // (j) grid row J of the assimilated cell
extern IArr1 ICDAREF;           // (j) grid column I of the source cell (target 1)
extern IArr1 JCDAREF;           // (j) grid row J of the source cell (target 1)
extern IArr1 ICDADIR;           // (j) flow-direction condition of series targets
extern IArr2 NCDASER;           // (j, c) observed concentration series, 0 none

// ---- Concentration fields, present and previous level ---------------------
// Layers (L, K = 1..KC); the class fields (L, K, class) hold at least one class.
extern RArr2 SAL, SAL1;  // salinity
extern RArr2 TEM, TEM1;  // temperature (deg C)
extern RArr2 DYE, DYE1;  // dye
extern RArr2 SFL, SFL1;  // behaving tracer (shellfish larvae)
extern RArr1 SFLBED;     // (L) behaving-tracer mass settled into the bed, the running sum of the bottom flux
// Work fields of one behaving-tracer step, sized once beside the tracer:
// migration flux through the top of layer K, positive upward (L, 0:KC), the
// downward part of the migration velocity (L, 0:KC), the tracer's own
// vertical velocity (L, 0:KC, m/s), the flood weight (L, K: 1 flood, 0 ebb),
// the driver's bottom-layer UHDYWQ, VHDXWQ, UWQ, VWQ saved across the ebb
// hold-back (L, 1..4), and the flood-direction weight of the bed per layer.
extern RArr2 SFBFLX, SFBWDN, SFBW, SFBFLOOD, SFBQ1;
extern RArr1 SFBWBOT;
extern RArr3 SED, SED1;  // cohesive sediment, class NS = 1..max(NSED, 1)
extern RArr3 SND, SND1;  // sand, class NX = 1..max(NSND, 1)
extern RArr3 TOX, TOX1;  // toxics, NT = 1..max(NTOX, 1)
// Auxiliary cohesive-sediment fields of the settling routines, (L, K).
extern RArr2 SEDAUX, SEDAUX2, SEDAUX3;
// Organic carbon of the toxic partitioning in the water column: dissolved
// and particulate (L, K) and the particulate fraction of each sediment
// class (L, K, N = 1..NSED + NSND). DOCW is the dissolved slot 0 of the
// class fractions, kept as a field of its own.
extern RArr2 DOCW, POCW;
extern RArr3 FPOCW;
// Advective mass fluxes of the last transport step of each constituent,
// NC = 1..NCMAX: through the west and the south face (L, K, NC) and the top
// of the layer (L, K = 0..KC, NC), low-order (MFLX) and the limited
// anti-diffusive correction (AFLX); written when IRESAVG = 0.
extern RArr3 MFLXU, MFLXV, MFLXW;
extern RArr3 AFLXU, AFLXV, AFLXW;

// ---- Initial fields read by the input reader, (L, K) and (L, K, member) ---
extern RArr2 SALIC, TEMIC, DYEIC, SFLIC;  // salinity, temperature, dye, behaving tracer
extern RArr3 TOXWIC;   // toxics, NT = 1..NTOX
extern RArr3 SEDWIC;   // cohesive classes, NS = 1..NSED
extern RArr3 SNDWIC;   // sand classes, NX = 1..NSND
extern IArr1 ITXWFMT;  // (NT) second value of the first record of each toxic block of "TOXW.INP"

// Accumulators of the concentration assimilation of the transport step
// (1024 x 2 entries each), cleared at start-up and kept by the restart file.
extern RArr2 DAACC1;
extern RArr2 DAACC2;
extern RArr2 DAACC3;

}  // namespace tamo
