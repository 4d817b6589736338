// A small water-quality model for the tests of the control-file reader: a
// basin of 3 x 3 water cells with two layers, two parameter zones,
// macroalgae, open boundaries on the south and east sides, one point source
// and its map and kinetics files. The control file can be written in
// comment mode (comment lines between the cards) or in heading mode (a
// fixed number of heading lines before each card); the echoed headings are
// the same in both, so both give the same listing.
#pragma once

#include <functional>
#include <map>
#include <string>

#include "support/scratch.hpp"

namespace tamo::testing {

struct WqDeck {
  WqDeck();
  // The data lines of each card by name ("C1" .. "C30", "TS", "OB", "S2" ..
  // "N4", "IC", "ZR", "ST", "BF", "PS", "PSR", "NPL", "ATM", "FN").
  std::map<std::string, std::string> data;
  // The companion files by name; an empty text writes an empty file, and a
  // name missing from the map writes no file.
  std::map<std::string, std::string> files;

  std::string control_file(bool comment_mode) const;
  // Writes "WQ3DWC.INP" and the companions into the directory.
  void write(const ScratchDir& dir, bool comment_mode) const;
};

// A line of the file-name card: the label in columns 1 to 44, the name from
// column 45.
std::string name_line(const std::string& name);

// Sets up the basin in the directory (cell map, geometry, DT = 60 s, two
// time levels, no sediment), runs `before` (to change those), then reads
// the control file; returns the exit status (0, or 1 after a stop) and the
// console text in *console.
int read_wq_control(const ScratchDir& dir, std::string* console = nullptr,
                    const std::function<void()>& before = {});

}  // namespace tamo::testing
