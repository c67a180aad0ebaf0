// The parallel engine under the large sorts: a sample sort of order-preserving words on the worker pool.
//
// Every key becomes one unsigned word whose order is the order the sort must
// produce (word_layout.hpp): its NaN stretch above the key, and for the
// column sorts its position below it. The passes (class SampleSort):
//   1. splitters from a fixed sample of the words, equal ones merged: bucket
//      2j takes the words between splitters j - 1 and j, bucket 2j + 1 those
//      equal to splitter j; words of up to 64 bits are put in slots by
//      their top bits above the lowest splitter, and a table of the slots'
//      first splitters lets each word search only the few splitters of its
//      slot (measured at 10^8 random Doubles: 3 to 4% less CPU time on 2
//      and 4 threads than a binary search of all of them);
//   2. classify: each block of the input finds each word's bucket and counts
//      its words per bucket; a NaN among words that have no stretch ends the
//      sort here (the caller sorts again with stretches);
//   3. distribute: each block moves its words to its share of each bucket in
//      input order (so equal words keep it), one cache line per bucket
//      gathered and then written out whole, without reading it first;
//   4. each open bucket is sorted while it is in cache and handed to the
//      caller's sink at once; equal buckets are handed over as they are.
// Words of keys -0.0 and +0.0 land in one bucket (splitters compare them as
// equal); where the words differ in the sign of a zero, an open bucket puts
// its zeros back in their input order after sorting (zero_signs.hpp). All
// working storage is made by SampleSortWork's constructor; the passes make
// none, so that a failed allocation happens before anything is read from or
// written to the caller's data.
#ifndef ORVALISX_SRC_SORT_PARALLEL_SAMPLE_SORT_HPP_
#define ORVALISX_SRC_SORT_PARALLEL_SAMPLE_SORT_HPP_

#include <hwy/contrib/sort/vqsort.h>
#include <oneapi/tbb/task_arena.h>

#include <algorithm>
#include <atomic>
#include <bit>
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "frame/work_array.hpp"
#include "frame/worker_pool.hpp"
#include "sort/parallel_working_store.hpp"
#include "sort/streaming_stores.hpp"
#include "sort/word_layout.hpp"
#include "sort/zero_signs.hpp"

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
/// word_bytes bytes each, for the given number of threads; with zero_signs,
/// room for the signs of the zeros of words that keep them.
class SampleSortWork {
 public:
  static constexpr std::size_t kOversampling = 16;
  static constexpr std::size_t kMaxOpenBuckets = 2048;                // bucket numbers fit 16 bits
  static constexpr std::size_t kBucketTarget = std::size_t{1} << 15;  // words per bucket, about
  static constexpr int kMaxSlotBits = 16;                             // of the splitters' slot table

  SampleSortWork(std::size_t n, std::size_t word_bytes, bool zero_signs, int threads)
      : n_(n), threads_(threads) {
    blocks_ = std::clamp<std::size_t>(n / 8192, 1, std::size_t(threads) * 4);
    open_buckets_ = std::clamp<std::size_t>(n / kBucketTarget, std::size_t(threads) * 8, kMaxOpenBuckets);
    samples_ = open_buckets_ * kOversampling;
    const std::size_t buckets = 2 * open_buckets_ + 1;
    words_ = WorkingBlock(n * word_bytes);
    bucket_ids_ = WorkingBlock(n * sizeof(std::uint16_t));
    fresh_ = words_.fresh() || bucket_ids_.fresh();
    // Each open bucket's signs start in a word of their own (zero_sign_bits).
    if (zero_signs) zero_signs_ = uninitialized_buffer<std::uint64_t>(n / 64 + open_buckets_ + 1);
    sample_words_ = uninitialized_buffer<unsigned char>(samples_ * word_bytes);
    sample_positions_ = uninitialized_buffer<std::size_t>(samples_);
    sample_stretch_ = uninitialized_buffer<std::uint32_t>(samples_);
    // The splitters and the largest word after them, as far as a search
    // that starts at any of them may look (SampleSort::choose_splitters).
    splitters_ = uninitialized_buffer<unsigned char>(4 * std::bit_ceil(open_buckets_) * word_bytes);
    slot_bits_ = std::clamp(static_cast<int>(std::bit_width(n)) - 6, 1, kMaxSlotBits);
    slot_first_ = uninitialized_buffer<std::uint16_t>((std::size_t{1} << slot_bits_) + 1);
    counts_ = uninitialized_buffer<std::uint32_t>(blocks_ * buckets);
    bucket_begin_ = uninitialized_buffer<std::uint32_t>(buckets + 1);
    block_nans_ = uninitialized_buffer<std::uint32_t>(blocks_ + 1);
    lines_ = HugePages(std::size_t(threads) * buckets * kLineBytes);
    line_next_ = uninitialized_buffer<std::uint32_t>(std::size_t(threads) * buckets);
    sorters_.reserve(threads);
    for (int t = 0; t < threads; ++t) sorters_.emplace_back();
  }

