// The satellite stage of INREAD: the frame of the satellite readers and the
// fixed order in which the stage reads its files.
#include "input/satellite.hpp"

#include <string>

#include "input/cellgeom.hpp"
#include "input/cellmap.hpp"
#include "input/cellmaps.hpp"
#include "input/inread.hpp"
#include "input/positions.hpp"
#include "input/sat_files.hpp"
#include "input/series.hpp"
#include "platform/stop.hpp"

namespace tamo {

SatelliteFile::SatelliteFile(std::string name, int header_lines, ReadErrorTo channels, int unit)
    : name_(std::move(name)), message_("  READ ERROR FOR FILE " + name_ + " "), channels_(channels), number_(unit) {
  io::OpenOptions existing;
  existing.status = io::FileStatus::Old;
  if (io::open(number_, name_, existing) != io::IoStatus::Ok)
    fatal(" THE INPUT FILE " + name_ + " WAS NOT FOUND IN THE WORKING DIRECTORY", {6, 8});
  unit_ = &io::get(number_);
  for (int i = 0; i < header_lines; ++i) line(false);
}

void SatelliteFile::check_series_count(std::string_view item, int card, int position, long long count) {
  const long left = text().lines_left();
  if (count <= left) return;
  bad_item(item, std::to_string(card), position, count,
           "MORE SERIES THAN THE " + std::to_string(left) + " LINES LEFT IN \"" + name_ + "\" CAN HOLD");
}

SatelliteFile::~SatelliteFile() { close(); }

void SatelliteFile::close() {
  if (unit_) io::close(number_);
  unit_ = nullptr;
}

std::string_view SatelliteFile::line(bool tested) {
  std::string_view l;
  if (!text().next_line(l)) {
    if (tested) read_error();
    untested_fault(io::IoStatus::End, text().line_number());
  }
  return l;
}

void SatelliteFile::read_error() const {
  if (channels_ == ReadErrorTo::Console)
    fatal(message_, {6});
  else
    fatal(message_, {6, 8});
}

void SatelliteFile::untested_fault(io::IoStatus st, long line) const {
  const std::string what = st == io::IoStatus::End ? " END OF FILE WHILE READING FILE "
                                                   : " INVALID VALUE WHILE READING FILE ";
  fatal(what + name_ + " AT LINE " + std::to_string(line), {6, 8});
}

int record_cell_at(std::string_view file, int i, int j, long record) {
  return water_cell_at(i, j, "RECORD " + std::to_string(record) + " OF FILE " + std::string(file));
}

int SatelliteFile::cell_at(int i, int j, long record) const { return record_cell_at(name_, i, j, record); }

io::Unit& open_output_file(std::string_view name) {
  io::OpenOptions fresh;
  fresh.status = io::FileStatus::Replace;
  if (io::open(1, name, fresh) != io::IoStatus::Ok)
    fatal(" THE OUTPUT FILE " + std::string(name) + " CANNOT BE WRITTEN", {6, 8});
  return io::get(1);
}

// The files of the stage in their fixed order. The cell-type maps come
// first, since the cell map that every later cell-addressed file relies on
// is built from them; building it confirms the cell count of card 9 and
// sizes every per-cell field (size_cell_fields). The card positions are
// checked as soon as the map exists, and only here.
// The channel, groundwater, body-force, bed-load, roughness and
// organic-carbon files, the initial water-column and bed files and the
// series files are read by their own readers in the places marked below.
void read_satellite_files() {
  read_cell_type_maps();  // "CELL.INP", "CELLLT.INP", "MAPPGNS.INP"
  CELLMAP();              // cell count, per-cell fields sized, numbering, neighbours
  check_card_positions();
  set_default_cell_sizes();
  read_dxdy();
  read_moddxdy();
  check_cell_sizes();
  read_channel_files();                // "MODCHAN.INP", "CHANSEC.INP", "CHANJUN.INP"
  read_groundwater_bodyforce_files();  // "GWATER.INP", "FBODY.INP", "SEDBLBC.INP", "GWMAP.INP"
  read_roughness_carbon_files();       // "SEDROUGH.INP" and the organic-carbon files
  write_newdxdy();
  read_initial_field_files();          // initial water-column and bed files
  read_series_files();  // the series and forcing files, last in the stage
}

}  // namespace tamo
