// Fuzzer: random member calls of every component with hostile counts and values, over buffers of exactly the elements each call reaches.
#include <fuzzer/FuzzedDataProvider.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <cstdio>
#include <limits>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

#include "orvalisx/orvalisx.hpp"

namespace {

using namespace orvalisx;

/// Calls reaching more elements than this go to the span forms with a short span.
constexpr std::int64_t kMaxElements = 1 << 14;

[[noreturn]] void fail(const char* what) {
  std::fprintf(stderr, "fuzz_members: %s\n", what);
  std::abort();
}

/// Exactly n caller elements on the heap, so that AddressSanitizer sees any
/// access outside them (n = 0 gives a block with no element at all).
template <class T>
struct Buffer {
  explicit Buffer(std::int64_t n, FuzzedDataProvider& in);
  T& first() { return data[0]; }
  std::span<T> span() { return {data.get(), size}; }
  std::size_t size;
  std::unique_ptr<T[]> data;
};

Long hostile_count(FuzzedDataProvider& in, Long small_max) {
  switch (in.ConsumeIntegralInRange<int>(0, 15)) {
    case 0: return -1;
    case 1: return std::numeric_limits<Long>::min();
    case 2: return std::numeric_limits<Long>::max();
    case 3: return Long{1} << 28;
    case 4: return (Long{1} << 28) + 1;
    case 5: return Long{1} << 30;
    case 6: return 65536;
    case 7: return 0;
    case 8: return in.ConsumeIntegral<Long>();
    default: return in.ConsumeIntegralInRange<Long>(0, small_max);
  }
}

Double hostile_value(FuzzedDataProvider& in) {
  constexpr Double specials[] = {std::numeric_limits<Double>::quiet_NaN(), std::numeric_limits<Double>::infinity(),
                                 -std::numeric_limits<Double>::infinity(), 0.0, -0.0, 1e308, -1e308,
                                 std::numeric_limits<Double>::denorm_min(), 1.0, -1.0, 0.5};
  switch (in.ConsumeIntegralInRange<int>(0, 3)) {
    case 0: return specials[in.ConsumeIntegralInRange<std::size_t>(0, std::size(specials) - 1)];
    case 1: return in.ConsumeFloatingPoint<Double>();
    default: return in.ConsumeFloatingPointInRange<Double>(-100.0, 100.0);
  }
}

template <class T>
T hostile_element(FuzzedDataProvider& in) {
  if constexpr (std::is_floating_point_v<T>) return static_cast<T>(hostile_value(in));
  else return in.ConsumeIntegral<T>();
}

template <class T>
Buffer<T>::Buffer(std::int64_t n, FuzzedDataProvider& in)
    : size(static_cast<std::size_t>(n)), data(new T[static_cast<std::size_t>(n)]) {
  for (std::size_t i = 0; i < size; ++i) data[i] = hostile_element<T>(in);
}

std::int64_t table_elements(Long rows, Long cols, bool row_major) {
  if (rows <= 0 || cols <= 0) return 0;
  if (row_major) return std::int64_t{rows} * cols;
  return (std::int64_t{rows} + 1) * (cols - 1) + rows;
}

std::int64_t positive(std::int64_t n) { return n > 0 ? n : 0; }

/// Runs call; a RuntimeError is an outcome, and its number must be one the library raises.
template <class F>
Long outcome(F&& call) {
  try {
    call();
  } catch (const RuntimeError& error) {
    switch (error.number()) {
      case err::overflow: case err::out_of_memory: case err::subscript: case err::division_by_zero:
      case err::invalid_call:
        return error.number();
      default: fail("an unexpected error number");
    }
  }
  return 0;
}

/// A call that reaches more than kMaxElements goes to the span form with a
/// short span, which must refuse it with 9 before touching anything.
template <class F>
void expect_refused(F&& call) {
  if (outcome(call) != err::subscript) fail("a span form accepted a span too short for its counts");
}

/// Whether each stretch between NaNs is in order (ascending, or descending).
template <class T>
bool sorted_by_stretch(const T* data, std::size_t n, bool descending) {
  for (std::size_t i = 1; i < n; ++i) {
    T a = data[i - 1], b = data[i];
    if (a != a || b != b) continue;
    if (descending ? a < b : b < a) return false;
  }
  return true;
}

template <class T>
void vector_sort(SortX& sort, Variant (SortX::*member)(T&, Long), Variant (SortX::*span_member)(std::span<T>, Long),
                 FuzzedDataProvider& in) {
  const Long num = hostile_count(in, 300);
  if (positive(num) > kMaxElements) {
    Buffer<T> data(1, in);
    expect_refused([&] { (sort.*span_member)(data.span(), num); });
    return;
  }
  Buffer<T> data(positive(num), in);
  Variant result;
  if (outcome([&] { result = (sort.*member)(data.first(), num); }) == 0 && result.to_integer() == 1 &&
      !sorted_by_stretch(data.data.get(), data.size, sort.SortOrder() == 1))
    fail("a vector sort reported success on unsorted output");
}

template <class T>
void column_sort(SortX& sort, Long (SortX::*member)(T&, Long, Long, Long),
                 Long (SortX::*span_member)(std::span<T>, Long, Long, Long), bool row_major, FuzzedDataProvider& in) {
  const Long rows = hostile_count(in, 60), cols = hostile_count(in, 6);
  const Long key = in.ConsumeIntegralInRange<Long>(-1, 6);
  const bool reads = cols > 0 && key >= 0 && key < cols;
  const std::int64_t needed = reads ? table_elements(rows, cols, row_major) : 0;
  if (needed > kMaxElements) {
    Buffer<T> data(1, in);
    expect_refused([&] { (sort.*span_member)(data.span(), rows, cols, key); });
    return;
  }
  Buffer<T> data(needed, in);
  (void)outcome([&] { (sort.*member)(data.first(), rows, cols, key); });
}

void sort_call(FuzzedDataProvider& in, Boolean layout) {
  SortX sort;
  sort.InitNew();
  sort.SortOrder(in.ConsumeIntegralInRange<Long>(-1, 2));
  const bool row_major = layout == True;
  switch (in.ConsumeIntegralInRange<int>(0, 7)) {
    case 0: vector_sort<Double>(sort, &SortX::VectorSort_Double, &SortX::VectorSort_Double, in); break;
    case 1: vector_sort<Single>(sort, &SortX::VectorSort_Single, &SortX::VectorSort_Single, in); break;
    case 2: vector_sort<Long>(sort, &SortX::VectorSort_Long, &SortX::VectorSort_Long, in); break;
    case 3: vector_sort<Integer>(sort, &SortX::VectorSort_Integer, &SortX::VectorSort_Integer, in); break;
    case 4: column_sort<Double>(sort, &SortX::ColumnSort_Double, &SortX::ColumnSort_Double, row_major, in); break;
    case 5: column_sort<Single>(sort, &SortX::ColumnSort_Single, &SortX::ColumnSort_Single, row_major, in); break;
    case 6: column_sort<Long>(sort, &SortX::ColumnSort_Long, &SortX::ColumnSort_Long, row_major, in); break;
    default: column_sort<Integer>(sort, &SortX::ColumnSort_Integer, &SortX::ColumnSort_Integer, row_major, in); break;
  }
}

void sigproc_call(SigProcX& sig, FuzzedDataProvider& in) {
  Double a = 0, b = 0, c = 0;
  switch (in.ConsumeIntegralInRange<int>(0, 7)) {
    case 0:
    case 1: {
      const Long n = hostile_count(in, 200);
      const Double xwant = hostile_value(in);
      const bool spline = in.ConsumeBool();
      const Boolean initialize = in.ConsumeBool() ? True : in.ConsumeIntegral<Boolean>();
      if (n > kMaxElements) {
        Buffer<Double> x(1, in), y(1, in);
        if (spline) expect_refused([&] { sig.Spline_interpolate(initialize, n, x.span(), y.span(), xwant); });
        else expect_refused([&] { sig.interpolate(n, x.span(), y.span(), xwant); });
        return;
      }
      Buffer<Double> x(n >= 2 ? n : 0, in), y(positive(n), in);
      if (spline) (void)outcome([&] { sig.Spline_interpolate(initialize, n, x.first(), y.first(), xwant); });
      else (void)outcome([&] { sig.interpolate(n, x.first(), y.first(), xwant); });
      return;
    }
    case 2: {
      const Boolean init = in.ConsumeBool() ? True : in.ConsumeIntegral<Boolean>();
      const Long n = in.ConsumeBool() ? Long{1} << in.ConsumeIntegralInRange<int>(0, 10) : hostile_count(in, 600);
      const bool reads = init != False && n >= 1 && n < 512 && (n & (n - 1)) == 0;
      Buffer<Double> weights(reads ? n : 0, in), out(1, in);
      (void)outcome([&] { sig.FIR_Filter(init, hostile_value(in), n, weights.first(), out.first()); });
      return;
    }
    case 3:
      (void)outcome([&] {
        sig.IIR_Filter(in.ConsumeBool() ? True : False, hostile_value(in), hostile_value(in), hostile_value(in), a, b);
      });
      return;
    case 4:
      sig.Low_pass_kernal(hostile_count(in, 20));
      sig.High_pass_kernal(hostile_count(in, 20));
      (void)outcome([&] { sig.Data(hostile_value(in), a, b, c); });
      return;
    case 5:
      sig.Alpha_Gain(hostile_value(in));
      sig.Beta_Gain(hostile_value(in));
      (void)outcome([&] { sig.alpha_beta(hostile_value(in), a, b); });
      return;
    case 6: sig.Init_Filter(in.ConsumeIntegral<Boolean>()); return;
    default: (void)outcome([&] { sig.Data(hostile_value(in), a, b, c); }); return;
  }
}

void fft_call(FuzzedDataProvider& in) {
  FFTX fft;
  fft.InitNew();
  fft.Window_Welch(in.ConsumeBool() ? True : in.ConsumeIntegral<Boolean>());
  const Long n = hostile_count(in, 520);
  const int member = in.ConsumeIntegralInRange<int>(0, 3);
  const bool interleaved = member < 2;
  const std::int64_t needed = interleaved ? 2 * positive(n) : positive(n);
  if (needed > kMaxElements) {
    Buffer<Double> one(1, in), two(1, in);
    switch (member) {
      case 0: expect_refused([&] { fft.FFT(one.span(), n); }); break;
      case 1: expect_refused([&] { fft.IFFT(one.span(), n); }); break;
      case 2: expect_refused([&] { fft.CFFT(one.span(), two.span(), n); }); break;
      default: expect_refused([&] { fft.ICFFT(one.span(), two.span(), n); }); break;
    }
    return;
  }
  Buffer<Double> one(needed, in), two(interleaved ? 0 : needed, in);
  switch (member) {
    case 0: (void)outcome([&] { fft.FFT(one.first(), n); }); break;
    case 1: (void)outcome([&] { fft.IFFT(one.first(), n); }); break;
    case 2: (void)outcome([&] { fft.CFFT(one.first(), two.first(), n); }); break;
    default: (void)outcome([&] { fft.ICFFT(one.first(), two.first(), n); }); break;
  }
}

void kalman_call(FuzzedDataProvider& in, bool row_major) {
  KalmanFtX kalman;
  const Long ns = hostile_count(in, 12), nm = hostile_count(in, 24);
  const std::int64_t z = positive(nm), x = positive(ns), r = table_elements(nm, nm, row_major),
                     square = table_elements(ns, ns, row_major), h = table_elements(nm, ns, row_major);
  const bool refused_at_once = ns < 0 || nm < 0 || ns > (1 << 28) || nm > (1 << 28);
  if (!refused_at_once && (square > kMaxElements || r > kMaxElements || h > kMaxElements)) {
    Buffer<Double> one(1, in);
    std::span<const Double> c = one.span();
    expect_refused([&] { kalman.Kalman(c, c, one.span(), one.span(), c, c, c, ns, nm); });
    return;
  }
  if (refused_at_once) {
    Buffer<Double> none(0, in);
    if (outcome([&] {
          kalman.Kalman(none.first(), none.first(), none.first(), none.first(), none.first(), none.first(),
                        none.first(), ns, nm);
        }) == 0)
      fail("Kalman accepted a negative or impossible count");
    return;
  }
  Buffer<Double> zb(z, in), rb(r, in), xb(x, in), pb(square, in), hb(h, in), qb(square, in), phib(square, in);
  (void)outcome([&] {
    kalman.Kalman(zb.first(), rb.first(), xb.first(), pb.first(), hb.first(), qb.first(), phib.first(), ns, nm);
  });
}

void leastsq_call(FuzzedDataProvider& in) {
  LeastSqX fit;
  fit.InitNew();
  const Long np = hostile_count(in, 64), nc = hostile_count(in, 8);
  if (in.ConsumeBool()) {
    (void)outcome([&] { (void)fit.getcoefficients(in.ConsumeBool() ? hostile_count(in, 110) : in.ConsumeIntegralInRange<Long>(-2, 101)); });
    return;
  }
  if (positive(np) > kMaxElements || positive(nc) > kMaxElements) {
    Buffer<Double> one(1, in);
    std::span<const Double> c = one.span();
    Double chi = 0;
    expect_refused([&] { fit.FitData(np, nc, c, c, c, UserFunc{}, one.span(), one.span(), chi); });
    return;
  }
  const Double constant = hostile_value(in);
  UserFunc model;
  switch (in.ConsumeIntegralInRange<int>(0, 3)) {
    case 0: break;  // the built-in polynomial
    case 1: model = [&fit] { fit.yy(fit.getcoefficients(0) + fit.getcoefficients(1) * fit.xx()); }; break;
    case 2: model = [&fit, constant] { fit.yy(constant); }; break;
    default: model = [] { raise_error(err::overflow); }; break;
  }
  Buffer<Double> x(positive(np), in), y(positive(np), in), sig(positive(np), in), co(positive(nc), in),
      sd(positive(nc), in);
  const std::vector<Double> co_before(co.data.get(), co.data.get() + co.size);
  Double chi = 0;
  Long status = 0;
  if (outcome([&] { status = fit.FitData(np, nc, x.first(), y.first(), sig.first(), model, co.first(), sd.first(), chi); }) == 0 &&
      status == -1) {
    for (std::size_t i = 0; i < co.size; ++i)
      if (std::memcmp(&co.data[i], &co_before[i], sizeof(Double)) != 0) fail("FitData wrote co and returned -1");
  }
}

void root_call(FuzzedDataProvider& in) {
  RootX root;
  root.InitNew();
  const Double a = hostile_value(in), b = hostile_value(in), c = hostile_value(in);
  UserFunc f = [&root, a, b, c] {
    const Double x = root.xx();
    root.yy((a * x + b) * x + c);
  };
  Double xf = 0, yf = 0;
  const Double x1 = hostile_value(in), x2 = hostile_value(in), xacc = hostile_value(in);
  Long status = 0;
  if (in.ConsumeBool()) {
    if (outcome([&] { status = root.rootfind(x1, x2, xacc, xf, yf, f); }) == 0 && (status > 0 || status < -6))
      fail("rootfind returned an undocumented status");
  } else {
    if (outcome([&] { status = root.minmaxfind(x1, x2, xacc, xf, yf, f); }) == 0 &&
        (status == 0 || status > 2 || status < -5))
      fail("minmaxfind returned an undocumented status");
  }
}

/// The container of the fuzzed SigProcX. FIR_Filter shows a message box for
/// every length that is not a power of 2, which the default sink would print
/// on each of millions of runs: here a message is only checked to say something.
StandaloneContainer& quiet_container() {
  static StandaloneContainer container;
  static const bool routed = [] {
    container.set_message_sink([](std::string_view text) {
      if (text.empty()) fail("an empty message box");
    });
    return true;
  }();
  (void)routed;
  return container;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
  FuzzedDataProvider in(bytes, size);
  SigProcX sig(quiet_container());
  sig.InitNew();
  for (int call = 0; call < 8 && in.remaining_bytes() > 0; ++call) {
    const Boolean layout = in.ConsumeBool() ? True : in.ConsumeIntegral<Boolean>();
    SortX().is_c_code(layout);
    switch (in.ConsumeIntegralInRange<int>(0, 5)) {
      case 0: sort_call(in, layout); break;
      case 1: sigproc_call(sig, in); break;
      case 2: fft_call(in); break;
      case 3: kalman_call(in, layout == True); break;
      case 4: leastsq_call(in); break;
      default: root_call(in); break;
    }
  }
  return 0;
}
