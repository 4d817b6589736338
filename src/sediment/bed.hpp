// The layered sediment bed: the organic-carbon fraction of each class, the
// layer management of every sediment step, and the small layer relations
// that the bed set-up and the layer step share.
#pragma once

namespace tamo {

namespace io {
class Unit;
}

// Organic-carbon fraction FPOCB of each of the first four sediment classes
// of a bed layer from its class volume fractions BEDVFRAC, rescaled so that
// the composition-weighted sum equals the layer's bulk fraction PFOCB; each
// class value is at most 1. Mode 0: every occupied layer of every cell;
// mode 1: the top layer only; any other mode: nothing.
void FOCBCLASS(int mode);

// Keeps the bed layers of every cell within their thickness bounds after a
// sediment step: splits a top (or parent) layer thicker than HBNOM +
// HLAYMIN, merges the bottom layers of a full column, absorbs a top layer
// thinner than HLAYMIN, and recomputes the bulk density of every layer.
// Reads the controls TRANSW, IBEDLAYM, HBNOM, HBACT, ICONSOL, TCONSOL,
// DMAXSND and the bed fields; writes KBT, HBED, VRDBED, PORBED, SEDB, SNDB,
// TOXB, SEDBT, SNDBT, BEDVFRAC, FPOCB, POCB, DOCB, BDENBED, HLAYMIN (and
// VRDBED0, SDENBED on a split with ICONSOL = 1, TCONSOL < 0). With the active
// layer (IBEDLAYM >= 2) and ISEDDIAG = 1 each change is logged to diag, the
// diagnostics stream "SSEDTOX0.DIA" that the sediment step holds open
// (nothing is logged without one).
void BEDLAYER(io::Unit* diag = nullptr);

namespace bed {

// Sums SEDBT, SNDBT of layer K of cell L over the classes whose transport is
// on (cohesive TRANSW(6) > 0, sand TRANSW(7) > 0); 0 for a kind that is off.
void layer_totals(int L, int K);

// Bulk density (kg/m3) of a layer of porosity por, thickness h (m) and solids
// mass m (g/m2): 1000 por + 0.001 m / h, 0 for a layer without thickness.
inline float bulk_density(float por, float h, float m) {
  return h > 0.0f ? 1000.0f * por + 0.001f * m / h : 0.0f;
}

}  // namespace bed

}  // namespace tamo
