// Residual averaging: the accumulators of the period means that CALMMT
// builds from the step-by-step hydrodynamics, and the results it hands to
// the residual print, the stored residual transport files and the linkage
// writers.
//
// During an averaging period every accumulator holds a running sum of its
// source field, each pass weighted by the base steps it stands for; at the
// period end the sums are scaled into means, which stand until the next
// period starts. Per-cell arrays hold cells 1..LC, layer arrays layers
// 1..KC, interface arrays the interfaces 0..KC (the top of layer K; 0 at the
// bed and at the surface, and all of them 0 in a one-layer run).
#pragma once

#include "platform/farray.hpp"

namespace tamo {

// ---- Per cell -------------------------------------------------------------
extern RArr1 HLPF;      // water depth (m); cells 1 and LC hold DEPMIN
extern RArr1 QSUMELPF;  // total volume source of the cell (m3/s)
extern RArr1 UELPF;     // depth-averaged east velocity at the cell centre (m/s)
extern RArr1 VELPF;     // depth-averaged north velocity (m/s)
extern RArr1 RAINLPF;   // rainfall volume rate (m3/s)
extern RArr1 EVPSLPF;   // surface-water evaporation volume rate (m3/s)
extern RArr1 EVPGLPF;   // groundwater evaporation volume rate (m3/s)
extern RArr1 RINFLPF;   // infiltration volume rate (m3/s)
extern RArr1 GWLPF;     // groundwater exchange volume rate (m3/s)
extern RArr1 QSBEDLPF;  // volume flux of solids through the bed surface (m3/s)
extern RArr1 QWBEDLPF;  // volume flux of water through the bed surface (m3/s)

// ---- Per cell and layer ---------------------------------------------------
extern RArr2 SALLPF, TEMLPF, DYELPF, SFLLPF;  // salinity, temperature, dye, behaving tracer
extern RArr2 AHULPF, AHVLPF;  // horizontal diffusivity at the west and south face (m2/s)
extern RArr2 UHLPF, VHLPF;    // layer flow per unit width at the west and south face (m2/s)
extern RArr2 QSUMLPF;         // layer volume source (m3/s)
extern RArr2 ULPF, VLPF;      // layer velocities at the faces (m/s); long periods only

// ---- Per cell and interface ----------------------------------------------
extern RArr2 WLPF;      // vertical velocity (m/s)
extern RArr2 ABLPF;     // vertical diffusivity (m2/s), times the depth in short periods (m3/s)
extern RArr2 ABSALLPF;  // diffusivity times the salinity step across the interface

// ---- Lagrangian correction of long periods --------------------------------
// Running displacements since the period start (never scaled): x and y at
// the faces (m), vertical at the interfaces (m).
extern RArr2 UTLPF, VTLPF, WTLPF;
// Time-weighted velocities: each pass adds t x velocity, t the time of the
// middle of the pass since the period start (m).
extern RArr2 UTTLPF, VTTLPF, WTTLPF;
// Velocity-displacement correlations: at the south-west corner of a layer
// (u times the y displacement), at the interfaces of the U face (w times the
// x displacement) and of the V face (v times the vertical displacement);
// after the period end, less the part that the mean velocity gives, they are
// the components of the vector potential of the correction (m2/s).
extern RArr2 CORUVLPF, CORWULPF, CORVWLPF;
// The correction transports, the curl of that vector potential: per unit
// width at the faces (m2/s) and the vertical velocity at the interfaces (m/s).
extern RArr2 UCORLPF, VCORLPF, WCORLPF;
// ---- Three-level runs ------------------------------------------------------
// The layer flows through the west and south faces (m3/s), the vertical
// velocity at the interfaces (m/s) and the volume source of the cell (m3/s)
// whose continuity over one step gives the latest change of depth, HP - H1P,
// of a three-level run: a leapfrog step of mean flow F leaves 2 F less them,
// a correction step its own mean. Through them a correction step's share
// of the period means moves the mean of the two latest depths as a
// leapfrog step's does. Kept from period to period; sized only when
// step_flows_tracked().
extern RArr2 UHDYSTEP, VHDXSTEP, WSTEP;
extern RArr1 QSUMESTEP;
// A three-level run on the sigma or generalized layers that averages
// without the eutrophication-model linkage (whose calls fall inside the
// step).
bool step_flows_tracked();

// Period vector potential read by the transport-only mode: the vertical
// component at the south-west corner of each layer (m3/s) and the x and y
// components at the south and west face of each interface (m2/s).
extern RArr2 VPZLPF, VPXLPF, VPYLPF;

// ---- Sediment and toxic means ---------------------------------------------
extern RArr3 SEDLPF, SNDLPF, TOXLPF;  // (L, K, member) concentrations
extern FArray<float, 4> TOXPFLPF;     // (L, K, class of NSED + NSND, NT) sorbed fraction
extern RArr3 SEDBLPF, SNDBLPF;        // (L, bed layer, member) bed masses
extern RArr3 TOXBLPF;                 // (L, bed layer, NT) bed toxic
extern RArr3 SEDUFLPF, SEDVFLPF;      // (L, K, NS) advective plus limiter flux, west and south face
extern RArr3 SEDWFLPF;                // (L, interface, NS) the same through the top of the layer
extern RArr3 SNDUFLPF, SNDVFLPF, SNDWFLPF;  // the same for the sand members
extern RArr2 SEDBFLPF, SNDBFLPF;      // (L, member) bed-water exchange flux times the cell area
extern RArr2 QSBLXLPF, QSBLYLPF;      // (L, NX) bed load along I and J
extern RArr2 SEDQLPF, SNDQLPF;        // (L, member) load carried by the flow-series sources

// ---- Flow-series means ----------------------------------------------------
extern RArr2 QSERTPLPF, QSERTNLPF;  // (K, series) inflowing and outflowing parts of the flow series
extern RArr2 QCTLLPF;               // (K, structure) control-structure flows
extern RArr1 QWRSLPF;               // (series) withdrawal-return series flows
extern RArr1 QCHANULPF, QCHANVLPF;  // (link) flows of the sub-grid channel links

// ---- Results handed over at a period end ----------------------------------
// Depth-integrated mean flows through the west and south face (m3/s).
extern RArr1 QULPF, QVLPF;
// Bed totals (L, bed layer) and water-column totals (L, K) of the cohesive
// and the sand classes.
extern RArr2 SEDBTLPF, SNDBTLPF, SEDTLPF, SNDTLPF;
// Mean flows across the west, east, south and north open boundaries (m3/s),
// Eulerian and of the Lagrangian correction.
inline float QXW = 0, QXE = 0, QYS = 0, QYN = 0;
inline float QXWVP = 0, QXEVP = 0, QYSVP = 0, QYNVP = 0;

// 1 from the pass in which the averaging ends a period (the accumulators
// hold means) until the next period starts; 0 while sums are building up.
inline int IMMTMEAN = 0;

// Sizes the accumulators to the cell, layer, class, bed-layer, series and
// link counts, all zero. Called once from the allocation of the cell fields.
void allocate_residual_fields();

}  // namespace tamo
