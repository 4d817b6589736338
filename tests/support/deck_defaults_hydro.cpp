// Default value lines of cards 1 to 35 in test decks, by card order: a
// small two-layer model of 3 water cells on a 5 x 4 grid, hydrodynamics
// only, one domain, no open boundaries, sources or structures, and a run
// clock of one 3600 s reference period in 12 steps.
#include "support/deck.hpp"

namespace tamo::testing {

std::map<int, std::string> deck_defaults_hydro() {
  return {
      {2, "0 0 0 0 0 0 1 1 0"},                                    // card 1
      {3, "0 0 0 0 0 0 0 0 0 0 0"},                                // card 2
      {4, "1.8 1E-8 200 99 1.8 1E-8 200 0 0 0 0.0"},              // card 3
      {5, "0 0 0 0 0.0 0.0 0 0"},                                  // card 4
      {6, "0 0 0 0 0 0 0 0 0 0 0 0"},                              // card 5
      {7,
       "1 0 0 0 0 0 0 0 0 0\n"
       "0 0 0 0 0 0 0 0 0 0\n"
       "0 0 0 0 0 0 0 0 0 0\n"
       "0 0 0 0 0 0 0 0 0 0\n"
       "0 0 0 0 0 0 0 0 0 0\n"
       "0 0 0 0 0 0 0 0 0 0\n"
       "0 0 0 0 0 0 0 0 0 0\n"
       "0 0 0 0 0 0 0 0 0 0\n"
       "0 0 0 0 0 0 0 0 0 0"},                                     // card 6
      {8, "1 12 0 0 1 4 0 0 12 1 0"},                              // card 7
      {9, "86400. 0. 3600. 1E-4 0 0 0 0 0. 0. 0."},               // card 8
      {10, "5 4 5 3 0 1 3 0 0 0 0 0. 0."},                         // card 9
      {11, "2 1 0 0. 0. 0"},                                       // card 901
      {12, "1 0.5\n2 0.5"},                                        // card 10
      {13, "100. 100. 1. 0 0.01 1. 0.1 0. 1. 0.05 0.1 0. 1."},    // first card 11
      {14, "0 0. 0. 0. 0. 0. 0. 0. 0."},                           // second card 11
      {15, "0 0 0."},                                              // third card 11
      {16, "1. 0.2 1E-4 1E-6 1E-7 1E-8 0. 0. 0."},                 // card 12
      {17, "0 0 0 0 0 0 0 0 0."},                                  // card 121
      {18, "1.8 1. 1.8 1.33 0.25 0.25 0.128 0.6 0.392 1E-8 1E-12 1E-4"},  // card 13
      {19, "0 0 0 0 0 0 0 0 0 0"},                                 // card 14
      {21, "0 0 0 0 0 0 0 0."},                                    // card 16
      {27, "0 0 0 0 0"},                                           // card 211
      {30, "0 0 0 0 0 0 0 0 0 0 0 0 0"},                           // card 22
      {31, "0 0 0 0 0 0 0 0"},                                     // card 23
  };
}

}  // namespace tamo::testing
