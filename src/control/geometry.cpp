// Derived cell and face geometry in the pre-multiplied form the momentum,
// external-mode, transport and balance routines read: reciprocal face
// spacings, control-volume areas and their reciprocals, half face widths
// and the static and geometric face conductances. Formed once per run (the
// face factors are transformed in place), after the face set-up.
//
// Fields read: LA, IL, JL, G, DXCELL, DYCELL, FAREA, DXFACU, DYFACU, DXFACV,
// DYFACV, SUB, SVB, SUBINI, SVBINI, HSTATU, HSTATV. Fields written: RDXFACU,
// RDYFACU, RDXFACV, RDYFACV, AREAU, AREAV, RAREAU, RAREAV, CELLAREA,
// RCELLAREA, FCONDU, FCONDV, GCONDU, GCONDV, HWFACU1, HWFACV1; transformed in
// place: HWFACU, HWFACV, GFACU, GFACV. A zero face spacing stops the run.
#include <string>

#include "control/setup.hpp"
#include "platform/fformat.hpp"
#include "platform/stop.hpp"
#include "state/controls.hpp"
#include "state/geometry.hpp"
#include "state/grid.hpp"

namespace tamo {

namespace {

// Every face spacing of a water cell is the divisor of a reciprocal formed
// here. Open faces take half-sums of positive cell sizes; a closed face
// next to an open one takes a width extrapolated along the change of the
// cell widths, which can come out as zero: such a grid is refused rather
// than computed with an infinite reciprocal.
void check_face_spacings() {
  for (int l = 2; l <= LA; ++l) {
    if (DXFACU(l) != 0.0f && DYFACU(l) != 0.0f && DXFACV(l) != 0.0f && DYFACV(l) != 0.0f) continue;
    fatal({"  A FACE SPACING IS ZERO AT THE WATER CELL I,J = " + std::to_string(IL(l)) + "," +
               std::to_string(JL(l)),
           io::fstring("(A,4E14.5)", {"  DXFACU,DYFACU,DXFACV,DYFACV =", DXFACU(l), DYFACU(l),
                                      DXFACV(l), DYFACV(l)})},
          {6, 8});
  }
}

}  // namespace

void set_cell_areas() {
  for (int l = 2; l <= LA; ++l) CELLAREA(l) = FAREA(l) * DXCELL(l) * DYCELL(l);
  for (int l = 2; l <= LA; ++l) RCELLAREA(l) = 1.0f / CELLAREA(l);
}

void set_cell_face_geometry() {
  check_face_spacings();
  const int la = LA;
  for (int l = 2; l <= la; ++l) HWFACV(l) = 0.5f * HWFACV(l) * DXFACV(l);
  for (int l = 2; l <= la; ++l) RDYFACV(l) = 1.0f / DYFACV(l);
  for (int l = 2; l <= la; ++l) HWFACU(l) = 0.5f * HWFACU(l) * DYFACU(l);
  for (int l = 2; l <= la; ++l) AREAV(l) = DXFACV(l) * DYFACV(l);
  for (int l = 2; l <= la; ++l) RDXFACV(l) = 1.0f / DXFACV(l);
  for (int l = 2; l <= la; ++l) RDXFACU(l) = 1.0f / DXFACU(l);
  for (int l = 2; l <= la; ++l) RDYFACU(l) = 1.0f / DYFACU(l);
  for (int l = 2; l <= la; ++l) AREAU(l) = DXFACU(l) * DYFACU(l);
  set_cell_areas();
  for (int l = 2; l <= la; ++l) RAREAU(l) = 1.0f / (DXFACU(l) * DYFACU(l));
  for (int l = 2; l <= la; ++l) RAREAV(l) = 1.0f / (DYFACV(l) * DXFACV(l));
  for (int l = 2; l <= la; ++l) GFACU(l) = GFACU(l) * (0.5f / G) * DYFACU(l);
  for (int l = 2; l <= la; ++l) GFACV(l) = GFACV(l) * (0.5f / G) * DXFACV(l);
  for (int l = 2; l <= la; ++l) HWFACV1(l) = HWFACV(l);
  for (int l = 2; l <= la; ++l) HWFACU1(l) = HWFACU(l);
  for (int l = 2; l <= la; ++l) FCONDV(l) = SVB(l) * HSTATV(l) * DXFACV(l) * RDYFACV(l);
  for (int l = 2; l <= la; ++l) GCONDV(l) = SVBINI(l) * DXFACV(l) * RDYFACV(l);
  for (int l = 2; l <= la; ++l) FCONDU(l) = SUB(l) * HSTATU(l) * DYFACU(l) * RDXFACU(l);
  for (int l = 2; l <= la; ++l) GCONDU(l) = SUBINI(l) * DYFACU(l) * RDXFACU(l);
}

}  // namespace tamo
