/*
 * Holds the entry points of the model's routines in two function-local tables: a constant one
 * naming the model's own routines, and a writable one, copied from it, that the drivers call
 * through. Resetting copies the constant table over the writable one. The sediment check compares
 * entries of the two tables to learn whether the model's own transport step will run, and only
 * then asks whether the sediment routines behind it are built.
 */
#include "drivers/members.hpp"

#include "analysis/analysis.hpp"
#include "platform/stop.hpp"
#include "state/bed.hpp"
#include "state/clock.hpp"
#include "state/controls.hpp"
#include "external/channel.hpp"
#include "external/external.hpp"
#include "forcing/forcing.hpp"
#include "internal/calbuoy.hpp"
#include "internal/internal.hpp"
#include "linkage/linkage.hpp"
#include "momentum/momentum.hpp"
#include "output/output.hpp"
#include "restart/restart.hpp"
#include "sediment/bedinit.hpp"
#include "sediment/sediment.hpp"
#include "sediment/sedtox_members.hpp"
#include "transport/transport.hpp"
#include "waterquality/waterquality.hpp"

namespace tamo {

// The designated initializers must stay in the order in which the struct declares its fields. A
// field left out would compile and hold a null pointer, so a new member needs its line here as
// well as its declaration.
const DriverMembers& real_members() {
  static const DriverMembers table{
      .CSERTUPD = &CSERTUPD,
      .CALVEGTS = &CALVEGTS,
      .CALQSRC = &CALQSRC,
      .CALPRSER = &CALPRSER,
      .CALTSWIND = &CALTSWIND,
      .UVDASSIM = &UVDASSIM,
      .WAVEBL = &WAVEBL,
      .WAVEFLD = &WAVEFLD,
      .CALPUV2T = &CALPUV2T,
      .CALPUV2TDRY = &CALPUV2TDRY,
      .CALPUV2TGVC = &CALPUV2TGVC,
      .CALPUV2TGDRY = &CALPUV2TGDRY,
      .CALPUV = &CALPUV,
      .CALPUVDRY = &CALPUVDRY,
      .CALPUVGVC = &CALPUVGVC,
      .CALPUVGVCDRY = &CALPUVGVCDRY,
      .CALAVB = &CALAVB,
      .CALAVBOLD = &CALAVBOLD,
      .CALAVB2 = &CALAVB2,
      .CALAVBKG = &CALAVBKG,
      .CALAVBKGGVC = &CALAVBKGGVC,
      .CALQQ2T = &CALQQ2T,
      .CALQQ2TOLD = &CALQQ2TOLD,
      .CALQQ1 = &CALQQ1,
      .CALQQ1OLD = &CALQQ1OLD,
      .CALAVBGVC = &CALAVBGVC,
      .CALQQ2TGVC = &CALQQ2TGVC,
      .CALQQ1GVC = &CALQQ1GVC,
      .CALQQ2 = &CALQQ2,
      .CALUVW = &CALUVW,
      .CALTAUB = &CALTAUB,
      .CALUVWGVC = &CALUVWGVC,
      .CALBUOY = &CALBUOY,
      .CALEXP2T = &CALEXP2T,
      .CALIMP2T = &CALIMP2T,
      .CALHDIFF = &CALHDIFF,
      .CALEXP2TGVC = &CALEXP2TGVC,
      .CALEXP = &CALEXP,
      .CALEXP2 = &CALEXP2,
      .CALEXP9 = &CALEXP9,
      .CALEXPGVC = &CALEXPGVC,
      .CALCONC = &CALCONC,
      .CALCONC_PAR = &CALCONC_PAR,
      .CALCONCGVC = &CALCONCGVC,
      .WQ3D = &WQ3D,
      .CALSFT = &CALSFT,
      .WWQWCRST = &WWQWCRST,
      .WWQSDRST = &WWQSDRST,
      .RSTWRITE = &RSTWRITE,
      .RSTWMOD = &RSTWMOD,
      .TSOUT = &TSOUT,
      .FLDDUMP = &FLDDUMP,
      .CONHOUT = &CONHOUT,
      .CNVOUT = &CNVOUT,
      .SURFCON = &SURFCON,
      .VECHOUT = &VECHOUT,
      .VELCNVOUT = &VELCNVOUT,
      .SHOWOUT1 = &SHOWOUT1,
      .SHOWOUT2 = &SHOWOUT2,
      .SHOWOUT3 = &SHOWOUT3,
      .VSFPOUT = &VSFPOUT,
      .OUT3D = &OUT3D,
      .BEDOUT = &BEDOUT,
      .SEDBEDHYD = &SEDBEDHYD,
      .BEDBINOUT = &BEDBINOUT,
      .FOODCHAIN = &FOODCHAIN,
      .BAL2T1 = &BAL2T1,
      .BAL2T4 = &BAL2T4,
      .BAL2T5 = &BAL2T5,
      .TOXALL = &TOXALL,
      .RUNSUMPRT = &RUNSUMPRT,
      .RESIDPRT = &RESIDPRT,
      .CALBAL1 = &CALBAL1,
      .CALBAL4 = &CALBAL4,
      .CALBAL5 = &CALBAL5,
      .CBALEV1 = &CBALEV1,
      .CBALEV4 = &CBALEV4,
      .CBALEV5 = &CBALEV5,
      .CBALOD1 = &CBALOD1,
      .CBALOD4 = &CBALOD4,
      .CBALOD5 = &CBALOD5,
      .BUDGET1 = &BUDGET1,
      .BUDGET5 = &BUDGET5,
      .LSHA = &LSHA,
      .SURFAMP = &SURFAMP,
      .DISTENSVD = &DISTENSVD,
      .DISTENLU = &DISTENLU,
      .DRIFTER = &DRIFTER,
      .LRPDTRK = &LRPDTRK,
      .GLMRES = &GLMRES,
      .CALMMT = &CALMMT,
      .CALEXP1D = &CALEXP1D,
      .CALPUV1D = &CALPUV1D,
  };
  return table;
}

// The copy is made at the first call, so it does not depend on the initialization order of other
// source files. The reference stays valid to the end of the program, and a replaced entry is seen
// by every later call through it.
DriverMembers& members() {
  static DriverMembers table = real_members();
  return table;
}

// Assigns into the existing table, so references that callers already hold see the restored
// entries.
void reset_members() { members() = real_members(); }

void require_sediment_step(bool gvc) {
  if (!(TRANSW(6) > 0 || TRANSW(7) > 0)) return;
  // With NSTEPS = 100, an NSEDPER of 100 is still checked, while 0 or 101 returns here.
  if (NSEDPER < 1 || NSEDPER > NSTEPS) return;
  if (gvc) {
    // A replaced transport entry never enters the model's own step, so its sediment routines need
    // not be built.
    if (members().CALCONCGVC == real_members().CALCONCGVC) {
      if (is_not_built("SSEDTOXGVC")) not_built("SSEDTOXGVC");
      if (const char* member = first_unbuilt_sedtox_member()) not_built(member);
    }
    // The generalized-vertical transport is chosen without regard to ICONCSW, so the tests below
    // do not apply to it.
    return;
  }
  if (ICONCSW == 1 && members().CALCONC == real_members().CALCONC) {
    // IMODEV2 = 0 selects SSEDTOX, any other value SSEDTOXV2.
    const char* step = IMODEV2 == 0 ? "SSEDTOX" : "SSEDTOXV2";
    if (is_not_built(step)) not_built(step);
    if (const char* member = first_unbuilt_sedtox_member()) not_built(member);
  }
  // The threaded transport step of a two-level run has its own sediment step.
  if ((ICONCSW >= 2 || ICONCSW == -1) && members().CALCONC_PAR == real_members().CALCONC_PAR) {
    const char* step = IMODEV2 == 0 ? "SSEDTOX_PAR" : "SSEDTOXV2";
    if (is_not_built(step)) not_built(step);
  }
}

}  // namespace tamo
