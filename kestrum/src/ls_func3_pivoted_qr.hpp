// Householder QR with column pivoting over any real scalar, for the wide-precision solve.
#ifndef KESTRUM_LS_FUNC3_PIVOTED_QR_HPP_
#define KESTRUM_LS_FUNC3_PIVOTED_QR_HPP_

#include <cfloat>
#include <cmath>
#include <cstddef>
#include <numeric>
#include <utility>
#include <vector>

namespace kestrum::ls {

/// The widest real type the compiler offers in hardware or software: binary128.
#if defined(__x86_64__) || defined(__i386__)
using Wide = __float128;
#else
using Wide = long double;
#endif

template <class T>
T abs_of(T value) {
  return value < T(0) ? -value : value;
}

/// Square root correct to the working precision: a double seed and two
/// Newton steps (each doubles the number of correct bits).
template <class T>
T sqrt_of(T value) {
  if (!(value > T(0))) return T(0);
  T root = static_cast<T>(std::sqrt(static_cast<double>(value)));
  root = (root + value / root) / T(2);
  root = (root + value / root) / T(2);
  return root;
}

/// A = Q R P^T of a rows x cols matrix (rows >= cols) of full column rank,
/// stored column-major. The reflectors are kept below the diagonal.
template <class T>
class PivotedQr {
 public:
  PivotedQr(std::vector<T> a, std::size_t rows, std::size_t cols)
      : a_(std::move(a)), rows_(rows), cols_(cols), tau_(cols), order_(cols) {
    std::iota(order_.begin(), order_.end(), std::size_t{0});
    for (std::size_t j = 0; j < cols_; ++j) {
      pivot(j);
      reflect(j);
    }
  }

  /// Original column at position j of the factorisation.
  std::size_t column_at(std::size_t j) const { return order_[j]; }
  T r(std::size_t i, std::size_t j) const { return at(i, j); }

  /// b := Q^T b.
  void apply_qt(std::vector<T>& b) const {
    for (std::size_t j = 0; j < cols_; ++j) {
      T s = b[j];
      for (std::size_t i = j + 1; i < rows_; ++i) s += at(i, j) * b[i];
      s *= tau_[j];
      b[j] -= s;
      for (std::size_t i = j + 1; i < rows_; ++i) b[i] -= s * at(i, j);
    }
  }

  /// The solution w of R w = c (positions of the factorisation).
  std::vector<T> solve_r(std::vector<T> c) const {
    for (std::size_t j = cols_; j-- > 0;) {
      T s = c[j];
      for (std::size_t k = j + 1; k < cols_; ++k) s -= at(j, k) * c[k];
      c[j] = s / at(j, j);
    }
    c.resize(cols_);
    return c;
  }

  /// R^-1, upper triangular, column-major cols x cols.
  std::vector<T> r_inverse() const {
    std::vector<T> inverse(cols_ * cols_, T(0));
    for (std::size_t col = 0; col < cols_; ++col) {
      std::vector<T> unit(cols_, T(0));
      unit[col] = T(1);
      std::vector<T> w = solve_r(std::move(unit));
      for (std::size_t i = 0; i < cols_; ++i) inverse[i + col * cols_] = w[i];
    }
    return inverse;
  }

 private:
  T& at(std::size_t i, std::size_t j) { return a_[i + j * rows_]; }
  const T& at(std::size_t i, std::size_t j) const { return a_[i + j * rows_]; }

  T tail_norm2(std::size_t from, std::size_t j) const {
    T s = T(0);
    for (std::size_t i = from; i < rows_; ++i) s += at(i, j) * at(i, j);
    return s;
  }

  // Brings the remaining column of largest norm to position j.
  void pivot(std::size_t j) {
    std::size_t best = j;
    T best_norm = tail_norm2(j, j);
    for (std::size_t k = j + 1; k < cols_; ++k) {
      T norm = tail_norm2(j, k);
      if (norm > best_norm) {
        best = k;
        best_norm = norm;
      }
    }
    if (best == j) return;
    for (std::size_t i = 0; i < rows_; ++i) std::swap(at(i, j), at(i, best));
    std::swap(order_[j], order_[best]);
  }

  // The reflector that zeroes column j below the diagonal, applied to the
  // columns to its right.
  void reflect(std::size_t j) {
    T alpha = at(j, j);
    T tail = tail_norm2(j + 1, j);
    if (tail == T(0)) {
      tau_[j] = T(0);
      return;
    }
    T norm = sqrt_of(alpha * alpha + tail);
    T beta = alpha > T(0) ? -norm : norm;
    tau_[j] = (beta - alpha) / beta;
    T divisor = alpha - beta;
    for (std::size_t i = j + 1; i < rows_; ++i) at(i, j) /= divisor;
    at(j, j) = beta;
    for (std::size_t k = j + 1; k < cols_; ++k) {
      T s = at(j, k);
      for (std::size_t i = j + 1; i < rows_; ++i) s += at(i, j) * at(i, k);
      s *= tau_[j];
      at(j, k) -= s;
      for (std::size_t i = j + 1; i < rows_; ++i) at(i, k) -= s * at(i, j);
    }
  }

  std::vector<T> a_;
  std::size_t rows_;
  std::size_t cols_;
  std::vector<T> tau_;
  std::vector<std::size_t> order_;
};

}  // namespace kestrum::ls

#endif  // KESTRUM_LS_FUNC3_PIVOTED_QR_HPP_
