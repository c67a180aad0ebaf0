// The transforms of the Pythonic layer: numpy arrays of any shape along one axis, by FFTX's members, every
// copy and conversion of the elements made with the GIL released.
#include <pybind11/numpy.h>

#include <algorithm>
#include <complex>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <optional>
#include <span>
#include <type_traits>
#include <vector>

#include "bindings.hpp"
#include "half_spectrum.hpp"

namespace orvalisx::python {

namespace {

/// The shape of a transform along its axis: complex points to as many
/// complex points; n real samples to the n / 2 + 1 points of the half
/// spectrum; a half spectrum (the points 0..n/2 of a Hermitian spectrum) to
/// n real samples.
enum class Shape { complex = 0, real_to_half = 1, half_to_real = 2 };

/// The working points of one lane, aligned for FFTW's vector code.
class Points {
 public:
  explicit Points(py::ssize_t n)
      : points_(static_cast<Point*>(::operator new[](sizeof(Point) * n, std::align_val_t{kAlignment}))) {}
  Point* data() const { return points_.get(); }

 private:
  struct Release {
    void operator()(Point* p) const { ::operator delete[](p, std::align_val_t{kAlignment}); }
  };
  static constexpr std::size_t kAlignment = 64;
  std::unique_ptr<Point, Release> points_;
};

template <class T>
struct is_complex : std::false_type {};
template <class T>
struct is_complex<std::complex<T>> : std::true_type {};

/// Single-precision elements give single-precision results, as in scipy.fft; every other type double.
template <class In>
constexpr bool kSingle = std::is_same_v<In, float> || std::is_same_v<In, std::complex<float>>;

/// Element i of a lane whose elements are stride bytes apart, as a complex point.
template <class In>
Point point_at(const char* first, py::ssize_t stride, py::ssize_t i) {
  In value;
  std::memcpy(&value, first + i * stride, sizeof value);  // any alignment
  if constexpr (is_complex<In>::value)
    return {static_cast<double>(value.real()), static_cast<double>(value.imag())};
  else
    return {static_cast<double>(value), 0.0};
}

/// The n working points of one lane of size elements: the elements as they
/// are (cut to n, or padded with zeros), or, for a half spectrum (of odd n:
/// even n is halved), its Hermitian extension to n points, whose imaginary
/// part at 0 is dropped as FFTW's and pocketfft's complex-to-real transforms drop it.
template <class In>
void gather(const char* first, py::ssize_t stride, py::ssize_t size, Shape shape, Point* points,
            py::ssize_t n) {
  if (shape != Shape::half_to_real) {
    const py::ssize_t count = std::min(size, n);
    for (py::ssize_t i = 0; i < count; ++i) points[i] = point_at<In>(first, stride, i);
    std::fill(points + count, points + n, Point{});
    return;
  }
  auto half = [&](py::ssize_t k) { return k < size ? point_at<In>(first, stride, k) : Point{}; };
  points[0] = half(0).real();
  for (py::ssize_t k = 1; k < n - k; ++k) {
    points[k] = half(k);
    points[n - k] = std::conj(points[k]);
  }
}

/// The m = n / 2 working points of a lane transformed by half-length
/// transforms: the points 0..m of a half spectrum, or the real samples
/// packed in pairs, x[2j] + i x[2j+1] (cut to n, or padded with zeros).
template <class In>
void gather_halved(const char* first, py::ssize_t stride, py::ssize_t size, Shape shape, Point* points,
                   py::ssize_t m) {
  auto at = [&](py::ssize_t i) { return i < size ? point_at<In>(first, stride, i) : Point{}; };
  if (shape == Shape::half_to_real) {
    for (py::ssize_t k = 0; k <= m; ++k) points[k] = at(k);
    return;
  }
  for (py::ssize_t j = 0; j < m; ++j) points[j] = {at(2 * j).real(), at(2 * j + 1).real()};
}

/// The results of one lane: value(i) times scale for i < count, rounded to the output's type.
template <class Out, class Value>
void scatter(Value value, py::ssize_t count, double scale, char* first, py::ssize_t stride) {
  for (py::ssize_t i = 0; i < count; ++i) *reinterpret_cast<Out*>(first + i * stride) = Out(value(i) * scale);
}

/// The elements along the axis of one array: a lane starts at each index of the other axes.
struct Lanes {
  const char* data;
  std::vector<py::ssize_t> shape, strides;  // of the other axes
  py::ssize_t stride;                       // along the axis
  py::ssize_t size;                         // along the axis

