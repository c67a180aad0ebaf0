// The parallel engine under the large sorts: a sample sort of order-preserving words on the worker pool.
//
// Every key becomes one unsigned word whose order is the order the sort must
// produce (word_layout.hpp): its NaN stretch above the key, and for the
// column sorts its position below it. Sampled splitters cut the words into
// buckets, equal splitters getting buckets of their own; each block of the
// input counts its words per bucket, then moves them there in input order
// (so equal words keep it); each open bucket is sorted by vqsort. Words of
// keys -0.0 and +0.0 land in one bucket (splitters compare them as equal);
// where the words differ in the sign of a zero, the bucket puts its zeros
// back in their input order after sorting. All working storage is made by the
// constructor; run() allocates nothing, so that a failed allocation happens
// before anything is read from or written to the caller's data.
#ifndef ORVALISX_SRC_SORT_PARALLEL_SAMPLE_SORT_HPP_
#define ORVALISX_SRC_SORT_PARALLEL_SAMPLE_SORT_HPP_

#include <hwy/contrib/sort/vqsort.h>
#include <oneapi/tbb/task_arena.h>

#include <algorithm>
#include <atomic>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <type_traits>
#include <utility>
#include <vector>

#include "frame/work_array.hpp"
#include "frame/worker_pool.hpp"
#include "orvalisx/error.hpp"
#include "sort/parallel_working_store.hpp"
#include "sort/word_layout.hpp"

namespace orvalisx::detail::sort {

/// From this many keys a sort uses the worker pool (when the host allows
/// more than one thread). Measured with bench/parallel_bench.cpp on 8
/// threads: 2^17 Doubles break even (0.39 ms against 0.43 on one thread),
/// 2^18 gain 30%; below, the pool's start and the extra passes cost more
/// than they save, and with fewer threads the gain comes later.
inline constexpr std::size_t kParallelSortFrom = std::size_t{1} << 18;

/// Whether a sort of n keys runs on the worker pool.
inline bool sorts_on_pool(std::size_t n) { return n >= kParallelSortFrom && usable_pool_threads() > 1; }

/// The working storage of sample sorts of up to n words of at most
/// kWordBytes bytes, for the given number of threads.
class SampleSortWork {
 public:
  static constexpr std::size_t kOversampling = 16;
  static constexpr std::size_t kMaxOpenBuckets = 2048;                // bucket numbers fit 16 bits
  static constexpr std::size_t kBucketTarget = std::size_t{1} << 15;  // words per bucket, about

  SampleSortWork(std::size_t n, std::size_t word_bytes, bool zero_ties, int threads)
      : n_(n), threads_(threads) {
    blocks_ = std::clamp<std::size_t>(n / 8192, 1, std::size_t(threads) * 4);
    open_buckets_ = std::clamp<std::size_t>(n / kBucketTarget, std::size_t(threads) * 8, kMaxOpenBuckets);
    samples_ = open_buckets_ * kOversampling;
    words_ = WorkingBlock(n * word_bytes);
    bucket_ids_ = WorkingBlock(n * sizeof(std::uint16_t));
    if (zero_ties) zero_signs_ = uninitialized_buffer<unsigned char>(n);
    sample_words_ = uninitialized_buffer<unsigned char>(samples_ * word_bytes);
    sample_positions_ = uninitialized_buffer<std::size_t>(samples_);
    sample_stretch_ = uninitialized_buffer<std::uint32_t>(samples_);
    splitters_ = uninitialized_buffer<unsigned char>(std::bit_ceil(open_buckets_) * word_bytes);
    counts_ = uninitialized_buffer<std::uint32_t>(blocks_ * (2 * open_buckets_ + 1));
    bucket_begin_ = uninitialized_buffer<std::uint32_t>(2 * open_buckets_ + 2);
    block_nans_ = uninitialized_buffer<std::uint32_t>(blocks_ + 1);
    sorters_.reserve(threads);
    for (int t = 0; t < threads; ++t) sorters_.emplace_back();
  }

  int threads() const { return threads_; }

  /// The words.
  template <class Word>
  Word* words() const {
    return static_cast<Word*>(words_.get());
  }

 private:
  template <class Layout, class Source>
  friend void sample_sort(SampleSortWork& work, const Source& source);

