// The first 100 calls of FFTX::FFT for one length in this (fresh) process: run by fft_bench.cpp
// once per planner policy, with ORVALISX_FFT_PLANNER and ORVALISX_FFTW_WISDOM set by it.
//   fft_first_calls N            prints "first <us> worst <us> median <us>" for calls 1..100
//   fft_first_calls --wisdom FILE N   writes FFTW_MEASURE wisdom for N (what orvalisx fft-wisdom writes)
#include <fftw3.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

#include "orvalisx/fftx.hpp"

namespace {

constexpr int kCalls = 100;

int write_wisdom(const char* file, int n) {
  auto* data = static_cast<fftw_complex*>(fftw_malloc(sizeof(fftw_complex) * static_cast<std::size_t>(n)));
  for (int sign : {FFTW_FORWARD, FFTW_BACKWARD}) fftw_destroy_plan(fftw_plan_dft_1d(n, data, data, sign, FFTW_MEASURE));
  fftw_free(data);
  return fftw_export_wisdom_to_filename(file) ? 0 : 1;
}

int time_first_calls(int n) {
  std::mt19937_64 generator(1);
  std::uniform_real_distribution<double> uniform(-1.0, 1.0);
  std::vector<double> input(2 * static_cast<std::size_t>(n));
  for (double& value : input) value = uniform(generator);
  auto* data = static_cast<double*>(fftw_malloc(sizeof(double) * input.size()));
  orvalisx::FFTX fft;
  fft.InitNew();
  std::vector<double> micros;
  for (int call = 0; call < kCalls; ++call) {
    std::copy(input.begin(), input.end(), data);
    auto start = std::chrono::steady_clock::now();
    if (fft.FFT(*data, n) != 0) return 1;
    micros.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count());
  }
  fftw_free(data);
  double first = micros.front(), worst = *std::max_element(micros.begin() + 1, micros.end());
  std::nth_element(micros.begin(), micros.begin() + kCalls / 2, micros.end());
  std::printf("first %.3f worst %.3f median %.3f\n", first, worst, micros[kCalls / 2]);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 4 && std::strcmp(argv[1], "--wisdom") == 0) return write_wisdom(argv[2], std::atoi(argv[3]));
  if (argc == 2) return time_first_calls(std::atoi(argv[1]));
  std::fprintf(stderr, "usage: fft_first_calls N | fft_first_calls --wisdom FILE N\n");
  return 2;
}
