// Set-up steps whose bodies come with the grid, initial-state and run-clock
// parts of the model. Each is called in its place by the main program; the
// reader stops before them until a complete control file can be read.
#include "control/setup.hpp"

namespace tamo {

void DXDYSMOOTH() {}
void AINIT() {}
void set_cell_coordinates() {}
void read_corner_zone_angle_inputs() {}
void SETBC() {}
void set_layer_constants() {}
void SETGVC() {}
void set_grid_metrics() {}
void set_initial_fields() {}
void set_3d_output_levels() {}
void set_cell_face_geometry() {}
void build_volume_tables() {}
void set_initial_surface_system() {}
void startup_echoes() {}

}  // namespace tamo
