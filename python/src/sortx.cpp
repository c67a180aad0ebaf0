// SortX for Python: the vector and column sorts of the four element types, in place, without the GIL.
#include <string>

#include "arrays.hpp"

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
}

}  // namespace orvalisx::python
