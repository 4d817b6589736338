// The set-up steps the main program runs between the input and the driver,
// in the order it runs them.
#pragma once

namespace tamo {

void DXDYSMOOTH();                // depth smoothing and "NEWDXDY.INP" (INEWDXDY > 0)
void derive_run_constants();      // step counts, output triggers, constants
void AINIT();                     // defaults of the global state
void set_cell_coordinates();      // "LXLY.INP", Coriolis values, "NEWLXLY.INP", "LIJMAP.OUT"
void read_corner_zone_angle_inputs();  // "CORNERC.INP", "FOODCHAIN.INP", "FLDANG.INP"
void SETBC();                     // boundary and face set-up
void set_layer_constants();       // layer constants, cold-start turbulent length scale
void SETGVC();                    // generalized vertical layers (IGVC = 1)
void set_grid_metrics();          // metric terms of the curvilinear grid
void set_initial_fields();        // initial constituents, bed, density of the initial state
void set_3d_output_levels();      // fixed-elevation level grid of the 3-D output
void set_cell_face_geometry();    // derived cell and face geometry
// The plan areas of the water cells, CELLAREA = FAREA DXCELL DYCELL (m2),
// and their reciprocals RCELLAREA; part of the geometry step, and run
// earlier after a restart read, whose sources of the start time and
// vertical velocity need the areas before that step.
void set_cell_areas();
void build_volume_tables();       // volume-elevation tables for wetting and drying
void set_initial_surface_system();  // initial free-surface coefficients
void startup_echoes();            // salinity smoothing, echoes, water-quality set-up, bed snapshot

}  // namespace tamo
