// realft_split and realft_split_threads: realft's transform of points kept in two arrays, real and imaginary.
#include <fftw3.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "fft_threads.hpp"
#include "kestrum.h"
#include "plan_cache.hpp"

namespace {

struct Release {
  void operator()(double* p) const { fftw_free(p); }
};

/// The thread's interleaved working array, kept at the largest size the
/// thread has used; nullptr when memory for points cannot be had. It comes
/// from fftw_malloc, so every transform of a length runs one plan whatever
/// the alignment of the caller's arrays.
double* working_points(int32_t points) {
  thread_local std::unique_ptr<double, Release> data;
  thread_local int32_t capacity = 0;
  if (points > capacity) {
    data.reset(static_cast<double*>(fftw_malloc(sizeof(fftw_complex) * static_cast<std::size_t>(points))));
    capacity = data ? points : 0;
  }
  return data.get();
}

bool overlapping(const double* real, const double* imaginary, int32_t points) {
  auto r = reinterpret_cast<std::uintptr_t>(real), i = reinterpret_cast<std::uintptr_t>(imaginary);
  std::uintptr_t bytes = sizeof(double) * static_cast<std::uintptr_t>(points);
  return r < i + bytes && i < r + bytes;
}

// The copies are bound by loads and stores: on x86-64 they are also compiled
// for AVX2, chosen when the library is loaded (n = 1024: 9% off CFFT).
// Not under ThreadSanitizer: its run-time is not up when the loader picks the clone.
#if defined(__x86_64__) && !defined(__SANITIZE_THREAD__)
#define KESTRUM_COPY_CLONES __attribute__((target_clones("avx2", "default")))
#else
#define KESTRUM_COPY_CLONES
#endif

KESTRUM_COPY_CLONES void interleave(const double* __restrict real, const double* __restrict imaginary,
                                    double* __restrict t, int32_t points) {
  for (int32_t i = 0; i < points; ++i) {
    t[2 * i] = real[i];
    t[2 * i + 1] = imaginary[i];
  }
}

KESTRUM_COPY_CLONES void split(const double* __restrict t, double* __restrict real,
                               double* __restrict imaginary, int32_t points) {
  for (int32_t i = 0; i < points; ++i) {
    real[i] = t[2 * i];
    imaginary[i] = t[2 * i + 1];
  }
}

/// One stretch of the points for the copies of realft_split_threads.
struct Stretch {
  double* real;
  double* imaginary;
  double* t;  // the stretch's first point in the working array
  int32_t points;
};

void* interleave_stretch(char* job) {
  auto* s = reinterpret_cast<Stretch*>(job);
  interleave(s->real, s->imaginary, s->t, s->points);
  return nullptr;
}

void* split_stretch(char* job) {
  auto* s = reinterpret_cast<Stretch*>(job);
  split(s->t, s->real, s->imaginary, s->points);
  return nullptr;
}

/// The points cut into kStretchesPerThread stretches per thread, for copies
/// that run as parallel loops beside FFTW's own.
constexpr int32_t kStretchesPerThread = 4;
std::vector<Stretch> stretches_of(double* real, double* imaginary, double* t, int32_t points,
                                  int32_t threads) {
  const int64_t count = std::min<int64_t>(int64_t{threads} * kStretchesPerThread, points);
  std::vector<Stretch> stretches;
  stretches.reserve(static_cast<std::size_t>(count));
  for (int64_t k = 0; k < count; ++k) {
    const auto first = static_cast<int32_t>(points * k / count),
               last = static_cast<int32_t>(points * (k + 1) / count);
    stretches.push_back({real + first, imaginary + first, t + 2 * std::size_t(first), last - first});
  }
  return stretches;
}

/// The copies of every stretch, in parallel.
void copy_stretches(std::vector<Stretch>& stretches, void* (*copy)(char*)) {
  kestrum::run_items(copy, reinterpret_cast<char*>(stretches.data()), sizeof(Stretch),
                     static_cast<int>(stretches.size()));
}

using Owned = std::unique_ptr<double, Release>;

/// A working array from fftw_malloc and its capacity in points.
struct WorkingArray {
  Owned data;
  int32_t points = 0;
};

/// One working array kept between calls of realft_split_threads, the
/// largest given back, so that steady use does not fault in fresh pages at
/// every call (16 bytes a point); a call that finds it taken or too small
/// makes its own.
class SpareWorkingArray {
 public:
  /// The spare array when it holds points points, else none.
  WorkingArray take(int32_t points) {
    std::lock_guard lock(mutex_);
    if (spare_.data == nullptr || spare_.points < points) return {};
    WorkingArray taken = std::move(spare_);
    spare_.points = 0;
    return taken;
  }
  /// Keeps array as the spare when it is at least as large as the one kept.
  void give_back(WorkingArray array) {
    std::lock_guard lock(mutex_);
    if (array.points >= spare_.points) spare_ = std::move(array);
  }

