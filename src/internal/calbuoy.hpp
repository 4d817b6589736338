// Equation of state: the buoyancy of the water column.
#pragma once

namespace tamo {

// Buoyancy BUOY(L, K), the relative density excess (rho - RHO0) / RHO0 of
// the water and its suspended sediment over fresh water at the reference
// temperature TEMREF, for the water cells and every layer. With IBUOYLIN =
// 1 the linear salinity law 7.5e-4 x SAL; otherwise the sea-water density
// at atmospheric pressure from salinity and temperature (each only when its
// class is on), with negative salinities clipped to zero in SAL, and the
// suspended sediment classes mixed in by their volume fraction.
void CALBUOY();

// Whether the water has the reference density everywhere (no linear law,
// no salinity, heat or sediment): CALBUOY then leaves a field it knows to
// be +0 as it is. Otherwise every call writes every value of the water
// cells.
bool buoyancy_constant();

// Density of fresh water (kg/m3) at temperature t (deg C), and of sea water
// of salinity s (s >= 0).
float fresh_water_density(float t);
float sea_water_density(float s, float t);

}  // namespace tamo
