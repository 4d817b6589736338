// Small models for the forcing routines, set directly in the model state:
// a grid through the face set-up, every forcing input off, the per-cell
// surface fields allocated, and series tables sized and filled by hand.
#pragma once

#include <initializer_list>
#include <string>
#include <vector>

#include "platform/farray.hpp"

namespace tamo::testing {

// The grid of the picture (see grid_fixture.hpp) with kc equal layers and
// 2 m of water in every cell, every source, series and surface input off,
// the surface fields started as the readers start them (pressure 1000 mbar),
// N = 1, DT = 10 s, two time levels.
void forcing_model(const std::vector<std::string>& map, int kc = 1);

// Head fields of one kind of series.
struct SeriesHeads {
  IArr1* npt;
  RArr1* tfac;
  IArr1* ptr;
  RArr2* time;
};

// Sizes a kind for nser series of at most npt points (time factor 1,
// cursor 1, no points yet).
void size_series(const SeriesHeads& h, int nser, int npt);
// Gives series NS of a kind these point times.
void set_times(const SeriesHeads& h, int NS, std::initializer_list<float> times);

SeriesHeads pressure_heads();
SeriesHeads flow_heads();
SeriesHeads wind_heads();
SeriesHeads atmosphere_heads();
SeriesHeads ice_heads();

// Sizes the value tables of the kinds (nser series of npt points).
void size_pressure_values(int nser, int npt);
void size_flow_values(int nser, int npt);
void size_wind_values(int nser, int npt);       // one weight map, every weight 1
void size_atmosphere_values(int nser, int npt); // every weight 1
void size_ice_values(int nser, int npt);

// One-series atmosphere, constant in time: pressure (mbar), air and
// wet-bulb temperature or humidity (deg C or fraction, with irelh), rain and
// evaporation (m/s), solar radiation (W/m2), cloud cover.
void constant_atmosphere(float patm, float tair, float c3, int irelh, float rain, float evap, float solar,
                         float cloud);
// One wind series of speed (m/s) toward direction (degrees from north),
// constant in time.
void constant_wind(float speed, float direction);

}  // namespace tamo::testing
