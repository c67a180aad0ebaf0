// The column sorts: copy the table, sort its key column, gather the rows back.
#ifndef ORVALISX_SRC_SORT_COLUMN_SORT_HPP_
#define ORVALISX_SRC_SORT_COLUMN_SORT_HPP_

#include <cstring>

#include "frame/member.hpp"
#include "frame/work_array.hpp"
#include "orvalisx/types.hpp"
#include "orvalisx/views.hpp"
#include "sort/sort_engine.hpp"

namespace orvalisx::detail::sort {

/// Where a (numrows x numcol) table lies in the caller's memory: row-major
/// with numcol elements per row, or column-major with numrows + 1 per column.
struct TableShape {
  std::size_t rows, cols;
  bool row_major;
  std::size_t offset(std::size_t r, std::size_t c) const {
    return row_major ? r * cols + c : c * (rows + 1) + r;
  }
};

/// Sorts the rows of the table at data by column sort_col; sort_order 1
/// writes them in descending order. Returns 1, or -1 with the table untouched.
template <class T>
Long column_sort(T& data, Long numrows, Long numcol, Long sort_col, Long sort_order) {
  return run_trapped(Long{-1}, [&]() -> Long {
    if (numcol <= 0 || sort_col < 0 || sort_col >= numcol) return -1;
    checked_count(numrows);
    if (numrows == 0) return 1;
    // The table's offsets come first: a table whose last offset leaves 32
    // bits fails before any working storage is made for its rows.
    cpointer<T> view;
    view.setpointer_2d(data, numrows, numcol);
    const TableShape shape{static_cast<std::size_t>(numrows), static_cast<std::size_t>(numcol),
                           view.row_major()};
    // The last element's offset, in 32 bits, as element access computes it.
    Long last = shape.row_major ? checked_offset(numcol, numrows - 1, numcol - 1)
                                : checked_offset(numrows + 1, numcol - 1, numrows - 1);
    T* table = view.range(0, last + 1);
    IndexSort<T> engine(numrows);
    WorkArray<Long> index(0, numrows);

    // Copy the table in its own layout (streaming), and the key column.
    const std::size_t rows = shape.rows, cols = shape.cols;
    std::unique_ptr<T[]> copy = uninitialized_buffer<T>(rows * cols);
    std::unique_ptr<T[]> keys = uninitialized_buffer<T>(rows);
    if (shape.row_major) {
      std::memcpy(copy.get(), table, rows * cols * sizeof(T));
      for (std::size_t r = 0; r < rows; ++r) keys[r] = copy[r * cols + sort_col];
    } else {
      for (std::size_t c = 0; c < cols; ++c) std::memcpy(&copy[c * rows], &table[shape.offset(0, c)], rows * sizeof(T));
      std::memcpy(keys.get(), &copy[static_cast<std::size_t>(sort_col) * rows], rows * sizeof(T));
    }

    engine.run(keys.get(), &index[1]);

    // Gather: output row k takes input row index[k + 1] - 1, from the bottom up when descending.
    const bool descending = sort_order == 1;
    auto target = [&](std::size_t k) { return descending ? rows - 1 - k : k; };
    if (shape.row_major) {
      for (std::size_t k = 0; k < rows; ++k) {
        std::size_t r = target(k);
        std::memcpy(&table[r * cols], &copy[static_cast<std::size_t>(index[static_cast<Long>(k) + 1] - 1) * cols],
                    cols * sizeof(T));
      }
    } else {
      for (std::size_t c = 0; c < cols; ++c) {
        const T* column = &copy[c * rows];
        T* out = &table[shape.offset(0, c)];
        for (std::size_t k = 0; k < rows; ++k)
          out[target(k)] = column[static_cast<std::size_t>(index[static_cast<Long>(k) + 1] - 1)];
      }
    }
    return 1;
  });
}

}  // namespace orvalisx::detail::sort

#endif  // ORVALISX_SRC_SORT_COLUMN_SORT_HPP_
