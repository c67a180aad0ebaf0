// Reading a NIST StRD regression file: data, certified values and starting values.
#ifndef ORVALISX_BENCH_STRD_DATASET_HPP_
#define ORVALISX_BENCH_STRD_DATASET_HPP_

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace strd {

struct Dataset {
  std::string name;
  bool linear = false;
  std::vector<double> y;
  std::vector<std::vector<double>> predictors;  // one row per observation
  std::vector<double> certified, certified_sd;
  std::vector<std::vector<double>> starts;      // nonlinear: start 1 and start 2
  double certified_rss = 0.0;
};

/// Reads "(lines A to B)" after a label in the header.
inline bool line_range(const std::vector<std::string>& lines, const std::string& label, int& first, int& last) {
  std::regex pattern(label + R"(\s*\(lines\s+(\d+)\s+to\s+(\d+)\))");
  for (const std::string& line : lines) {
    std::smatch match;
    if (std::regex_search(line, match, pattern)) {
      first = std::stoi(match[1]);
      last = std::stoi(match[2]);
      return true;
    }
  }
  return false;
}

inline std::vector<double> numbers_in(const std::string& text) {
  std::vector<double> values;
  std::istringstream in(text);
  std::string word;
  while (in >> word) {
    try {
      std::size_t used = 0;
      double value = std::stod(word, &used);
      if (used == word.size()) values.push_back(value);
    } catch (const std::exception&) {
    }
  }
  return values;
}

inline bool read_dataset(const std::filesystem::path& path, Dataset& data) {
  std::ifstream in(path);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  data.name = path.stem().string();
  int cert_first = 0, cert_last = 0, data_first = 0, data_last = 0;
  if (!line_range(lines, "Certified Values", cert_first, cert_last) ||
      !line_range(lines, "Data", data_first, data_last) || data_last > static_cast<int>(lines.size()))
    return false;
  data.linear = std::any_of(lines.begin(), lines.end(), [](const std::string& l) {
    return l.find("Procedure:") != std::string::npos && l.find("Nonlinear") == std::string::npos;
  });

  for (int n = cert_first; n <= cert_last; ++n) {
    const std::string& line = lines[n - 1];
    std::vector<double> values = numbers_in(line);
    std::smatch match;
    if (data.linear) {
      if (std::regex_search(line, match, std::regex(R"(^\s*B\d+\s)")) && values.size() >= 2) {
        data.certified.push_back(values[0]);
        data.certified_sd.push_back(values[1]);
      } else if (std::regex_search(line, match, std::regex(R"(^\s*Residual\s+\d)")) && values.size() >= 3) {
        data.certified_rss = values[1];
      }
    } else {
      if (std::regex_search(line, match, std::regex(R"(^\s*b\d+\s*=)")) && values.size() >= 4) {
        if (data.starts.empty()) data.starts.resize(2);
        data.starts[0].push_back(values[0]);
        data.starts[1].push_back(values[1]);
        data.certified.push_back(values[2]);
        data.certified_sd.push_back(values[3]);
      } else if (line.find("Residual Sum of Squares:") != std::string::npos && !values.empty()) {
        data.certified_rss = values[0];
      }
    }
  }
  for (int n = data_first; n <= data_last; ++n) {
    std::vector<double> values = numbers_in(lines[n - 1]);
    if (values.size() < 2) return false;
    data.y.push_back(values[0]);
    data.predictors.emplace_back(values.begin() + 1, values.end());
  }
  return !data.certified.empty();
}

}  // namespace strd

#endif  // ORVALISX_BENCH_STRD_DATASET_HPP_