 private:
  std::mutex mutex_;
  WorkingArray spare_;  // guarded by mutex_
};

/// Never destroyed: a call may still give its array back while the process exits.
SpareWorkingArray& spare_working_array() {
  static SpareWorkingArray* instance = new SpareWorkingArray;
  return *instance;
}

}  // namespace

extern "C" KESTRUM_API int32_t realft_split(double* real, double* imaginary, int32_t points,
                                            int32_t direction) {
  if (points < 0) return KESTRUM_REALFT_NEGATIVE_COUNT;
  if (direction != 2 && direction != -2) return KESTRUM_REALFT_BAD_DIRECTION;
  if (points == 0) return KESTRUM_OK;
  if (real == nullptr || imaginary == nullptr) return KESTRUM_REALFT_NULL_DATA;
  if (overlapping(real, imaginary, points)) return KESTRUM_REALFT_OVERLAPPING;
  try {
    double* t = working_points(points);
    if (t == nullptr) return KESTRUM_REALFT_NO_PLAN;
    auto* data = reinterpret_cast<fftw_complex*>(t);
    fftw_plan plan = kestrum::plan_for({points, direction, fftw_alignment_of(t)}, data);
    if (plan == nullptr) return KESTRUM_REALFT_NO_PLAN;
    interleave(real, imaginary, t, points);
    fftw_execute_dft(plan, data, data);
    split(t, real, imaginary, points);
    return KESTRUM_OK;
  } catch (...) {  // nothing crosses the C ABI
    return KESTRUM_REALFT_NO_PLAN;
  }
}

extern "C" KESTRUM_API int32_t realft_split_threads(double* real, double* imaginary, int32_t points,
                                                    int32_t direction, int32_t threads) {
  if (threads < 1) return KESTRUM_REALFT_BAD_THREADS;
  // One thread, nothing to do, or arguments realft_split refuses: realft_split itself answers.
  if (threads == 1 || points <= 0 || (direction != 2 && direction != -2) || real == nullptr ||
      imaginary == nullptr)
    return realft_split(real, imaginary, points, direction);
  if (overlapping(real, imaginary, points)) return KESTRUM_REALFT_OVERLAPPING;
  try {
    if (kestrum::usable_threads() == 1) return realft_split(real, imaginary, points, direction);
    // A working array of this call's own (FFTW's split plans hold only for
    // the distance between the two arrays they were made for, and a thread's
    // kept array could be in use by a call it is helping), the spare one when
    // it is free and large enough.
    WorkingArray working = spare_working_array().take(points);
    if (working.data == nullptr)
      working = {Owned(static_cast<double*>(fftw_malloc(sizeof(fftw_complex) * std::size_t(points)))),
                 points};
    double* t = working.data.get();
    if (t == nullptr) return KESTRUM_REALFT_NO_PLAN;
    auto* data = reinterpret_cast<fftw_complex*>(t);
    std::vector<Stretch> stretches = stretches_of(real, imaginary, t, points, threads);
    fftw_plan plan = kestrum::plan_for({points, direction, fftw_alignment_of(t), threads}, data);
    if (plan == nullptr) return KESTRUM_REALFT_NO_PLAN;
    copy_stretches(stretches, interleave_stretch);
    fftw_execute_dft(plan, data, data);
    copy_stretches(stretches, split_stretch);
    spare_working_array().give_back(std::move(working));
    return KESTRUM_OK;
  } catch (...) {  // nothing crosses the C ABI
    return KESTRUM_REALFT_NO_PLAN;
  }
}
