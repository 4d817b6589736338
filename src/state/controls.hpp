// Run controls: the values of the cards of "TAMO.INP" and the switches
// derived from them. Set once by the input reader in card order (an item a
// card does not supply keeps its earlier value, zero at the start) and read
// by name everywhere.
#pragma once

#include <array>
#include <string>

#include "platform/farray.hpp"

namespace tamo {

// Physical constants set by the reader before it opens the control file.
inline float G = 9.81f;        // gravitational acceleration (m/s2)
inline float PI = 3.1415927f;
inline float PI2 = 2.0f * 3.1415927f;

// Names of the one-file-per-class concentration series files, entry k
// (1..48): "TXSERkk.INP", "SDSERkk.INP", "SNSERkk.INP".
extern std::array<std::string, 49> FNTXSER;
extern std::array<std::string, 49> FNSDSER;
extern std::array<std::string, 49> FNSNSER;

// Controls that decide the start-up sequence and the driver.
inline int IMODEV2 = 0;   // version-2 sediment mode (card 1)
inline int IGVC = 0;      // vertical grid: 0 sigma, 1 generalized vertical layers (card 1)
inline int IGVCDIAG = 0;  // 3: layer-flow divergence of the water-quality transports to "DIV3GVC.OUT" (no card sets it)
inline int I2TLMODE = 0;  // 0 three time levels, >0 two time levels (card 1)
inline int NTHRQ = 0;     // requested thread count (card 1)
inline int IRSTIN = 0;    // restart input option (card 2)
inline int IRSTOUT = 0;   // restart output option (card 2)
inline int IRESTRAN = 0;  // transport-only run mode (card 4)
// Iteration of the implicit advection (card 4 items 5 to 7): relaxation
// factor, tolerance on the sum of squared residuals, iteration cap.
inline float RPADV = 0.0f;
inline float RSQADV = 0.0f;
inline int MAXITADV = 0;
inline int IMOMOPT = 0;   // momentum advection scheme (card 5)
inline int I1DCHAN = 0;   // channel network: 1 exactly when IMOMOPT = 10
inline int IWETDRY = 0;   // wetting and drying (card 5)
inline int ISOLVER = 0;   // free-surface solver (card 3)
inline int ILXLY = 0;     // cell coordinates from "LXLY.INP" (card 9)
inline int INEWDXDY = 0;  // depth smoothing and "NEWDXDY.INP" (card 9)
inline int NDM = 0;       // cell domains of the parallel solver (card 9)
inline int LDW = 0;       // cells per domain (card 9)

// Constituent class table (card 6), classes 0..8.
extern FArray<int, 1> TRANSW;    // class active
extern FArray<int, 1> CLASSOPT;  // process option
extern FArray<int, 1> ADVOPT;    // advection scheme
extern FArray<int, 1> RSTINC;    // class read from the restart file
extern FArray<int, 1> RSTOUTC;   // class written to the restart file

// Restart tests of the initial fields: class c starts from its initial
// field (test A: salinity, temperature, dye, tracer) on a cold start or on a
// restart of the first kind that does not restore it; (test B: toxics and
// sediment) on a cold start or on any restart that does not restore it.
inline bool cold_start_test_a(int c) { return IRSTIN == 0 || (IRSTIN == 1 && RSTINC(c) == 0); }
inline bool cold_start_test_b(int c) { return IRSTIN == 0 || (IRSTIN > 0 && RSTINC(c) == 0); }
extern FArray<int, 1> ADVOPT2;   // first option of the class's advection routine
extern FArray<int, 1> ADVOPT3;   // second option of the class's advection routine
inline int IADVALT = 0;  // 1: some class uses an alternative advection scheme (ADVOPT >= 4)

// Run modes and threading (card 1).
inline int IS2TIN = 0;   // time scheme as read: 0 three levels, 1 two levels explicit, 2 implicit
inline int ICONCSW = 0;  // constituent transport step: 1 serial, 2 or more multi-threaded
inline int IAB2T = 0;    // 1: two-level terms extrapolated with weights 1.5 and -0.5

// Restart, residual output and run diagnostics (card 2).
inline int IRESTROUT = 0;  // 1: residual averaging writes "RESTRAN.OUT" and "RESTRAN.BIN"
inline int ISUNCUR = 0;    // starting cursor of the daily solar-radiation series
inline int ILOGSTEP = 0;   // positive: one line per step in "TAMOLOG.OUT"
inline int IDIVEX = 0;     // 1: largest and smallest divergence after each solve to the console
inline int INEGDCHK = 0;   // positive: negative-depth checks after the free-surface solves
inline int IEXTREM = 0;    // 1 salinity, 2 temperature extremes to the console each step
inline int IBALSW = 0;     // positive: volume and mass balances on
inline int ISHOWSW = 0;    // 1, 2, 3: layout of the console progress display

// Free-surface solver (card 3).
inline float RP = 0.0f;         // relaxation parameter of the red-black relaxation solvers
inline float RSQTOL = 0.0f;     // tolerance on the squared residual
inline int MAXITER = 0;         // iteration cap
inline float RPADJ = 0.0f;      // relaxation factor of the transport-only mass adjustment
inline float RSQTOLADJ = 0.0f;  // its tolerance
inline int MAXITADJ = 0;        // its iteration cap
inline int IALTPUV1 = 0;        // step threshold of the earlier external-mode generation
inline int IALTPUV2 = 0;        // second threshold of that generation
inline int IEQDUMP = 0;         // 1: surface-equation dumps "EQCOEF.OUT" and "EQTERM.OUT"
inline float RALTPUV = 0.0f;    // factor of the diagonally scaled external-mode generation

// Transport-only mode (card 4).
inline int IRESAVG = 0;   // residual averaging: 0 every period, 1 last step only, 2 off
inline int IRTOPT = 0;    // transport-only start: 0 zero salinity, else the first period's mean
inline int ICOMPACT = 0;  // non-zero: compact-vector conjugate gradient in the two-level solve

// Momentum scheme, analyses, linkage, wetting and drying (card 5) and the
// switches derived from them.
inline int IHDIFF = 0;     // positive: horizontal momentum diffusion
inline int IDISP = 0;      // dispersion analysis: 2 singular-value form, 3 LU form
inline int IWASP = 0;      // linkage: 4..7 WASP, 10 RCA, 99 ICM
inline int ITURBOPT = 0;   // vertical turbulence closure option
inline int IWDALT = 0;     // 1: IWETDRY = -1 and the surface coefficients cleared at start-up
inline int IVEGSW = 0;     // vegetation resistance
inline int IBSTROPT2 = 0;  // option of the bottom-stress routine
inline int IBSTROPT3 = 0;  // option of the bottom stress and the channel solver
inline int IMOMALT = 0;    // non-zero: alternative branch of the explicit momentum terms
inline int IDTDHDT = 0;    // 1: depth-change limit of the dynamic time step (IWETDRY given < 0)
inline int IICM = 0;       // 1: ICM linkage (IWASP = 99)
inline int IRCA = 0;       // 1: RCA linkage (IWASP = 10)

// Run clock (card 7): reference periods and steps.
inline int NREFPER = 0;   // reference periods to run
inline int NSTEPREF = 0;  // base steps per reference period
inline int NPRAMPB = 0;   // reference periods before the start-up ramp
inline int NPRAMPE = 0;   // reference periods to the end of the start-up ramp
inline int NPRESPRT = 0;  // reference periods between residual prints
inline int NCORPER = 0;   // steps between the two-level correction passes
inline int NPALTRMP = 0;  // ramp of the earlier external-mode generation (periods)
inline int NPBUOYR = 0;   // reference periods of the buoyancy ramp
inline int NLOGPER = 0;   // steps between restarts of the run log
inline int NDTMULT = 0;   // multiplier of the base step
inline int IDRYOPT = 0;   // >= 0: a bed failure stops the run; < 0 the run goes on

// Run clock (card 8): time units, reference period, Coriolis, dynamic step.
inline float TUNIT = 0.0f;     // seconds per input time unit
inline float TSTART = 0.0f;    // model time at the start (input time units)
inline float TREFPER = 0.0f;   // length of the reference period (s)
inline float CORCON = 0.0f;    // Coriolis parameter (1/s)
inline int ICORVAR = 0;        // 1: per-cell Coriolis parameter in "LXLY.INP"
inline int ICORFORM = 0;       // 0 per-cell Coriolis and curvature form, else constant CORCON
inline int ICFLOUT = 0;        // positive: Courant-number diagnostics ("CFL.OUT" for 1)
inline int ICFLMAX = 0;        // positive: largest stable time step reported at step 1
inline float DTDYNFAC = 0.0f;  // safety factor of the dynamic time step; > 0 switches it on
inline float DTDHFAC = 0.0f;   // factor of the depth-change limit of the dynamic time step
inline int IDTDYN = 0;         // 1: dynamic time step (only with two time levels)

// Grid side files, smoothing and wet-cell counters (card 9).
inline int IMASK = 0;      // positive: face masks "MASK.INP" (and "MASKGVC.INP")
inline int ICONNECT = 0;   // positive: extra north-south connections "MAPPGNS.INP"
inline int NSM = 0;        // smoothing passes over the initial salinity
inline float DEPSMF = 0.0f;  // weight of the cell-size smoothing; its sign picks the method
inline float SALSMF = 0.0f;  // weight of the initial-salinity smoothing
inline int LWETCNT = 0;    // cell counters of the two-level wetting and drying, start at LVC
inline int LWETCNT1 = 0;

// Generalized vertical layers and bottom stress (card 901).
inline int KGVCSET = 0;       // integer setting of the generalized-vertical-layer set-up
inline int IGVCOPT = 0;       // procedure of the generalized-vertical-layer set-up (0, 1)
inline float GVCZREF1 = 0.0f; // first reference level of that set-up
inline float GVCZREF2 = 0.0f; // second reference level
inline int IBSTROPT4 = 0;     // option of the bottom-stress routine

// Alternative two-level momentum terms (second card 11).
inline int IEX2TALT = 0;  // positive: alternative form of two terms
inline int IEX2TFLG = 0;  // form switch the momentum routine tests for 1 (IEX2TALT when positive)
inline FArray<float, 1> EX2TPAR(Dim(1, 8));  // parameters of that form

// Corner treatment (third card 11).
inline int ICORNER = 0;      // 0 off, 1 uniform CORNDEF, 2 also the cells of "CORNERC.INP"
inline int ICORNOUT = 0;     // positive: the two-level drivers write "ADJSTRESSE.OUT"
inline float CORNDEF = 0.0f; // uniform corner coefficient

// Optional processes (card 14).
inline int IGWOPT = 0;    // groundwater: 1 "GWATER.INP", 2 also its map and series
inline int IMDCHAN = 0;   // positive: sub-grid channels of "MODCHAN.INP"
inline int IWAVEOPT = 0;  // 1 wave boundary layer, 2 wave field, other values none
inline int IFBODY = 0;    // 1 or more: body forces of "FBODY.INP"
inline int INONHYD = 0;   // positive: non-hydrostatic pressure

// Budget accounting (card 22).
inline int IBUDGET = 0;  // positive: the budget accounting runs

// Buoyancy and heat exchange (card 46).
inline float BSC = 0.0f;       // buoyancy scale: density effects when > 1e-6 (given 2.0: linear salinity law, 1.0)
inline int IBUOYLIN = 0;       // 1: buoyancy 0.00075 x salinity (BSC was given as 2.0)
inline float TEMREF = 0.0f;    // reference temperature (deg C)
inline float HTXRATE3 = 0.0f;  // transfer velocity of surface heat-exchange form 3 (m/s)
inline int ITEMBPRF = 0;       // 1: bed-temperature profile starts from the cell bed temperature
inline int NTEMBL = 0;         // layers of the bed-temperature profile

// Ice cover (card 461).
inline int ICEOPT = 0;          // 1: ice cover simulated
inline int ICE461B = 0;         // read and echoed only
inline int ICE461C = 0;         // read and echoed only
inline int NISER = 0;           // number of ice-cover series
inline int ICE461E = 0;         // read and echoed only
inline float ICE461R1 = 0.0f;   // read and echoed only
inline float ICE461R2 = 0.0f;   // read and echoed only
inline float ICE461R3 = 0.0f;   // read and echoed only
inline float ICE461R4 = 0.0f;   // read and echoed only
inline float ICE461R5 = 0.0f;   // read and echoed only
inline float TEMICE = 0.0f;     // water temperature under ice (deg C)

}  // namespace tamo
