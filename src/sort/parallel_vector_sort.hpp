// The vector sorts' engine: the single-thread value sort, or the sample sort on the worker pool for large
// vectors.
#ifndef ORVALISX_SRC_SORT_PARALLEL_VECTOR_SORT_HPP_
#define ORVALISX_SRC_SORT_PARALLEL_VECTOR_SORT_HPP_

#include <cstddef>
#include <optional>
#include <type_traits>

#include "frame/float_check.hpp"
#include "frame/worker_pool.hpp"
#include "orvalisx/types.hpp"
#include "sort/parallel_sample_sort.hpp"
#include "sort/run_detection.hpp"
#include "sort/value_sort.hpp"
#include "sort/word_layout.hpp"

namespace orvalisx::detail::sort {

/// Sorts values exactly as ValueSort does, from kParallelSortFrom keys on
/// the worker pool when the host allows more than one thread. Input already
/// in order takes ValueSort's linear path whatever the length.
template <class T>
class VectorEngine {
  static constexpr bool kReal = std::is_floating_point_v<T>;
  using Plain = WordLayout<T, false, false>;
  using Stretched = WordLayout<T, kReal, false>;  // words of vectors holding NaNs

 public:
  /// The working storage of both engines for n keys (9 for a negative n, 7
  /// when memory is short), made before the caller's data is read.
  explicit VectorEngine(Long n) : single_(n), n_(checked_count(n)) {
    if (sorts_on_pool(n_)) pool_.emplace(n_, sizeof(typename Stretched::Word), kReal, usable_pool_threads());
  }

  /// Sorts data[0..n) ascending, or writes the ascending result reversed.
  /// From kShortStretch keys the host's flush modes are lifted for the
  /// call: the sorting networks' and vqsort's vector min/max would return
  /// zeros for subnormal keys. Shorter vectors are only compared, which
  /// loses nothing, and skip the cost of reading the modes.
  void run(T* data, bool descending) {
    if constexpr (kReal) {
      if (n_ >= kShortStretch) {
        [[maybe_unused]] fp_flags::KeepSubnormals exact;
        return sort(data, descending);
      }
    }
    sort(data, descending);
  }

 private:
  /// Large vectors not in order on the pool: first as words without
  /// stretches, and with them when that finds a NaN. The caller's data is
  /// read until the words are in their buckets and written only by the
  /// last pass, which writes each bucket's values once it is sorted.
  void sort(T* data, bool descending) {
    const std::size_t n = n_;
    if (!pool_ || find_run(data, n).order != Order::Neither) return single_.run(data, descending);
    if (!sort_on_pool<Plain>(data, descending)) sort_on_pool<Stretched>(data, descending);
  }

  template <class Layout>
  bool sort_on_pool(T* data, bool descending) {
    const std::size_t last = n_ - 1;
    return sample_sort<Layout>(*pool_, data,
                               [&](std::size_t first, const typename Layout::Word* words, std::size_t count) {
                                 if (descending)
                                   for (std::size_t k = 0; k < count; ++k)
                                     data[last - first - k] = Layout::value_of(words[k]);
                                 else
                                   for (std::size_t k = 0; k < count; ++k)
                                     data[first + k] = Layout::value_of(words[k]);
                               });
  }

  ValueSort<T> single_;
  std::size_t n_;
  std::optional<SampleSortWork> pool_;
};

}  // namespace orvalisx::detail::sort

#endif  // ORVALISX_SRC_SORT_PARALLEL_VECTOR_SORT_HPP_
