// Near-field jet and plume model of the jet-type discharges (cards 27 to 31).
//
// JETPLUME follows each jet from its port through the water column of its
// cell as a chain of Lagrangian elements that entrain ambient water by shear
// and by the cross flow, and leaves in the model state the layer that takes
// the diluted plume (KEFFJP), the ambient flow drawn from each layer
// (QJPENT) and its total (QJPENTT). CALQSRC calls it at the first step and
// then on jet 1's update counter; the source and constituent-flux routines
// turn the results into volume and mass sources.
#pragma once

#include <string>
#include <vector>

namespace tamo {

// Reads the jet tables, the clock, the grid, the velocity and constituent
// fields of the discharge cells and the current series values; writes
// KEFFJP, QJPENT, QJPENTT and the jet files. Runs on the main thread.
void JETPLUME();

// One-atmosphere density of seawater (kg/m3) of salinity S (PSU) and
// temperature T (deg C), raised by 6.0e-7 per g/m3 of suspended sediment C.
float DENSUNESCO(float S, float C, float T);
// The same density in double precision: the jet forms the small density
// difference of a diluted plume and its ambient from two of these, where
// the single-precision densities would leave it a few rounding steps.
double seawater_density(double S, double C, double T);

namespace nearfield {

// Gravity of the jet's buoyancy and entrainment (m/s2); the far field keeps
// its own G.
inline constexpr float kGrav = 9.807f;

// Slots of the ambient values of a point: current east, north and up, the
// tracer, then the element concentrations in their order (salinity,
// temperature, dye, toxics, cohesive classes, sand classes).
inline constexpr int kUa = 0, kVa = 1, kWa = 2, kFa = 3, kConc = 4;

// Ambient water column of the discharge cell (one point per layer centre)
// and the values interpolated at the last requested elevation.
struct Ambient {
  int np = 0;              // points, KC
  int nv = 0;              // values per point, kConc + concentrations
  std::vector<float> Z;    // (np) elevation of each layer centre (m)
  std::vector<float> val;  // (np x nv) value q of point k at k*nv + q
  std::vector<float> at;   // (nv) values at the last interpolated elevation
};
inline Ambient JPAMB;

// Number of concentrations an element carries: 3 + NTOX + NSED + NSND.
int concentration_count();
// First slot of the toxics, cohesive classes and sand classes among them.
inline int tox_slot() { return 3; }
int sed_slot();
int snd_slot();

// Fills JPAMB for cell L from U, V, W, P, P1 and the constituent fields,
// with one "JPBUG" line per layer.
void build_ambient(int L);
// Interpolates JPAMB linearly in the vertical at z into JPAMB.at; below the
// lowest and above the highest centre the end point's values hold.
void JPSERINT(float z);

// Discharge per port of jet n: flow Q0 (m3/s) and concentrations (element
// order). Q0 <= 1e-16 is no flow; a kind other than 1 and 2 has none.
struct Discharge {
  float Q0 = 0.0f;
  std::vector<float> c;
};
bool jet_source(int n, Discharge& d);

// Sum of the cohesive and sand concentrations of an element (g/m3).
float total_sediment(const float* c);
// Total particulate fraction of each toxic, R/(1 + R), with R the sum over
// the active particle classes of c x TXPCWC (times c^TXP2WC under the power
// law) of the element's concentrations c.
void partition(const float* c, float* tpf);

// ---- Jet elements and the jet files ----------------------------------------

// One slice of the jet: position east, north and up of the port (m), path
// length s, radius b and thickness h (m), speed V and velocity (m/s), mass
// M (kg), density (kg/m3), vertical angle and horizontal angle to the
// ambient current (degrees), the ambient current along the axis (m/s), the
// concentrations (element order) and the particulate fraction of each toxic.
struct Element {
  float x = 0, y = 0, z = 0, s = 0, b = 0, h = 0, V = 0, u = 0, v = 0, w = 0, M = 0, rho = 0;
  float phi = 0, thr = 0, Uapar = 0;
  float cphi = 0, cthr = 0;  // cosines of phi and thr
  std::vector<float> c;
  std::vector<float> tpf;
  // The concentrations in double precision, the ones the mixing carries:
  // an element of a plume diluted a thousandfold changes its temperature
  // by less than a single-precision step of it, which c could not follow.
  std::vector<double> cd;
};

// The elements a call keeps for the near-field table: the port, each
// element recorded at a level crossing and the final element.
struct NearFieldTable {
  int n = 0;                // entries
  int stride = 0;           // values per entry: x, y, z, s, b, u, v, w, concentrations, fractions
  std::vector<float> data;  // entry i at i*stride
  void reset(int entries_hint);
  void add(const Element& e);
  const float* entry(int i) const { return &data[static_cast<std::size_t>(i * stride)]; }
};

// Unit of the jet log while a jet's turn lasts.
inline constexpr int kJetLogUnit = 10;

// Jet n's files at the start of its turn: at the first step the per-jet
// files of earlier runs are deleted; the jet log is opened for appending.
void open_jet_log(int n);
void close_jet_log();
// A line to the jet log only, and to the console, the jet log and
// "TAMOLOG.OUT".
void jet_log(const std::string& line);
void announce(const std::string& line);

// The element record files of output options 1 and 3: opened for appending
// with a header line each, one record per call of write_records, closed.
void open_record_files(int n);
void write_records(int n, int NE, float time, const Element& e, float drm, float drho);
void close_record_files();

// The near-field table of options 2 and 3 ("NRFLDnn.OUT") or 4
// ("NRFLDnn.BIN"), appended.
void write_near_field(int n, float time, float qvjtot, const NearFieldTable& t);

// "JPMOMENT.OUT": one block per jet and call; the file is started afresh
// at the first block of the first step and closed after the last jet.
struct MomentBlock {
  float Q0 = 0, u = 0, v = 0, w = 0;    // discharge per port and port velocity
  const float* mom = nullptr;           // (3 x KC) u M, v M, w M of the last element accepted per layer
  float Ua = 0, Va = 0, Wa = 0;         // ambient current at the final element
};
void write_moment_block(int n, const MomentBlock& m);
void close_moment_file();

}  // namespace nearfield
}  // namespace tamo
