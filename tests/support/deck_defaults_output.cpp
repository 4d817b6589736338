// Default value lines of cards 67 to 90 and the closing cards in test decks, by card order:
// every output family off, no drifters, sections, locations or profiles.
// The four version-2 cards carry values too; a deck with IMODEV2 other than
// 1 leaves their lines unread after card 90.
#include "support/deck.hpp"

namespace tamo::testing {

std::map<int, std::string> deck_defaults_output() {
  const std::string seven_contour_rows = "0 0 0 0\n0 0 0 0\n0 0 0 0\n0 0 0 0\n0 0 0 0\n0 0 0 0\n0 0 0 0";
  const std::string seven_section_rows =
      "0 0 0 0 0\n0 0 0 0 0\n0 0 0 0 0\n0 0 0 0 0\n0 0 0 0 0\n0 0 0 0 0\n0 0 0 0 0";
  return {
      {86, "0 0 0 0 0 0 0 0 0 0 0"},  // card 67: no drifters, no particles
      {88, "0 0 0 0 0 0"},            // card 69: map coordinates
      {89, "0 0 0 0. 0. 0 0 0 0 0 0"},  // card 70: no field dumps
      {90, seven_contour_rows},       // card 71: horizontal contours off
      {91, "0 0 0 0 0 0 0 0 0 0 0"},  // card 71: no bed output
      {92, "0 0 0. 0."},              // card 71: no food-chain output
      {93, "0 0 0 0"},                // card 72: no surface contours
      {94, "0 0 0 0"},                // card 73: no vectors
      {95, seven_section_rows},       // card 74: no contour sections
      {98, "0 0 0 0"},                // card 77: no velocity sections
      {101, "0 0 0 1 0 0 0 0 0 0 0. 0."},  // card 80: no three-dimensional output
      {102,
       "'U' 0 0 0. 0.\n'V' 0 0 0. 0.\n'W' 0 0 0. 0.\n'VAR4' 0 0 0. 0.\n'VAR5' 0 0 0. 0.\n"
       "'VAR6' 0 0 0. 0.\n'VAR7' 0 0 0. 0.\n'VAR8' 0 0 0. 0.\n'VAR9' 0 0 0. 0."},  // card 81
      {103, "0 0 0 0 0"},             // card 82: no harmonic analysis
      {105, "0 0 0 0 0 0 3600."},     // card 84: no time series
      {109, "0 0 0 86400. 0."},       // card 88: no vertical profiles
      {112, "10. 8.64 86.4"},         // version-2 settling law
      {113, "0 0."},                  // no backwater cells
      {114, "0. 0. 0. 0."},           // cohesive resuspension parameters
      {115, "0. 0. 0."},              // food-chain exposure depths
  };
}

}  // namespace tamo::testing
