// The water-quality binary result files: their variable lists, their
// set-up, and the snapshots of the benthic fluxes in "WQSDTS.BIN".
#include "waterquality/wqbin.hpp"

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "output/binheader.hpp"
#include "platform/stop.hpp"
#include "platform/units.hpp"
#include "state/clock.hpp"
#include "state/controls.hpp"
#include "state/diagenesis.hpp"
#include "state/grid.hpp"
#include "state/waterquality.hpp"
#include "waterquality/diagenesis.hpp"

namespace tamo {

namespace {

using binfile::Variable;

// Variables of the averaged, minimum and maximum water-column files, 24 in all. MACROALGAE has to
// stay last, because INITBIN drops the final entry when the run has no macroalgae.
const std::vector<Variable> kWaterColumn = {
    {"SALINITY", "G/L", "SAL"},
    {"CHLOROPHYLL-A", "UG/L", "CHL"},
    {"DISSOLVED_OXYGEN", "MG/L", "DOO"},
    {"TOT_ORG_CARBON", "MG/L", "TOC"},
    {"DISS_ORG_CARBON", "MG/L", "DOC"},
    {"PART_ORG_CARBON", "MG/L", "POC"},
    {"TOTAL_NITROGEN", "MG/L", "TNN"},
    {"DISS_ORG_NITROGEN", "MG/L", "DON"},
    {"AMMONIA_NITROGEN", "MG/L", "NH4"},
    {"NITRATE_NITROGEN", "MG/L", "NO3"},
    {"PART_ORG_NITROGEN", "MG/L", "PON"},
    {"TOTAL_PHOSPHORUS", "MG/L", "TPP"},
    {"DISS_ORG_PHOSPHORUS", "MG/L", "DOP"},
    {"PART_ORG_PHOSPHORUS", "MG/L", "POP"},
    {"DISS_ORTHOPHOSPHATE", "MG/L", "P4D"},
    {"SILICA_AVAIL_DISS", "MG/L", "SAD"},
    {"FECAL_COLIFORM_BAC", "MPN/100ML", "FCB"},
    {"CHEM_OXYGEN_DEMAND", "MG/L", "COD"},
    {"ALGAE_DIATOMS", "UG/L", "DIA"},
    {"GREEN_ALGAE", "UG/L", "GRN"},
    {"TOT_SUSPENDED_SOLIDS", "MG/L", "TSS"},
    {"TOT_LIGHT_EXTINCTION", "PER_METER", "KET"},
    {"WATER_TEMPERATURE", "DEGC", "TEM"},
    {"MACROALGAE", "UG/L", "MAC"},
};

// The 20 variables of "WQDIURDO.BIN". The macroalgae entries stay in the list whatever IWQMALG is,
// so the record length does not depend on the options.
const std::vector<Variable> kDiurnal = {
    {"SALINITY", "G/L", "SAL"},
    {"TEMPERATURE", "DEGC", "TEM"},
    {"DO_SATURATION", "MG/L", "DOS"},
    {"DISSOLVED_OXYGEN", "MG/L", "DOO"},
    {"SED_OXYGEN_DEMAND", "G/M2/DAY", "SOD"},
    {"KA_REAERATION", "PER_DAY", "RKA"},
    {"LAYER_THICKNESS", "METERS", "DEP"},
    {"PRIM_PRODUCTION_CYA", "MGO2/L/DAY", "PPC"},
    {"RESPIRATION_CYA", "MGO2/L/DAY", "RRC"},
    {"PRIM_PRODUCTION_DIA", "MGO2/L/DAY", "PPD"},
    {"RESPIRATION_DIA", "MGO2/L/DAY", "RRD"},
    {"PRIM_PRODUCTION_GRN", "MGO2/L/DAY", "PPG"},
    {"RESPIRATION_GRN", "MGO2/L/DAY", "RRG"},
    {"PRIM_PRODUCTION_MAC", "MGO2/L/DAY", "PPM"},
    {"RESPIRATION_MAC", "MGO2/L/DAY", "RRM"},
    {"ALGAE_CYANOBACTERIA", "UG/L", "CYA"},
    {"ALGAE_DIATOMS", "UG/L", "DIA"},
    {"ALGAE_GREENS", "UG/L", "GRN"},
    {"TOTAL_CHLOROPHYLLA", "UG/L", "CHL"},
    {"MACROALGAE", "UG/L", "MAC"},
};

// The position in this list is the slot number of the oxygen-component sums, counted from 1:
// DO_TRANSPORT is entry 31 and DO_ALL_COMPONENTS entry 32, the slots WQ3D adds the transport
// budget to. An entry inserted above them would shift those slots.
const std::vector<Variable> kOxygenComponents = {
    {"NITROGEN_LIMIT_CYA", "UNITLESS", "NLC"},
    {"NITROGEN_LIMIT_DIA", "UNITLESS", "NLD"},
    {"NITROGEN_LIMIT_GRN", "UNITLESS", "NLG"},
    {"NITROGEN_LIMIT_MAC", "UNITLESS", "NLM"},
    {"PHOSPHORUS_LIMIT_CYA", "UNITLESS", "PLC"},
    {"PHOSPHORUS_LIMIT_DIA", "UNITLESS", "PLD"},
    {"PHOSPHORUS_LIMIT_GRN", "UNITLESS", "PLG"},
    {"PHOSPHORUS_LIMIT_MAC", "UNITLESS", "PLM"},
    {"LIGHT_LIMIT_CYA", "UNITLESS", "LLC"},
    {"LIGHT_LIMIT_DIA", "UNITLESS", "LLD"},
    {"LIGHT_LIMIT_GRN", "UNITLESS", "LLG"},
    {"LIGHT_LIMIT_MAC", "UNITLESS", "LLM"},
    {"TEMP_LIMIT_CYA", "UNITLESS", "TLC"},
    {"TEMP_LIMIT_DIA", "UNITLESS", "TLD"},
    {"TEMP_LIMIT_GRN", "UNITLESS", "TLG"},
    {"TEMP_LIMIT_MAC", "UNITLESS", "TLM"},
    {"VELOCITY_LIMIT_MAC", "UNITLESS", "VLM"},
    {"DENSITY_LIMIT_MAC", "UNITLESS", "DLM"},
    {"DO_SATURATION", "MG/L/DAY", "DCS"},
    {"DO_POINT_SOURCES", "MG/L/DAY", "DPS"},
    {"DO_SED_OXYGEN_DEMAND", "MG/L/DAY", "DSO"},
    {"DO_REAERATION", "MG/L/DAY", "DKA"},
    {"DO_DOC_DECAY", "MG/L/DAY", "DCA"},
    {"DO_NH4_NITRIFICATION", "MG/L/DAY", "DNH"},
    {"DO_COD_OXIDATION", "MG/L/DAY", "DCO"},
    {"DO_PHOTOSYNTH_CHL", "MG/L/DAY", "DPC"},
    {"DO_RESPIRATION_CHL", "MG/L/DAY", "DRC"},
    {"DO_PHOTOSYNTH_MAC", "MG/L/DAY", "DPM"},
    {"DO_RESPIRATION_MAC", "MG/L/DAY", "DRM"},
    {"DO_DEFICIT", "MG/L/DAY", "DEF"},
    {"DO_TRANSPORT", "MG/L/DAY", "DTR"},
    {"DO_ALL_COMPONENTS", "MG/L/DAY", "DAL"},
    {"LAYER_THICKNESS", "METERS", "DZZ"},
};

// Entry k names column k of SDFLXSUM, which WWQSDBIN writes in this order. Its buffer and loop are
// fixed at eight values, so a change in the length of this list must be made there too.
const std::vector<Variable> kBenthic = {
    {"SOD_BENTHIC_FLUX", "G/M2/DAY", "SOD"},
    {"NH4_BENTHIC_FLUX", "G/M2/DAY", "NHF"},
    {"NO3_BENTHIC_FLUX", "G/M2/DAY", "NOF"},
    {"PO4D_BENTHIC_FLUX", "G/M2/DAY", "P4F"},
    {"SAD_BENTHIC_FLUX", "G/M2/DAY", "SAF"},
    {"COD_BENTHIC_FLUX", "G/M2/DAY", "COF"},
    {"SEDIMENT_TEMPERATURE", "DEGC", "SMT"},
    {"BENTHIC_STRESS", "DAYS", "BST"},
};

}  // namespace

// Sets up the three water-column files from one variable list, each under its own switch and with
// its own next-record counter, while the snapshot count NRECWC is common to them.
void INITBIN() {
  // Static, so the shortened copy is built once, on the first call, and the pointer taken below
  // stays valid after the function returns.
  static const std::vector<Variable> without_macroalgae(kWaterColumn.begin(), kWaterColumn.end() - 1);
  const std::vector<Variable>* vars = IWQMALG > 0 ? &kWaterColumn : &without_macroalgae;
  // Four bytes a variable: 24 variables give 96, or 92 without macroalgae.
  RECLWC = 4 * static_cast<int>(vars->size());
  std::vector<float> x, y;
  bool have_xy = false;
  int nrec = 0;
  binfile::set_up({"WQWCAVG.BIN", "INITBIN", vars, IWQTSDT, KC}, ISWQAVG, nrec, IRECAVG, x, y, have_xy);
  // Taken whatever ISWQAVG is; the minimum and maximum files replace it below only when their
  // switch is 1 or 2, so the last file in use decides the count.
  NRECWC = nrec;
  binfile::set_up({"WQWCMIN.BIN", "INITBIN", vars, IWQTSDT, KC}, ISWQMIN, nrec, IRECMIN, x, y, have_xy);
  if (ISWQMIN == 1 || ISWQMIN == 2) NRECWC = nrec;
  binfile::set_up({"WQWCMAX.BIN", "INITBIN", vars, IWQTSDT, KC}, ISWQMAX, nrec, IRECMAX, x, y, have_xy);
  if (ISWQMAX == 1 || ISWQMAX == 2) NRECWC = nrec;
}

void INITBIN2() {
  RECLDIU = 4 * static_cast<int>(kDiurnal.size());
  std::vector<float> x, y;
  bool have_xy = false;
  binfile::set_up({"WQDIURDO.BIN", "INITBIN2", &kDiurnal, IWQDIUDT, KC}, ISDIURDO, NRECDIU, IRECDIU, x, y,
                  have_xy);
}

void INITBIN3() {
  // Four bytes for each of the 33 components, 132 in all.
  RECLCOMP = 4 * static_cast<int>(kOxygenComponents.size());
  std::vector<float> x, y;
  bool have_xy = false;
  binfile::set_up({"WQDOCOMP.BIN", "INITBIN3", &kOxygenComponents, IWQTSDT, KC}, ISCOMP, NRECCOMP, IRECCOMP, x,
                  y, have_xy);
}

void INITBIN4() {
  RECLSD = 4 * static_cast<int>(kBenthic.size());
  std::vector<float> x, y;
  bool have_xy = false;
  // One layer instead of KC, since the benthic values are held per cell. The interval ISMTSDT is
  // the one WWQSDBIN tests before it writes.
  binfile::set_up({"WQSDTS.BIN", "INITBIN4", &kBenthic, ISMTSDT, 1}, ISSDBIN, NRECSD, IRECSD, x, y, have_xy);
}

// Starts a new averaging interval. The sums, the summed time and the count are cleared together
// because the means divide the first two by the third; the size test skips an array that holds no
// elements.
void SMTS0() {
  if (SDFLXSUM.size() > 0) SDFLXSUM.fill(0.0f);
  TSUMSD = 0.0;
  NSUMSD = 0;
}

// Interval means of the benthic fluxes, the sediment temperature and the
// stress as one snapshot: its mean time, then the eight means of every
// cell; record 1 gets the snapshot count and the latest time.
void WWQSDBIN() {
  // The order matters: a zero interval returns before the remainder is taken, and an empty
  // interval before the divisions by NSUMSD. An early return leaves the sums as they are, so they
  // go on accumulating. With ISMTSDT = 24, step 48 writes and step 50 does not.
  if (ISSDBIN < 1 || ISMTSDT <= 0 || ITNWQ % ISMTSDT != 0 || NSUMSD < 1) return;
  const float tavg = static_cast<float>(TSUMSD / NSUMSD);
  // Advanced before the file is opened, so the count handed to open_snapshot includes this
  // snapshot.
  ++NRECSD;
  const int u = io::free_unit(2, 99);
  if (u == 0) fatal(" THE FILE WQSDTS.BIN CANNOT BE OPENED");
  // Gives back the record number at which the first cell's means go.
  long rec = wq::open_snapshot(u, "WQSDTS.BIN", RECLSD, NRECSD, tavg, IRECSD);
  const float rn = static_cast<float>(NSUMSD);
  float v[8];
  for (int L = 2; L <= LA; ++L) {
    for (int k = 1; k <= 8; ++k) v[k - 1] = SDFLXSUM(L, k) / rn;
    // One record per cell: the eight floats fill 32 bytes, the length INITBIN4 puts in RECLSD.
    io::get(u).write_direct(rec++, v, sizeof v);
  }
  wq::close_snapshot(u, "WQSDTS.BIN");
  // Kept for the next snapshot to continue from. If the cells start at record 10 and LA is 5,
  // cells 2 to 5 take records 10 to 13 and 14 is stored.
  IRECSD = static_cast<int>(rec);
  // Cleared only once the means are written, as they are computed from these sums inside the loop.
  SMTS0();
}

namespace wq {

// Passes straight through to binfile; the caller writes its records from the returned number on
// and then calls close_snapshot with the same unit and file name.
long open_snapshot(int unit, const char* file, int recl_units, int nrec, float tavg, long irec) {
  return binfile::open_snapshot(unit, file, recl_units, nrec, tavg, irec);
}

void close_snapshot(int unit, const char* file) { binfile::close_snapshot(unit, file); }

}  // namespace wq

}  // namespace tamo
