// Sorts a vector and transforms two points through the installed library; exits non-zero when a result is wrong.
#include <orvalisx/orvalisx.hpp>

#include <array>
#include <cstdio>

int main() {
  orvalisx::SortX sorter;
  sorter.InitNew();
  std::array<orvalisx::Long, 3> values{3, 1, 2};
  orvalisx::Variant result = sorter.VectorSort_Long(std::span(values), 3);
  bool ok = result.to_integer() == 1 && values == std::array<orvalisx::Long, 3>{1, 2, 3};
  // FFTX reaches the installed libkestrum beside the installed library.
  orvalisx::FFTX fft;
  fft.InitNew();
  std::array<double, 4> points{1, 2, 3, 4};
  ok = ok && fft.FFT(std::span(points), 2) == 0 && points == std::array<double, 4>{4, 6, -2, -2};
  std::printf("installed package: %s\n", ok ? "ok" : "WRONG");
  return ok ? 0 : 1;
}