  std::size_t n_, blocks_, open_buckets_, samples_;
  int threads_;
  WorkingBlock words_, bucket_ids_;
  std::unique_ptr<unsigned char[]> zero_signs_, sample_words_, splitters_;
  std::unique_ptr<std::size_t[]> sample_positions_;
  std::unique_ptr<std::uint32_t[]> sample_stretch_, counts_, bucket_begin_, block_nans_;
  std::vector<hwy::Sorter> sorters_;
};

/// Writes one byte of each 4 KiB page of memory[0..bytes), on the pool's
/// threads (call from inside run_on_pool).
inline void touch_pages(void* memory, std::size_t bytes) {
  constexpr std::size_t kPage = 4096;
  auto* first = static_cast<unsigned char*>(memory);
  pool_for((bytes + kPage - 1) / kPage, 256, [&](std::size_t begin, std::size_t end) {
    for (std::size_t page = begin; page < end; ++page) first[page * kPage] = 0;
  });
}

/// Whether keys[0..n) holds a NaN, scanned on the pool.
template <class T>
bool any_nan(const T* keys, std::size_t n, int threads) {
  if constexpr (!std::is_floating_point_v<T>) {
    return false;
  } else {
    std::atomic<bool> found{false};
    run_on_pool(threads, [&] {
      pool_for(n, std::size_t{1} << 16, [&](std::size_t begin, std::size_t end) {
        for (std::size_t i = begin; i < end && !found.load(std::memory_order_relaxed); ++i)
          if (keys[i] != keys[i]) found.store(true, std::memory_order_relaxed);
      });
    });
    return found.load(std::memory_order_relaxed);
  }
}

/// Sorts the n words source.word(i, stretch) (stretch: the word's NaN
/// stretch number, from source.is_nan) into work.words<Layout::Word>(), on
/// the worker pool. Returns when every word is in place.
template <class Layout, class Source>
void sample_sort(SampleSortWork& work, const Source& source) {
  using Word = typename Layout::Word;
  const std::size_t n = work.n_, blocks = work.blocks_;
  const std::size_t block_size = (n + blocks - 1) / blocks;
  auto block_begin = [&](std::size_t b) { return std::min(n, b * block_size); };
  Word* out = work.words<Word>();
  auto* samples = reinterpret_cast<Word*>(work.sample_words_.get());
  auto* splitters = reinterpret_cast<Word*>(work.splitters_.get());
  std::uint32_t* counts = work.counts_.get();
  std::uint32_t* nans_before = work.block_nans_.get();

  // Sample positions from a fixed sequence: the result never depends on them,
  // only the balance of the buckets does.
  std::uint64_t state = 0x9E3779B97F4A7C15u;
  for (std::size_t s = 0; s < work.samples_; ++s) {
    state = state * 6364136223846793005u + 1442695040888963407u;
    work.sample_positions_[s] = static_cast<std::size_t>((state >> 33) % n);
  }
  std::sort(work.sample_positions_.get(), work.sample_positions_.get() + work.samples_);

  auto for_each_block = [&](auto body) {
    pool_for(blocks, 1, [&](std::size_t begin, std::size_t end) {
      for (std::size_t b = begin; b < end; ++b) body(b);
    });
  };

  run_on_pool(work.threads_, [&] {
    // Fresh working memory's pages faulted in first, in order and in
    // parallel: faulting them in the passes' scattered order costs more than the passes.
    if (work.words_.fresh()) touch_pages(out, n * sizeof(Word));
    if (work.bucket_ids_.fresh()) touch_pages(work.bucket_ids_.get(), n * sizeof(std::uint16_t));

    // Pass 1 (with NaN stretches only): each block's NaNs, so that each word
    // knows its stretch, and the stretch of each sample position in it.
    std::fill_n(nans_before, blocks + 1, 0u);
    std::fill_n(work.sample_stretch_.get(), work.samples_, 0u);
    if constexpr (Layout::kWithStretch) {
      for_each_block([&](std::size_t b) {
        const std::size_t* first = work.sample_positions_.get();
        const std::size_t* sample = std::lower_bound(first, first + work.samples_, block_begin(b));
        std::uint32_t nans = 0;
        for (std::size_t i = block_begin(b), end = block_begin(b + 1); i < end; ++i) {
          for (; sample != first + work.samples_ && *sample == i; ++sample)
            work.sample_stretch_[sample - first] = nans;
          nans += source.is_nan(i);
        }
        nans_before[b + 1] = nans;
      });
      for (std::size_t b = 0; b < blocks; ++b) nans_before[b + 1] += nans_before[b];
    }
    // The stretch of position i of block b after nans NaNs of the block: 2k
    // for a key after k NaNs, 2k + 1 for the NaN after k others.
    auto stretch_of = [&](std::size_t i, std::size_t b, std::uint32_t nans) -> std::uint32_t {
      if constexpr (Layout::kWithStretch)
        return 2 * (nans_before[b] + nans) + (source.is_nan(i) ? 1 : 0);
      else
        return 0;
    };

    // Splitters: every kOversampling-th sampled word, equal ones merged; the
    // rest of the table padded with the largest word, which no word is below.
    for (std::size_t s = 0; s < work.samples_; ++s) {
      std::size_t i = work.sample_positions_[s];
      samples[s] = Layout::canonical(source.word(i, stretch_of(i, i / block_size, work.sample_stretch_[s])));
    }
    std::sort(samples, samples + work.samples_, Layout::less);
    std::size_t unique = 0;
    for (std::size_t k = 1; k < work.open_buckets_; ++k) {
      Word candidate = samples[k * SampleSortWork::kOversampling];
      if (unique == 0 || Layout::less(splitters[unique - 1], candidate)) splitters[unique++] = candidate;
    }
    const std::size_t table = std::bit_ceil(std::max<std::size_t>(unique, 1));
    std::fill(splitters + unique, splitters + table, Layout::largest());
    const std::size_t buckets = 2 * unique + 1;
    // Bucket 2j: words between splitters j - 1 and j; bucket 2j + 1: words
    // equal to splitter j. A batch of words descends the splitter table in
    // step, so that their loads overlap instead of waiting on each other.
    constexpr std::size_t kBatch = 16;
    auto classify = [&](const Word* batch, std::uint16_t* ids, std::size_t count) {
      Word key[kBatch];
      std::size_t j[kBatch];
      for (std::size_t e = 0; e < kBatch; ++e) key[e] = Layout::canonical(batch[e < count ? e : 0]), j[e] = 0;
      for (std::size_t step = table / 2; step > 0; step /= 2)
        for (std::size_t e = 0; e < kBatch; ++e)
          j[e] += Layout::less(splitters[j[e] + step - 1], key[e]) ? step : 0;
      for (std::size_t e = 0; e < count; ++e) {
        std::size_t below = j[e] + (Layout::less(splitters[j[e]], key[e]) ? 1 : 0);
        ids[e] = static_cast<std::uint16_t>(2 * below +
                                            (below < unique && !Layout::less(key[e], splitters[below])));
      }
    };
    // visit(first position, words, count) for the words of block b, in batches.
    auto for_each_batch = [&](std::size_t b, auto visit) {
      Word batch[kBatch];
      std::uint32_t nans = 0;
      for (std::size_t i = block_begin(b), end = block_begin(b + 1); i < end; i += kBatch) {
        const std::size_t count = std::min(kBatch, end - i);
        for (std::size_t e = 0; e < count; ++e) {
          const std::uint32_t stretch = stretch_of(i + e, b, nans);
          if constexpr (Layout::kWithStretch) nans += stretch & 1;
          batch[e] = source.word(i + e, stretch);
        }
        visit(i, batch, count);
      }
    };

    // Pass 2: each word's bucket, and the words per block and bucket.
    auto* bucket_ids = static_cast<std::uint16_t*>(work.bucket_ids_.get());
    for_each_block([&](std::size_t b) {
      std::uint32_t* count = counts + b * buckets;
      std::fill_n(count, buckets, 0u);
      for_each_batch(b, [&](std::size_t first, const Word* batch, std::size_t n_batch) {
        classify(batch, bucket_ids + first, n_batch);
        for (std::size_t e = 0; e < n_batch; ++e) ++count[bucket_ids[first + e]];
      });
    });
    // Where each block's share of each bucket starts: buckets in order, blocks in order within one.
    std::uint32_t* bucket_begin = work.bucket_begin_.get();
    std::uint32_t sum = 0;
    for (std::size_t k = 0; k < buckets; ++k) {
      bucket_begin[k] = sum;
      for (std::size_t b = 0; b < blocks; ++b) sum += std::exchange(counts[b * buckets + k], sum);
    }
    bucket_begin[buckets] = sum;

    // Pass 3: every word to its bucket, each block's in input order.
    for_each_block([&](std::size_t b) {
      std::uint32_t* next = counts + b * buckets;
      for_each_batch(b, [&](std::size_t first, const Word* batch, std::size_t n_batch) {
        for (std::size_t e = 0; e < n_batch; ++e) out[next[bucket_ids[first + e]]++] = batch[e];
      });
    });

    // Pass 4: each open bucket sorted; equal words are identical but for
    // the sign of a zero, which goes back in input order.
    pool_for(unique + 1, 1, [&](std::size_t begin, std::size_t end) {
      for (std::size_t j = begin; j < end; ++j) {
        Word* first = out + bucket_begin[2 * j];
        const std::size_t count = bucket_begin[2 * j + 1] - bucket_begin[2 * j];
        if (count < 2) continue;
        unsigned char* signs = work.zero_signs_ ? work.zero_signs_.get() + bucket_begin[2 * j] : nullptr;
        std::size_t zeros = 0;
        if (signs != nullptr) {
          for (std::size_t k = 0; k < count; ++k)
            if (Layout::is_zero(first[k])) signs[zeros++] = Layout::negative_zero(first[k]);
        }
        const auto slot = static_cast<std::size_t>(oneapi::tbb::this_task_arena::current_thread_index());
        Layout::sort(work.sorters_.at(slot), first, count);
        for (std::size_t k = 0, z = 0; z < zeros; ++k)
          if (Layout::is_zero(first[k])) first[k] = Layout::with_zero_sign(first[k], signs[z++]);
      }
    });
  });
}

}  // namespace orvalisx::detail::sort

#endif  // ORVALISX_SRC_SORT_PARALLEL_SAMPLE_SORT_HPP_
