// Files the two-time-level drivers write themselves.
#pragma once

namespace tamo {

// "DRYLOSS.OUT": the water removed from dried-out cells over the run.
void write_dryloss();
// One line of "ZVOLBAL.OUT": level surface elevation and wetted area that
// hold the running volume of the volume-elevation table.
void append_volume_line();
// Deletes "ADJSTRESSE.OUT" when the corner report is on.
void open_corner_files();
// "TBCORINIT.OUT": the face weights of the cells whose south and west
// weights both differ from one half.
void write_initial_corner_weights();
// Appends the corner report of the pass to "ADJSTRESSE.OUT".
void write_corner_report();

}  // namespace tamo
