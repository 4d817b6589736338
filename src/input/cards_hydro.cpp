// Cards 1 to 13 of "TAMO.INP": run modes and diagnostics, the free-surface
// solver, the transport-only mode, momentum and wetting-drying options, the
// constituent class table, the run clock, grid size and decomposition,
// layers, geometry factors, corner settings and the mixing constants.
#include <algorithm>
#include <string>

#include "input/cards_hydro.hpp"
#include "platform/fformat.hpp"
#include "platform/stop.hpp"
#include "platform/units.hpp"
#include "state/controls.hpp"
#include "state/geometry.hpp"
#include "state/grid.hpp"
#include "state/mixing.hpp"
#include "state/sizes.hpp"

namespace tamo {

namespace hydro_cards {

void echo_head(int ncard) {
  if (io::Unit* out = io::find(7)) out->write_line(card_echo_head(ncard));
}

void echo_line(const io::FList& values) {
  if (io::Unit* out = io::find(7)) out->write_line(io::list_string(values.items()));
}

void log_line(const std::string& text) {
  if (io::Unit* log = io::find(8)) log->write_line(text);
}

}  // namespace hydro_cards

using hydro_cards::log_line;

// Card 1: vertical grid, time-level scheme, sediment-toxic generation and
// threading. Items 1, 2 and 6 steer nothing. The time-level control that the
// drivers test starts as the scheme read here.
void read_card_1(ControlFile& cf) {
  int unused1 = 0, unused2 = 0, unused6 = 0;
  cf.read(1, [&](CardRead& r) {
    r(unused1)(unused2)(IGVC)(IS2TIN)(IMODEV2)(unused6)(NTHRQ)(ICONCSW)(IAB2T);
  });
  I2TLMODE = IS2TIN;
}

// Card 2: restart input and output, residual output, run diagnostics.
// A restart option other than 0, 1, -1, 2 and 10 selects no restart reader;
// the run is then made a true cold start (IRSTIN = 0), so that every
// cold-start step (initial fields, turbulence profile, groundwater levels)
// runs, and the run log says so.
void read_card_2(ControlFile& cf) {
  int unused10 = 0;
  cf.read(2, [&](CardRead& r) {
    r(IRSTIN)(IRSTOUT)(IRESTROUT)(ISUNCUR)(ILOGSTEP)(IDIVEX)(INEGDCHK)(IEXTREM)(IBALSW)(unused10)(
        ISHOWSW);
  });
  const bool restart_option = IRSTIN == 0 || IRSTIN == 1 || IRSTIN == -1 || IRSTIN == 2 ||
                              IRSTIN == 10;
  if (!restart_option) {
    log_line(" WARNING: IRSTIN = " + std::to_string(IRSTIN) +
             " ON CARD 2 IS NOT 0, 1, -1, 2 OR 10; THE RUN STARTS COLD AS WITH IRSTIN = 0");
    IRSTIN = 0;
  }
}

// Card 3: free-surface solver settings and the mass adjustment of the
// transport-only mode.
void read_card_3(ControlFile& cf) {
  cf.read(3, [&](CardRead& r) {
    r(RP)(RSQTOL)(MAXITER)(ISOLVER)(RPADJ)(RSQTOLADJ)(MAXITADJ)(IALTPUV1)(IALTPUV2)(IEQDUMP)(
        RALTPUV);
  });
}

// Card 4: transport-only mode, residual averaging and the iteration
// controls of the implicit advection (items 5 to 7). Item 4 steers nothing.
void read_card_4(ControlFile& cf) {
  int unused4 = 0;
  cf.read(4, [&](CardRead& r) {
    r(IRESTRAN)(IRESAVG)(IRTOPT)(unused4)(RPADV)(RSQADV)(MAXITADV)(ICOMPACT);
  });
}

// Card 5: momentum scheme, diffusion, analyses, linkage, wetting and drying,
// turbulence and vegetation options, and the switches derived from them.
void read_card_5(ControlFile& cf) {
  int unused11 = 0;
  cf.read(5, [&](CardRead& r) {
    r(IMOMOPT)(IHDIFF)(IDISP)(IWASP)(IWETDRY)(ITURBOPT)(IWDALT)(IVEGSW)(IBSTROPT2)(IBSTROPT3)(
        unused11)(IMOMALT);
  });
  // A negative wetting-drying option is the positive option plus the
  // depth-change limit of the dynamic time step.
  IDTDHDT = 0;
  if (IWETDRY < 0) {
    IWETDRY = -IWETDRY;
    IDTDHDT = 1;
  }
  if (IWASP == 99) IICM = 1;
  if (IWDALT == 1) IWETDRY = -1;
  if (IWASP == 10) IRCA = 1;
  I1DCHAN = 0;
  if (IMOMOPT == 10) I1DCHAN = 1;
  IADVALT = 0;
}

// Card 6: one row of ten integers per constituent class 0..8. Columns 6 to
// 8 steer nothing. A class with an advection scheme of 4 or more switches
// the alternative schemes on.
void read_card_6(ControlFile& cf) {
  for (int c = 0; c <= 8; ++c) {
    int unused6 = 0, unused7 = 0, unused8 = 0;
    cf.read(6, [&](CardRead& r) {
      r(TRANSW(c))(CLASSOPT(c))(ADVOPT(c))(ADVOPT2(c))(ADVOPT3(c))(unused6)(unused7)(unused8)(
          RSTINC(c))(RSTOUTC(c));
      if (ADVOPT(c) >= 4) IADVALT = 1;
    });
  }
}

// Card 7: reference periods, steps per period, ramps and print periods.
// The run clock divides by the steps per reference period and by the step
// multiplier, so a zero in either stops the run here, naming the item.
void read_card_7(ControlFile& cf) {
  cf.read(7, [&](CardRead& r) {
    r(NREFPER)(NSTEPREF)(NPRAMPB)(NPRAMPE)(NPRESPRT)(NCORPER)(NPALTRMP)(NPBUOYR)(NLOGPER)(NDTMULT)(
        IDRYOPT);
  });
  if (NSTEPREF == 0)
    fatal(" NSTEPREF (ITEM 2 OF CARD 7) IS 0: THE NUMBER OF STEPS PER REFERENCE PERIOD MUST NOT BE 0",
          {6, 8, 7});
  if (NDTMULT == 0)
    fatal(" NDTMULT (ITEM 10 OF CARD 7) IS 0: THE TIME-STEP MULTIPLIER MUST NOT BE 0", {6, 8, 7});
}

// Card 8: time unit and start, reference period, Coriolis parameter,
// Courant diagnostics and the dynamic time step. The eleventh value is read
// and discarded and the echo lists the first ten only. Dynamic stepping
// exists only with two time levels.
void read_card_8(ControlFile& cf) {
  float discarded = 0.0f;
  io::ListReader r(cf.unit().text());
  r >> TUNIT >> TSTART >> TREFPER >> CORCON >> ICORVAR >> ICORFORM >> ICFLOUT >> ICFLMAX >>
      DTDYNFAC >> DTDHFAC >> discarded;
  const io::IoStatus st = r.finish();
  io::FList shown;
  shown << TUNIT << TSTART << TREFPER << CORCON << ICORVAR << ICORFORM << ICFLOUT << ICFLMAX
        << DTDYNFAC << DTDHFAC;
  hydro_cards::echo_head(8);
  hydro_cards::echo_line(shown);
  if (st == io::IoStatus::Fault) cf.read_error(8);
  IDTDYN = DTDYNFAC > 0.0f ? 1 : 0;
  if (I2TLMODE == 0) IDTDYN = 0;
}

// Card 9: grid size, cell count, side-file switches, domain decomposition
// and smoothing. The grid size fixes the extent of the grid maps; the cell
// count sizes the per-cell fields once the cell map has confirmed it.
void read_card_9(ControlFile& cf) {
  cf.read(9, [&](CardRead& r) {
    r(ICOLS)(JROWS)(LC)(LVC)(ILXLY)(NDM)(LDW)(IMASK)(ICONNECT)(INEWDXDY)(NSM)(DEPSMF)(SALSMF);
  });
  LWETCNT = LVC;
  LWETCNT1 = LVC;
  ICOLSM = std::max(ICOLS, 1);
  JROWSM = std::max(JROWS, 1);
}

// Card 901: number of layers, generalized-vertical-layer settings; then the
// domain decomposition of the parallel solver is settled: one domain holds
// every water cell, or NDM domains of LDW cells must hold exactly LC - 2.
void read_card_901(ControlFile& cf) {
  cf.read(901, [&](CardRead& r) { r(KC)(KGVCSET)(IGVCOPT)(GVCZREF1)(GVCZREF2)(IBSTROPT4); });
  if (NDM == 1) LDW = LC - 2;
  if (NDM >= 2 && static_cast<long long>(NDM) * LDW != static_cast<long long>(LC) - 2)
    fatal(" INCONSISTENT DOMAIN DECOMPOSITION NDM,LDW ON CARD 9", {6});
  // The threaded sediment and toxic step splits the water cells into NTHRQ
  // blocks of consecutive cells, one table entry each: a block beyond the
  // last cell would hold none.
  const int water_cells = std::max(LC - 2, 1);
  if (NTHRQ > water_cells)
    bad_item("NTHRQ", "1", 7, NTHRQ,
             "MORE CELL BLOCKS THAN THE " + std::to_string(water_cells) + " WATER CELLS (LC - 2, CARD 9)");
  DZC.allocate(Dim(1, std::max(KC, 1)));
}

// Card 10: one row per layer K = 1..KC, the layer number as written (not
// used: rows fill the layers in file order) and the layer thickness as a
// fraction of the water depth.
void read_card_10(ControlFile& cf) {
  for (int k = 1; k <= KC; ++k) {
    int layer_as_written = 0;
    cf.read(10, [&](CardRead& r) { r(layer_as_written)(DZC(k)); });
  }
}

// First card 11: uniform cell sizes, the offsets and factors of the
// cell-size file, and the wetting and drying thresholds.
void read_card_11a(ControlFile& cf) {
  cf.read(11, [&](CardRead& r) {
    r(DXCON)(DYCON)(DXYFAC)(IMODDXDY)(ZRADD)(ZRFAC)(DEPMIN)(DEPADD)(DEPFAC)(HDRYTH)(HWETTH)(BELADD)(
        BELFAC);
  });
}

// Second card 11: the alternative form of two two-level momentum terms and
// its eight parameters.
void read_card_11b(ControlFile& cf) {
  cf.read(11, [&](CardRead& r) {
    r(IEX2TALT);
    for (int i = 1; i <= 8; ++i) r(EX2TPAR(i));
  });
  if (IEX2TALT > 0) IEX2TFLG = IEX2TALT;
}

// Third card 11: corner-coefficient option, its output switch and the
// uniform corner coefficient.
void read_card_11c(ControlFile& cf) {
  cf.read(11, [&](CardRead& r) { r(ICORNER)(ICORNOUT)(CORNDEF); });
}

// Card 12: horizontal and vertical background mixing and their bounds.
void read_card_12(ControlFile& cf) {
  cf.read(12, [&](CardRead& r) {
    r(AHBKG)(AHDCOEF)(AVBKG)(ABBKG)(AVMINF)(ABMINF)(TAUBPAR)(ABDAMP)(AHDPAR);
  });
  // The background viscosity is the start value of every interface's eddy
  // viscosity, whose reciprocal the layer-velocity solve takes.
  if (!(AVBKG > 0.0f))
    fatal(io::fstring("(A,1PE12.4,A)",
                      {" AVBKG (ITEM 3 OF CARD 12) IS", AVBKG,
                       ": THE BACKGROUND VERTICAL EDDY VISCOSITY MUST BE POSITIVE"}),
          {6, 8, 7});
}

// Card 121: the turbulence closure variant (replacing row 0 of the class
// table's process option) and the options of the vertical-mixing routines.
void read_card_121(ControlFile& cf) {
  int unused5 = 0, unused8 = 0;
  float unused9 = 0.0f;
  cf.read(121, [&](CardRead& r) {
    r(CLASSOPT(0))(IAVBOPT1)(IAVBOPT2)(IAVBOPT3)(unused5)(ITURBOPT2)(IZGRID)(unused8)(unused9);
  });
}

// Card 13: closure constants and the floors of the turbulence quantities.
// Item 5 steers nothing.
void read_card_13(ControlFile& cf) {
  float unused5 = 0.0f;
  cf.read(13, [&](CardRead& r) {
    r(CTE1)(CTE2)(CTE3)(CTE4)(unused5)(CTE5)(CTE6)(CTE7)(CTURBG)(QQMIN)(QQLMIN)(TLENMIN);
  });
}

}  // namespace tamo