 private:
  template <class Layout>
  friend class SampleSort;

  std::size_t n_, blocks_, open_buckets_, samples_;
  int threads_, slot_bits_;
  WorkingBlock words_, bucket_ids_;
  bool fresh_;  // words_ or bucket_ids_ made for this sort, their pages not yet touched
  std::unique_ptr<std::uint64_t[]> zero_signs_;
  std::unique_ptr<unsigned char[]> sample_words_, splitters_;
  std::unique_ptr<std::size_t[]> sample_positions_;
  std::unique_ptr<std::uint32_t[]> sample_stretch_, counts_, bucket_begin_, block_nans_, line_next_;
  std::unique_ptr<std::uint16_t[]> slot_first_;
  HugePages lines_;  // per arena slot, one line of words per bucket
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

/// One sample sort of the words of keys[0..n) in the given layout (the
/// passes of the header comment, run()).
template <class Layout>
class SampleSort {
  using T = typename Layout::Value;
  using Word = typename Layout::Word;
  static constexpr std::size_t kBatch = 16;  // words classified in step
  static constexpr std::size_t kLine = kLineBytes / sizeof(Word);
  // Words of up to 64 bits start their search of the splitters in a slot
  // table; wider ones search all of them.
  static constexpr bool kBySlots = std::is_unsigned_v<Word>;
  static_assert(kLineBytes % sizeof(Word) == 0);

 public:
  SampleSort(SampleSortWork& work, const T* keys)
      : work_(work),
        keys_(keys),
        n_(work.n_),
        blocks_(work.blocks_),
        block_size_((n_ + blocks_ - 1) / blocks_),
        out_(work.words_.template get<Word>()),
        ids_(work.bucket_ids_.template get<std::uint16_t>()),
        samples_(reinterpret_cast<Word*>(work.sample_words_.get())),
        splitters_(reinterpret_cast<Word*>(work.splitters_.get())),
        slot_first_(work.slot_first_.get()),
        counts_(work.counts_.get()),
        bucket_begin_(work.bucket_begin_.get()),
        nans_before_(work.block_nans_.get()) {}

  /// Sorts the words and calls sink(position, words, count) for every range
  /// of them in sorted order (ranges that together cover 0..n once, on the
  /// pool's threads, several at a time). Returns false, before any call of
  /// sink, when a key is a NaN and the layout has no stretches.
  template <class Sink>
  bool run(const Sink& sink) {
    draw_sample_positions();
    bool sorted = false;
    auto passes = [&] {
      if (work_.fresh_) {
        // Faulted in first, in order and in parallel: faulting the pages in
        // the passes' scattered order costs more than the passes.
        touch_pages(out_, n_ * sizeof(Word));
        touch_pages(ids_, n_ * sizeof(std::uint16_t));
        work_.fresh_ = false;
      }
      if constexpr (Layout::kWithStretch) count_nans_per_block();
      choose_splitters();
      if (!classify_blocks()) return;
      place_buckets();
      distribute_blocks();
      sort_buckets(sink);
      sorted = true;
    };
    run_on_pool(work_.threads_, std::cref(passes));  // by reference: no copy, so no allocation
    return sorted;
  }

