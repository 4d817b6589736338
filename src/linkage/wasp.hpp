// Pieces shared by the writers of the box-model water-quality linkage
// ("WASP*.OUT"): the reader of the control file "TAMO.WSP", the segment
// numbering on the linkage cells of "CELLLT.INP", the exchange lists with
// their period flows and dispersion coefficients, the unit-pulse time
// function and the flow lists written four groups to a line.
//
// Every value of linkage cell LT is taken from the hydrodynamic cell at the
// same grid position, L = LIJMAP(ILCLT(LT), JLCLT(LT)). Water segments are
// numbered layer by layer from the surface, cells in linkage order within a
// layer: ISEG(LT, K) = (KC - K) NSEGL + LT - 1 with NSEGL = LACLT - 1.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/farray.hpp"
#include "platform/freeformat.hpp"
#include "platform/units.hpp"

namespace tamo::wasp {

// ---- "TAMO.WSP" -------------------------------------------------------------

// Reads the cards of a linkage control file ("TAMO.WSP" unless named),
// each after its heading lines, with every value tested: a missing file, a
// missing card or value, or one that does not read stops the run naming the
// file, the card and the value. The file is opened read-only.
class ControlReader {
 public:
  explicit ControlReader(std::string_view file = "TAMO.WSP");
  ~ControlReader();
  ControlReader(const ControlReader&) = delete;
  ControlReader& operator=(const ControlReader&) = delete;

  // Passes over the heading lines of a card ("CARD 1", "GROUP 2"), two
  // unless given, and starts its free-format read on the next line.
  void card(std::string_view name, int headings = 2);
  // Stops the run: a value read that the linkage cannot use.
  [[noreturn]] void reject(std::string_view name, std::string_view why);
  void value(int& v, std::string_view name);
  void value(float& v, std::string_view name);
  void text(std::string& v, std::size_t len, std::string_view name);

