// Reproducible random inputs for tests and benchmarks: the same values for the same seed on every run.
#ifndef ORVALISX_TESTS_TESTING_RANDOM_VALUES_HPP_
#define ORVALISX_TESTS_TESTING_RANDOM_VALUES_HPP_

#include <cstddef>
#include <random>
#include <vector>

namespace orvalisx::testing {

/// count values drawn uniformly from [low, high) by an Engine seeded with seed.
template <class Engine = std::mt19937_64>
std::vector<double> random_values(std::size_t count, unsigned seed, double low = -1.0, double high = 1.0) {
  Engine generator(seed);
  std::uniform_real_distribution<double> uniform(low, high);
  std::vector<double> values(count);
  for (double& value : values) value = uniform(generator);
  return values;
}

}  // namespace orvalisx::testing

#endif  // ORVALISX_TESTS_TESTING_RANDOM_VALUES_HPP_
