// The water-column time series "WQWCTS.OUT" (both layouts), the
// negative-concentration log and the oxygen saturation they share with the
// binary writers.
#include <algorithm>
#include <cmath>
#include <string>

#include "output/files.hpp"
#include "platform/fformat.hpp"
#include "platform/units.hpp"
#include "state/clock.hpp"
#include "state/constituents.hpp"
#include "state/geometry.hpp"
#include "state/grid.hpp"
#include "state/hydro.hpp"
#include "state/series.hpp"
#include "state/waterquality.hpp"
#include "waterquality/diagenesis.hpp"
#include "waterquality/wqout.hpp"
#include "waterquality/wqout_column.hpp"

namespace tamo {

float dosat(float t, float s) {
  const double tk = static_cast<double>(t) + 273.15, sal = s;
  const double r = 1.0 / tk;
  // Nested polynomial in 1/T, held in double because its large terms nearly cancel: at 20 degC and
  // zero salinity they leave about 2.21, and the exponential gives about 9.09 g/m3.
  const double ln = -139.3441 + r * (1.575701e5 + r * (-6.642308e7 + r * (1.2438e10 + r * -8.621949e11))) -
                    sal * (0.017674 + r * (-10.754 + r * 2140.7));
  return static_cast<float>(std::exp(ln));
}

namespace wq {

float reaeration_velocity(int L, int K) {
  const int zone = IWQZMAP(L, K);
  // The negated test also catches a depth that is not a number, and it keeps the division below
  // from meeting zero.
  if (IWQKA(zone) != 2 || !(HP(L) > 0.0f)) return 0.0f;
  // Opposite face velocities are averaged to the cell centre. A speed of 0.25 at depth 4 then
  // gives 0.5 / 2 = 0.25 times WQKRO.
  const float uc = 0.5f * (U(L, K) + U(L + 1, K)), vc = 0.5f * (V(L, K) + V(LNCELL(L), K));
  const float speed = std::sqrt(uc * uc + vc * vc);
  return WQKRO(zone) * std::sqrt(speed) / std::sqrt(HP(L));
}

// Zero wind gives 0 and w = 4 gives about 0.783; a negative w would make the square root not a
// number.
float wind_term(float w) { return 0.728f * std::sqrt(w) - 0.317f * w + 0.0372f * w * w; }

}  // namespace wq

void WWQWCTS() {
  outfile::open_append(1, "WQWCTS.OUT");
  const float time = static_cast<float>(sm::output_time());
  // Starts at the six values written after the active variables, so 21 active ones give 27E11.3.
  // This count must follow any change to the output list below.
  int n = 6;
  for (int nw = 1; nw <= NWQV; ++nw) n += IWQACT(nw) == 1 ? 1 : 0;
  const std::string fmt = "(3I5,F11.5,1X," + std::to_string(n) + "E11.3)";
  const float chl[4] = {0.0f, CCHLC, CCHLD, CCHLG};
  io::FList line;
  line.reserve(static_cast<std::size_t>(n) + 4);
  float c[wq::kStateSlots + 1];
  for (int m = 1; m <= IWQTS; ++m) {
    const int L = LWQTS(m);
    const float wind = WINDSPD.allocated() ? WINDSPD(L) : 0.0f;
    for (int K = 1; K <= KC; ++K) {
      wq::step_average(L, K, c);
      line.clear();
      line << IL(L) << JL(L) << K << time;
      for (int nw = 1; nw <= NWQV; ++nw)
        if (IWQACT(nw) == 1) line << (nw <= 3 ? c[nw] * chl[nw] : c[nw]);
      line << c[NWQV + 1] << TEM(L, K) << SAL(L, K) << dosat(TEM(L, K), SAL(L, K))
           << wq::reaeration_velocity(L, K) << wq::wind_term(wind);
      io::fwrite(1, fmt, line);
    }
  }
  io::close(1);
}

void WWQWCTS2() {
  outfile::open_append(1, "WQWCTS.OUT");
  const float time = static_cast<float>(sm::output_time());
  io::FList line;
  line.reserve(25);
  float c[wq::kStateSlots + 1];
  for (int m = 1; m <= IWQTS; ++m) {
    const int L = LWQTS(m);
    for (int K = 1; K <= KC; ++K) {
      wq::step_average(L, K, c);
      const wq::Totals t = wq::totals(L, K, c, wq::suspended_sediment(L, K));
      line.clear();
      // The 21 values after the time must match the repeat count in the format; chlorophyll is
      // derived from algal carbon here.
      line << IL(L) << JL(L) << K << time << t.chl << t.toc << c[6] << t.tp << c[9] << c[10] << t.po4d
           << CCHLC * c[1] << t.tn << c[13] << c[14] << c[15] << t.tsi << c[16] << c[17] << t.sad << t.bod5
           << c[19] << CCHLD * c[2] << CCHLG * c[3] << c[NWQV];
      io::fwrite(1, "(3I5,F11.5,1P,21E11.3)", line);
    }
  }
  io::close(1);
}

namespace {

// The names of the variables in the negative-concentration log.
constexpr const char* kLogName[23] = {"",      "BC   ", "BD   ", "BG   ", "RPOC ", "LPOC ", "DOC  ", "RPOP ",
                                      "LPOP ", "DOP  ", "PO4T ", "RPON ", "LPON ", "DON  ", "NH4  ", "NO3  ",
                                      "SU   ", "SA   ", "COD  ", "O2   ", "TAM  ", "FCB  ", "MALG "};

}  // namespace

// Tests the current state WQWC rather than the step average, so a negative value cannot be hidden
// by averaging.
void WWQNEG() {
  if (IWQNC != 1) return;
  // The cap keeps nw inside kLogName, whose last index is 22.
  const int nv = std::min(NWQV, 22);
  bool open = false;
  for (int L = 2; L <= LA; ++L)
    for (int K = 1; K <= KC; ++K)
      for (int nw = 1; nw <= nv; ++nw) {
        const float v = WQWC(L, K, nw);
        // A value that is not a number also fails this comparison and is skipped, so it is not
        // logged.
        if (!(v < 0.0f)) continue;
        // The log is opened at the first negative value only, so a step without one does not touch
        // the file.
        if (!open) {
          outfile::open_append(1, NCOFN);
          open = true;
        }
        io::fwrite(1, "(A5,I8,4I5,E11.3)", {kLogName[nw], ITNWQ, L, IL(L), JL(L), K, v});
      }
  if (open) io::close(1);
}

}  // namespace tamo
