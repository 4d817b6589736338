// The routines that the sediment and toxic step calls, reached through one
// table of entry points. In a run every entry is the model's own routine;
// only tests replace entries with doubles (reset_sedtox_members() puts the
// routines back), so the step's order and conditions can be checked apart
// from the processes it calls.
#pragma once

#include "platform/units.hpp"
#include "sediment/consolidation.hpp"

namespace tamo {

// Which layer arrangement the water-bed toxic exchange works on: the sigma
// layers, or the generalized vertical layers moved down to 1..N.
enum class ToxGrid { Sigma, Generalized };

struct SedToxMembers {
  using Fn0 = void (*)();
  Fn0 CALSED, CALSEDGVC, CALSND, CALSNDGVC;
  void (*BANKEROS)(float), (*BANKEROSGVC)(float);
  void (*TOXFLX)(ToxGrid);
  void (*BEDLAYER)(io::Unit*);
  void (*BEDCONS)(const ConsolidationStep&), (*BEDCONS9)(const ConsolidationStep&);
  Fn0 CALTOXB, TOXKIN;
  void (*FOODCHAIN)(int);
  void (*RSTWRITE)(int);
};

SedToxMembers& sedtox_members();
const SedToxMembers& real_sedtox_members();
void reset_sedtox_members();

// Toxic water-bed exchange of one sediment step: partitioning in water and
// bed, settling, resuspension, bed load and bank erosion of the particulate
// toxic, pore-water exchange, and the fluxes the balances book.
void TOXFLX(ToxGrid grid);
// First-order decay of every toxic in water and bed and, in the version-2
// mode 1, volatilization of the dissolved toxic from the surface layer.
void TOXKIN();

// The first member of the sediment and toxic step that this run selects
// and that is still a stub, in the step's call order; nullptr when none.
const char* first_unbuilt_sedtox_member();

// Start-up checks of the sediment and toxic step: a layered critical stress
// that was never read, and toxics that no step would ever move.
void sedtox_startup_checks();

}  // namespace tamo
