// Test support: caller buffers fenced by guard elements, to see writes outside the caller's elements.
#ifndef ORVALISX_TESTS_ROBUSTNESS_GUARDED_HPP_
#define ORVALISX_TESTS_ROBUSTNESS_GUARDED_HPP_

#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <initializer_list>
#include <limits>
#include <vector>

namespace robustness {

/// count caller elements between kGuard guard elements on each side. Every
/// byte of a guard holds 0xA5, a pattern no member stores by chance.
template <class T>
class Guarded {
 public:
  static constexpr std::size_t kGuard = 16;

  explicit Guarded(std::size_t count, T fill = T{}) : count_(count), storage_(count + 2 * kGuard) {
    std::memset(storage_.data(), 0xA5, storage_.size() * sizeof(T));
    for (std::size_t i = 0; i < count; ++i) storage_[kGuard + i] = fill;
  }
  Guarded(std::initializer_list<T> values) : Guarded(values.size()) {
    std::size_t i = 0;
    for (T v : values) storage_[kGuard + i++] = v;
  }

  /// The first caller element (a guard stays in front of it even for count 0).
  T& first() { return storage_[kGuard]; }
  T& operator[](std::size_t i) { return storage_[kGuard + i]; }
  std::size_t size() const { return count_; }
  /// The caller elements, bit for bit.
  std::vector<unsigned char> bytes() const {
    std::vector<unsigned char> out(count_ * sizeof(T));
    if (count_ > 0) std::memcpy(out.data(), &storage_[kGuard], out.size());
    return out;
  }

  /// Whether every guard byte still holds its pattern.
  ::testing::AssertionResult guards_intact() const {
    const auto* raw = reinterpret_cast<const unsigned char*>(storage_.data());
    const std::size_t front = kGuard * sizeof(T), back = (kGuard + count_) * sizeof(T);
    for (std::size_t b = 0; b < storage_.size() * sizeof(T); ++b)
      if ((b < front || b >= back) && raw[b] != 0xA5)
        return ::testing::AssertionFailure() << "guard byte " << b << " of " << storage_.size() * sizeof(T)
                                             << " written (caller bytes " << front << ".." << back << ")";
    return ::testing::AssertionSuccess();
  }

 private:
  std::size_t count_;
  std::vector<T> storage_;
};

/// The caller bytes of some guarded arrays when it is made, to check after a
/// call that the call wrote no guard and, where it must leave the arrays as
/// they were, no caller element either.
template <class T>
class Recorded {
 public:
  Recorded(std::initializer_list<const Guarded<T>*> arrays) {
    for (const Guarded<T>* array : arrays) arrays_.push_back({array, array->bytes()});
  }

  /// Whether every guard is intact and, when unchanged, every caller byte is as recorded.
  ::testing::AssertionResult intact(bool unchanged = true) const {
    for (std::size_t i = 0; i < arrays_.size(); ++i) {
      const auto& [array, before] = arrays_[i];
      if (::testing::AssertionResult guards = array->guards_intact(); !guards)
        return guards << " in array " << i;
      if (unchanged && array->bytes() != before)
        return ::testing::AssertionFailure() << "array " << i << " changed";
    }
    return ::testing::AssertionSuccess();
  }

 private:
  struct Array {
    const Guarded<T>* array;
    std::vector<unsigned char> before;
  };
  std::vector<Array> arrays_;
};

/// Hostile values.
inline constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
inline constexpr double kInf = std::numeric_limits<double>::infinity();

/// The largest Long, and counts whose products with 2, 8 or themselves leave 32 bits.
inline constexpr int kLongMax = 2147483647;
inline constexpr int kLongMin = -2147483647 - 1;

}  // namespace robustness

#endif  // ORVALISX_TESTS_ROBUSTNESS_GUARDED_HPP_
