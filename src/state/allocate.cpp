/*
 * Turns the counts and switches of the input into storage for the model's fields. size_cell_fields
 * fixes the cell and layer extents, field_extents combines them with the class counts into usable
 * bounds, and allocate_cell_fields sizes the fields by them, handing the last groups to their own
 * allocators. Optional groups ask a predicate that reads the run switches at the moment of the
 * call, so switches and counts must hold their final values before the sizing starts. The grid
 * maps depend on ICOLS and JROWS alone and are sized apart from the rest.
 */
#include "state/allocate.hpp"

#include <algorithm>
#include <limits>
#include <new>
#include <string>

#include "platform/stop.hpp"
#include "state/analysis.hpp"
#include "state/balance.hpp"
#include "state/bed.hpp"
#include "state/constituents.hpp"
#include "state/controls.hpp"
#include "state/drivers.hpp"
#include "state/external.hpp"
#include "state/flow.hpp"
#include "state/geometry.hpp"
#include "state/grid.hpp"
#include "state/hydro.hpp"
#include "state/mixing.hpp"
#include "state/output.hpp"
#include "state/residual.hpp"
#include "state/restart_fields.hpp"
#include "state/sedtox.hpp"
#include "state/sizes.hpp"
#include "state/transport.hpp"
#include "state/work.hpp"

