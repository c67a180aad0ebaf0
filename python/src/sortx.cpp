// SortX for Python: the vector and column sorts of the four element types, in place, without the GIL;
// and the sorted copy of an N-d array of any real, integer or bool dtype behind orvalisx.sort.
#include <cstdint>
#include <memory>
#include <numeric>
#include <string>
#include <vector>

#include "arrays.hpp"
#include "strided_copy.hpp"

namespace orvalisx::python {

namespace {

/// The members of one element type: their names' suffix, the name of the
/// vector sort's array argument, and the span overloads.
template <class T>
struct SortMembers;

template <>
struct SortMembers<Double> {
  static constexpr const char* suffix = "Double";
  static constexpr const char* vector_argument = "Data";
  static constexpr Variant (SortX::*vector)(std::span<Double>, Long) = &SortX::VectorSort_Double;
  static constexpr Long (SortX::*column)(std::span<Double>, Long, Long, Long) = &SortX::ColumnSort_Double;
};
template <>
struct SortMembers<Single> {
  static constexpr const char* suffix = "Single";
  static constexpr const char* vector_argument = "Datad";
  static constexpr Variant (SortX::*vector)(std::span<Single>, Long) = &SortX::VectorSort_Single;
  static constexpr Long (SortX::*column)(std::span<Single>, Long, Long, Long) = &SortX::ColumnSort_Single;
};
template <>
struct SortMembers<Long> {
  static constexpr const char* suffix = "Long";
  static constexpr const char* vector_argument = "Data";
  static constexpr Variant (SortX::*vector)(std::span<Long>, Long) = &SortX::VectorSort_Long;
  static constexpr Long (SortX::*column)(std::span<Long>, Long, Long, Long) = &SortX::ColumnSort_Long;
};
template <>
struct SortMembers<Integer> {
  static constexpr const char* suffix = "Integer";
  static constexpr const char* vector_argument = "Data";
  static constexpr Variant (SortX::*vector)(std::span<Integer>, Long) = &SortX::VectorSort_Integer;
  static constexpr Long (SortX::*column)(std::span<Integer>, Long, Long, Long) = &SortX::ColumnSort_Integer;
};

template <class T>
void def_sorts(py::class_<Hosted<SortX>, Control>& cls) {
  using M = SortMembers<T>;
  const std::string type = dtype_name<T>();
  cls.def(
      (std::string("VectorSort_") + M::suffix).c_str(),
      [](Hosted<SortX>& sorter, py::handle data_argument, Whole<Long, "num"> num) {
        auto data = written_array<T>(data_argument, M::vector_argument);
        return to_python(without_gil([&] { return (sorter.*M::vector)(data, num); }));
      },
      py::arg(M::vector_argument), py::arg("num"),
      ("Sorts the first num elements of a " + type +
       " array in place (stable; NaNs keep their places). Returns 1, or -1 when the call failed.")
          .c_str());
  cls.def(
      (std::string("ColumnSort_") + M::suffix).c_str(),
      [](Hosted<SortX>& sorter, py::handle Data, Whole<Long, "numrows"> numrows,
         Whole<Long, "numcol"> numcol, Whole<Long, "SortCol"> SortCol) {
        auto data = written_array<T>(Data, "Data", Reach::Table);
        return without_gil([&] { return (sorter.*M::column)(data, numrows, numcol, SortCol); });
      },
      py::arg("Data"), py::arg("numrows"), py::arg("numcol"), py::arg("SortCol"),
      ("Sorts the rows of a numrows x numcol " + type +
       " table in place by column SortCol: C-contiguous when is_c_code is True, otherwise "
       "Fortran-contiguous with numrows + 1 elements per column. Returns 1, or -1.")
          .c_str());
}

/// Sorts the runs of length values at data with the sort of the dtype (numpy's kind and item size).
using RunSort = void (*)(void* data, std::size_t count, Long length, bool descending);

template <class T>
void sort_runs(void* data, std::size_t count, Long length, bool descending) {
  sort_values(std::span<T>(static_cast<T*>(data), count), length, descending);
}
void sort_halves(void* data, std::size_t count, Long length, bool descending) {
  sort_binary16_values(std::span<std::uint16_t>(static_cast<std::uint16_t*>(data), count), length,
                       descending);
}

/// The sort of a dtype, or nullptr for one no engine sorts. Bools are their
/// bytes (0 and 1), which sort as they order.
RunSort run_sort_of(char kind, py::ssize_t size) {
  switch (kind) {
    case 'f':
      return size == 8 ? sort_runs<double> : size == 4 ? sort_runs<float> : size == 2 ? sort_halves : nullptr;
    case 'i':
      return size == 8   ? sort_runs<std::int64_t>
             : size == 4 ? sort_runs<std::int32_t>
             : size == 2 ? sort_runs<std::int16_t>
             : size == 1 ? sort_runs<std::int8_t>
                         : nullptr;
    case 'u':
      return size == 8   ? sort_runs<std::uint64_t>
             : size == 4 ? sort_runs<std::uint32_t>
             : size == 2 ? sort_runs<std::uint16_t>
             : size == 1 ? sort_runs<std::uint8_t>
                         : nullptr;
    case 'b':
      return size == 1 ? sort_runs<std::uint8_t> : nullptr;
    default:
      return nullptr;
  }
}

/// The C-order byte strides of a contiguous block of the given shape.
std::vector<std::ptrdiff_t> contiguous_strides(const std::vector<std::ptrdiff_t>& shape, std::size_t size) {
  std::vector<std::ptrdiff_t> strides(shape.size());
  auto stride = static_cast<std::ptrdiff_t>(size);
  for (std::size_t d = shape.size(); d-- > 0;) {
    strides[d] = stride;
    stride *= shape[d];
  }
  return strides;
}

/// Moves entry axis of a per-dimension list to the end.
std::vector<std::ptrdiff_t> axis_last(std::vector<std::ptrdiff_t> list, std::size_t axis) {
  const std::ptrdiff_t moved = list[axis];
  list.erase(list.begin() + static_cast<std::ptrdiff_t>(axis));
  list.push_back(moved);
  return list;
}

/// A new C-contiguous array of a's dtype: a sorted along axis (flattened
/// first when flatten is set). Every copy runs with the GIL released.
py::array sorted_copy(const py::array& a, std::size_t axis, bool flatten, bool descending) {
  const py::dtype dtype = a.dtype();
  const RunSort sort = run_sort_of(dtype.kind(), dtype.itemsize());
  if (sort == nullptr)
    throw py::type_error("a must have a real, integer or bool dtype, not " +
                         std::string(py::str(py::handle(dtype))));
  const auto size = static_cast<std::size_t>(dtype.itemsize());
  const bool swap = !dtype.attr("isnative").cast<bool>();
  std::vector<std::ptrdiff_t> shape(a.shape(), a.shape() + a.ndim()),
      strides(a.strides(), a.strides() + a.ndim());
  const auto count = static_cast<std::size_t>(a.size());
  const std::vector<std::ptrdiff_t> out_shape =
      flatten ? std::vector<std::ptrdiff_t>{static_cast<std::ptrdiff_t>(count)} : shape;
  py::array out(dtype, out_shape);
  if (count == 0) return out;
  const auto length = flatten ? count : static_cast<std::size_t>(shape[axis]);
  if (length > static_cast<std::size_t>(INT32_MAX))
    throw py::value_error("a has " + std::to_string(length) + " elements along the axis; at most " +
                          std::to_string(INT32_MAX) + " can be sorted");
  const StridedView<const char> in{static_cast<const char*>(a.data()), strides};
  char* result = static_cast<char*>(out.mutable_data());
  const std::vector<std::ptrdiff_t> out_strides = contiguous_strides(shape, size);  // out seen in a's shape
  without_gil([&] {
    if (flatten || axis + 1 == shape.size()) {
      // The runs lie in the result itself: copy (in the host's byte order),
      // sort them there, and give them the dtype's byte order back.
      copy_elements(in, {result, out_strides}, shape, size, swap);
      sort(result, count, static_cast<Long>(length), descending);
      if (swap) swap_elements(result, count, size);
      return;
    }
    // Along another axis: gather the runs into a block with that axis last, sort, scatter.
    const std::vector<std::ptrdiff_t> run_shape = axis_last(shape, axis);
    const std::vector<std::ptrdiff_t> block_strides = contiguous_strides(run_shape, size);
    std::unique_ptr<char[]> block(new char[count * size]);
    copy_elements({in.data, axis_last(strides, axis)}, {block.get(), block_strides}, run_shape, size, swap);
    sort(block.get(), count, static_cast<Long>(length), descending);
    copy_elements({block.get(), block_strides}, {result, axis_last(out_strides, axis)}, run_shape, size,
                  swap);
  });
  return out;
}

}  // namespace

void bind_sortx(py::module_& m) {
  auto cls = bind_control<SortX>(m, "SortX",
                                 "Sorts numbers in place, ascending, or descending when SortOrder is 1.");
  def_sorts<Double>(cls);
  def_sorts<Single>(cls);
  def_sorts<Long>(cls);
  def_sorts<Integer>(cls);
  bind_is_c_code(cls);
  cls.def_property(
      "SortOrder", [](const Hosted<SortX>& sorter) { return sorter.SortOrder(); },
      [](Hosted<SortX>& sorter, Whole<Long, "SortOrder"> value) { sorter.SortOrder(value); },
      std::string(SortX::SortOrder_description).c_str());
  m.def("_sorted_copy", &sorted_copy, py::arg("a"), py::arg("axis"), py::arg("flatten"),
        py::arg("descending"),
        "A sorted C-contiguous copy of the array a (any real, integer or bool dtype), along axis (a valid, "
        "non-negative axis of a), or of a flattened when flatten is True; descending is the ascending result "
        "reversed. Copies and sorts with the GIL released.");
}

}  // namespace orvalisx::python
