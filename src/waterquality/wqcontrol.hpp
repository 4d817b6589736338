// The reading of "WQ3DWC.INP" shared by the steps of RWQ3DWC: the line
// handling of the file (comment mode or fixed heading lines), the
// free-format card reads with their echo to "WQ3D.OUT", and the values that
// live only while the file is read.
#pragma once

#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "input/satellite.hpp"
#include "platform/fformat.hpp"

namespace tamo::wq {

inline constexpr int kListing = 2;  // unit of "WQ3D.OUT"

// Opens "WQ3D.OUT" for appending on its unit; a listing that cannot be
// written stops the run.
io::Unit& open_listing();

// Inputs of the temperature-rate tables that nothing keeps after them.
struct TableInputs {
  float TMC1 = 0, TMC2 = 0, TMD1 = 0, TMD2 = 0, TMG1 = 0, TMG2 = 0, TMDX1 = 0, TMDX2 = 0;
  float KTGLC = 0, KTGUC = 0, KTGLD = 0, KTGUD = 0, KTGLG = 0, KTGUG = 0, KTDX1 = 0, KTDX2 = 0;
  float TRC = 0, TRD = 0, TRM = 0, KTBC = 0, KTBD = 0, KTBG = 0;
  float TRHDR = 0, TRMNL = 0, KTHDR = 0, KTMNL = 0;
  float WQNITTR = 0, KNIT1 = 0, KNIT2 = 0;
  float WQPSIKD = 0, WQPSITR = 0, WQPSIKT = 0;
  float WQCODTR = 0, WQCODKT = 0;
  float WQTAMREL = 0, WQTAMTR = 0, WQTAMKT = 0, WQFCBKD = 0, WQFCBTH = 0;
};

class ControlFile {
 public:
  // Opens the control file ("WQ3DWC.INP" or "WQ3DSD.INP") on unit 1 and
  // passes its leading comment lines in comment mode.
  explicit ControlFile(std::string name = "WQ3DWC.INP");

  SatelliteFile& file() { return in_; }
  bool comment_mode() const { return iskip_; }

  // One blank line (1X) to the listing.
  static void blank();
  // Comment lines passed over (comment mode only).
  void comments();
  // One line read as text of 79 characters, echoed when asked.
  std::string heading(bool echo);
  // n lines read as text and echoed.
  void text_lines(int n);
  // Comment lines in comment mode, else n lines read and discarded.
  void skip(int n = 1);
  // n lines read and discarded in either mode.
  void discard(int n);
  // Comment lines, then one heading echoed.
  void header() {
    comments();
    heading(true);
  }

  // One free-format card of the items, echoed as one free-format line.
  void card(std::initializer_list<io::FRef> items) { card(std::span(items.begin(), items.size())); }
  void card(std::span<const io::FRef> items);

  // Values 1..NWQV of a per-variable card, read in three parts (1-6, 7-13,
  // 14 on), each with its echo: `lead` items come before the first part,
  // `tail` items after the last.
  void variables(std::vector<io::FRef> lead, float* v, std::initializer_list<io::FRef> tail = {});

  void close() { in_.close(); }

  TableInputs t;     // the table inputs of the kinetic cards
  int IWQKINF = 0;   // 1: zone kinetics from "KINETICS.INP"

 private:
  SatelliteFile in_;
  bool iskip_ = false;
};

// Listing lines.
void text50(std::string_view text);                              // (A50)
void option(std::string_view label, int value);                  // (A47,I10)
void group(std::string_view label, std::initializer_list<float> values);  // (A27,4(F8.4,2X))
void single(std::string_view label, float value);                // (A45,F8.4)

// Stops the reading of the control file for a value without meaning, on
// the console and in the run log: " NAME (CARD n ITEM m) IS value: rule".
[[noreturn]] void refuse_item(std::string_view name, int card, int item, std::string_view value,
                              std::string_view rule);
// A real value as the refusals print it.
std::string item_value(float v);
// Refuses a value of card `card` below 0 (or not a number), for the
// quantities whose sign has no meaning; `what` names the kind of quantity.
struct Item {
  std::string_view name;
  int item;
  float value;
};
void require_not_negative(int card, std::initializer_list<Item> items, std::string_view what);
// True when the reaeration temperature factor ktr^(T - 20) is positive and
// finite over the whole temperature table.
bool reaeration_factor_fits(float ktr);
// The kinds of quantity whose sign has no meaning, and their rules.
inline constexpr std::string_view kHalfSaturation = "A HALF-SATURATION CONSTANT";
inline constexpr std::string_view kRate = "A FIRST-ORDER RATE (/DAY)";
inline constexpr std::string_view kHalfSaturationRule = "A HALF-SATURATION CONSTANT MUST BE 0 OR MORE";
inline constexpr std::string_view kRateRule = "A FIRST-ORDER RATE (/DAY) MUST BE 0 OR MORE";
inline constexpr std::string_view kReaerationFactor =
    "THE REAERATION TEMPERATURE FACTOR KTR**(T-20) MUST STAY POSITIVE AND FINITE OVER THE TEMPERATURE TABLE";
void exponents(std::string_view label, std::initializer_list<float> values);  // (A27,1P,4E11.3)
// A text cut or padded with blanks to n characters, as a text field holds it.
std::string padded(std::string_view text, std::size_t n);

// Sizes the water-quality state from card 1 and the cell and layer counts.
void size_wq_fields();

// The steps of RWQ3DWC, in their order.
void read_control_cards(ControlFile& f, int& IWQDTSTEP);
void read_kinetic_cards(ControlFile& f);
void build_rate_tables(const TableInputs& t);
void read_boundary_and_initial_cards(ControlFile& f);
void read_macroalgae_map();
void read_rate_load_and_name_cards(ControlFile& f);
void read_zone_kinetics(const ControlFile& f);
void read_zone_map();
void read_benthic_map();

// True when only blank lines remain before the end of the text: a list
// that ends at the end of the file ends there, while a record cut short by
// it is an error.
bool only_blank_lines_left(io::TextBuffer& text);

// The suspended sediment that sorbs phosphate and silica at a cell and
// layer: the sum of the cohesive classes, none when they are not modelled.
float suspended_sediment(int L, int K);
// The dissolved phosphate and silica of a state c (c[nw], variables 1..21)
// by the sorption option: metal sorption takes the particulate metal tamp
// above its DO-dependent solubility (tamp is set), sediment sorption the
// suspended sediment tss (tamp is left as it is); without sorption all is
// dissolved.
void dissolved_parts(const float* c, float tss, float& tamp, float& po4d, float& sad);
// The fields the first kinetics call derives from the state, from the
// state WQWC of every water cell and layer: chlorophyll CHLWQ (mg/m3), the
// particulate metal TAMPWQ and the dissolved phosphate PO4DWQ and silica
// SADWQ (g/m3). The readers that replace the state (initial-condition and
// restart files) call it.
void derive_from_state();

// The temperature of table entry m (degC): steps of 0.25 from -30 at entry 1.
inline float table_temperature(int m) { return 0.25f * static_cast<float>(m) - 30.25f; }

}  // namespace tamo::wq
