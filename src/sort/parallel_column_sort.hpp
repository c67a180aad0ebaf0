// The column sorts of large tables on the worker pool: the rows' order by the sample sort, then a parallel
// gather.
#ifndef ORVALISX_SRC_SORT_PARALLEL_COLUMN_SORT_HPP_
#define ORVALISX_SRC_SORT_PARALLEL_COLUMN_SORT_HPP_

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <type_traits>

#include "frame/worker_pool.hpp"
#include "orvalisx/types.hpp"
#include "sort/parallel_sample_sort.hpp"
#include "sort/parallel_working_store.hpp"
#include "sort/run_detection.hpp"
#include "sort/word_layout.hpp"

namespace orvalisx::detail::sort {

/// The column sort of a table of shape.rows rows by shape.cols columns at
/// table (shape.offset(r, c) gives where element (r, c) lies) on the worker
/// pool: 1 when sorted; nullopt, with the table untouched, when the sort is
/// for the single-thread engine (too few rows, one thread, or a key column
/// already in order, which that engine settles in one scan). Extra memory:
/// the key column, 16 bytes of word per row (8 for Long, Integer and NaN-free
/// Single keys) and a copy of the table, all made before the table is written
/// (and kept for the next sorts: parallel_working_store.hpp).
template <class T, class Shape>
std::optional<Long> parallel_column_sort(T* table, const Shape& shape, std::size_t sort_col,
                                         bool descending) {
  constexpr bool kReal = std::is_floating_point_v<T>;
  using Plain = WordLayout<T, false, true>;
  using Stretched = WordLayout<T, kReal, true>;
  const std::size_t rows = shape.rows, cols = shape.cols;
  if (!sorts_on_pool(rows)) return std::nullopt;
  const int threads = usable_pool_threads();
  SampleSortWork work(rows, sizeof(typename Stretched::Word), false, threads);
  WorkingBlock key_block(rows * sizeof(T)), copy_block(rows * cols * sizeof(T)),
      source_block(rows * sizeof(std::uint32_t));
  T* keys = key_block.get<T>();
  T* copy = copy_block.get<T>();
  std::uint32_t* source = source_block.get<std::uint32_t>();

  auto on_rows = [&](auto body) {
    run_on_pool(threads, [&] {
      pool_for(rows, std::size_t{1} << 12, [&](std::size_t begin, std::size_t end) {
        for (std::size_t r = begin; r < end; ++r) body(r);
      });
    });
  };
  on_rows([&](std::size_t r) { keys[r] = table[shape.offset(r, sort_col)]; });
  if (find_run(keys, rows).order != Order::Neither) return std::nullopt;

  // Output row j takes input row source[j]: first from words without
  // stretches, and with them when that finds a NaN.
  auto order_rows = [&]<class Layout>(Layout) {
    return sample_sort<Layout>(
        work, keys, [&](std::size_t first, const typename Layout::Word* words, std::size_t count) {
          for (std::size_t k = 0; k < count; ++k)
            source[descending ? rows - 1 - first - k : first + k] = Layout::position_of(words[k]);
        });
  };
  if (!order_rows(Plain{})) order_rows(Stretched{});

  // The table copied, then gathered into its new order.
  if (shape.row_major) {
    const std::size_t bytes = cols * sizeof(T);
    on_rows([&](std::size_t r) { std::memcpy(copy + r * cols, table + r * cols, bytes); });
    on_rows(
        [&](std::size_t j) { std::memcpy(table + j * cols, copy + std::size_t{source[j]} * cols, bytes); });
  } else {
    // Column by column, each in chunks of rows, so that both sides stream.
    constexpr std::size_t kChunk = std::size_t{1} << 12;
    const std::size_t chunks = (rows + kChunk - 1) / kChunk;
    auto over_table = [&](auto body) {
      run_on_pool(threads, [&] {
        pool_for(cols * chunks, 1, [&](std::size_t begin, std::size_t end) {
          for (std::size_t k = begin; k < end; ++k) {
            const std::size_t c = k / chunks, first = k % chunks * kChunk;
            for (std::size_t r = first; r < std::min(rows, first + kChunk); ++r) body(c, r);
          }
        });
      });
    };
    over_table([&](std::size_t c, std::size_t r) { copy[c * rows + r] = table[shape.offset(r, c)]; });
    over_table([&](std::size_t c, std::size_t j) { table[shape.offset(j, c)] = copy[c * rows + source[j]]; });
  }
  return 1;
}

}  // namespace orvalisx::detail::sort

#endif  // ORVALISX_SRC_SORT_PARALLEL_COLUMN_SORT_HPP_
