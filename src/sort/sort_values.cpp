// Sorts of plain arrays in more key types: one engine serves every run of a call, under the members' float
// guard.
#include "orvalisx/sort_values.hpp"

#include <cstddef>
#include <type_traits>

#include "frame/member.hpp"
#include "frame/work_array.hpp"
#include "sort/binary16.hpp"
#include "sort/parallel_vector_sort.hpp"

namespace orvalisx {

namespace {

using detail::sort::ValueSort;
using detail::sort::VectorEngine;

/// The engine of a key type: the vector sorts' own; for 8-bit keys, which
/// are always counted (linear, one pass), the single-thread value sort.
template <class T>
using EngineFor = std::conditional_t<sizeof(T) == 1, ValueSort<T>, VectorEngine<T>>;

/// How many runs of length make up size values: the subscript error (9)
/// unless length is positive and divides size (any length for no values).
std::size_t run_count(std::size_t size, Long length) {
  if (size == 0) return 0;
  if (length <= 0 || size % static_cast<std::size_t>(length) != 0) raise_error(err::subscript);
  return size / static_cast<std::size_t>(length);
}

template <class T>
void sort_runs(std::span<T> values, Long length, bool descending) {
  detail::run_member([&] {
    const std::size_t runs = run_count(values.size(), length);
    if (runs == 0) return;
    EngineFor<T> engine(length);
    for (std::size_t r = 0; r < runs; ++r)
      engine.run(values.data() + r * static_cast<std::size_t>(length), descending);
  });
}

}  // namespace

#define ORVALISX_SORT_VALUES(T)                                         \
  void sort_values(std::span<T> values, Long length, bool descending) { \
    sort_runs(values, length, descending);                              \
  }
ORVALISX_SORT_VALUES(double)
ORVALISX_SORT_VALUES(float)
ORVALISX_SORT_VALUES(std::int64_t)
ORVALISX_SORT_VALUES(std::int32_t)
ORVALISX_SORT_VALUES(std::int16_t)
ORVALISX_SORT_VALUES(std::int8_t)
ORVALISX_SORT_VALUES(std::uint64_t)
ORVALISX_SORT_VALUES(std::uint32_t)
ORVALISX_SORT_VALUES(std::uint16_t)
ORVALISX_SORT_VALUES(std::uint8_t)
#undef ORVALISX_SORT_VALUES

// Each run is widened to singles (exactly), sorted there, and narrowed back:
// the values come back as they went, so every half keeps its bits.
void sort_binary16_values(std::span<std::uint16_t> bits, Long length, bool descending) {
  detail::run_member([&] {
    const std::size_t runs = run_count(bits.size(), length);
    if (runs == 0) return;
    const auto n = static_cast<std::size_t>(length);
    VectorEngine<float> engine(length);
    std::unique_ptr<float[]> wide = detail::uninitialized_buffer<float>(n);
    for (std::size_t r = 0; r < runs; ++r) {
      std::uint16_t* run = bits.data() + r * n;
      for (std::size_t i = 0; i < n; ++i) wide[i] = detail::sort::single_of_binary16(run[i]);
      engine.run(wide.get(), descending);
      for (std::size_t i = 0; i < n; ++i) run[i] = detail::sort::binary16_of_single(wide[i]);
    }
  });
}

}  // namespace orvalisx
