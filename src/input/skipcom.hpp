// Comment-line skipper of the water-quality control files.
#pragma once

namespace tamo {

// Positions the open formatted unit on its next data line: lines whose first
// item begins with the comment character or an upper-case "C" are passed
// over, and so are blank lines; the unit is left at the start of the first
// other line, or at the end of the file when none follows.
void SKIPCOM(int unit, char comment);

}  // namespace tamo
