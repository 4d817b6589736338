// What the writers of versions 6 and 7 of the box-model water-quality
// linkage share: the control values of "TAMO.WSP", the face list of the
// period records (fixed at the first call), the exchange file "WASPB.OUT"
// with its pore-water field, the period flow list of "WASPD.OUT" and the
// dispersion written beside each face's flow.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "linkage/wasp.hpp"

namespace tamo::wasp67 {

constexpr int kBoundary = 8;  // linkage cell type of an open-boundary cell
constexpr std::string_view kTitleB = "DATA GROUP B: EXCHANGE COEFFICIENTS";
constexpr std::string_view kTitleC = "DATA GROUP C: VOLUMES";

// The values of "TAMO.WSP", kept from the first call on.
struct Controls {
  wasp::SegmentCard seg;  // IVOLH1, IVOLH2, RVOLH1, RVOLH2, VOLC1..VOLC4
  int iexchh = 0;
  float exchf2 = 0, exchf3 = 0;
  int ihexch = 0;   // 1: horizontal exchanges in "WASPB.OUT"
  int ihydfmt = 0;  // 3: text hydrodynamic file, 4: unformatted
  int iflowh2 = 0;
  float flowf1 = 0, flowf2 = 0;
  std::string flowtxt;
  int iwspdout = 0;  // 1: "WASPD.OUT"
  int iwspdhd = 0;   // the descriptive records of "WASPDHD.OUT"
  float hbenth = 0;  // benthic thickness (m)
  float volhf = 0;
  float ebenth = 0;  // pore-water exchange coefficient (m2/s)
  float sedtf[3] = {0, 0, 0};
};
inline Controls wsp;

// Reads the four groups; an exchange switch other than 0 or 1 stops the run.
void read_controls();

// The faces of the flow lists and hydrodynamic files: per layer the west
// faces (each with its east boundary face) and the south faces (each with
// its north boundary face) of the set-up switches, then the interfaces
// where SWVEL is 1. Filled at the first call.
inline std::vector<wasp::Exchange> faces;
// The flow table of one call, sized at the first call.
inline std::vector<wasp::Entry> table;
void list_faces();

// The number of linkage cells whose switch is 1.
int cells_with(const RArr1& mask);

// "WASPB.OUT": the exchanges of the first period (horizontal ones when
// asked for, where the faces are open now), then the pore-water field.
void write_exchanges();

// Appends the period flow list to "WASPD.OUT" (recreated with its header
// on the first call); scaled writes the flows with one digit before the
// point. The entries stay in the table.
void write_flows(bool first, float f, bool scaled);

// The dispersion beside a face's flow: that of the column's own west or
// south face (which a boundary face carries too) where that face is open
// now, that of the interface where PBMASK is 1; else 0.
float face_dispersion(const wasp::Exchange& e);

inline bool text_file() { return wsp.ihydfmt == 3; }
inline bool binary_file() { return wsp.ihydfmt == 4; }

inline const char* const kZeros = "(16I5)";
void write_zeros(io::Unit& u);

}  // namespace tamo::wasp67
