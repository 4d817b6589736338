// Readers of the cards of "TAMO.INP", one per card (or per card of a shared
// number), listed in the card table. Each range of cards declares its
// readers in its own header.
#pragma once

#include "input/cards_hydro.hpp"
#include "input/cards_sediment.hpp"
#include "input/cards_output.hpp"
