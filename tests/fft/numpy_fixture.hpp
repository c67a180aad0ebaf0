// Reads the numpy FFT fixtures written by make_fixtures.py.
#ifndef ORVALISX_TESTS_FFT_NUMPY_FIXTURE_HPP_
#define ORVALISX_TESTS_FFT_NUMPY_FIXTURE_HPP_

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace orvalisx::test {

/// One case of the fixture file: its kind ("full", "welch", "formula"), its
/// number of points and its rows by name ("input", "forward", "bins" ...).
struct NumpyCase {
  std::string kind;
  int32_t n = 0;
  std::map<std::string, std::vector<double>> rows;

  const std::vector<double>& row(const std::string& name) const { return rows.at(name); }
};

inline std::vector<NumpyCase> read_numpy_cases() {
  std::filesystem::path path = std::filesystem::path(__FILE__).parent_path() / "fixtures" / "numpy_fft.txt";
  std::ifstream file(path);
  if (!file) throw std::runtime_error("cannot read " + path.string());
  std::vector<NumpyCase> cases;
  std::string line;
  while (std::getline(file, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream words(line);
    std::string name;
    words >> name;
    if (name == "full" || name == "welch" || name == "formula") {
      cases.push_back({name, 0, {}});
      words >> cases.back().n;
      continue;
    }
    if (cases.empty()) throw std::runtime_error("row before a case in " + path.string());
    std::vector<double>& values = cases.back().rows[name];
    std::string word;
    while (words >> word) values.push_back(std::stod(word));
    if (name == "bins") values.erase(values.begin());  // the count
  }
  return cases;
}

/// The input of a "formula" case, computed exactly as the generator does.
inline std::vector<double> formula_input(int32_t n) {
  std::vector<double> data(2 * static_cast<std::size_t>(n));
  for (int64_t j = 0; j < n; ++j) {
    data[2 * j] = static_cast<double>((j * 7919 + 13) % 1009) / 1009.0 - 0.5;
    data[2 * j + 1] = static_cast<double>((j * 104729 + 7) % 1013) / 1013.0 - 0.5;
  }
  return data;
}

/// The root-mean-square size of a transform's bins for this input: the sum
/// of squares of the input, its square root. Errors are measured against it.
inline double transform_scale(const std::vector<double>& input) {
  double sum = 0;
  for (double value : input) sum += value * value;
  return std::sqrt(sum);
}

}  // namespace orvalisx::test

#endif  // ORVALISX_TESTS_FFT_NUMPY_FIXTURE_HPP_