 private:
  std::size_t block_begin(std::size_t b) const { return std::min(n_, b * block_size_); }
  std::size_t buckets() const { return 2 * unique_ + 1; }

  /// for_each_block(body): body(b) for every block, on the pool's threads.
  template <class Body>
  void for_each_block(const Body& body) {
    pool_for(blocks_, 1, [&](std::size_t begin, std::size_t end) {
      for (std::size_t b = begin; b < end; ++b) body(b);
    });
  }

  /// Sample positions from a fixed sequence, ascending: the result never
  /// depends on them, only the balance of the buckets does.
  void draw_sample_positions() {
    std::size_t* positions = work_.sample_positions_.get();
    std::uint64_t state = 0x9E3779B97F4A7C15u;
    for (std::size_t s = 0; s < work_.samples_; ++s) {
      state = state * 6364136223846793005u + 1442695040888963407u;
      positions[s] = static_cast<std::size_t>((state >> 33) % n_);
    }
    std::sort(positions, positions + work_.samples_);
  }

  /// Layouts with stretches: the NaNs before each block, so that each word
  /// knows its stretch, and the NaNs before each sample position in its block.
  void count_nans_per_block() {
    const std::size_t* first = work_.sample_positions_.get();
    const std::size_t* last = first + work_.samples_;
    nans_before_[0] = 0;
    for_each_block([&](std::size_t b) {
      const std::size_t* sample = std::lower_bound(first, last, block_begin(b));
      std::uint32_t nans = 0;
      for (std::size_t i = block_begin(b), end = block_begin(b + 1); i < end; ++i) {
        for (; sample != last && *sample == i; ++sample) work_.sample_stretch_[sample - first] = nans;
        nans += is_nan(i);
      }
      nans_before_[b + 1] = nans;
    });
    for (std::size_t b = 0; b < blocks_; ++b) nans_before_[b + 1] += nans_before_[b];
  }

  bool is_nan(std::size_t i) const { return keys_[i] != keys_[i]; }

  /// The word of position i of block b after nans NaNs of the block: stretch
  /// 2k for a key after k NaNs, 2k + 1 for the NaN after k others.
  Word word(std::size_t i, std::size_t b, std::uint32_t nans) const {
    std::uint32_t stretch = 0;
    if constexpr (Layout::kWithStretch) stretch = 2 * (nans_before_[b] + nans) + (is_nan(i) ? 1 : 0);
    return Layout::make(stretch, keys_[i], static_cast<std::uint32_t>(i));
  }

  /// Splitters: every kOversampling-th sampled word, equal ones merged; then
  /// the slot table and the window of the search (choose_search_window);
  /// the splitters padded with the largest word, which no word is above, as
  /// far as a search may look.
  void choose_splitters() {
    const std::size_t* positions = work_.sample_positions_.get();
    for (std::size_t s = 0; s < work_.samples_; ++s) {
      const std::size_t i = positions[s];
      const std::uint32_t nans = Layout::kWithStretch ? work_.sample_stretch_[s] : 0;
      samples_[s] = Layout::canonical(word(i, i / block_size_, nans));
    }
    std::sort(samples_, samples_ + work_.samples_, Layout::less);
    unique_ = 0;
    for (std::size_t k = 1; k < work_.open_buckets_; ++k) {
      const Word candidate = samples_[k * SampleSortWork::kOversampling];
      if (unique_ == 0 || Layout::less(splitters_[unique_ - 1], candidate)) splitters_[unique_++] = candidate;
    }
    choose_search_window();
    std::fill(splitters_ + unique_, splitters_ + unique_ + window_, Layout::largest());
    assert(std::adjacent_find(splitters_, splitters_ + unique_, [](const Word& a, const Word& b) {
             return !Layout::less(a, b);
           }) == splitters_ + unique_);
  }

