/*
 * Sets the constants and series file names, opens the control file on unit 1 and hands it over
 * together with its closing checks, and turns to the satellite files only once that unit is closed
 * again.
 */
#include "input/inread.hpp"

#include <cstdio>

#include "input/control_file.hpp"
#include "platform/stop.hpp"
#include "platform/units.hpp"
#include "state/controls.hpp"

namespace tamo {

namespace {

// Run-wide constants and the per-class series file names, set before the
// control file is opened.
void set_reader_constants() {
  G = 9.81f;
  PI = 3.1415927f;
  PI2 = 2.0f * PI;
  char name[16];
  // The number is padded to two digits: k = 7 gives TXSER07.INP, 11 characters that fit the
  // 16-byte buffer with their terminator.
  for (int k = 1; k <= 48; ++k) {
    std::snprintf(name, sizeof name, "TXSER%02d.INP", k);
    FNTXSER[k] = name;
    std::snprintf(name, sizeof name, "SDSER%02d.INP", k);
    FNSDSER[k] = name;
    std::snprintf(name, sizeof name, "SNSER%02d.INP", k);
    FNSNSER[k] = name;
  }
}

}  // namespace

void INREAD(std::string& TITLE) {
  set_reader_constants();
  io::OpenOptions existing;
  existing.status = io::FileStatus::Old;
  if (io::open(1, "TAMO.INP", existing) != io::IoStatus::Ok)
    fatal(" THE CONTROL FILE TAMO.INP WAS NOT FOUND IN THE WORKING DIRECTORY", {6, 8, 7});
  read_control_file(control_card_table(), TITLE, finish_control_cards);
  read_satellite_files();
}

}  // namespace tamo
