// Sediment roughness and organic-carbon files of the satellite stage:
// "SEDROUGH.INP" for the bed-stress option 3 of the sediment and toxic
// step, and the dissolved and particulate organic carbon with which the
// toxics partition, in the water column ("DOCW.INP", "POCW.INP",
// "FPOCW.INP") and in the bed ("DOCB.INP", "POCB.INP", "FPOCB.INP",
// "FOCB.INP", "PSEUDO_FOCB.INP"). All are files in cell order.
//
// Fields written: ZBRSED, DOCW, POCW, FPOCW, DOCB, POCB, FPOCB, FOCB, PFOCB.
// Fields read: TRANSW, ISEDSTRB, ITXPOPT, IDOCWC, IPOCWC, IDOCBD, IPOCBD,
// the class counts, KC and KB.
#include <algorithm>
#include <string>

#include "input/sat_common.hpp"
#include "input/sat_files.hpp"
#include "input/satellite.hpp"
#include "platform/stop.hpp"
#include "state/bed.hpp"
#include "state/constituents.hpp"
#include "state/controls.hpp"
#include "state/grid.hpp"

namespace tamo {

namespace {

using sat_detail::check_bed_layers;
using sat_detail::skip_header;

// True when some toxic uses one of the two partition options.
bool some_toxic_with(int opt1, int opt2) {
  for (int nt = 1; nt <= NTOX && nt <= ITXPOPT.ubound(1); ++nt)
    if (ITXPOPT(nt) == opt1 || ITXPOPT(nt) == opt2) return true;
  return false;
}

// One record of a cell: `n` values into field(l, k, ...) for k = 1..n,
// after three ignored integers when the layout switch is not 0.
template <class Slot>
void read_record(SatelliteFile& f, int sw, int skip_always, int n, Slot slot) {
  f.read_with([&](io::ListReader& r) {
    if (sw != 0 || skip_always) r.skip().skip().skip();
    for (int k = 1; k <= n; ++k) r >> slot(k);
  });
}

// A water-column block: the layout switch, then KC values per cell.
template <class Slot>
void read_water_block(SatelliteFile& f, Slot slot) {
  int sw = 0;
  f.read_untested(sw);
  for (int l = 2; l <= LA; ++l) read_record(f, sw, 0, KC, [&](int k) -> float& { return slot(l, k); });
}

// A bed block of the DOCB form: switch, vertical mode and layer count; one
// value per cell copied into every bed layer (mode 0), KB values (mode 1),
// or NL values with layer NL copied below (mode 2); other modes read no
// records. The field starts at zero.
template <class Slot>
void read_bed_block(SatelliteFile& f, Slot slot) {
  int sw = 0, vm = 0, nl = 0;
  f.read_untested(sw, vm, nl);
  for (int k = 1; k <= KB; ++k)
    for (int l = 2; l <= LA; ++l) slot(l, k) = 0.0f;
  if (vm == 2) check_bed_layers(f, nl);
  for (int l = 2; l <= LA; ++l) {
    auto at = [&](int k) -> float& { return slot(l, k); };
    if (vm == 0) {
      read_record(f, sw, 0, 1, at);  // layer 1 has a slot even without bed layers
      for (int k = 2; k <= KB; ++k) slot(l, k) = slot(l, 1);
    } else if (vm == 1) {
      read_record(f, sw, 0, KB, at);
    } else if (vm == 2) {
      read_record(f, sw, 0, nl, at);
      for (int k = nl + 1; k <= KB; ++k) slot(l, k) = slot(l, nl);
    }
  }
}

// "FOCB.INP" and "PSEUDO_FOCB.INP": NL values per cell after three ignored
// integers, given in parts per million and stored as fractions; layer NL
// is copied below.
void read_focb(const char* name, RArr2& field) {
  SatelliteFile f(name, 8);
  int sw = 0, vm = 0, nl = 0;
  f.read_untested(sw, vm, nl);
  check_bed_layers(f, nl);
  field.fill(0.0f);
  for (int l = 2; l <= LA; ++l) {
    read_record(f, sw, 1, nl, [&](int k) -> float& { return field(l, k); });
    for (int k = 1; k <= nl; ++k) field(l, k) /= 1000000.0f;
    for (int k = nl + 1; k <= KB; ++k) field(l, k) = field(l, nl);
  }
}

void read_sedrough() {
  SatelliteFile f("SEDROUGH.INP", 2);
  for (int l = 2; l <= LA; ++l)
    f.read_untested_with([&](io::ListReader& r) { r.skip().skip().skip() >> ZBRSED(l); });
}

}  // namespace

void read_roughness_carbon_files() {
  const int kb = std::max(KB, 1);
  ZBRSED.allocate(LC);
  FOCB.allocate(LC, kb);
  PFOCB.allocate(LC, kb);
  const int nclass = NSED + NSND;

  if ((TRANSW(6) > 0 || TRANSW(7) > 0) && ISEDSTRB == 3) read_sedrough();
  if (some_toxic_with(1, 2) && IDOCWC == 1) {
    SatelliteFile f("DOCW.INP", 8);
    read_water_block(f, [](int l, int k) -> float& { return DOCW(l, k); });
  }
  if (some_toxic_with(1, 1) && IPOCWC == 1) {
    SatelliteFile f("POCW.INP", 8);
    read_water_block(f, [](int l, int k) -> float& { return POCW(l, k); });
  }
  if (some_toxic_with(2, 3) && IPOCWC == 3) {
    SatelliteFile f("FPOCW.INP", 8);
    for (int ns = 1; ns <= nclass; ++ns) {
      if (ns > 1) skip_header(f, 8);
      read_water_block(f, [ns](int l, int k) -> float& { return FPOCW(l, k, ns); });
    }
  }
  if (some_toxic_with(1, 2) && IDOCBD == 1) {
    SatelliteFile f("DOCB.INP", 8);
    read_bed_block(f, [](int l, int k) -> float& { return DOCB(l, k); });
  }
  if (some_toxic_with(1, 1) && IPOCBD == 1) {
    SatelliteFile f("POCB.INP", 8);
    read_bed_block(f, [](int l, int k) -> float& { return POCB(l, k); });
  }
  if (some_toxic_with(2, 3) && IPOCBD == 3) {
    SatelliteFile f("FPOCB.INP", 8);
    for (int ns = 1; ns <= nclass; ++ns) {
      if (ns > 1) skip_header(f, 8);
      read_bed_block(f, [ns](int l, int k) -> float& { return FPOCB(l, k, ns); });
    }
  }
  if (IPOCBD == 4) {
    read_focb("FOCB.INP", FOCB);
    read_focb("PSEUDO_FOCB.INP", PFOCB);
  }
}

}  // namespace tamo