  /// The slot of word w: the top slot_bits of its distance above the
  /// lowest splitter (0 below it, the last slot above the table's reach).
  /// Slots ascend with the words, so that every splitter in a lower slot
  /// than w's is below w, and every one in a higher slot above it.
  std::size_t slot(Word w) const {
    const Word above = w > lowest_ ? Word(w - lowest_) : Word(0);
    return std::min<std::size_t>(above >> slot_shift_, last_slot_);
  }

  /// The search of a word's bucket looks at the window_ (a power of 2)
  /// splitters from the first of its slot: at least as many as a slot holds.
  /// Wide words look at all splitters, from the first.
  void choose_search_window() {
    std::size_t widest = unique_;
    if constexpr (kBySlots) {
      const int bits = work_.slot_bits_;
      const int span_bits = unique_ == 0 ? 0 : std::bit_width(Word(splitters_[unique_ - 1] - splitters_[0]));
      lowest_ = unique_ == 0 ? Word(0) : splitters_[0];
      slot_shift_ = std::max(span_bits - bits, 0);
      last_slot_ = (std::size_t{1} << bits) - 1;
      std::size_t k = 0;
      widest = 0;
      for (std::size_t p = 0; p <= last_slot_; ++p) {
        const std::size_t first = k;
        slot_first_[p] = static_cast<std::uint16_t>(first);
        while (k < unique_ && slot(splitters_[k]) == p) ++k;
        widest = std::max(widest, k - first);
      }
      slot_first_[last_slot_ + 1] = static_cast<std::uint16_t>(k);
      assert(k == unique_);
    }
    window_ = std::bit_ceil(std::max<std::size_t>(widest, 1));
  }

  /// ids[0..count) := the buckets of the words batch[0..count) (count <=
  /// kBatch). The batch descends the window of splitters in step, so that
  /// the loads of its words overlap instead of waiting on each other.
  void classify(const Word* batch, std::uint16_t* ids, std::size_t count) const {
    Word key[kBatch];
    std::size_t j[kBatch];
    for (std::size_t e = 0; e < kBatch; ++e) {
      key[e] = Layout::canonical(batch[e < count ? e : 0]);
      if constexpr (kBySlots)
        j[e] = slot_first_[slot(key[e])];
      else
        j[e] = 0;
    }
    for (std::size_t step = window_ / 2; step > 0; step /= 2)
      for (std::size_t e = 0; e < kBatch; ++e)
        j[e] += Layout::less(splitters_[j[e] + step - 1], key[e]) ? step : 0;
    for (std::size_t e = 0; e < count; ++e) {
      const std::size_t below = j[e] + (Layout::less(splitters_[j[e]], key[e]) ? 1 : 0);
      ids[e] = static_cast<std::uint16_t>(2 * below +
                                          (below < unique_ && !Layout::less(key[e], splitters_[below])));
    }
  }

  /// visit(first position, words, count) for the words of block b in input
  /// order, kBatch at a time.
  template <class Visit>
  void for_each_batch(std::size_t b, const Visit& visit) const {
    Word batch[kBatch];
    std::uint32_t nans = 0;
    for (std::size_t i = block_begin(b), end = block_begin(b + 1); i < end; i += kBatch) {
      const std::size_t count = std::min(kBatch, end - i);
      for (std::size_t e = 0; e < count; ++e) {
        batch[e] = word(i + e, b, nans);
        if constexpr (Layout::kWithStretch) nans += is_nan(i + e);
      }
      visit(i, batch, count);
    }
  }

