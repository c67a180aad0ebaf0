// Numpy arguments of the in-place members: the exact dtype, the expected layout, writable when written.
#ifndef ORVALISX_PYTHON_ARRAYS_HPP_
#define ORVALISX_PYTHON_ARRAYS_HPP_

#include <pybind11/numpy.h>

#include <cstdint>
#include <span>
#include <string>

#include "bindings.hpp"

namespace orvalisx::python {

/// How a member reaches an array: as a vector (any contiguous array), or as a
/// table whose 2-D element order follows the thread's layout switch.
enum class Reach { Vector, Table };

template <class T>
constexpr const char* dtype_name() {
  if constexpr (std::is_same_v<T, Double>) return "float64";
  if constexpr (std::is_same_v<T, Single>) return "float32";
  if constexpr (std::is_same_v<T, Long>) return "int32";
  if constexpr (std::is_same_v<T, Integer>) return "int16";
}

/// Whether the calling thread's layout switch selects row-major tables.
inline bool tables_row_major() { return cpointer_double{}.row_major(); }

/// The elements of a numpy array argument, checked without copying anything:
/// a TypeError when it is not an array of exactly T, a ValueError when it is
/// not contiguous in the order the member reads it, not aligned to T (as
/// arrays unpickled from a byte stream may be) or read-only but written.
template <class T>
std::span<T> array_elements(py::handle argument, const char* name, Reach reach, bool written) {
  if (!py::isinstance<py::array_t<T>>(argument)) {
    if (!py::isinstance<py::array>(argument))
      throw py::type_error(std::string(name) + " must be a numpy array of " + dtype_name<T>() + ", not " +
                           std::string(py::str(argument.get_type().attr("__name__"))));
    throw py::type_error(std::string(name) + " must have dtype " + dtype_name<T>() + ", not " +
                         std::string(py::str(argument.attr("dtype"))));
  }
  auto array = py::reinterpret_borrow<py::array>(argument);
  const int flags = array.flags();
  if (reach == Reach::Table && array.ndim() > 1) {
    const bool row_major = tables_row_major();
    if (!(flags & (row_major ? py::array::c_style : py::array::f_style)))
      throw py::value_error(std::string(name) +
                            (row_major ? " must be C-contiguous (row-major): is_c_code is True"
                                       : " must be Fortran-contiguous (column-major): is_c_code is not True"));
  } else if (!(flags & py::array::c_style)) {
    throw py::value_error(std::string(name) + " must be a C-contiguous array");
  }
  if (reinterpret_cast<std::uintptr_t>(array.data()) % alignof(T) != 0)
    throw py::value_error(std::string(name) + " must be aligned to its " + dtype_name<T>() + " elements");
  if (written && !array.writeable())
    throw py::value_error(std::string(name) + " is read-only, but the member writes it in place");
  return {static_cast<T*>(const_cast<void*>(array.data())), static_cast<std::size_t>(array.size())};
}

/// An array the member writes.
template <class T>
std::span<T> written_array(py::handle argument, const char* name, Reach reach = Reach::Vector) {
  return array_elements<T>(argument, name, reach, true);
}

/// An array the member only reads.
template <class T>
std::span<const T> read_array(py::handle argument, const char* name, Reach reach = Reach::Vector) {
  return array_elements<T>(argument, name, reach, false);
}

}  // namespace orvalisx::python

#endif  // ORVALISX_PYTHON_ARRAYS_HPP_