namespace tamo {

void allocate_grid_maps() {
  // The product is formed in 64 bits because it can pass the int range before storage is
  // requested: 50000 by 50000 cells give 50002 * 50002 = 2500200004 slots, above 2147483647.
  const long long slots =
      (static_cast<long long>(std::max(ICOLS, 0)) + 2) * (static_cast<long long>(std::max(JROWS, 0)) + 2);
  try {
    // A slot count beyond int is thrown as the exception of a failed allocation, so both cases end
    // in the one message below.
    if (slots > std::numeric_limits<int>::max()) throw std::bad_alloc();
    const Dim ci(0, std::max(ICOLS, 0) + 1);
    const Dim cj(0, std::max(JROWS, 0) + 1);
    IJCT.allocate(ci, cj);
    IJCTCLT.allocate(ci, cj);
    LIJMAP.allocate(ci, cj);
    LIJCLT.allocate(ci, cj);
  } catch (const std::bad_alloc&) {
    fatal(" THE GRID OF " + std::to_string(ICOLS) + " COLUMNS BY " + std::to_string(JROWS) +
              " ROWS OF CARD 9 IS TOO LARGE FOR THE CELL MAPS",
          {6, 8, 7});
  }
}

FieldExtents field_extents() {
  FieldExtents e{};
  e.n = std::max(NCELLM, 1);
  e.k = std::max(NLAYM, 1);
  // A single layer has no interior interface but keeps one slot: k = 1 gives ks = 1, k = 8 gives
  // ks = 7.
  e.ks = std::max(e.k - 1, 1);
  e.nsed = std::max(NSED, 1);
  e.nsnd = std::max(NSND, 1);
  e.ntox = std::max(NTOX, 1);
  // Summed from the raw counts, since nsed + nsnd would include placeholder slots: NSED = 2 and
  // NSND = 0 give nsed = 2, nsnd = 1 and nclass = 2.
  e.nclass = std::max(NSED + NSND, 1);
  e.kb = std::max(KB, 1);
  e.nc = std::max(NCMAX, 1);
  return e;
}

bool gvc_layer_fields_needed() { return IGVC == 1; }

bool residual_fields_needed() { return IRESAVG != 2 || IRESTRAN > 0 || NPRESPRT > 0 || IDISP > 0; }

namespace {

// The decision comes in as an argument so that one caller can follow the IGVC switch and the other
// can force storage; with false, the tables give up what they hold.
void size_gvc_layer_fields(bool gvc) {
  const FieldExtents e = field_extents();
  for (FArray<bool, 2>* a : {&LGVCP, &LGVCU, &LGVCV}) allocate_if(gvc, *a, e.n, e.k);
  for (RArr2* a : {&SUBK1, &SUBK2, &SUBK3, &SUBK4, &SVBK1, &SVBK2, &SVBK3, &SVBK4, &BINTGVC, &BMOMGVC, &BDEPGVC})
    allocate_if(gvc, *a, e.n, e.k);
  for (RArr2* a : {&SWBK1, &SWBK2}) allocate_if(gvc, *a, e.n, Dim(0, e.k));
}

}  // namespace

void allocate_gvc_layer_fields() { size_gvc_layer_fields(gvc_layer_fields_needed()); }

void ensure_gvc_layer_fields() {
  const FieldExtents e = field_extents();
  // LGVCP stands for the whole group, because its tables are sized together. Passing true bypasses
  // the IGVC switch, and when both extents match the tables keep their values.
  if (LGVCP.extent(1) != e.n || LGVCP.extent(2) != e.k) size_gvc_layer_fields(true);
}

bool sediment_fields_needed() { return NSED + NSND > 0 || TRANSW(6) > 0 || TRANSW(7) > 0 || IMUDVIS > 0; }
bool toxic_fields_needed() { return NTOX > 0 || TRANSW(5) > 0; }
bool bed_fields_needed() { return sediment_fields_needed() || toxic_fields_needed(); }
bool water_quality_fields_needed() { return TRANSW(8) > 0; }
bool leapfrog_turbulence_fields_needed() { return I2TLMODE == 0 || I1DCHAN > 0; }
bool closure_b2_fields_needed() { return ITURBOPT == 2 || CLASSOPT(0) >= 2; }
bool upwind_tables_needed() { return I1DCHAN == 0 && (IDTDHDT != 0 || (ITOXALL == 1 && NTOX >= 1)); }

void size_cell_fields() {
  // Both extents must be set before the call below, because field_extents reads NCELLM and NLAYM,
  // not LC and KC.
  NCELLM = LC;
  NLAYM = std::max(KC, 1);
  allocate_cell_fields();
}

void allocate_class_fields() {
  // The names bind by position, so they must follow the declaration order of FieldExtents; two
  // swapped names would still compile and give arrays the wrong bounds.
  [[maybe_unused]] const auto [n, k, ks, nsed, nsnd, ntox, nclass, kb, nc] = field_extents();
  // Classes of the water column and the bed, each kind only in a run that
  // has it. The class-1 carbon fractions FPOCW, FPOCB stay in every run:
  // the toxic partitioning of a run without toxics still weighs by them.
  const bool sed = sediment_fields_needed(), tox = toxic_fields_needed(), bed = bed_fields_needed();
  // When IMUDVIS alone makes sed true, nsed is still 1, so class 1 has storage and reads as zero
  // until something fills it.
  for (RArr3* a : {&SED, &SED1}) allocate_if(sed, *a, n, k, nsed);
  for (RArr3* a : {&SND, &SND1}) allocate_if(sed, *a, n, k, nsnd);
  for (RArr3* a : {&TOX, &TOX1}) allocate_if(tox, *a, n, k, ntox);
  FPOCW.allocate(n, k, nclass);
  for (RArr3* a : {&SEDB, &SEDB1, &SEDBIC}) allocate_if(sed, *a, n, kb, nsed);
  for (RArr3* a : {&SNDB, &SNDB1, &SNDBIC}) allocate_if(sed, *a, n, kb, nsnd);
  for (RArr3* a : {&TOXB, &TOXB1, &TOXBIC}) allocate_if(tox, *a, n, kb, ntox);
  for (RArr2* a : {&DOCB, &POCB}) allocate_if(bed, *a, n, kb);
  // IPOCBD = 4 needs at least four columns here: one cohesive and one sand class give nclass = 2
  // but four columns, while six classes keep six.
  FPOCB.allocate(n, kb, IPOCBD == 4 ? std::max(nclass, 4) : nclass);
  allocate_bed_fields();
  allocate_sediment_step_fields();
  allocate_sedtox_fields();
}

void allocate_cell_fields() {
  [[maybe_unused]] const auto [n, k, ks, nsed, nsnd, ntox, nclass, kb, nc] = field_extents();
  const Dim kint(0, k);

  for (IArr1* a : {&IL, &JL, &LCTYPE, &LNCELL, &LSCELL, &LNECELL, &LNWCELL, &LSECELL, &LSWCELL,
                   &ISRED, &IREDOF, &IBLKOF, &IVEGTYP, &FCZONE, &KGVCP, &KGVCU, &KGVCV, &IDRY,
                   &KBT})
    a->allocate(n);

  for (RArr1* a :
       {&DXCELL,  &DYCELL,  &HSTATIC, &BELV,    &BELV1,   &ZROUGH,  &ZROUGHEFF, &BELAGW,
        &HSTATCOR, &DXFACU, &DYFACU,  &DXFACV,  &DYFACV,  &HSTATU,  &HSTATV,    &RDXFACU,
        &RDYFACU, &RDXFACV, &RDYFACV, &AREAU,   &AREAV,   &RAREAU,  &RAREAV,    &CELLAREA,
        &RCELLAREA, &FCONDU, &FCONDV, &GCONDU,  &GCONDV,  &HWFACU,  &HWFACV,    &HWFACU1,
        &HWFACV1, &GFACU,   &GFACV,   &SUB,     &SVB,     &SUBINI,  &SVBINI,    &SUBWD,
        &SVBWD,   &SFULLC,  &FAREA,   &PBMASK,  &SWVEL,   &SMOMU1,  &SMOMU2,    &SMOMU3,
        &SMOMV1,  &SMOMV2,  &SMOMV3,  &SCONC,   &STBX,    &STBY,    &UCWGTE,    &UCWGTW,
        &VCWGTN,  &VCWGTS,  &HWETU,   &HWETV,   &HDRYU,   &HDRYV,   &DLONG,     &DLAT,
        &ROTEU,   &ROTEV,   &ROTNU,   &ROTNV,   &WINDFAC, &CORIOLIS, &CORNCOEF, &FLDANG1,
        &FLDANG2, &DYDI,    &DXDJ,    &GVCSCL,  &GVCSCU,  &GVCSCV,  &GVCSCLI,   &GVCSCUI,
        &GVCSCVI, &HP,      &H1P,     &H2P,     &HU,      &H1U,     &HV,        &H1V,
        &RHP,     &RHU,     &RHV,     &RH1U,    &RH1V,    &HPWQ,    &HPWQ1,     &HPCOR,
        &P,       &P1,      &UHDYE,   &UHDY1E,  &UHDY2E,  &VHDXE,   &VHDX1E,    &VHDX2E,
        &FUHDYE,  &FVHDXE,  &CC,      &CS,      &CW,      &CE,      &CN,        &CCI,
        &FP,      &CGCC,    &CGCS,    &CGCW,    &CGCE,    &CGCN,    &CGFP,      &CGCCI})
    a->allocate(n);
  LMAPFLD.allocate(n);
  WETMASK.allocate(n);

  // Per cell and layer.
  for (RArr2* a : {&U,    &U1,   &U2,    &V,     &V1,    &V2,     &UHDY,    &UHDY1,  &UHDY2,
                   &VHDX, &VHDX1, &VHDX2, &BUOY, &BUOY1, &SAL,    &SAL1,    &TEM,    &TEM1,
                   &DYE,  &DYE1, &SFL,   &SFL1,  &SEDAUX, &SEDAUX2, &SEDAUX3, &DOCW,   &POCW})
    a->allocate(n, k);
  BUOYZERO = false;
  allocate_gvc_layer_fields();
  // Interior interfaces 1..KS and all interfaces 0..KC.
  for (RArr2* a : {&AV, &AB, &RAVU, &RAVV}) a->allocate(n, ks);
  // Bounds 0..k hold one slot more than the layers: k = 8 gives nine, against seven in the ks
  // fields above.
  for (RArr2* a : {&W, &W1, &W2, &QQ, &QQ1, &QQLEN, &QQLEN1, &TURBLEN}) a->allocate(n, kint);
  for (RArr2* a : {&QQ2, &QQLEN2}) allocate_if(leapfrog_turbulence_fields_needed(), *a, n, kint);
  allocate_class_fields();

  allocate_work_arrays();
  allocate_mixing_fields();
  allocate_residual_fields();
  allocate_analysis_fields();
  allocate_balance_fields();
  allocate_driver_fields();
  allocate_restart_fields();
  allocate_forcing_fields();
  allocate_flow_fields();
  allocate_external_fields();
  allocate_transport_fields();
  allocate_output_fields();
}

}  // namespace tamo
