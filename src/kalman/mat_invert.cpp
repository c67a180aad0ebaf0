// mat_invert: inversion in place through the thread's scratch matrix and Kestrum's matrix_invert.
#include <array>

#include "frame/thread_state.hpp"
#include "kalman/matrix_routines.hpp"
#include "kestrum_binding/functions.hpp"
#include "orvalisx/face_rules.hpp"

namespace orvalisx::detail::kalman {

namespace {
// The scratch is Kestrum's matrix, (i, j) at i + kScratchOrder * j; its order bounds a step's measurements.
constexpr Long kScratchOrder = KESTRUM_MATRIX_ORDER;
static_assert(kScratchOrder == faces::kMaxKalmanMeasurements);

/// The thread's scratch matrix for Kestrum's matrix_invert, zero when the
/// thread first uses it. Positions outside the block inverted last keep what
/// earlier inversions left.
constinit thread_local std::array<Double, kScratchOrder * kScratchOrder> invert_scratch{};

std::size_t scratch_index(Long i, Long j) { return static_cast<std::size_t>(i + kScratchOrder * j); }
}  // namespace

bool invert_block(Matrix& A, Long n) {
  // Checked before the copy: the scratch outside the block and A stay as they were.
  if (n > kScratchOrder || n > A.rows || n > A.cols) raise_error(err::subscript);
  auto& scratch = held_address(invert_scratch);
  for (Long j = 0; j < n; ++j)
    for (Long i = 0; i < n; ++i) scratch[scratch_index(i, j)] = A(i, j);
  if (kestrum::matrix_invert(scratch.data(), n) == KESTRUM_MATRIX_INVERT_SINGULAR) return false;
  for (Long j = 0; j < n; ++j)
    for (Long i = 0; i < n; ++i) A(i, j) = scratch[scratch_index(i, j)];
  return true;
}

void mat_invert(Matrix& A, Long n) {
  if (!invert_block(A, n)) raise_error(err::division_by_zero, "singular matrix");
}

}  // namespace orvalisx::detail::kalman
