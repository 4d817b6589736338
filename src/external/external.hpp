// External (depth-integrated) mode of the two-time-level sigma driver.
#pragma once

namespace tamo {

// One two-level pass of the free surface: shifts the external state one
// level back, forms the explicit face flows from the momentum forcing,
// solves the free-surface system for P and sets HP, HU, HV and their
// inverses, UHDYE, VHDXE, ITER and RSQ.
void CALPUV2T();
// The same with wetting and drying, sub-grid channels and two-grid
// connections.
void CALPUV2TDRY();

}  // namespace tamo
