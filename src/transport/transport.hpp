// The constituent transport step and the flux-corrected advection on sigma
// layers.
#pragma once

#include "platform/farray.hpp"

namespace tamo {

// One transport pass of every active constituent class on the sigma grid,
// on the calling thread: advection, heat exchange, dye decay, the sediment
// and toxic step on its schedule, the balance stages and implicit vertical
// diffusion. ISTL 3 is a three-level pass over 2 DT, 2 a two-level pass;
// IS2TL is 1 on two-time-level runs and is passed on to the advection.
void CALCONC(int ISTL, int IS2TL);
// The multi-threaded twin of CALCONC (ICONCSW >= 2, or -1 on two-level runs):
// the same step, with the flux-corrected advection of every constituent run
// as one job per constituent on ICONCSW threads; the same fields as CALCONC.
// Afterwards the run's thread count max(NDM, NTHRQ) is set again.
void CALCONC_PAR(int ISTL, int IS2TL);
// CALCONC on generalized vertical layers (serial; no auxiliary cohesive field).
void CALCONCGVC(int ISTL, int IS2TL);

// The job pass of CALCONC_PAR: source fluxes and copies in, the jobs at
// once, copies back. Returns the first toxic's source fluxes when a toxic
// was advected, else null.
const RArr2* transport_job_pass(int ISTL, int IS2TL);
// Clears the dummy cells of the job copies of both levels.
void clear_transport_job_copies();
// Sizes the job tables and copies from the class counts and the grid
// (once; again only when those change).
void allocate_transport_jobs();
// Creates each job thread's scratch blocks ahead of the first pass.
void warm_transport_threads();
// Jobs of the last pass, and the constituent number of job J = 1..count.
int transport_job_count();
int transport_job_constituent(int J);

// One job's flux-corrected advection, on the thread that calls it: the
// CALTRAN kernel with the job's own outflow records (per side, one column
// of (boundary cell, layer)), levels and source fluxes (net, inflow mass,
// inflow and outflow volume as CALFQC left them); writes nothing shared
// except the flux store column NC, and lists nothing.
void CALTRAN_PAR(int ISTL, int IS2TL, int ITRCLS, int NC, IArr3& NOUTSJ, IArr3& NOUTWJ, IArr3& NOUTEJ,
                 IArr3& NOUTNJ, RArr3& COUTSJ, RArr3& COUTWJ, RArr3& COUTEJ, RArr3& COUTNJ, RArr2& CON,
                 RArr2& CON1, const RArr2& FQSRCJ, const RArr2& FQSRCINJ, const RArr2& QSRCINJ,
                 const RArr2& QSRCOUTJ);

// Relaxation of the assimilated classes toward observed series or source
// cells at the points of card 66, with the period totals, the balance
// correction and the listing "CDATASM.DIA". On generalized vertical layers
// the points relax whatever the direction of the flow, and the salt,
// fresh-water and heat totals take the stretched layer volume.
void assimilate_concentrations(bool generalized_layers);

// Adds one pass's advective face masses of the sediment classes and the
// first toxic (by phase), the toxic's source and sink mass (from fqsrc) and
// the sand bed load to the running sums of the budget series.
void advective_flux_sums(float DELT, const RArr2& fqsrc);

// Flux-corrected advection of one scalar field: upwind (or centred) face
// fluxes of the step-averaged flows, the low-order update, the open-boundary
// cells, then the limited anti-diffusive correction. CON is the new level,
// CON1 the old level; ITRCLS the class code 1..7 or 9 (the auxiliary
// cohesive field), NC the constituent number.
void CALTRAN(int ISTL, int IS2TL, int ITRCLS, int NC, RArr2& CON, RArr2& CON1);
// CALTRAN on generalized vertical layers (classes 1, 2, 3, 5, 6, 7).
void CALTRANGVC(int ISTL, int IS2TL, int ITRCLS, int NC, RArr2& CON, RArr2& CON1);

// Source and sink mass fluxes of constituent NC: rebuilds FQSRC and the
// three caller arrays (inflowing mass, inflowing and outflowing volume).
void CALFQC(int ISTL, int IS2TL, int MVCLS, int NC, const RArr2& CON, const RArr2& CON1,
            RArr2& FQSRCIN, RArr2& QSRCIN, RArr2& QSRCOUT);
// CALFQC clears its arrays only at the cells its last pass into them wrote;
// a caller that writes FQSRC or the caller arrays itself says so here, and
// the next pass clears them whole.
void source_fluxes_written_elsewhere();
// Whether the last pass of CALFQC gave a cell of qin an inflow volume
// (> 0), read at the cells it recorded writing: 1 or 0, or -1 where that
// pass kept no record of qin (any cell may then hold one).
int recorded_source_inflow(const RArr2& qin);

// Adds the horizontal diffusion of C (diffusivity AHCELL) to the calling
// thread's west and south face fluxes of the advection.
void CALDIFF(int ISTL, int NC, const RArr2& C);

// Implicit vertical diffusion of every active constituent with AB over a
// pass of length delt (s), then the rebuild of the sediment class totals.
void diffuse_constituents_vertically(float delt);
// The same over each cell's stretched active layers (generalized layers).
void diffuse_constituents_vertically_gvc(float delt);

// Sediment class totals SEDT, SNDT (every cell and layer) and SEDBT, SNDBT
// (every cell, bed layers 1..max(KB, 1)): the sums of the cohesive and the
// sand classes.
void sediment_class_totals();

// Writes once, at start-up, the console and run-log warnings for class
// settings that leave a class diffused but not advected, or a sediment
// step that never runs.
void transport_startup_warnings();

// Members of the transport family that this build does not contain: each
// stops the run with the project's "not built yet" message.
void CALTRAN1D(int ISTL, int ITRCLS, int NC, RArr2& CON, RArr2& CON1);

// The alternative advection schemes of one field, the same call as CALTRAN:
// option 4 (superbee-limited fluxes of the split low-order step) and
// option 5 (upwind fluxes of that step, then the anti-diffusive correction
// and limiter that the class options ask for). They run on the calling
// thread, one after another.
void COSTRANW(int ISTL, int IS2TL, int ITRCLS, int NC, RArr2& CON, RArr2& CON1);
void COSTRAN(int ISTL, int IS2TL, int ITRCLS, int NC, RArr2& CON, RArr2& CON1);

// Implicit upwind advection of one field (the trapezoidal rule, relaxed by
// red-black line sweeps with card 4's RPADV, RSQADV, MAXITADV), then the
// limited anti-diffusive correction the class options ask for. ITRCLS is
// the class code and the constituent number of the boundary tables, so it
// serves salinity, temperature and dye. No routine of the model calls it.
void CALTRANI(int ISTL, int ITRCLS, RArr2& CON, RArr2& CON1);

// Flux-corrected advection of a quantity on the layer interfaces,
// QCON(L, 0..KC): the interior interfaces move with the flows of their
// layer, the bed and surface values stay. No routine of the model calls it.
void CALTRANQ(int ISTL, int ITRCLS, RArr2& QCON, RArr2& QCON1);

// The step of the Courant numbers and reversal flags of the step-averaged
// flows for the alternative schemes, over a pass of length DELT (s): once
// per transport pass, before the first of them. The schemes form the
// numbers again from the flows in their sweeps and store none.
void alternative_courant_numbers(int ISTL, float DELT);

// The same numbers as whole fields CRUPOS .. WREVS, bit for bit as the
// sweeps form them, for inspection; no pass needs them.
void store_alternative_courant_numbers(int ISTL, float DELT);

// Superbee face value from the upwind value cu, the downwind value cd, the
// far-upwind value cuu (when has_cuu) and the Courant number c >= 0; a
// failed downwind test gives the upwind value.
float superbee_face(float cu, float cd, float cuu, bool has_cuu, bool downwind, float c);

}  // namespace tamo
