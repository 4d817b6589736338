// The basin of the transport tests (tests/transport), built into the
// water-quality tests too for the transport of the water-quality state. Its
// cell lookup takes another name here, the water-quality basin of wq_run.cpp
// having one of the same name; the headers it uses come first, unchanged.
#include <algorithm>
#include <vector>

#include "control/setup.hpp"
#include "platform/farray.hpp"
#include "state/bed.hpp"
#include "state/boundaries.hpp"
#include "state/clock.hpp"
#include "state/constants.hpp"
#include "state/constituents.hpp"
#include "state/controls.hpp"
#include "state/external.hpp"
#include "state/forcing.hpp"
#include "state/geometry.hpp"
#include "state/grid.hpp"
#include "state/hydro.hpp"
#include "state/mixing.hpp"
#include "state/series.hpp"
#include "support/grid_fixture.hpp"
#include "support/scratch.hpp"

#define cell transport_basin_cell
#include "transport/transport_fixture.cpp"
#undef cell