  /// Pass 2: each word's bucket, and each block's words per bucket. False
  /// when a key is a NaN and the layout has no stretches. Notes whether any
  /// word is a zero whose sign the words keep.
  bool classify_blocks() {
    std::atomic<bool> nan{false}, zero{false};
    for_each_block([&](std::size_t b) {
      std::uint32_t* count = counts_ + b * buckets();
      std::fill_n(count, buckets(), 0u);
      bool block_nan = false, block_zero = false;
      for_each_batch(b, [&](std::size_t first, const Word* words, std::size_t batch) {
        classify(words, ids_ + first, batch);
        for (std::size_t e = 0; e < batch; ++e) {
          ++count[ids_[first + e]];
          if constexpr (!Layout::kWithStretch) block_nan |= is_nan(first + e);
          block_zero |= Layout::is_zero(words[e]);
        }
      });
      if (block_nan) nan.store(true, std::memory_order_relaxed);
      if (block_zero) zero.store(true, std::memory_order_relaxed);
    });
    zeros_ = zero.load(std::memory_order_relaxed);
    return !nan.load(std::memory_order_relaxed);
  }

  /// Where each block's share of each bucket starts (counts_ becomes that):
  /// buckets in order, blocks in order within one.
  void place_buckets() {
    std::uint32_t sum = 0;
    for (std::size_t k = 0; k < buckets(); ++k) {
      bucket_begin_[k] = sum;
      for (std::size_t b = 0; b < blocks_; ++b) sum += std::exchange(counts_[b * buckets() + k], sum);
    }
    bucket_begin_[buckets()] = sum;
    assert(sum == n_);
  }

  /// Pass 3: every word to its block's share of its bucket, in input order.
  /// Words gather in the arena slot's line of their bucket, which mirrors
  /// the line of out_ they go to; a full line of the share is streamed out.
  /// The first and last lines of a share, which the neighbouring shares may
  /// write too, are written word by word.
  void distribute_blocks() {
    for_each_block([&](std::size_t b) {
      const auto slot = static_cast<std::size_t>(oneapi::tbb::this_task_arena::current_thread_index());
      Word* lines = static_cast<Word*>(work_.lines_.get()) + slot * buckets() * kLine;
      std::uint32_t* next = work_.line_next_.get() + slot * buckets();
      const std::uint32_t* share = counts_ + b * buckets();
      std::copy_n(share, buckets(), next);
      auto write_out = [&](std::size_t k, std::size_t begin, std::size_t end) {  // within one line
        if (end - begin == kLine)
          stream_line(out_ + begin, lines + k * kLine);
        else
          std::copy(lines + k * kLine + begin % kLine, lines + k * kLine + (end - 1) % kLine + 1,
                    out_ + begin);
      };
      for_each_batch(b, [&](std::size_t first, const Word* words, std::size_t batch) {
        for (std::size_t e = 0; e < batch; ++e) {
          const std::size_t k = ids_[first + e], at = next[k]++;
          lines[k * kLine + at % kLine] = words[e];
          if (at % kLine == kLine - 1) write_out(k, std::max<std::size_t>(share[k], at + 1 - kLine), at + 1);
        }
      });
      for (std::size_t k = 0; k < buckets(); ++k) {
        const std::size_t end = next[k];
        if (end % kLine != 0 && end > share[k])
          write_out(k, std::max<std::size_t>(share[k], end - end % kLine), end);
      }
      finish_streaming();
    });
    assert(buckets_partition_the_words());
  }

  /// Whether every word lies in the bucket that its splitters bound: those
  /// of bucket 2j between splitters j - 1 and j, those of bucket 2j + 1
  /// equal to splitter j.
  bool buckets_partition_the_words() const {
    for (std::size_t k = 0; k < buckets(); ++k) {
      const std::size_t j = k / 2;
      for (std::size_t i = bucket_begin_[k]; i < bucket_begin_[k + 1]; ++i) {
        const Word w = Layout::canonical(out_[i]);
        const bool fits = k % 2 == 1 ? !Layout::less(w, splitters_[j]) && !Layout::less(splitters_[j], w)
                                     : (j == 0 || Layout::less(splitters_[j - 1], w)) &&
                                           (j == unique_ || Layout::less(w, splitters_[j]));
        if (!fits) return false;
      }
    }
    return true;
  }

