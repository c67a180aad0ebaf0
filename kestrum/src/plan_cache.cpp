// The plan cache of realft: one plan per problem, from wisdom or estimated, measured only on request.
#include "plan_cache.hpp"

#include <array>
#include <atomic>
#include <cstddef>
#include <map>
#include <memory>
#include <mutex>
#include <new>
#include <shared_mutex>

#include "fftw_memory.hpp"
#include "planner.hpp"

namespace kestrum {

namespace {

/// The plan of one key. Plans are immutable and never destroyed while the
/// library is loaded, so a thread may still execute the first plan after a
/// measured one has replaced it.
struct PlanEntry {
  PlanEntry(fftw_plan first_plan, bool may_measure)
      : first(first_plan), best(first_plan), uses(may_measure ? 0 : kMeasureAfterUses) {}

  fftw_plan first;  // kept reachable after a measured plan replaces it
  std::atomic<fftw_plan> best;
  std::atomic<uint32_t> uses;  // counted up to kMeasureAfterUses; starts there when it never measures
};

/// The shared cache. FFTW's planner is not thread-safe: every plan is made
/// under planner_mutex. The map has its own lock, held only to look up and to
/// insert, so lookups never wait for a plan being measured.
struct Registry {
  std::mutex planner_mutex;
  bool planner_ready = false;  // guarded by planner_mutex
  std::shared_mutex map_mutex;
  std::map<PlanKey, std::unique_ptr<PlanEntry>> entries;  // guarded by map_mutex

  PlanEntry* find(const PlanKey& key) {
    std::shared_lock lock(map_mutex);
    auto it = entries.find(key);
    return it == entries.end() ? nullptr : it->second.get();
  }
};

/// Never destroyed: plans may be in use on other threads while the process exits.
Registry& registry() {
  static Registry* instance = new Registry;
  return *instance;
}

/// The entry of key, making its first plan when no thread has made it yet:
/// wisdom's, when the policy lets wisdom count and wisdom holds a plan found
/// by measuring (or more patiently), else an estimated one. Neither reads or
/// writes data. nullptr when no plan can be made.
PlanEntry* find_or_make(const PlanKey& key, fftw_complex* data) {
  Registry& cache = registry();
  if (PlanEntry* entry = cache.find(key)) return entry;
  std::lock_guard planner(cache.planner_mutex);
  // Another thread may have planned this key while we waited for the planner.
  if (PlanEntry* entry = cache.find(key)) return entry;
  if (!cache.planner_ready) {
    prepare_planner();
    cache.planner_ready = true;
  }
  if (!fftw_memory_available(key.points, FftwStage::planning)) return nullptr;
  PlannerPolicy policy = planner_policy();
  fftw_plan plan = nullptr;
  if (policy != PlannerPolicy::estimate) plan = make_plan(key, data, FFTW_WISDOM_ONLY | FFTW_MEASURE);
  bool from_wisdom = plan != nullptr;
  if (!from_wisdom) plan = make_plan(key, data, FFTW_ESTIMATE);
  if (plan == nullptr) return nullptr;
  auto made = std::unique_ptr<PlanEntry>(
      new (std::nothrow) PlanEntry(plan, policy == PlannerPolicy::measure && !from_wisdom));
  if (made == nullptr) {
    fftw_destroy_plan(plan);
    return nullptr;
  }
  PlanEntry* entry = made.get();
  try {
    std::unique_lock lock(cache.map_mutex);
    cache.entries.emplace(key, std::move(made));
  } catch (const std::bad_alloc&) {
    fftw_destroy_plan(plan);
    return nullptr;
  }
  return entry;
}

/// Scratch memory for measuring: 2 * points doubles starting at an address of
/// the given FFTW alignment, so the plan runs on the caller's data.
class AlignedScratch {
 public:
  AlignedScratch(int32_t points, int alignment) {
    std::size_t bytes = std::size_t(points) * sizeof(fftw_complex);
    raw_.reset(static_cast<unsigned char*>(
        ::operator new[](bytes + kSlack, std::align_val_t{kSlack}, std::nothrow)));
    if (raw_ == nullptr) return;
    for (std::size_t shift = 0; shift < kSlack; ++shift) {
      auto* candidate = reinterpret_cast<double*>(raw_.get() + shift);
      if (fftw_alignment_of(candidate) == alignment) {
        data_ = reinterpret_cast<fftw_complex*>(candidate);
        return;
      }
    }
  }
  /// nullptr when no memory was available.
  fftw_complex* data() const { return data_; }

 private:
  // The base is aligned for every SIMD width FFTW uses, and the shifts reach every alignment.
  static constexpr std::size_t kSlack = 64;
  struct Release {
    void operator()(unsigned char* p) const { ::operator delete[](p, std::align_val_t{kSlack}); }
  };
  std::unique_ptr<unsigned char[], Release> raw_;
  fftw_complex* data_ = nullptr;
};

/// Makes the measured plan of key within FFTW's time limit and lets it
/// replace the estimated one. When memory or the planner fails, the
/// estimated plan simply stays.
void measure(PlanEntry& entry, const PlanKey& key) {
  AlignedScratch scratch(key.points, key.alignment);
  if (scratch.data() == nullptr || !fftw_memory_available(key.points, FftwStage::planning)) return;
  fftw_plan plan;
  {
    std::lock_guard planner(registry().planner_mutex);
    fftw_set_timelimit(kMeasureSeconds);
    plan = make_plan(key, scratch.data(), FFTW_MEASURE);
    fftw_set_timelimit(FFTW_NO_TIMELIMIT);
  }
  if (plan != nullptr) entry.best.store(plan, std::memory_order_release);
}

/// The last entries this thread used, so that steady use takes no lock.
struct RecentSlot {
  PlanKey key{};
  PlanEntry* entry = nullptr;
};
thread_local std::array<RecentSlot, 8> recent;  // 8: the top three bits of the hash

/// A slot chosen by the length and direction, through the top bits of a
/// multiplicative hash (powers of two differ there too). Hosts keep their
/// data at one alignment, so the two alignments of a length share the slot.
RecentSlot& recent_slot(const PlanKey& key) {
  uint32_t mixed = uint32_t(key.points) ^ (key.direction > 0 ? 0x40000000u : 0u);
  uint32_t hash = mixed * 2654435761u;
  return recent[hash >> 29];
}

}  // namespace

fftw_plan plan_for(const PlanKey& key, fftw_complex* data) {
  RecentSlot& slot = recent_slot(key);
  PlanEntry* entry = slot.entry;
  if (entry == nullptr || slot.key != key) {
    entry = find_or_make(key, data);
    if (entry == nullptr) return nullptr;
    slot = {key, entry};
  }
  // Exactly one caller sees the count reach the threshold, and it measures.
  if (entry->uses.load(std::memory_order_relaxed) < kMeasureAfterUses &&
      entry->uses.fetch_add(1, std::memory_order_relaxed) + 1 == kMeasureAfterUses)
    measure(*entry, key);
  if (!fftw_memory_available(key.points, FftwStage::executing)) return nullptr;
  return entry->best.load(std::memory_order_acquire);
}

}  // namespace kestrum
