// Storage of the model fields that are sized by the grid and by the cell,
// layer, class and bed-layer counts of the input.
#pragma once

namespace tamo {

// Sizes the grid maps IJCT, IJCTCLT, LIJMAP and LIJCLT to the grid of card 9
// (I = 0..ICOLS+1, J = 0..JROWS+1, the outer ring land) and clears them.
void allocate_grid_maps();

// The sizing step of the start-up, once the cell map has confirmed the cell
// count: the extents NCELLM = LC (the water cells and the two dummy cells)
// and NLAYM = KC (at least 1) are set here and nowhere else in a run, and
// every per-cell and per-cell-layer field is allocated by them.
void size_cell_fields();

// Sizes every per-cell field (cells 1..NCELLM), per-layer field (layers
// 1..NLAYM), interface field (0..NLAYM), class and bed field, and the shared
// work arrays, all cleared to zero. Called once the cell count is known.
void allocate_cell_fields();

// The extents every group sizes its fields with, each at least 1: cell
// slots, layers, interior interfaces, the class counts (cohesive, sand,
// toxic, and sediment classes together), bed layers and constituents.
struct FieldExtents {
  int n, k, ks, nsed, nsnd, ntox, nclass, kb, nc;
};
FieldExtents field_extents();

// Whether a group of fields is needed, from the switches of the master input
// (each group's allocation asks its own; a field a run does not need is
// left with no storage, so that a member reading it is caught by the checked
// build). A member that comes to need a group adds its switch here.
//
// The per-layer residual sums and the stored face fluxes of the transport:
// a run that averages (IRESAVG 0 or 1), runs on a residual file (IRESTRAN),
// prints the averages (NPRESPRT) or analyses dispersion (IDISP).
bool residual_fields_needed();

// The per-layer tables of generalized vertical layers: the layer switches of
// the cells and faces (LGVCP, LGVCU, LGVCV), the face and interface masks
// (SUBK1..4, SVBK1..4, SWBK1, SWBK2) and the layer moments of the external
// buoyancy force (BINTGVC, BMOMGVC, BDEPGVC): only on a grid of generalized
// layers (IGVC = 1). On sigma layers every layer is active and the faces
// take SUB and SVB; the per-cell bottom layers KGVCP, KGVCU, KGVCV (1) and
// stretch factors GVCSCL.. (1) stay, which the shared kernels read as such.
bool gvc_layer_fields_needed();
void allocate_gvc_layer_fields();
// Sizes them, zero, for the set-up of generalized layers when they are not
// sized to the grid yet; keeps them otherwise (so that they hold on a grid
// whose cells were sized before its vertical grid was chosen).
void ensure_gvc_layer_fields();

// The cohesive and sand classes of the water column and the bed and the
// fields of the sediment step: a run with sediment classes (NSED + NSND > 0)
// or with the sediment step switched on (TRANSW(6) or TRANSW(7) > 0), or
// with the bottom stress of the mud viscosity (IMUDVIS > 0, which reads the
// near-bed concentration of class 1).
bool sediment_fields_needed();
// The toxics of the water column and the bed and their partition
// fractions: a run with toxics (NTOX > 0 or TRANSW(5) > 0).
bool toxic_fields_needed();
// The bed layers (thickness, void ratio, porosity, density, class
// fractions, organic carbon): a run with sediment or with toxics.
bool bed_fields_needed();
// The water-quality transport fields: a run with water quality (TRANSW(8) > 0).
bool water_quality_fields_needed();
// The advected turbulence level of the leapfrog passes (QQ2, QQLEN2): a
// run of the three-time-level drivers (I2TLMODE = 0) or of the channel
// network; a two-level pass advects the entry level and never reads them.
bool leapfrog_turbulence_fields_needed();
// The upwind cell and layer tables of the transport (LUPU, LUPV, KUPW),
// read by the wet-cell form of the upwind fluxes (IDTDHDT != 0) and by the
// advective budget sums of the sediment and toxic classes (ITOXALL = 1 with
// toxics); never on the channel network, whose passes form their upwind
// fluxes from the flows directly.
bool upwind_tables_needed();
// The stability constant B2 of each interface (TURBB2), read by closure 2
// (ITURBOPT = 2) and by the buoyancy variance of the turbulence transport
// (CLASSOPT(0) >= 2); closure 1 with no variance never reads it.
bool closure_b2_fields_needed();

// Sizes a field of a group to the given bounds, cleared, when the run's
// switches use the group; otherwise leaves it without storage (size 0), so
// that a member reading it is stopped by the checked build and no field of
// an earlier grid stays behind. ensure_if keeps a field that has the bounds
// already, with its values.
template <class A, class... D>
void allocate_if(bool used, A& a, D... dims) {
  if (used)
    a.allocate(dims...);
  else
    a.deallocate();
}
template <class A, class... D>
void ensure_if(bool used, A& a, D... dims) {
  if (used)
    a.ensure(dims...);
  else
    a.deallocate();
}

// The per-cell fields of the forcing routines: volume sources, wind
// components and stress coefficients, kernel weights (cells 1..NCELLM).
void allocate_forcing_fields();

// The jet tables of cards 27 to 31 for NQJPIJ jets (one slot at least),
// max(KC, 1) layers, constituents 1..NCMAX and series columns 0..NCMAX.
void allocate_jet_tables();

// The classes of the water column and the bed (sediment, toxics, organic
// carbon) and the fields of the bed, sediment and sediment-toxic steps, each
// kind sized by the switches above.
void allocate_class_fields();

// The bed fields of the bed set-up and the bed-layer step (state/bed.hpp):
// layer properties, erosion properties, zones, bed toxic phases.
void allocate_bed_fields();

// The fields of the sediment step and the sand step (state/sediment_step.hpp).
void allocate_sediment_step_fields();

}  // namespace tamo