  /// Pass 4: each open bucket sorted (its zeros given back their input
  /// order of signs) and handed to sink; then the equal buckets, which need
  /// no sort, in chunks, so that a few large ones still share the threads.
  template <class Sink>
  void sort_buckets(const Sink& sink) {
    pool_for(unique_ + 1, 1, [&](std::size_t begin, std::size_t end) {
      for (std::size_t j = begin; j < end; ++j) {
        const std::size_t position = bucket_begin_[2 * j];
        Word* first = out_ + position;
        const std::size_t count = bucket_begin_[2 * j + 1] - position;
        if (count == 0) continue;
        if constexpr (Layout::kSignedZeros) {
          ZeroSigns signs(work_.zero_signs_.get() + position / 64 + j);
          if (zeros_) {
            for (std::size_t k = 0; k < count; ++k)
              if (Layout::is_zero(first[k])) signs.record(Layout::negative_zero(first[k]));
          }
          sort_bucket(first, count);
          signs.restore(first, count, Layout::is_zero, Layout::with_zero_sign);
        } else {
          sort_bucket(first, count);
        }
        sink(position, static_cast<const Word*>(first), count);
      }
    });
    constexpr std::size_t kChunk = std::size_t{1} << 14;
    pool_for((n_ + kChunk - 1) / kChunk, 1, [&](std::size_t begin, std::size_t end) {
      const std::size_t last = std::min(n_, end * kChunk);
      std::size_t at = begin * kChunk;
      std::size_t k = std::upper_bound(bucket_begin_, bucket_begin_ + buckets() + 1, at) - bucket_begin_ - 1;
      for (; at < last; ++k) {
        const std::size_t stop = std::min<std::size_t>(last, bucket_begin_[k + 1]);
        if (k % 2 == 1 && stop > at) sink(at, static_cast<const Word*>(out_ + at), stop - at);
        at = stop;
      }
    });
  }

  void sort_bucket(Word* first, std::size_t count) {
    const auto slot = static_cast<std::size_t>(oneapi::tbb::this_task_arena::current_thread_index());
    Layout::sort(work_.sorters_.at(slot), first, count);
    assert(std::is_sorted(first, first + count, [](const Word& a, const Word& b) {
      return Layout::less(Layout::canonical(a), Layout::canonical(b));
    }));
  }

  SampleSortWork& work_;
  const T* keys_;
  const std::size_t n_, blocks_, block_size_;
  Word* out_;
  std::uint16_t* ids_;
  Word *samples_, *splitters_;
  std::uint16_t* slot_first_;  // per slot, its first splitter
  std::uint32_t *counts_, *bucket_begin_, *nans_before_;
  std::size_t unique_ = 0, window_ = 1;  // distinct splitters; the splitters one search looks at
  Word lowest_{};                        // the slots' origin (words of up to 64 bits)
  int slot_shift_ = 0;
  std::size_t last_slot_ = 0;
  bool zeros_ = false;  // a word is a zero whose sign it keeps
};

/// Sorts the words of keys[0..n) (n as work was made for) in Layout and
/// hands them to sink in sorted order (SampleSort::run).
template <class Layout, class Sink>
bool sample_sort(SampleSortWork& work, const typename Layout::Value* keys, const Sink& sink) {
  return SampleSort<Layout>(work, keys).run(sink);
}

}  // namespace orvalisx::detail::sort

#endif  // ORVALISX_SRC_SORT_PARALLEL_SAMPLE_SORT_HPP_
