// Moving the water values of a layer field between the storage of its time
// levels: the values of the water cells 2..LA in the layers 1..KC change
// places by passing the storage round, and every other value (the dummy
// cells, the interfaces outside 1..KC) is put back, so that it stays with
// its field.
#pragma once

#include "platform/farray.hpp"

namespace tamo {

// a and b exchange the values of the water cells 2..LA in the layers
// 1..KC, and keep every other value, by exchanging their storage and then
// those few values back; fields of different bounds exchange the values
// one by one.
void exchange_water_values(RArr2& a, RArr2& b);

// The water values of a1 move to a2 and those of a to a1, every other
// value staying in place, by passing the storage round (a takes that of
// a2, whose water values are then stale); fields of different bounds shift
// value by value, a keeping its values.
void rotate_water_values(RArr2& a, RArr2& a1, RArr2& a2);

}  // namespace tamo
