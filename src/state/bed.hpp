// Sediment bed and the sediment and toxic class tables: the run controls of
// suspended sediment, the bed and consolidation, the per-class properties of
// the cohesive and non-cohesive (sand) classes, the cohesive side-file
// tables, and the toxic contaminant tables with their sorption constants.
//
// Sediment class index N = 1..NSED + NSND: the cohesive classes first, then
// sand class n at N = NSED + n. Toxic index NT = 1..NTOX. Every class table
// has at least one slot, so that class 1 can be read (its zero) in runs
// without that kind of class.
#pragma once

#include "platform/farray.hpp"
#include "state/sediment_step.hpp"
#include "state/constituents.hpp"

namespace tamo {

// ---- Sediment process controls -------------------------------------------

// Initial state and settling of the classes, bed layers, diagnostics.
inline int ISEDICO = 0;   // initial state: 0 uniform SEDCON0, 1 water column from files, 2 bed from files, 3 both
inline int IBEDTHK = 0;   // bed class inputs with ISEDICO >= 2: 0 masses per unit area (g/m2), 1 mass fractions
inline int ISED36C = 0;   // read and echoed only
inline int IMUDVIS = 0;   // 1+: bottom stress uses a viscosity of the near-bed cohesive concentration
inline int ISED36E = 0;   // read and echoed only
inline int ISETVEL = 0;   // cohesive settling law 1..8
inline int NHINDSND = 0;  // hindered-settling exponent of the sand classes (0 off)
inline int KB = 0;        // number of sediment bed layers
inline int ISEDDIAG = 0;  // sediment and toxic diagnostics: 1 write, 2 append toxic flux diagnostics

// Bed-stress and sediment-step options, bank erosion, layered critical stress.
inline int ISEDSTRB = 0;     // per-cell bed-stress block of the sediment step (1 or 2 on)
inline int ISEDOPT2 = 0;     // sediment-step option: 1+ recomputes per-cell face quantities
inline int ISEDOPT3 = 0;     // positive: per-cell velocity-magnitude block
inline float COEFR4 = 0.0f;  // bed-stress coefficient, preset to 4.0 by the reader in every run
inline float COEFR5 = 0.0f;  // length-like coefficient scaling the bed-stress block with COEFR4
inline int ISBANKERO = 0;    // bank erosion (reads the bank-erosion map and series files)
inline int ILAYTAUC = 0;     // 1: critical surface-erosion stress per cell and bed layer from "TAU_CRIT_COH.INP"

// Bed-layer mode and the active layer; cohesive-fraction effect on sand.
inline int ISED362A = 0;     // read and echoed only
inline int IBEDLAYM = 0;     // bed-layer mode: 1 standard layering, 2 active top layer
inline int IACTEXCH = 0;     // active-layer mode: cohesive exchange with the layer below
inline int IACTINIT = 0;     // active-layer mode: split the initial top layer
inline int ICOHSND = 0;      // cohesive fraction on sand: 1 flux factor, 2 critical-stress factor
inline float HBACT = 0.0f;   // active-layer thickness (m)
inline float CFSND = 0.0f;   // decay coefficient of the cohesive-fraction effect
inline float FMAXSND = 0.0f; // largest critical-stress factor of the cohesive-fraction effect

// Sediment step period, consolidation, bed-layer thicknesses and porosity.
inline int NSEDPER = 0;       // transport steps per sediment and toxic step
inline int NCALTOXB = 0;      // transport steps per bed toxic solve
inline int ICONSOL = 0;       // consolidation: 0 none, 9 alternative routine, other positive standard
inline int IPWFLOW = 0;       // 1+: bed pore-water flow
inline float HBNOM = 0.0f;    // nominal bed-layer thickness (m)
inline float BEDPOR0 = 0.0f;  // porosity of new and uniform beds
inline float SEDCOEF7 = 0.0f; // coefficient of the sediment step (square root of SEDCOEF7 x SEDCOEF8 kept)
inline float SEDCOEF8 = 0.0f; // see SEDCOEF7
inline float VRDCOH = 0.0f;   // void ratio of cohesive deposits
inline float VRDCOH2 = 0.0f;  // second cohesive void ratio of the consolidation
inline float TCONSOL = 0.0f;  // consolidation time scale (s); below 0 with ICONSOL = 1 a split layer takes its parent's initial void ratio and solids density
inline int ISEDCNT = 0;       // transport steps since the last sediment step
inline int ICALTOXB = 0;      // transport steps since the last bed toxic solve
inline float VRDPOR = 0.0f;   // void ratio of BEDPOR0: BEDPOR0 / (1 - BEDPOR0)

// Consolidation laws: effective stress SIGREF exp(-(e - VRDSIG)/DVRSIG) and
// hydraulic conductivity HYDKREF exp((e - VRDHYD)/DVRHYD), e the void ratio.
inline int IHYDCON = 0;       // 0: conductivity divided by (1 + e); else used unchanged
inline float SIGREF = 0.0f;   // reference effective stress (<= 0: built-in law)
inline float VRDSIG = 0.0f;   // reference void ratio of the effective-stress law
inline float DVRSIG = 0.0f;   // void-ratio scale of the effective-stress law
inline float HYDKREF = 0.0f;  // reference hydraulic conductivity (<= 0: built-in law)
inline float VRDHYD = 0.0f;   // reference void ratio of the conductivity law
inline float DVRHYD = 0.0f;   // void-ratio scale of the conductivity law

// ---- Sediment classes, N = 1..NSED + NSND ---------------------------------

extern FArray<float, 1> SEDCON0;   // uniform initial water-column concentration
extern FArray<float, 1> SEDBCON0;  // uniform initial bed concentration
extern FArray<float, 1> SEDSVOL;   // specific volume (volume fraction per unit concentration)
extern FArray<float, 1> SEDSG;     // specific gravity of the solids
extern FArray<float, 1> SEDDIAM;   // grain diameter (m), 0 for cohesive classes
extern FArray<float, 1> WSEDCL;    // settling velocity (m/s)
extern FArray<float, 1> SED39F;    // read and echoed only
extern FArray<float, 1> SED39G;    // read and echoed only
extern FArray<float, 1> TAUDEP;    // stress parameter of cohesive deposition and erosion
extern FArray<int, 1> ICOHF9;      // form switch of the cohesive step
extern FArray<int, 1> IDEPOPT;     // deposition option 0..3
extern FArray<int, 1> ISURFERO;    // surface-erosion option (0 for sand classes)
extern FArray<int, 1> IMASSERO;    // mass-erosion option
extern FArray<float, 1> ESURF0;    // reference surface-erosion rate (0 for sand classes)
extern FArray<float, 1> TCSURF0;   // critical stress for erosion (m2/s2)
extern FArray<float, 1> TCBOT;     // second critical stress, compared with the bottom stress
extern FArray<float, 1> EROEXP;    // exponent of the erosion law
extern FArray<float, 1> VRDREF;    // reference void ratio of the erosion scalings
extern FArray<float, 1> SED40H;    // constant of the cohesive step (class 1 used)
extern FArray<int, 1> ISNDBL;      // non-cohesive mode switch (0 for cohesive classes)
extern FArray<int, 1> ISNDM2;      // load mode of the class
extern FArray<float, 1> SHIELDS;   // critical Shields parameter
extern FArray<int, 1> ISNDM6;      // option of the non-cohesive step
extern FArray<int, 1> ISNDM7;      // option of the bed-load routine
extern FArray<float, 1> VRDDEP;    // void ratio of new deposits: VRDCOH cohesive, VRDPOR sand

// Sand classes, n = 1..NSND.
extern FArray<int, 1> ISNDROUSE;   // shear velocity of the Rouse number: 0 USTARBED, else USTSAND
extern FArray<int, 1> ISNDSUSF;    // option of the split into suspended load and bed load, 0..4
extern FArray<int, 1> ISNDUST;     // shear velocity of the split: 0 USTARBED, else USTSAND
extern FArray<float, 1> RSNDSUS;   // threshold ratio of suspended-fraction options 1 and 3
extern FArray<float, 2> BLDCOEF;   // (n, 1..7) coefficients of the bed-load formula
inline int IBEDLOAD = 0;           // bed-load computation (0 off); the last sand row holds
inline int IBLFACE = 0;            // face distribution of bed load; the last sand row holds
inline float BLSLOPE = 0.0f;       // positive: final bed-load correction; the last sand row holds

// ---- Cohesive side files ---------------------------------------------------

// Critical surface-erosion stress per cell and bed layer (L = 1..LC, K = 1..KB).
extern FArray<float, 2> TAUCRL;
inline int NLAYTC = 0;  // layer values per cell record of the counted form

// Cohesive bed properties per property zone.
inline int NSPZONE = 0;          // number of property zones
inline int NSPCOL = 0;           // values per property line (layer groups)
inline float SPFAC = 0.0f;       // factor of property 1 of every zone
extern FArray<float, 1> SPZVAL;  // (zone) one value per zone for the bed initialisation
extern FArray<float, 3> SPTAB;   // (column, zone, property 1..5): 1 erosion rate, 2 critical stress

// ---- Toxic contaminants, NT = 1..NTOX ------------------------------------

extern FArray<int, 1> ITOXICO;    // initial state: 0 uniform, 1 water from file, 2 bed from file, 3 both
extern FArray<int, 1> ITOX43C;    // switch of the bed initialisation and the jet and plume model
extern FArray<float, 1> TOXCON0;  // uniform initial water-column concentration
extern FArray<float, 1> TOXBCON0; // uniform initial bed value
extern FArray<float, 2> TOXRATE;  // (NT, 1..4) rate constants of the toxic kinetics
extern FArray<int, 1> ITXPOPT;    // partitioning: 1 per-class sorption, 2+ carbon-based
extern FArray<float, 1> TOX44C;   // constant of the toxic kinetics
extern FArray<float, 1> TOXMW;    // molecular-weight constant of the transfer kinetics
extern FArray<float, 1> TOX44E;   // constant of the kinetics and the bed toxic solve
extern FArray<float, 1> TOXBDIF;  // bed diffusion constant of the bed toxic solve
extern FArray<float, 1> TOXBMIX;  // particle-mixing rate of the bed (stored as its magnitude)
extern FArray<float, 1> TOXBEX1;  // constant particle-mixing coefficient of the bed (stored as read)
extern FArray<float, 1> TOXBEX2;  // depth of the particle-mixed bed
extern FArray<int, 1> ITOXBMIX;   // 1 when TOXBMIX was given negative
extern FArray<int, 1> ITOXBEX1;   // 1 when TOXBEX1 was given negative
// Particle mixing of the bed from the zone tables of "PARTMIX.INP" and
// "PMXMAP.INP": 1 when the ninth value of the toxic's card-44 record
// (TOXBEX1) was given negative, else 0.
extern FArray<int, 1> IPMXOPT;

// Bed toxic solve options and the toxic and sediment mass-budget output.
inline int ITOXB1 = 0;     // option of the bed toxic solve
inline int ITOXB2 = 0;     // option of the bed toxic solve
inline int ITOXALL = 0;    // 1: write the toxic and sediment budget series
inline int NTOXALLW = 0;   // budget writes per reference period
inline int TOXALLC = 0;    // budget output counter
inline int TOXALLNXT = 0;  // first budget write step: NSTEPREF / NTOXALLW

// Sorption onto the sediment classes, (N, NT).
extern FArray<int, 2> ITXSWC;    // water-column sorption option (0 constant coefficient, 1 power law)
extern FArray<float, 2> TXPCWC;  // water-column partition coefficient
extern FArray<float, 2> TXP2WC;  // second water-column sorption constant
extern FArray<int, 2> ITXSBD;    // bed sorption option (0 none)
extern FArray<float, 2> TXPCBD;  // bed partition coefficient
extern FArray<float, 2> TXP2BD;  // second bed sorption constant

// Organic carbon of the partitioning.
inline int IDOCWC = 0;        // water DOC: 0 uniform DOCWC0, 1 "DOCW.INP"
inline int IPOCWC = 0;        // water POC: 0 uniform, 1 "POCW.INP", 2 fractions from TXDEFW, 3 "FPOCW.INP"
inline int IDOCBD = 0;        // bed DOC: 0 uniform DOCBD0, 1 "DOCB.INP"
inline int IPOCBD = 0;        // bed POC: 0 uniform, 1 "POCB.INP", 2 from TXDEFB, 3 "FPOCB.INP", 4 "FOCB.INP"
inline float DOCWC0 = 0.0f;   // uniform water-column dissolved organic carbon
inline float POCWC0 = 0.0f;   // uniform water-column particulate organic carbon
inline float DOCBD0 = 0.0f;   // uniform bed dissolved organic carbon
inline float POCBD0 = 0.0f;   // uniform bed particulate organic carbon

// Carbon sorption, (phase 1..2, NT): water-column triple and bed triple.
extern FArray<int, 2> ITXC1;    // water-column carbon sorption option
extern FArray<float, 2> TXC1A;  // water-column carbon partition coefficient
extern FArray<float, 2> TXC1B;  // second water-column carbon constant
extern FArray<int, 2> ITXC2;    // bed carbon sorption option
extern FArray<float, 2> TXC2A;  // bed carbon partition coefficient
extern FArray<float, 2> TXC2B;  // second bed carbon constant

// Per-class default particulate organic-carbon fractions, (N, NT).
extern FArray<float, 2> TXDEFW;  // water column
extern FArray<float, 2> TXDEFB;  // bed

// ---- Bed state, per cell, bed layer K = 1..KB and class -------------------
extern RArr3 SEDB, SEDB1;  // cohesive bed mass of class NS, present and previous
extern RArr3 SNDB, SNDB1;  // sand bed mass of class NX
extern RArr3 TOXB, TOXB1;  // bed toxic of NT
extern RArr3 SEDBIC, SNDBIC, TOXBIC;  // initial bed fields read from the bed files
extern IArr1 KBT;          // top bed layer of the cell
extern RArr2 HBED;         // (L, K) bed-layer thickness (m)
extern RArr2 HBED1;        // (L, K) bed-layer thickness of the previous level (m)
extern RArr2 VRDBED, VRDBED1;  // (L, K) bed-layer void ratio, present and previous
// Exchange of the step: volume fluxes of solids and of water through the
// bed surface (m/s), the mass fluxes of each class through the interfaces
// (L, 0..KC, class; interface 0 is the bed-water exchange, KC the surface,
// which carries none) and the bed load
// of each sand class along I and J (L, NX).
extern RArr1 QSBEDF, QWBEDF;
extern RArr3 SEDF, SNDF;
extern RArr2 QSBDLDX, QSBDLDY;
// Bed exchange read by the balance books, per unit area and second (zero
// until the sediment, bed and toxic steps fill them): the rate of bed-level
// change as a water volume rate QMORPH (m3/s, negative when the bed rises),
// the toxic fluxes across the bed surface TOXF (L, 0..KS, NT), into the
// bed layers TOXFB (L, K, NT) and of the in-bed solve TADFLUX (L, NT), the
// bank-erosion fluxes of the bank and channel cells of each class (L, class),
// the net bed-load loss of the top layer QSBLLDXDY and the bed load leaving
// a bed-load boundary cell QSBLOUT (L, NX), and the toxic bed-load sums
// TOXFBLT, TOXBLB (NT).
extern RArr1 QMORPH;
extern RArr3 TOXF, TOXFB;
extern RArr2 TADFLUX;
extern RArr2 TOXFBANK, TOXFCHAN, SEDFBANK, SEDFCHAN, SNDFBANK, SNDFCHAN;
extern RArr2 QSBLLDXDY, QSBLOUT;
extern RArr1 TOXFBLT, TOXBLB;

// ---- Mass-budget series of the first toxic and the sediment classes -------
// Running totals since the start of the run, per cell L, gathered by the
// transport step and the toxic and bed routines while ITOXALL = 1 (zero
// until those routines gather them). Per class: (L, cohesive classes then
// sand classes); per sand class: (L, NX); faces are the cell's west and
// south faces, positive east and north.
extern RArr2 TOXADXC, TOXADYC, TOXBWC, TOXB2WC, TOXW2BC, SEDADXC, SEDADYC;  // per class
// (TOXBWC, TOXB2WC and TOXW2BC hold two more slots: DOC, then POC.)
// Bed-load divergence of the toxic per unit area (L, NT), and the toxic
// moved by bank erosion out of the bank bed, into the channel bed and into
// the channel water per cell (L).
extern RArr2 TOXBLDIV;
extern RArr1 TOXBEBK, TOXBECH, TOXBEWC;
extern RArr2 TOXBLXC, TOXBLYC, SNDBLX, SNDBLY;                              // per sand class
extern RArr1 TOXADXP, TOXADYP, TOXADXD, TOXADYD, TOXSRCP, TOXSRCN, TOXKINL, TOXBWP, TOXBWD;
extern RArr1 TOXBLS1, TOXBLS2, TOXBLS3, TOXB2WP, TOXB2WD, TOXW2BP, TOXW2BD;
extern RArr1 TXBWAD1, TXBWAD2, TXB2WAD1, TXB2WAD2, TXW2BAD1, TXW2BAD2;
// Sorbed fraction of each toxic on each phase in the water column,
// (L, K, phase, NT): the NSED + NSND classes, then DOC and POC.
extern FArray<float, 4> TOXPFW;
// Organic carbon of the bed: dissolved and particulate (L, K) and the
// particulate fraction of each sediment class (L, K, N = 1..NSED + NSND).
// DOCB is the dissolved slot 0 of the class fractions, kept as a field of its
// own. With the bed fractions from "FOCB.INP" (IPOCBD = 4) the toxic
// partitioning fills four class slots, so FPOCB then holds at least four.
extern RArr2 DOCB, POCB;
extern RArr3 FPOCB;
extern RArr2 FOCB;   // (L, K) organic-carbon fraction of the bed ("FOCB.INP", stored as a fraction)
extern RArr2 PFOCB;  // (L, K) second organic-carbon fraction of the bed ("PSEUDO_FOCB.INP")
extern RArr1 ZBRSED; // bed roughness height of the sediment and toxic step (m), "SEDROUGH.INP"

// ---- Initial bed-property fields and layouts of the bed files -------------
extern RArr2 BEDLINIT;  // (L, K) initial bed-layer values of "BEDLAY.INP"
extern RArr2 BEDBINIT;  // (L, K) initial bulk densities of "BEDBDN.INP"
extern RArr2 BEDDINIT;  // (L, K) initial values of "BEDDDN.INP"
extern IArr1 ITXBFMT;   // (NT) layout value of each toxic block of "TOXB.INP"
extern IArr1 ISEDBFMT;  // (NS) layout value of each class block of "SEDB.INP"
extern IArr1 ISNDBFMT;  // (NX) layout value of each class block of "SNDB.INP"
inline int IBLAYFRM = 0;  // form of "BEDLAY.INP"; 0 or less: not given
inline int IBBDNFRM = 0;  // form of "BEDBDN.INP"
inline int IBDDNFRM = 0;  // form of "BEDDDN.INP"
extern IArr1 ICONSMAP;  // consolidation zone of the cell ("CONSOLMAP.INP")

// ---- Bed-load boundary cells ("SEDBLBC.INP"), M = 1..NSBLBC ----------------
inline int NSBLBC = 0;   // bed-load boundary cells
extern IArr1 LSBLBCU;    // the boundary cell
extern IArr1 LSBLBCD;    // its companion cell, 0 for none
extern IArr1 KSBLBC;     // code of the boundary for the bed-load step

// ---- Fields of the sediment step read by the transport step ----------------
// Factor on the source flux of the auxiliary cohesive field SEDAUX, (L, K),
// set by the cohesive settling step (1 until it runs).
extern RArr2 AUXFAC;

// ---- Bed and sediment fields the output writers read ----------------------
// Owned by the bed, sediment and toxic steps; zero until those steps fill them.
extern RArr1 HBEDT;       // total bed thickness of the cell (m)
extern RArr1 ZBEDB;       // elevation of the bottom of the bed (m)
extern RArr2 PORBED;      // (L, K) porosity of bed layer K
extern RArr2 BDENBED;     // (L, K) bulk density of bed layer K
extern RArr3 BEDVFRAC;    // (L, K, N) volume fraction of sediment class N in bed layer K
extern RArr1 TAUBED;      // bed shear stress of the sediment processes (m2/s2)
extern RArr2 CQSX, CQSY;  // (L, NX) bed-load concentrations across the west and south face (g/m3)
extern RArr2 SNDEQCL;     // (L, NX) near-bed equilibrium concentration of sand class NX
// (L, NX) net bed-load export of sand class NX (g/m2/s): the bed-load loss
// of the top layer QSBLLDXDY, one storage under both names.
inline RArr2& SNDFBL = QSBLLDXDY;
// Floc size (m) and bottom-layer settling velocity (m/s) of the one-layer
// floc laws 98 and 99, (L, K) with the state in column K = 1: the same
// storage as the auxiliary cohesive fields SEDAUX2 and SEDAUX3 (start values
// 0.0004 and 8.0E-5, the size 0.001 after a restart).
inline RArr2& FLOCSIZE = SEDAUX2;
inline RArr2& WSETOUT = SEDAUX3;
// Toxic partition fractions: particulate, freely dissolved and complexed
// with dissolved organic carbon, in the water column (L, K, NT) and in the
// bed (L, K bed layer, NT); TOXPFTB is the bed particulate fraction.
extern RArr3 TOXPFTW, TOXFDW, TOXCDW;
extern RArr3 TOXPFTB, TOXFDB, TOXCDB;

// ---- Bed layers built at start-up and kept by the bed-layer step ----------
// Per cell and bed layer (L, K = 1..KB) unless said otherwise.
extern RArr2 PORBED1, BDENBED1;   // porosity and bulk density at the start of the sediment step
extern RArr2 VRDBED0;             // void ratio of the layer when the bed was built
extern RArr2 SDENBED;             // density of the solids of the layer (kg/m3)
extern RArr3 BEDVFRAC1;           // (L, K, N) class volume fractions at the start of the step
extern RArr2 VDRBEDSED, VDRBEDSND;  // void ratios of the cohesive and of the sand share of the layer
// Erosion properties of the cohesive bed: critical stress (m2/s2) and rate
// of surface and of mass erosion; the second critical stress and the
// erosion exponent of the cell's property zone.
extern RArr2 TAUCRSURFA, ERATESURFA, TAUCRMASSA, ERATEMASSA;
extern RArr2 SSCTAU2, SSCEXP;
extern IArr1 SSCZONE;  // cohesive property zone of the cell ("SSCOHSEDPMAP.INP")
extern RArr1 SSCFACT;  // erosion-rate factor of the cell (1 when the map gives none)
// (L, K, phase, NT) sorption weight of each toxic on each phase of the bed:
// the cohesive classes, the sand classes, dissolved and particulate carbon.
extern FArray<float, 4> TOXPFB;
extern RArr3 SEDBINI, SNDBINI;  // bed class masses as the bed was built (g/m2)
// (L, 0..KB) upward pore-water discharge through the top of each bed layer
// (m/s); interface 0 carries the inflow through the bottom of the bed.
extern RArr2 QPWBED;
// ---- The cohesive sediment step ------------------------------------------
// The settling velocities WSETCOHA of every class, the sediment step
// DTSED, DTSEDI, the erosion factor SEDRFAC, the cohesive volume fraction
// VFRCOH and the generalized-vertical layer shares GVCDZA are prepared with
// the other values of one sediment step in state/sediment_step.hpp; where
// the anti-diffusive correction runs, the interior entries of WSETCOHA hold
// its velocities after the step.
// Running sums of the erosion (positive) and deposition (negative) mass of
// each cohesive class through the bed surface (g/m2), (L, NS).
extern RArr2 SEDFDTAP, SEDFDTAN;
inline float RSNDDEN = 0.0f;  // specific volume of the class being moved, 1 / (1e6 SEDSG) (m3/g)
inline float FLOCCHG = 0.0f;  // last change of the version-2 floc-size iteration (m)
// Further values the sediment and toxic step prepares before the cohesive
// step: the concentration above which the whole settling flux of the bottom
// layer deposits (g/m3), the weight 4/pi of the wave-current cross term, the
// bottom-layer speed at the cell centre (m/s), the factor of the cell-centre
// velocity that gives the current direction and the concentrations at the
// start of the step (L, K, NS).
inline float SEDMIXGM = 0.0f, FOURBYPI = 0.0f;
extern RArr1 UBEDMAG, CCVFAC;
extern RArr3 SEDSAV;
// Squared half inverse spacing 0.25 DZIG**2 of interface k of the
// generalized-vertical arrangement moved down to layers 1..N, (L, 1..KC).
extern RArr2 GVCDZC;
// Work planes of the anti-diffusive re-solve, (L, K): lower, main and upper
// coefficients, right side, solution and elimination factors.
extern RArr2 SEDTDA, SEDTDB, SEDTDC, SEDTDR, SEDTDX, SEDTDG;

// Bank erosion of the step, per bank-channel pair (NP = 1..NBEPAIR): mass
// rates (g/m2/s) of each class lost by the bank cell's top layer (BK, per
// bank-cell area), lost by the channel cell's top layer (CH, negative: a
// gain) and gained by the channel cell's bottom water layer (WC, both per
// channel-cell area), (NP, NS) cohesive, (NP, NX) sand, (NP, NT) toxic; and
// the volume rates of solids and pore water (m/s) leaving the bank bed,
// the channel bed and entering the channel's water column.
extern RArr2 BESEDBK, BESEDCH, BESEDWC, BESNDBK, BESNDCH, BESNDWC, BETOXBK, BETOXCH, BETOXWC;
extern RArr1 BEVOLSBK, BEVOLWBK, BEVOLSCH, BEVOLWCH, BEVOLSWC, BEVOLWWC;
inline float DMAXSND = 0.0f;  // largest grain diameter of the sand classes (m)
inline float HLAYMIN = 0.0f;  // smallest bed-layer thickness of the current sediment step (m)

}  // namespace tamo