  Lanes(const py::array& array, int axis)
      : data(static_cast<const char*>(array.data())), stride(array.strides(axis)), size(array.shape(axis)) {
    for (int d = 0; d < array.ndim(); ++d) {
      if (d == axis) continue;
      shape.push_back(array.shape(d));
      strides.push_back(array.strides(d));
    }
  }
};

/// Calls lane(input lane, output lane) for every index of the other axes,
/// in C order; the two arrays have the same shape apart from the axis.
template <class F>
void for_each_lane(const Lanes& in, const Lanes& out, F&& lane) {
  const std::size_t others = in.shape.size();
  for (py::ssize_t extent : in.shape)
    if (extent == 0) return;
  std::vector<py::ssize_t> index(others, 0);
  const char* in_first = in.data;
  char* out_first = const_cast<char*>(out.data);
  while (true) {
    lane(in_first, out_first);
    std::size_t d = others;
    while (d > 0) {
      --d;
      in_first += in.strides[d];
      out_first += out.strides[d];
      if (++index[d] < in.shape[d]) break;
      in_first -= in.strides[d] * in.shape[d];
      out_first -= out.strides[d] * out.shape[d];
      index[d] = 0;
      if (d == 0) return;
    }
    if (others == 0) return;
  }
}

/// Lanes transformed together when their elements are strided: their
/// elements are copied to and from contiguous staging arrays index by index
/// across the lanes, which are neighbours in memory, so each cache line read
/// or written serves them all. At most kStagedLanes lanes, and about
/// kStagedBytes of staged points.
constexpr py::ssize_t kStagedLanes = 16;
constexpr py::ssize_t kStagedBytes = py::ssize_t{1} << 20;

/// The transform of every lane of x into out (allocated by the caller),
/// n points each, forward or inverse, times scale. Runs without the GIL.
/// Half spectra and real samples of even length go through a complex
/// transform of n / 2 points (samples not when the Welch window, of n
/// points, is on).
template <class In, class Out>
void transform_lanes(Hosted<FFTX>& fft, const Lanes& in, const Lanes& out, Shape shape, bool forward,
                     py::ssize_t n, double scale) {
  const bool halved =
      n % 2 == 0 && (shape == Shape::half_to_real || (fft.Window_Welch() != True && !is_complex<In>::value));
  // The transform runs in the output itself where its lanes are contiguous points of its type.
  const bool in_output = std::is_same_v<Out, Point> && shape == Shape::complex && out.stride == sizeof(Point);
  std::unique_ptr<Points> working = in_output ? nullptr : std::make_unique<Points>(n);
  const py::ssize_t m = n / 2, points_transformed = halved ? m : n;
  const py::ssize_t results = shape == Shape::real_to_half ? m + 1 : n;
  std::optional<Twiddles> twiddles;
  if (halved) twiddles.emplace(n, forward);

  auto lane = [&](const char* in_first, py::ssize_t in_stride, py::ssize_t in_size, char* out_first,
                  py::ssize_t out_stride) {
    Point* points = in_output ? reinterpret_cast<Point*>(out_first) : working->data();
    if (halved) {
      gather_halved<In>(in_first, in_stride, in_size, shape, points, m);
      if (shape == Shape::half_to_real) tangle_half(points, m, *twiddles);
    } else {
      gather<In>(in_first, in_stride, in_size, shape, points, n);
    }
    std::span<Double> data(reinterpret_cast<Double*>(points),
                           2 * static_cast<std::size_t>(points_transformed));
    const Long count = static_cast<Long>(points_transformed);
    if ((forward ? fft.FFT(data, count) : fft.IFFT(data, count)) != 0)
      raise_error(err::out_of_memory);  // realft could make no plan
    if (halved && shape != Shape::half_to_real) {
      untangle_half(points, m, *twiddles);
      if (shape == Shape::complex)  // the points above n / 2 of real samples' transform
        for (py::ssize_t k = m + 1; k < n; ++k) points[k] = std::conj(points[n - k]);
    }
    if (in_output && scale == 1.0) return;
    if constexpr (is_complex<Out>::value)
      scatter<Out>([&](py::ssize_t i) { return points[i]; }, results, scale, out_first, out_stride);
    else if (halved)  // the samples are the interleaved parts of the points
      scatter<Out>([&](py::ssize_t i) { return data[i]; }, results, scale, out_first, out_stride);
    else
      scatter<Out>([&](py::ssize_t i) { return points[i].real(); }, results, scale, out_first, out_stride);
  };

  const bool stage_in = in.stride != sizeof(In), stage_out = !in_output && out.stride != sizeof(Out);
  const py::ssize_t batch =
      stage_in || stage_out
          ? std::clamp(kStagedBytes / (n * py::ssize_t{sizeof(Point)}), py::ssize_t{1}, kStagedLanes)
          : 1;
  if (batch == 1) {
    for_each_lane(in, out, [&](const char* in_first, char* out_first) {
      lane(in_first, in.stride, in.size, out_first, out.stride);
    });
    return;
  }
  // Only the elements a lane's transform reads are staged.
  const py::ssize_t read = std::min(in.size, shape == Shape::half_to_real ? m + 1 : n);
  std::unique_ptr<In[]> staged_in(new In[stage_in ? batch * read : 0]);
  std::unique_ptr<Out[]> staged_out(new Out[stage_out ? batch * results : 0]);
  std::vector<const char*> ins;
  std::vector<char*> outs;
  auto flush = [&] {
    const py::ssize_t lanes = static_cast<py::ssize_t>(ins.size());
    if (stage_in)
      for (py::ssize_t i = 0; i < read; ++i)
        for (py::ssize_t l = 0; l < lanes; ++l)
          std::memcpy(&staged_in[l * read + i], ins[l] + i * in.stride, sizeof(In));
    for (py::ssize_t l = 0; l < lanes; ++l)
      lane(stage_in ? reinterpret_cast<const char*>(&staged_in[l * read]) : ins[l],
           stage_in ? py::ssize_t{sizeof(In)} : in.stride, in.size,
           stage_out ? reinterpret_cast<char*>(&staged_out[l * results]) : outs[l],
           stage_out ? py::ssize_t{sizeof(Out)} : out.stride);
    if (stage_out)
      for (py::ssize_t i = 0; i < results; ++i)
        for (py::ssize_t l = 0; l < lanes; ++l)
          *reinterpret_cast<Out*>(outs[l] + i * out.stride) = staged_out[l * results + i];
    ins.clear();
    outs.clear();
  };
  for_each_lane(in, out, [&](const char* in_first, char* out_first) {
    ins.push_back(in_first);
    outs.push_back(out_first);
    if (static_cast<py::ssize_t>(ins.size()) == batch) flush();
  });
  if (!ins.empty()) flush();
}

/// transform_axis on elements of type In: a new C-contiguous array of the
/// results' type (real for a half spectrum's samples, complex otherwise, in
/// single precision for single-precision In), filled without the GIL.
template <class In>
py::array transform_typed(Hosted<FFTX>& fft, const py::array& x, Shape shape, bool forward, py::ssize_t n,
                          int axis, double scale) {
  using Real = std::conditional_t<kSingle<In>, float, double>;
  std::vector<py::ssize_t> shape_out(x.shape(), x.shape() + x.ndim());
  shape_out[axis] = shape == Shape::real_to_half ? n / 2 + 1 : n;
  py::array out(shape == Shape::half_to_real ? py::dtype::of<Real>() : py::dtype::of<std::complex<Real>>(),
                shape_out);
  const Lanes in_lanes(x, axis), out_lanes(out, axis);
  without_gil([&] {
    if (shape == Shape::half_to_real)
      transform_lanes<In, Real>(fft, in_lanes, out_lanes, shape, forward, n, scale);
    else
      transform_lanes<In, std::complex<Real>>(fft, in_lanes, out_lanes, shape, forward, n, scale);
  });
  return out;
}

constexpr py::ssize_t kMostPoints = faces::kMaxTransformPoints;

/// The element types transform takes, in the order it tries them.
template <class... In>
struct Types {};
using Elements =
    Types<double, std::complex<double>, float, std::complex<float>, std::int64_t, std::int32_t, std::int16_t,
          std::int8_t, std::uint64_t, std::uint32_t, std::uint16_t, std::uint8_t, bool>;

template <class First, class... Rest>
py::array dispatch(Types<First, Rest...>, Hosted<FFTX>& fft, const py::array& x, Shape shape, bool forward,
                   py::ssize_t n, int axis, double scale) {
  if (py::dtype::of<First>().equal(x.dtype()))
    return transform_typed<First>(fft, x, shape, forward, n, axis, scale);
  if constexpr (sizeof...(Rest) > 0)
    return dispatch(Types<Rest...>{}, fft, x, shape, forward, n, axis, scale);
  else
    throw py::type_error("x must have a numeric dtype of native byte order, not " +
                         std::string(py::str(x.dtype())));
}

}  // namespace

void bind_transforms(py::module_& m) {
  m.def(
      "transform_axis",
      [](Hosted<FFTX>& fft, const py::array& x, int shape, bool forward, py::ssize_t n, int axis,
         double scale) {
        if (axis < 0 || axis >= x.ndim()) throw py::value_error("axis is out of range");
        if (n < 1 || n > kMostPoints)
          throw py::value_error("n must be between 1 and " + std::to_string(kMostPoints) + ", not " +
                                std::to_string(n));
        return dispatch(Elements{}, fft, x, static_cast<Shape>(shape), forward, n, axis, scale);
      },
      py::arg("fft"), py::arg("x"), py::arg("shape"), py::arg("forward"), py::arg("n"), py::arg("axis"),
      py::arg("scale"),
      "The transform of every lane of x along axis, n points each, by fft's FFT (forward) or IFFT member, "
      "times scale. shape 0: complex to complex; 1: real to the n // 2 + 1 points of the half spectrum; 2: "
      "a half spectrum to n real samples. Returns a new C-contiguous array (float32 and complex64 input "
      "give single-precision results). The elements are read and written with the GIL released.");
}

}  // namespace orvalisx::python
