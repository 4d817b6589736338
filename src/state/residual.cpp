#include "state/residual.hpp"

#include <algorithm>

#include "state/allocate.hpp"
#include "state/bed.hpp"
#include "state/constituents.hpp"
#include "state/controls.hpp"
#include "state/forcing.hpp"
#include "state/geometry.hpp"
#include "state/hydro.hpp"
#include "state/mixing.hpp"
#include "state/output.hpp"
#include "state/series.hpp"
#include "state/sizes.hpp"

namespace tamo {

namespace {

// Fields of other groups that the averaging reads: sized here (zero) to the
// extents the averaging reads them with, unless they have those already.
template <class A, class... D>
void ensure_zero(A& a, D... dims) {
  a.ensure(dims...);
}

}  // namespace

bool step_flows_tracked() {
  return IRESAVG != 2 && IRESTRAN == 0 && I1DCHAN == 0 && I2TLMODE == 0 && IICM == 0;
}

void allocate_residual_fields() {
  [[maybe_unused]] const auto [n, k, ks, nsed, nsnd, ntox, nclass, kb, nc] = field_extents();
  const Dim kint(0, k);

  for (RArr1* a : {&HLPF, &QSUMELPF, &UELPF, &VELPF, &RAINLPF, &EVPSLPF, &EVPGLPF, &RINFLPF,
                   &GWLPF, &QSBEDLPF, &QWBEDLPF, &QULPF, &QVLPF, &LMAPFLD2})
    a->allocate(n);
  // The per-layer sums and the class and bed sums: only in a run that
  // averages, runs on a residual file, prints the averages or analyses the
  // dispersion; absent (size 0) otherwise, so that no member can add to
  // the sums of an earlier grid.
  const bool layers = residual_fields_needed();
  auto per_layer = [layers](auto& a, auto... dims) {
    if (layers)
      a.allocate(dims...);
    else
      a.deallocate();
  };
  for (RArr2* a : {&SALLPF, &TEMLPF, &DYELPF, &SFLLPF, &AHULPF, &AHVLPF, &UHLPF, &VHLPF,
                   &QSUMLPF, &ULPF, &VLPF, &UTLPF, &VTLPF, &UTTLPF, &VTTLPF, &CORUVLPF,
                   &UCORLPF, &VCORLPF, &SEDTLPF, &SNDTLPF, &VPZLPF})
    per_layer(*a, n, k);
  for (RArr2* a : {&WLPF, &ABLPF, &ABSALLPF, &WTLPF, &WTTLPF, &CORWULPF, &CORVWLPF, &WCORLPF, &VPXLPF, &VPYLPF})
    per_layer(*a, n, kint);
  const bool steps = step_flows_tracked();
  for (RArr2* a : {&UHDYSTEP, &VHDXSTEP}) allocate_if(steps, *a, n, k);
  allocate_if(steps, WSTEP, n, kint);
  allocate_if(steps, QSUMESTEP, n);
  for (RArr3* a : {&SEDLPF, &SEDUFLPF, &SEDVFLPF}) per_layer(*a, n, k, nsed);
  for (RArr3* a : {&SNDLPF, &SNDUFLPF, &SNDVFLPF}) per_layer(*a, n, k, nsnd);
  per_layer(SEDWFLPF, n, kint, nsed);
  per_layer(SNDWFLPF, n, kint, nsnd);
  per_layer(TOXLPF, n, k, ntox);
  per_layer(TOXPFLPF, n, k, nclass, ntox);
  per_layer(SEDBLPF, n, kb, nsed);
  per_layer(SNDBLPF, n, kb, nsnd);
  per_layer(TOXBLPF, n, kb, ntox);
  per_layer(SEDBTLPF, n, kb);
  per_layer(SNDBTLPF, n, kb);
  for (RArr2* a : {&SEDBFLPF, &SEDQLPF}) a->allocate(n, nsed);
  for (RArr2* a : {&SNDBFLPF, &SNDQLPF, &QSBLXLPF, &QSBLYLPF}) a->allocate(n, nsnd);
  QSERTPLPF.allocate(k, std::max(NQSER, 1));
  QSERTNLPF.allocate(k, std::max(NQSER, 1));
  QCTLLPF.allocate(k, std::max(NQCTL, 1));
  QWRSLPF.allocate(std::max(NQWRSER, 1));
  QCHANULPF.allocate(std::max(NMDCH, 1));
  QCHANVLPF.allocate(std::max(NMDCH, 1));

  // Read from the other groups.
  for (RArr1* a : {&AMCP, &AMSP, &RAINFLX, &EVAPFLX, &QSUME, &EVAPQ, &GWEVAPQ, &INFILQ, &QGWEXCH, &QSBEDF, &QWBEDF})
    ensure_zero(*a, n);
  for (RArr2* a : {&QSUM, &AHCELL}) ensure_zero(*a, n, k);
  if (layers) {
    for (RArr3* a : {&MFLXU, &MFLXV, &AFLXU, &AFLXV}) ensure_zero(*a, n, k, nc);
    for (RArr3* a : {&MFLXW, &AFLXW}) ensure_zero(*a, n, kint, nc);
  }
  // The bed and class fields only where their own groups have them.
  const bool sed = sediment_fields_needed(), tox = toxic_fields_needed();
  ensure_if(bed_fields_needed(), HBED, n, kb);
  ensure_if(tox, TOXB, n, kb, ntox);
  ensure_if(sed, SEDF, n, Dim(0, k), nsed);
  ensure_if(sed, SNDF, n, Dim(0, k), nsnd);
  ensure_if(sed, QSBDLDX, n, nsnd);
  ensure_if(sed, QSBDLDY, n, nsnd);
  ensure_if(tox, TOXPFW, n, k, nclass + 2, ntox);  // the classes, then DOC and POC
}

}  // namespace tamo
