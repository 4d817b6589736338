// Services shared by the kinetics options of the water column: the
// temperature-table index with its range report, and the second loop
// arrangement of the reference eutrophication kinetics.
#pragma once

#include <string_view>

namespace tamo {

// The reference kinetics in a second arrangement of the rate passes of a
// layer: the same state, rates, accumulators and files as WQSKE2. No
// kinetics option selects it; it may stand in for WQSKE2.
void WQSKE2B();

namespace wq {

// The value line of the temperature record: the water temperature of the
// table (options 0, 2 and 3), or that and TEM with the time of the step
// count (option 1).
enum class TemperatureRecord { Reference, WithTem };

// Index of the temperature-rate tables for water at twq (degC): the nearest
// entry of the quarter-degree tables from -30 degC, halves away from zero,
// before any clamping (0 or NWQTD + 1 for water outside the tables, also
// for a temperature that is not a number).
int raw_temperature_index(float twq);

// Reports water at twq outside the temperature-rate tables at cell L,
// layer K: a record appended to "ERROR.LOG" (created when missing) and a
// console line, in the given form.
void invalid_temperature_record(int L, int K, float twq, TemperatureRecord form = TemperatureRecord::Reference);

}  // namespace wq

}  // namespace tamo
