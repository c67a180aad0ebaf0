// The column sorts: sort the key column, then move the rows into their new order.
//
// Extra memory per row: the copied key, the index (a Long) and the engine's
// two records (index_sort.hpp); then one row (row-major) or one column
// (column-major) of scratch for the moves, which are made in place.
#ifndef ORVALISX_SRC_SORT_COLUMN_SORT_HPP_
#define ORVALISX_SRC_SORT_COLUMN_SORT_HPP_

#include <algorithm>
#include <cstring>

#include "frame/member.hpp"
#include "frame/work_array.hpp"
#include "orvalisx/types.hpp"
#include "orvalisx/views.hpp"
#include "sort/index_sort.hpp"
#include "sort/parallel_column_sort.hpp"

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

/// Row-major table: moves input row source[j] to row j for every j, in place,
/// along the cycles of the permutation (each row moves once, through one row
/// of scratch). Marks the rows done by setting their source to -1.
template <class T>
void permute_rows(T* table, std::size_t rows, std::size_t cols, Long* source) {
  std::unique_ptr<T[]> held = uninitialized_buffer<T>(cols);
  const std::size_t bytes = cols * sizeof(T);
  auto row = [&](std::size_t r) { return table + r * cols; };
  for (std::size_t start = 0; start < rows; ++start) {
    if (source[start] < 0) continue;
    if (static_cast<std::size_t>(source[start]) == start) {
      source[start] = -1;
      continue;
    }
    std::memcpy(held.get(), row(start), bytes);
    for (std::size_t to = start;;) {
      const auto from = static_cast<std::size_t>(source[to]);
      source[to] = -1;
      if (from == start) {
        std::memcpy(row(to), held.get(), bytes);
        break;
      }
      std::memcpy(row(to), row(from), bytes);
      to = from;
    }
  }
}

/// Whether source[j] = j for every j (rows in order), source[j] = rows - 1 - j
/// (rows in reverse order), or neither.
enum class Permutation { Identity, Reversal, Other };
inline Permutation kind_of(const Long* source, std::size_t rows) {
  bool identity = true, reversal = true;
  for (std::size_t j = 0; j < rows && (identity || reversal); ++j) {
    identity &= static_cast<std::size_t>(source[j]) == j;
    reversal &= static_cast<std::size_t>(source[j]) == rows - 1 - j;
  }
  return identity ? Permutation::Identity : reversal ? Permutation::Reversal : Permutation::Other;
}

/// Column-major table (each column rows + 1 long): row j of every column
/// takes input row source[j], one column at a time through one column of
/// scratch, so that reads and writes stream in the layout's order. Rows in
/// order are left as they are, rows in reverse order are reversed in place.
template <class T>
void permute_columns(T* table, std::size_t rows, std::size_t cols, const Long* source) {
  const Permutation kind = kind_of(source, rows);
  if (kind == Permutation::Identity) return;
  if (kind == Permutation::Reversal) {
    for (std::size_t c = 0; c < cols; ++c) std::reverse(table + c * (rows + 1), table + c * (rows + 1) + rows);
    return;
  }
  std::unique_ptr<T[]> held = uninitialized_buffer<T>(rows);
  for (std::size_t c = 0; c < cols; ++c) {
    T* column = table + c * (rows + 1);
    std::memcpy(held.get(), column, rows * sizeof(T));
    for (std::size_t j = 0; j < rows; ++j) column[j] = held[static_cast<std::size_t>(source[j])];
  }
}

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
    // Large tables on the worker pool, when the host allows more than one thread.
    if (std::optional<Long> sorted =
            parallel_column_sort(table, shape, static_cast<std::size_t>(sort_col), sort_order == 1))
      return *sorted;
    IndexSort<T> engine(numrows);
    WorkArray<Long> index(0, numrows);

    // The key column, then the order of the rows.
    const std::size_t rows = shape.rows, cols = shape.cols;
    std::unique_ptr<T[]> keys = uninitialized_buffer<T>(rows);
    for (std::size_t r = 0; r < rows; ++r) keys[r] = table[shape.offset(r, static_cast<std::size_t>(sort_col))];
    engine.run(keys.get(), &index[1]);

    // Output row j takes input row source[j]: index[j + 1] - 1 ascending, the
    // same read from the bottom up descending.
    Long* source = &index[1];
    if (sort_order == 1) std::reverse(source, source + rows);
    for (std::size_t j = 0; j < rows; ++j) --source[j];
    if (shape.row_major) permute_rows(table, rows, cols, source);
    else permute_columns(table, rows, cols, source);
    return 1;
  });
}

}  // namespace orvalisx::detail::sort

#endif  // ORVALISX_SRC_SORT_COLUMN_SORT_HPP_
