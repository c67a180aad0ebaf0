// Copies between the caller's arrays, through typed views, and the Kalman step's working matrices.
#ifndef ORVALISX_SRC_KALMAN_CALLER_ARRAYS_HPP_
#define ORVALISX_SRC_KALMAN_CALLER_ARRAYS_HPP_

#include <cstring>

#include "kalman/matrix_routines.hpp"
#include "orvalisx/views.hpp"

namespace orvalisx::detail::kalman {

/// A view of a read-only caller array (the view never writes through it).
inline cpointer_double vector_view(const Double& first) {
  cpointer_double view;
  view.setpointer(const_cast<Double&>(first));
  return view;
}

/// A two-dimensional view with (rows, columns) = (rows, cols).
inline cpointer_double matrix_view(const Double& first, Long rows, Long cols) {
  cpointer_double view;
  view.setpointer_2d(const_cast<Double&>(first), rows, cols);
  return view;
}

/// Calls line(first element, count, stride in m, start in m) for each run of
/// caller elements that lie next to each other: a row of a row-major table
/// or a column of a column-major one. The layout is read from the view.
template <class Line>
void for_each_line(const cpointer_double& view, Matrix& m, Long rows, Long cols, Line line) {
  if (rows <= 0 || cols <= 0) return;
  if (view.row_major()) {
    for (Long i = 0; i < rows; ++i)
      line(view.range(view.offset_2d(i, 0), cols), cols, static_cast<std::size_t>(m.rows), &m(i, 0));
  } else {
    for (Long j = 0; j < cols; ++j) line(view.range(view.offset_2d(0, j), rows), rows, std::size_t{1}, &m(0, j));
  }
}

/// m(i, j) := view(i, j) for the rows x cols block.
inline void load(const cpointer_double& view, Matrix& m, Long rows, Long cols) {
  for_each_line(view, m, rows, cols, [](const Double* caller, Long count, std::size_t stride, Double* work) {
    for (Long k = 0; k < count; ++k) std::memcpy(work + stride * static_cast<std::size_t>(k), caller + k, sizeof(Double));
  });
}

/// view(i, j) := m(i, j) for the rows x cols block.
inline void store(const cpointer_double& view, Matrix& m, Long rows, Long cols) {
  for_each_line(view, m, rows, cols, [](Double* caller, Long count, std::size_t stride, const Double* work) {
    for (Long k = 0; k < count; ++k) std::memcpy(caller + k, work + stride * static_cast<std::size_t>(k), sizeof(Double));
  });
}

/// v(i, 0) := view[i] for i < count.
inline void load_vector(const cpointer_double& view, Matrix& v, Long count) {
  if (count > 0) std::memcpy(&v(0, 0), view.range(0, count), sizeof(Double) * static_cast<std::size_t>(count));
}

/// view[i] := v(i, 0) for i < count.
inline void store_vector(const cpointer_double& view, Matrix& v, Long count) {
  if (count > 0) std::memcpy(view.range(0, count), &v(0, 0), sizeof(Double) * static_cast<std::size_t>(count));
}

}  // namespace orvalisx::detail::kalman

#endif  // ORVALISX_SRC_KALMAN_CALLER_ARRAYS_HPP_
