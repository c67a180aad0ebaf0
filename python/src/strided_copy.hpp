// Copies between N-d strided views of array memory (byte strides), safe to run with the GIL released.
#ifndef ORVALISX_PYTHON_STRIDED_COPY_HPP_
#define ORVALISX_PYTHON_STRIDED_COPY_HPP_

#include <cstddef>
#include <cstring>
#include <span>
#include <utility>
#include <vector>

namespace orvalisx::python {

/// An N-d view of elements in memory: where it starts and the byte stride of
/// each dimension (the shape is given beside it).
template <class Byte>
struct StridedView {
  Byte* data;
  std::vector<std::ptrdiff_t> strides;
};

/// Copies one element of size bytes, reversing its bytes when swap is set.
inline void copy_element(const char* from, char* to, std::size_t size, bool swap) {
  if (!swap) {
    std::memcpy(to, from, size);
    return;
  }
  for (std::size_t b = 0; b < size; ++b) to[b] = from[size - 1 - b];
}

/// Copies every element of the shape from one view to the other, in C order,
/// each of size bytes (byte-reversed when swap is set: another byte order).
inline void copy_elements(const StridedView<const char>& from, const StridedView<char>& to,
                          std::span<const std::ptrdiff_t> shape, std::size_t size, bool swap) {
  const std::size_t dims = shape.size();
  if (dims == 0) return copy_element(from.data, to.data, size, swap);
  for (std::ptrdiff_t extent : shape)
    if (extent == 0) return;
  const std::ptrdiff_t inner = shape[dims - 1], from_step = from.strides[dims - 1],
                       to_step = to.strides[dims - 1];
  const auto item = static_cast<std::ptrdiff_t>(size);
  const bool rows_contiguous = !swap && from_step == item && to_step == item;
  std::vector<std::ptrdiff_t> index(dims, 0);
  const char* source = from.data;
  char* target = to.data;
  for (;;) {
    if (rows_contiguous) {
      std::memcpy(target, source, static_cast<std::size_t>(inner) * size);
    } else {
      for (std::ptrdiff_t i = 0; i < inner; ++i)
        copy_element(source + i * from_step, target + i * to_step, size, swap);
    }
    // The next row: the last outer index that has not reached its extent.
    std::size_t d = dims - 1;
    for (;;) {
      if (d == 0) return;
      --d;
      source += from.strides[d];
      target += to.strides[d];
      if (++index[d] < shape[d]) break;
      source -= from.strides[d] * shape[d];
      target -= to.strides[d] * shape[d];
      index[d] = 0;
    }
  }
}

/// Reverses the bytes of each of count elements of size bytes in place.
inline void swap_elements(char* data, std::size_t count, std::size_t size) {
  for (std::size_t i = 0; i < count; ++i) {
    char* element = data + i * size;
    for (std::size_t b = 0; b < size / 2; ++b) std::swap(element[b], element[size - 1 - b]);
  }
}

}  // namespace orvalisx::python

#endif  // ORVALISX_PYTHON_STRIDED_COPY_HPP_
