// The routines that the time-stepping drivers call, reached through one
// table of entry points. In a run every entry is the model's own routine;
// only tests replace entries with doubles (and reset_members() puts the
// routines back), so a driver can be exercised before, and apart from, the
// routines it calls.
#pragma once

#include "platform/farray.hpp"

namespace tamo {

struct DriverMembers {
  using Fn0 = void (*)();
  using Fn1 = void (*)(int);
  using Fn2 = void (*)(int, int);

  // forcing
  Fn1 CSERTUPD, CALVEGTS, CALQSRC, CALPRSER;
  Fn0 CALTSWIND;
  Fn2 UVDASSIM;
  Fn0 WAVEBL, WAVEFLD;
  // external mode
  Fn0 CALPUV2T, CALPUV2TDRY, CALPUV2TGVC, CALPUV2TGDRY;
  Fn1 CALPUV, CALPUVDRY, CALPUVGVC, CALPUVGVCDRY;
  // internal mode
  Fn1 CALAVB, CALAVBOLD, CALAVB2, CALAVBKG, CALAVBKGGVC, CALQQ2T, CALQQ2TOLD, CALQQ1, CALQQ1OLD, CALAVBGVC,
      CALQQ2TGVC, CALQQ1GVC;
  Fn2 CALQQ2, CALUVW, CALTAUB, CALUVWGVC;
  Fn0 CALBUOY;
  // momentum
  Fn0 CALEXP2T, CALIMP2T, CALHDIFF, CALEXP2TGVC;
  Fn1 CALEXP, CALEXP2, CALEXP9, CALEXPGVC;
  // transport
  Fn2 CALCONC, CALCONC_PAR, CALCONCGVC;
  // water quality and behaving tracer
  Fn0 WQ3D;
  Fn1 CALSFT;
  Fn0 WWQWCRST, WWQSDRST;
  // restart
  Fn1 RSTWRITE;
  Fn0 RSTWMOD;
  // outputs
  Fn0 TSOUT, FLDDUMP;
  void (*CONHOUT)(int, const RArr2&);
  Fn1 CNVOUT;
  Fn0 SURFCON, VECHOUT, VELCNVOUT, SHOWOUT1, SHOWOUT2, SHOWOUT3, VSFPOUT, OUT3D;
  // sediment bed and toxics
  Fn0 BEDOUT, SEDBEDHYD;
  Fn1 BEDBINOUT, FOODCHAIN;
  // balances, summaries, analyses, particles
  Fn0 BAL2T1, BAL2T4, BAL2T5, TOXALL, RUNSUMPRT, RESIDPRT;
  Fn0 CALBAL1, CALBAL4, CALBAL5, CBALEV1, CBALEV4, CBALEV5, CBALOD1, CBALOD4, CBALOD5, BUDGET1, BUDGET5;
  Fn0 LSHA, SURFAMP, DISTENSVD, DISTENLU, DRIFTER, LRPDTRK, GLMRES;
  // linkage
  Fn0 CALMMT;
  // channel network
  Fn1 CALEXP1D, CALPUV1D;
};

// The table the drivers call through.
DriverMembers& members();
// The table with every entry set to the model's own routine.
const DriverMembers& real_members();
// Puts the model's own routines back into every entry.
void reset_members();

// Part of every driver's entry check: the sediment-toxic step that the
// model's own transport step calls directly (not through the table), when
// sediment transport is on and the step can come due within the run
// (1 <= NSEDPER <= NSTEPS); a step still to be built stops the run with the
// not-built message before the first pass.
// With gvc the generalized-vertical transport, whose sediment-toxic step is
// SSEDTOXGVC.
void require_sediment_step(bool gvc = false);

}  // namespace tamo