 private:
  void check(std::string_view name);
  std::string file_;
  int unit_ = 0;
  std::string card_;
  std::optional<io::ListReader> reader_;
};

// Card 1, the same in every version: two integers and two reals of the
// header of "WASPC.OUT", and four reals copied into every segment line.
struct SegmentCard {
  int c11 = 0, c12 = 0;
  float c13 = 0, c14 = 0;
  float c15 = 0, c16 = 0, c17 = 0, c18 = 0;
};
// names: the card's label and the names of its eight values.
void read_card1(ControlReader& r, SegmentCard& c, std::string_view label, const char* const (&names)[8]);

// ---- Segments ---------------------------------------------------------------

// The linkage cells with their hydrodynamic cells, set at the first call.
struct Grid {
  int nsegl = 0;     // segments per layer, LACLT - 1
  int nsegw = 0;     // water segments, KC NSEGL
  std::vector<int> l;  // hydrodynamic cell of each linkage cell (index LT)
};
inline Grid grid;

// Fills grid from the linkage numbering and checks it: every linkage cell a
// water cell; the previous linkage cell of a cell whose west face is open
// (SUB = 1) its west neighbour; the south neighbour of an open south face
// (SVB = 1) a numbered linkage cell. boundary_code, when above 0, is the
// cell type of "CELLLT.INP" that marks an open-boundary neighbour (such a
// neighbour needs no check). A fault stops the run naming "CELLLT.INP" and
// the grid position.
void set_grid(int boundary_code = 0);

inline int iseg(int lt, int k, int kc) { return (kc - k) * grid.nsegl + lt - 1; }
// The upper benthic segment of linkage cell lt, and the one deep benthic
// segment under all of them.
inline int benthic(int lt, int kc) { return kc * grid.nsegl + lt - 1; }
inline int deep(int kc) { return (kc + 1) * grid.nsegl + 1; }

// Writes the segment map "WASPP.OUT": segment, layer position from the
// surface, column, row and cell-centre coordinates of the water segments,
// then of the upper benthic segments, then, with_deep, of the deep segment
// (at the last linkage cell).
void write_segment_map(bool with_deep);

// ---- Exchanges --------------------------------------------------------------

enum class Face : std::uint8_t { West, East, South, North, Vertical };

// One exchange between two segments: through the west or south face of the
// hydrodynamic cell `face` (for an east or north boundary exchange the face
// of the neighbour), or through interface k of cell l (upper to lower).
struct Exchange {
  Face kind;
  int lt, l, face, k;
  int from, to;
};

// Options of an exchange list. Horizontal faces take part where their
// switch is 1 (sub, svb); the interfaces, when KC > 1, where vert is 1.
struct ListRule {
  const RArr1* sub;
  const RArr1* svb;
  const RArr1* vert;
  bool horizontal = true;  // false: interfaces only
  int boundary_code = 0;   // cell type of an open-boundary neighbour (segment 0), 0 none
  bool by_layer = false;   // west then south faces layer by layer (with the boundary exchanges)
};

// The exchanges in their fixed order: the west faces of all layers (from
// the surface down, cells in linkage order), then the south faces, then the
// interfaces KS down to 1; or, by_layer, per layer the west faces each with
// its east-boundary exchange, then the south faces each with its
// north-boundary exchange, and the interfaces after all layers. out is
// cleared and refilled. Returns the number of exchanges of each horizontal
// kind through `counts` when given (west, south, vertical).
void exchanges(const ListRule& rule, std::vector<Exchange>& out, int* counts = nullptr);

// Period factor of the correction transports: 1 over a reference period or
// more, else 0.
float period_factor();

// Period flow of an exchange (m3/s), from its "from" segment to its "to" one.
float flow(const Exchange& e, float f);
// Layer flows through the west and south face of cell l and through the top
// of layer k (the interface k), with the correction transports times f.
float qu(int l, int k, float f);
float qv(int l, int k, float f);
float qw(int l, int k, float f);

// Period dispersion coefficient of an exchange (m3/s).
float dispersion(const Exchange& e);

// Length and width of the face of an exchange (m).
float length(const Exchange& e);
float width(const Exchange& e);

// Volume of layer k of cell l at the end of the period (m3), the one that
// its mean flows and sources carry it to from the end of the period before:
// the present depth in a two-level pass, in a three-level run the mean of
// the two latest levels, which a leapfrog step advances by its step of mean
// flow; a channel cell of the network holds its plan area times its flow
// section.
float period_end_volume(int l, int k);

// Mean speed in layer k of cell l (m/s); 0 where the mean depth is 0.
float speed(int l, int k, float f);

// ---- Time function and lists -------------------------------------------------

// The six (value, time) pairs of a unit pulse over the period ending now, in
// days, in the order written: value then time.
std::vector<float> pulse();

// Writes the count 6 and the pulse pairs, four pairs to a line, in the
// given pair format; zero writes twelve zeros in place of the pulse.
void write_pulse(io::Unit& u, std::string_view pair_format = "(4(2F10.5))", bool zero = false);

// One entry of a flow list: a value and the segments it runs from and to.
struct Entry {
  float value;
  int from, to;
};

// Writes entries as (value, from, to) groups, four groups to a line, from a
// new line; nothing for an empty run. scaled writes the values with one
// digit before the point.
void write_groups(io::Unit& u, const std::vector<Entry>& entries, std::size_t begin, std::size_t end,
                  bool scaled = false);

// Appends the period flows of a run of exchanges to a flow list.
void add_flows(std::vector<Entry>& entries, const std::vector<Exchange>& list, std::size_t begin, std::size_t end,
               float f);

// ---- Files ------------------------------------------------------------------

// A linkage file on a free unit for the length of one call: recreated
// (opened, closed with deletion, opened) when fresh, else opened for
// appending, or, rewrite, opened as it stands and written from its start;
// closed when the object goes.
class File {
 public:
  enum Mode { Append = 0, Fresh = 1, Rewrite = 2 };
  File(std::string_view name, bool fresh, bool binary = false) : File(name, fresh ? Fresh : Append, binary) {}
  File(std::string_view name, Mode mode, bool binary = false);
  ~File();
  File(const File&) = delete;
  File& operator=(const File&) = delete;
  io::Unit& unit() { return io::get(unit_); }
  operator io::Unit&() { return unit(); }  // NOLINT

 private:
  int unit_;
};

// One record of an unformatted file: 4-byte little-endian integers and
// IEEE single reals, built in a reused buffer.
class Record {
 public:
  Record& operator<<(std::int32_t v);
  Record& operator<<(float v);
  void write(io::Unit& u);  // writes the record and empties the buffer

 private:
  std::vector<unsigned char> bytes_;
};

// Model time at the end of the period, in days.
double period_end_days();

}  // namespace tamo::wasp
