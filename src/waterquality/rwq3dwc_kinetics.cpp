// The kinetic parameter cards of "WQ3DWC.INP" (nutrient uptake, light,
// temperature effects, carbon, phosphorus, nitrogen, silica, oxygen, metal
// and bacteria), the values changed on reading, the checks of the
// distribution coefficients and the temperature-rate tables built from them.
#include <cmath>
#include <initializer_list>
#include <string_view>
#include <vector>

#include "platform/fformat.hpp"
#include "state/controls.hpp"
#include "state/grid.hpp"
#include "state/waterquality.hpp"
#include "waterquality/wqcontrol.hpp"

namespace tamo::wq {

namespace {

// Fractions that should sum to 1: 1 minus each term in turn, in single
// precision, against 1.0E-4. A failed test is a warning in the listing only.
void check_sum(std::initializer_list<float> parts, std::string_view warning) {
  // The terms are taken off one by one in float, so a sum correct on paper can leave a tiny
  // remainder; the tolerance absorbs that. Only the total is judged, not the range of each part.
  float rest = 1.0f;
  for (float p : parts) rest -= p;
  // With 0.35, 0.55 and 0.10 the remainder is practically 0 and nothing is printed; with 0.3, 0.3
  // and 0.3 it is about 0.1 and the warning appears between two empty records. Reading goes on
  // with the values unchanged.
  if (std::fabs(rest) > 1.0E-4f) {
    io::list_write(kListing, io::FList());
    io::list_write(kListing, {warning});
    io::list_write(kListing, io::FList());
  }
}

// Growth factor of an optimum temperature range [tl, tu]: 1 inside, a
// Gaussian decay with kl below and ku above.
float optimum(float t, float tl, float tu, float kl, float ku) {
  // The distance from the limit is squared, so the factor leaves 1 smoothly at tu and does not
  // jump. With tu = 25, ku = 0.01 and t = 30 the exponent is -0.01 * 5 * 5 = -0.25, a factor of
  // about 0.78. The coefficients must be positive for the factor to fall outside the range.
  if (t > tu) return std::exp(-ku * (t - tu) * (t - tu));
  if (t < tl) return std::exp(-kl * (t - tl) * (t - tl));
  return 1.0f;
}

}  // namespace

// Reads the cards strictly in file order, so a card call moved or dropped here shifts everything
// read after it. For most cards the pattern is read, refuse bad values, echo to the listing, then
// convert to the form kept in the state. Temperature parameters needed only as table input go to
// f.t, and the tables are built once the last of them has been read.
void read_kinetic_cards(ControlFile& f) {
  TableInputs& t = f.t;
  // Any other IWQSRP means no sorption; both partition coefficients, KPO4P and KSAP, are then set
  // to 0 further down.
  const bool sorption = IWQSRP == 1 || IWQSRP == 2;

  f.header();
  f.skip();
  // The order in the braces is the order of the fields on the card. Changing it assigns values to
  // the wrong parameters without any error here.
  f.card({KHNC, KHND, KHNG, KHNM, KHPC, KHPD, KHPG, KHPM, KHS, SALHALF});
  // The leading number identifies the card, and the number beside each name is that name's place
  // in the card list just read. Both have to be kept in step when a field is inserted or moved, or
  // a refusal will point to the wrong item. SALHALF is not tested.
  require_not_negative(8,
                       {{"KHNC", 1, KHNC}, {"KHND", 2, KHND}, {"KHNG", 3, KHNG}, {"KHNM", 4, KHNM}, {"KHPC", 5, KHPC},
                        {"KHPD", 6, KHPD}, {"KHPG", 7, KHPG}, {"KHPM", 8, KHPM}, {"KHS", 9, KHS}},
                       kHalfSaturation);
  text50("* HALF-SAT. COSNTANT (G/M^3) FOR NUTRIENT UPTAKE  ");
  group(" : (KHNC, KHPC)          = ", {KHNC, KHPC});
  group(" : (KHND, KHPD, KHS)     = ", {KHND, KHPD, KHS});
  group(" : (KHNG, KHPG)          = ", {KHNG, KHPG});
  group(" : (KHNM, KHPM)          = ", {KHNM, KHPM});
  single("* SAL. WHERE MICROSYSTIS GROWTH IS HALVED  = ", SALHALF);
  // From here on the state holds the square: 2.0 on the card is listed as 2.0 but kept as 4.0. The
  // squaring has to stay after the echo, and code using SALHALF must not square it again.
  SALHALF = SALHALF * SALHALF;

  f.skip();
  f.card({KETSS, KECHL, CCHLC, CCHLD, CCHLG, CCHLM, DOPTC, DOPTD, DOPTG, DOPTM(1)});
  // Light extinction by suspended solids needs the cohesive sediment.
  if (TRANSW(6) <= 0) {
    // Set before the echo, so the listing shows the 0 actually used and not the card's value.
    KETSS = 0.0f;
    text50(": SINCE TSS IS NOT MODELED, KETSS IS FORCED TO 0  ");
  }
  text50("* LIGHT EXTINC. COEFF. DUE TO TSS & CHL           ");
  group(" : KETSS (/M PER G/M^3)  = ", {KETSS});
  group(" : KECHL (/M PER MG/M^3) = ", {KECHL});
  // A negative KECHL acts as a switch for the chlorophyll formula. Only the notice is printed
  // here; the value stays negative, so the sign is still there for later code to test.
  if (KECHL < 0.0f) {
    text50("* USE RILEY (1956) EQUATION FOR WQKECHL          ");
    text50(" : KECHL = 0.054*CHL**0.667 + 0.0088*CHL         ");
  }
  text50("* CARBON-TO-CHL RATIO (G C PER MG CHL)            ");
  // Must come before the loop below that inverts the ratios: 0.05 is listed as 0.05 and then kept
  // as about 20. CCHLM is inverted with the others although it is not listed.
  group(" : (CCHLC, CCHLD, CCHLG) = ", {CCHLC, CCHLD, CCHLG});
  text50("* DEPTH (M) OF MAXIMUM ALGAL GROWTH               ");
  group(" : (DOPTC, DOPTD, DOPTG) = ", {DOPTC, DOPTD, DOPTG});
  // Kept as chlorophyll-to-carbon ratios; a zero ratio gives a large one
  // rather than a division by zero.
  for (float* c : {&CCHLC, &CCHLD, &CCHLG, &CCHLM}) *c = 1.0f / (*c + 1.0E-12f);

  f.skip();
  // REAC(1) is also a field of the settling-rate card in read_rate_load_and_name_cards, which
  // copies zone 1 to the other zones when IWQSTL is not 1.
  f.card({WQIO, WQIOMIN, WQDAYFR, WQRADW0, WQRADW1, WQRADW2, WQRADX, REAC(1), WQPARFR, WQLIGHTF});
  single("*INITIAL IO (LY/D) AT WATER SURFACE       = ", WQIO);
  single(" MINIMUM OPTIMUM SOLAR RADIATION (LY/D)   = ", WQIOMIN);
  single(" FRACTIONAL DAYLENGTH                     = ", WQDAYFR);
  single(" WEIGHTING FACTOR FOR RAD. AT CURRENT DAY = ", WQRADW0);
  single(" WEIGHTING FACTOR FOR RAD. AT (-1) DAY    = ", WQRADW1);
  single(" WEIGHTING FACTOR FOR RAD. AT (-2) DAYS   = ", WQRADW2);
  single(" FRACTION OF SOLAR RADIATION THAT IS PAR  = ", WQPARFR);
  for (float& d : WQIOD) d = WQIO;
  if (IWQSUN == 2) {
    // Light per cell from the forcing: every cell starts from the card's value.
    for (int L = 2; L <= LA; ++L) WQIOL(L) = WQIOL1(L) = WQIOL2(L) = WQIO;
    // Cleared after the echo, so with IWQSUN = 2 the listing still shows the minimum given on the
    // card although 0 is in force.
    WQIOMIN = 0.0f;
  }

  f.skip();
  // Names with the t. prefix are kept in the table inputs; TMM1 and TMM2 go straight to the shared
  // state. build_rate_tables reads from both places, so a parameter moved from one to the other
  // must be changed there too.
  f.card({t.TMC1, t.TMC2, t.TMD1, t.TMD2, t.TMG1, t.TMG2, TMM1, TMM2, t.TMDX1, t.TMDX2});
  f.skip();
  // The coefficients come in pairs matching the temperature pairs of the previous card: the first
  // of each pair acts below the lower limit, the second above the upper one.
  f.card({t.KTGLC, t.KTGUC, t.KTGLD, t.KTGUD, t.KTGLG, t.KTGUG, KTGLM, KTGUM, t.KTDX1, t.KTDX2});
  text50("* LOWER OPTIMUM TEMP FOR ALGAL GROWTH (DEGC)     ");
  group(" : (TMC1, TMD1, TMG1   ) = ", {t.TMC1, t.TMD1, t.TMG1});
  text50("* UPPER OPTIMUM TEMP FOR ALGAL GROWTH (DEGC)     ");
  group(" : (TMC2, TMD2, TMG2   ) = ", {t.TMC2, t.TMD2, t.TMG2});
  f.skip();
  f.card({t.TRC, t.TRD, TRG, t.TRM, t.KTBC, t.KTBD, t.KTBG, KTBM});
  text50("* REFERENCE TEMPERATURE FOR ALGAL METABOLISM (OC) ");
  group(" : (TRC, TRD, TRG)       = ", {t.TRC, t.TRD, TRG});
  text50("* TEMPERATURE EFFECT FOR ALGAL METABOLISM         ");
  group(" : (KTBC, KTBD, KTBG)    = ", {t.KTBC, t.KTBD, t.KTBG});

  ControlFile::blank();
  f.header();
  f.skip();
  f.card({FCRP, FCLP, FCDP, FCDC, FCDD, FCDG, KHRC, KHRD, KHRG});
  require_not_negative(14, {{"KHRC", 7, KHRC}, {"KHRD", 8, KHRD}, {"KHRG", 9, KHRG}}, kHalfSaturation);
  text50("* CARBON DISTRIBUTION COEFF FOR ALGAL PREDATION   ");
  group(" : (FCRP, FCLP, FCDP)    = ", {FCRP, FCLP, FCDP});
  text50("* CARBON DISTRIBUTION COEFF FOR ALGAL METABOLISM  ");
  group(" : (FCDC, FCDD, FCDG)    = ", {FCDC, FCDD, FCDG});
  text50("* HALF-SAT. CONSTANT (GO/M*3) FOR ALGAL DOC EXCRET");
  group(" : (KHRC, KHRD, KHRG)    = ", {KHRC, KHRD, KHRG});
  check_sum({FCRP, FCLP, FCDP}, " WARNING!  FCRP+FCLP+FCDP NOT EQUAL TO 1.0");
  // The complements are formed once, from the values just read: FCDC = 0.1 gives FCNDC = 0.9. Code
  // that changes FCDC, FCDD or FCDG later has to renew them as well.
  FCNDC = 1.0f - FCDC;
  FCNDD = 1.0f - FCDD;
  FCNDG = 1.0f - FCDG;

  f.header();
  f.skip();
  f.card({FCM1, FCM2, FCM3, FCM4, KHRM(1)});
  require_not_negative(15, {{"KHRM", 5, KHRM(1)}}, kHalfSaturation);
  f.skip();
  f.card({KRC, KLC, KDC(1), KRCALG, KLCALG, KDCALG, KDCALGM(1)});
  require_not_negative(16, {{"KRC", 1, KRC}, {"KLC", 2, KLC}, {"KDC", 3, KDC(1)}}, kRate);
  text50("* MINIMUM DISSOLUTION RATE (/DAY) OF ORGANIC C    ");
  group(" : (KRC, KLC, KDC)       = ", {KRC, KLC, KDC(1)});
  text50("* CONSTANT RELATING DISSOLUTION RATE TO ALGAE     ");
  group(" : (KRCALG,KLCALG,KDCALG)= ", {KRCALG, KLCALG, KDCALG});
  f.skip();
  f.card({t.TRHDR, t.TRMNL, t.KTHDR, t.KTMNL, KHORDO, KHDNN, AANOX});
  require_not_negative(17, {{"KHORDO", 5, KHORDO}, {"KHDNN", 6, KHDNN}}, kHalfSaturation);
  text50("* REFERENCE TEMP FOR HYDROLYSIS/MINERALIZATION(OC)");
  group(" : (TRHDR, TRMNL)        = ", {t.TRHDR, t.TRMNL});
  text50("* TEMPERATURE EFFECT ON HYDROLYSIS/MINERALIZATION ");
  group(" : (KTHDR, KTMNL)        = ", {t.KTHDR, t.KTMNL});
  text50("* HALF-SAT. CONSTANT FOR OXIC RESP/DENITRIFICATION");
  group(" : (KHORDO, KHDNN)       = ", {KHORDO, KHDNN});
  text50("* RATION OF DENITRIFICATION TO OXIC DOC RESP      ");
  group(" : (AANOX)               = ", {AANOX});
  // AANOX is kept as a product with KHORDO, so users of it must not apply KHORDO again: a ratio of
  // 0.5 with KHORDO = 0.4 is stored as 0.2. It has to follow the echo, which shows the plain
  // ratio, and the check that KHORDO is not negative.
  AANOX = AANOX * KHORDO;

  ControlFile::blank();
  f.header();
  f.skip();
  f.card({FPRP, FPLP, FPDP, FPIP, FPRC, FPRD, FPRG, FPLC, FPLD, FPLG});
  text50("* PHOSPHORUS DISTRIBUTION COEF FOR ALGAL PREDATION");
  group(" : (FPRP,FPLP,FPDP,FPIP) = ", {FPRP, FPLP, FPDP, FPIP});
  text50("* PHOSPHORUS DIST COEF OF RPOP FOR ALGAL METABOLIS");
  group(" : (FPRC, FPRD, FPRG)    = ", {FPRC, FPRD, FPRG});
  text50("* PHOSPHORUS DIST COEF OF LPOP FOR ALGAL METABOLIS");
  group(" : (FPLC, FPLD, FPLG)    = ", {FPLC, FPLD, FPLG});
  check_sum({FPRP, FPLP, FPDP, FPIP}, " WARNING!  FPRP+FPLP+FPDP+FPIP NOT EQUAL TO 1.0");
  f.header();
  f.skip(2);
  f.card({FPM1, FPM2, FPM3, FPM4, FPM5, FPM6, FPM7});
  f.skip();
  f.card({FPDC, FPDD, FPDG, FPDM, FPIC, FPID, FPIG, FPIM, KPO4P});
  // Done ahead of the echo of KPO4P, so the listing gives the forced 0.
  if (!sorption) {
    KPO4P = 0.0f;
    text50(": NO SORPTION OF PO4T/SA, SO KPO4P IS FORCED TO 0 ");
  }
  text50("* PHOSPHORUS DIST COEF OF DOP FOR ALGAL METABOLISM");
  group(" : (FPDC, FPDD, FPDG)    = ", {FPDC, FPDD, FPDG});
  text50("* PHOSPHORUS DIST COEF OF NH4 FOR ALGAL METABOLISM");
  group(" : (FPIC, FPID, FPIG)    = ", {FPIC, FPID, FPIG});
  single("* PARITITION COEFF FOR SORBED/DISSOLVED PO4 =", KPO4P);
  // One sum per algal group. The four terms come from two different cards, so these tests can only
  // run after the second one is read.
  check_sum({FPRC, FPLC, FPDC, FPIC}, " WARNING!  FPRC+FPLC+FPDC+FPIC NOT EQUAL TO 1.0");
  check_sum({FPRD, FPLD, FPDD, FPID}, " WARNING!  FPRD+FPLD+FPDD+FPID NOT EQUAL TO 1.0");
  check_sum({FPRG, FPLG, FPDG, FPIG}, " WARNING!  FPRG+FPLG+FPDG+FPIG NOT EQUAL TO 1.0");
  f.skip();
  f.card({KRP, KLP, KDP, KRPALG, KLPALG, KDPALG, CPPRM1, CPPRM2, CPPRM3});
  // Only the three minimum rates are refused when negative; the coefficients relating them to
  // algae are accepted with either sign.
  require_not_negative(21, {{"KRP", 1, KRP}, {"KLP", 2, KLP}, {"KDP", 3, KDP}}, kRate);
  text50("* MINIMUM HYDROLYSIS RATE (/DAY) OF ORGANIC P     ");
  group(" : (KRP, KLP, KDP)       = ", {KRP, KLP, KDP});
  text50("* CONSTANT RELATING HYDROLYSIS RATE TO ALGAE      ");
  group(" : (KRPALG,KLPALG,KDPALG)= ", {KRPALG, KLPALG, KDPALG});
  text50("* CONSTANT USED IN DETERMINING P-TO-C RATIO       ");
  group(" : (CPPRM1,CPPRM2,CPPRM3)= ", {CPPRM1, CPPRM2, CPPRM3});

  ControlFile::blank();
  f.header();
  f.skip();
  f.card({FNRP, FNLP, FNDP, FNIP, FNRC, FNRD, FNRG, FNLC, FNLD, FNLG});
  text50("* NITROGEN DISTRIBUTION COEFF FOR ALGAL PREDATION ");
  group(" : (FNRP,FNLP,FNDP,FNIP) = ", {FNRP, FNLP, FNDP, FNIP});
  text50("* NITROGEN DIST COEF OF RPON FOR ALGAL METABOLISM ");
  group(" : (FNRC, FNRD, FNRG)    = ", {FNRC, FNRD, FNRG});
  text50("* NITROGEN DIST COEF OF LPON FOR ALGAL METABOLISM ");
  group(" : (FNLC, FNLD, FNLG)    = ", {FNLC, FNLD, FNLG});
  check_sum({FNRP, FNLP, FNDP, FNIP}, " WARNING!  FNRP+FNLP+FNDP+FNIP NOT EQUAL TO 1.0");
  ControlFile::blank();
  f.header();
  f.skip();
  f.card({FNM1, FNM2, FNM3, FNM4, FNM5, FNM6});
  f.skip();
  f.card({FNDC, FNDD, FNDG, FNDM, FNIC, FNID, FNIG, FNIM, ANCC, ANCD, ANCG, ANCM});
  text50("* NITROGEN DIST COEF OF DON FOR ALGAL METABOLISM  ");
  group(" : (FNDC, FNDD, FNDG)    = ", {FNDC, FNDD, FNDG});
  text50("* NITROGEN DIST COEF OF NH4 FOR ALGAL METABOLISM  ");
  group(" : (FNIC, FNID, FNIG)    = ", {FNIC, FNID, FNIG});
  text50("* NITROGEN-TO-CARBON RATIO IN ALGAE               ");
  group(" : (ANCC, ANCD, ANCG)    = ", {ANCC, ANCD, ANCG});
  // As for phosphorus, the terms are spread over two cards, and the test waits for the second.
  check_sum({FNRC, FNLC, FNDC, FNIC}, " WARNING!  FNRC+FNLC+FNDC+FNIC NOT EQUAL TO 1.0");
  check_sum({FNRD, FNLD, FNDD, FNID}, " WARNING!  FNRD+FNLD+FNDD+FNID NOT EQUAL TO 1.0");
  check_sum({FNRG, FNLG, FNDG, FNIG}, " WARNING!  FNRG+FNLG+FNDG+FNIG NOT EQUAL TO 1.0");
  f.skip();
  f.card({WQNO3DOC, WQNITMAX, KHNITDO, KHNITN, t.WQNITTR, t.KNIT1, t.KNIT2});
  // Card 25 mixes a rate and half-saturation constants, hence two calls, each with its own wording
  // for the refusal.
  require_not_negative(25, {{"WQNITMAX", 2, WQNITMAX}}, "A MAXIMUM NITRIFICATION RATE (G N/M^3/DAY)");
  require_not_negative(25, {{"KHNITDO", 3, KHNITDO}, {"KHNITN", 4, KHNITN}}, kHalfSaturation);
  single("* MASS NO3 REDUCED PER DOC OXIDIZED (GN/GC)= ", WQNO3DOC);
  single("* MAXIMUM NITRIFICATION RATE (G N /M^3/D)  = ", WQNITMAX);
  single("  REFERENCE TEMP FOR NITRIFICATION (DEGC)  = ", t.WQNITTR);
  text50("* NITRIFICATION HALF-SAT CONSTANT FOR DO & NH4    ");
  group(" : (KHNITDO, KHNITN)     = ", {KHNITDO, KHNITN});
  text50("* SUB & SUPER-OPTIMUM TEMP EFFECT ON NITRIFICATION");
  group(" : (KNIT1, KNIT2)        = ", {t.KNIT1, t.KNIT2});
  f.skip();
  f.card({KRN, KLN, KDN, KRNALG, KLNALG, KDNALG});
  require_not_negative(26, {{"KRN", 1, KRN}, {"KLN", 2, KLN}, {"KDN", 3, KDN}}, kRate);
  text50("* MINIMUM HYDROLYSIS RATE (/DAY) OF ORGANIC N     ");
  group(" : (KRN, KLN, KDN)       = ", {KRN, KLN, KDN});
  text50("* CONSTANT RELATING HYDROLYSIS RATE TO ALGAE      ");
  group(" : (KRNALG,KLNALG,KDNALG)= ", {KRNALG, KLNALG, KDNALG});

  ControlFile::blank();
  f.header();
  f.skip();
  f.card({FSPP, FSIP, FSPD, FSID, WQSICD, KSAP, t.WQPSIKD, t.WQPSITR, t.WQPSIKT});
  // WQPSIKD multiplies every entry of TTPSID, so a negative value would turn the whole dissolution
  // table negative.
  require_not_negative(27, {{"WQPSIKD", 7, t.WQPSIKD}}, kRate);
  if (!sorption) {
    KSAP = 0.0f;
    text50(": NO SORPTION OF PO4T/SA, SO KSAP IS FORCED TO 0  ");
  }
  text50("* SILICA DISTRIBUTION COEFF FOR DIATOM PREDATION  ");
  group(" : (FSPP, FSIP)          = ", {FSPP, FSIP});
  text50("* SILICA DISTRIBUTION COEFF FOR DIATOM METABOLISM ");
  group(" : (FSPD, FSID)          = ", {FSPD, FSID});
  single("*SILICA-TO-CARBON RATIO IN DIATOMS        = ", WQSICD);
  single("*PARITITION COEFF FOR SORBED/DISSOLVED SA = ", KSAP);
  single("*DISSOLUTION RATE (/D) OF PSI             = ", t.WQPSIKD);
  single(" REFERENCE TEMP FOR PSI DISSOLUTION (OC)  = ", t.WQPSITR);
  single(" TEMPERATURE EFFECT ON PSI DISSOLUTION    = ", t.WQPSIKT);

  ControlFile::blank();
  f.header();
  f.skip();
  f.card({WQO2C, WQO2NIT, WQKRO(1), WQKTR(1), KHCOD(1), KCD(1), t.WQCODTR, t.WQCODKT, WQO2CMP, WQO2CMR});
  require_not_negative(28, {{"KHCOD", 5, KHCOD(1)}}, kHalfSaturation);
  require_not_negative(28, {{"KCD", 6, KCD(1)}}, kRate);
  // WQKTR(1) becomes the base of a power with exponent T - 20 in build_rate_tables, where T starts
  // at -30. A zero base would give infinity at the negative exponents and a negative base NaN at
  // the fractional ones, so this test must precede the table build.
  if (!reaeration_factor_fits(WQKTR(1)))
    refuse_item("WQKTR", 28, 4, item_value(WQKTR(1)), kReaerationFactor);
  single("* DO-TO-CARBON RATIO IN RESPIRATION        = ", WQO2C);
  single(":MASS DO CONSUMED PER NH4-N NITRIFIED     = ", WQO2NIT);
  single(":PROPORN. CONSTANT FOR DO-REAERATION (MKS)= ", WQKRO(1));
  single(" TEMPERATURE EFFECT ON DO-REAERATION      = ", WQKTR(1));
  single("*HALF-SAT CONSTANT OF DO FOR COD (GO2/M^3)= ", KHCOD(1));
  single(":OXIDATION RATE OF COD (/DAY)             = ", KCD(1));
  single("  REFERENCE TEMP FOR COD OXIDATION (OC)    = ", t.WQCODTR);
  single("  TEMPERATURE EFFECT ON COD OXIDATION      = ", t.WQCODKT);
  single(": DO-TO-CARBON RATIO MACROALGAE PHOTOSYNTH = ", WQO2CMP);
  single(": DO-TO-CARBON RATIO MACROALGAE RESPIRATION= ", WQO2CMR);

  ControlFile::blank();
  f.header();
  f.skip();
  f.card({WQTAMDOH, t.WQTAMREL, t.WQTAMTR, t.WQTAMKT, WQTAMSOL, WQTAMDO, t.WQFCBKD, t.WQFCBTH});
  // Together with a positive WQFCBTH and time step, this keeps 1 + x in build_rate_tables at 1 or
  // more, so the division for TTFCB2 cannot meet zero.
  require_not_negative(29, {{"WQFCBKD", 7, t.WQFCBKD}}, kRate);
  single("* DO WHERE TAM RELEASE IS HALF ANOXIC ONE  = ", WQTAMDOH);
  single("  ANOXIC RELEASE OF TAM (MOL/M^2/D)        = ", t.WQTAMREL);
  single("  REFERENCE TEMP FOR TAM RELEASE (OC)      = ", t.WQTAMTR);
  single("  TEMPERATURE EFFECT ON TAM RELEASE        = ", t.WQTAMKT);
  single(": TAM SOLUBILITY AT ANOXIC COND. (MOL/M^3) = ", WQTAMSOL);
  single("  CONSTANT RELATING TAM SOLUBILITY TO DO   = ", WQTAMDO);
  single("* FIRST-ORDER DIE-OFF RATE AT 20OC (/D)    = ", t.WQFCBKD);
  single("  TEMPERATURE EFFECT ON BACTERIA DIE-OFF   = ", t.WQFCBTH);
  // Needs values from many of the cards above, among them WQNITMAX, KCD(1), WQKTR(1) and the last
  // card's WQFCBKD, so it cannot move up. DTWQO2 must also be set before this call.
  build_rate_tables(t);
  ControlFile::blank();

  // Concentration-series counts: six text lines, then the counts.
  ControlFile::blank();
  f.header();
  f.text_lines(5);
  {
    // The number of fields depends on NWQV, so the list is built at run time. Its entries refer to
    // the NWQCSR elements themselves, and reading the card fills that array directly.
    std::vector<io::FRef> counts;
    for (int nw = 1; nw <= NWQV; ++nw) counts.emplace_back(NWQCSR(nw));
    f.card(counts);
  }
  io::FList echo;
  for (int nw = 1; nw <= NWQV; ++nw) echo << NWQCSR(nw);
  io::fwrite(kListing, "(1X,21I3)", echo);
}

// Temperature-rate tables: growth (optimum ranges), metabolism, hydrolysis,
// mineralization, nitrification, silica dissolution, COD oxidation and
// reaeration of zone 1, metal release and the two factors of the bacteria
// die-off half steps, at 0.25 degC steps from -30 degC.
void build_rate_tables(const TableInputs& t) {
  // All tables share the index m, so a lookup must turn a temperature into m by the same rule as
  // table_temperature.
  for (int m = 1; m <= NWQTD; ++m) {
    const float T = table_temperature(m);
    TTGROWC(m) = optimum(T, t.TMC1, t.TMC2, t.KTGLC, t.KTGUC);
    TTGROWD(m) = optimum(T, t.TMD1, t.TMD2, t.KTGLD, t.KTGUD);
    TTGROWG(m) = optimum(T, t.TMG1, t.TMG2, t.KTGLG, t.KTGUG);
    // Without macroalgae TTGROWM gets the neutral factor 1, but TTMETM is not written; its
    // contents mean something only when IWQMALG > 0.
    if (IWQMALG > 0) {
      TTGROWM(m) = optimum(T, TMM1, TMM2, KTGLM, KTGUM);
      TTMETM(m) = std::exp(KTBM * (T - t.TRM));
    } else {
      TTGROWM(m) = 1.0f;
    }
    TTDIAX(m) = optimum(T, t.TMDX1, t.TMDX2, t.KTDX1, t.KTDX2);
    // Pure factors, equal to 1 at the reference temperature: with KTBC = 0.069 and T ten degrees
    // above TRC the factor is exp(0.69), about 2. The rates themselves are applied elsewhere.
    TTMETC(m) = std::exp(t.KTBC * (T - t.TRC));
    TTMETD(m) = std::exp(t.KTBD * (T - t.TRD));
    TTMETG(m) = std::exp(t.KTBG * (T - TRG));
    TTHYDR(m) = std::exp(t.KTHDR * (T - t.TRHDR));
    TTMINL(m) = std::exp(t.KTMNL * (T - t.TRMNL));
    // KNIT1 above the reference temperature, KNIT2 at and below it.
    const float knit = T > t.WQNITTR ? t.KNIT1 : t.KNIT2;
    // This table holds a rate, not a factor, since WQNITMAX is already included. It peaks at
    // WQNITTR: with WQNITMAX = 0.1 and a coefficient of 0.004, ten degrees away gives 0.1 *
    // exp(-0.4), about 0.067.
    TTNITR(m) = WQNITMAX * std::exp(-knit * (T - t.WQNITTR) * (T - t.WQNITTR));
    // The base rate is included here and in TTCODX, unlike in TTHYDR and TTMINL, which hold the
    // temperature effect alone.
    TTPSID(m) = t.WQPSIKD * std::exp(t.WQPSIKT * (T - t.WQPSITR));
    TTCODX(m, 1) = KCD(1) * std::exp(t.WQCODKT * (T - t.WQCODTR));
    // The factor is 1 at 20 degC. With WQKTR(1) = 1.024 it drops to about 0.31 at -30 degC, where
    // the exponent is -50.
    WQTDKR(m, 1) = std::pow(WQKTR(1), T - 20.0f);
    // Inside the loop, so the listing gets one line for each of the NWQTD table rows.
    io::fwrite(kListing, "(A,I5,2F10.4)", {" M,WQKTR(1),WQTDKR(M,1) = ", m, WQKTR(1), WQTDKR(m, 1)});
    // WQTAMDOH and the anoxic release rate are both folded in, so neither may be multiplied in
    // again when the table is used.
    TTTAMR(m) = WQTAMDOH * t.WQTAMREL * std::exp(t.WQTAMKT * (T - t.WQTAMTR));
    // The die-off over DTWQO2, as a fraction. The step length is built into both factors, so a
    // change of DTWQO2 requires the tables to be built again.
    const float x = t.WQFCBKD * DTWQO2 * std::pow(t.WQFCBTH, T - 20.0f);
    TTFCB1(m) = 1.0f - x;
    // TTFCB1 is the explicit half step and TTFCB2 the implicit one. With x = 0.05 they are 0.95
    // and about 0.952; their product, about 0.905, closely follows exp(-0.1). TTFCB1 stays
    // non-negative only while x is at most 1.
    TTFCB2(m) = 1.0f / (1.0f + x);
  }
}

}  // namespace tamo::wq
