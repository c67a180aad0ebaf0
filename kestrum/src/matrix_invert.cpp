// matrix_invert: in-place inversion of the leading block of a square array by LU with partial pivoting.
#include <Eigen/Dense>

#include "kestrum.h"

namespace {

constexpr int kStride = KESTRUM_MATRIX_ORDER;  // positions per column of the array

// At most kStride x kStride, so the decomposition and the inverse live on the stack.
using Block = Eigen::Matrix<double, Eigen::Dynamic, Eigen::Dynamic, Eigen::ColMajor, kStride, kStride>;
using BlockMap = Eigen::Map<Eigen::Matrix<double, Eigen::Dynamic, Eigen::Dynamic>, Eigen::Unaligned,
                            Eigen::OuterStride<kStride>>;

}  // namespace

extern "C" KESTRUM_API int32_t matrix_invert(double* a, int32_t order) {
  if (order < 0 || order > kStride) return KESTRUM_MATRIX_INVERT_BAD_ORDER;
  if (order == 0) return KESTRUM_OK;
  if (a == nullptr) return KESTRUM_MATRIX_INVERT_NULL_MATRIX;
  BlockMap block(a, order, order);
  // A NaN or an infinity leaves the condition of the block undefined.
  if (!block.allFinite()) return KESTRUM_MATRIX_INVERT_SINGULAR;

  const Eigen::PartialPivLU<Block> lu{Block(block)};
  // Singular means a zero pivot: partial pivoting meets one only when a
  // whole remaining column is zero. A small condition estimate is no test:
  // a well-posed but badly scaled block, diag(1e8, 1e-8), has one below
  // machine epsilon and an exact inverse.
  if ((lu.matrixLU().diagonal().array() == 0.0).any()) return KESTRUM_MATRIX_INVERT_SINGULAR;

  const Block inverse = lu.inverse();
  // The inverse of a matrix with a finite condition estimate can still
  // overflow; the block is then kept rather than half replaced.
  if (!inverse.allFinite()) return KESTRUM_MATRIX_INVERT_SINGULAR;
  block = inverse;
  return KESTRUM_OK;
}
