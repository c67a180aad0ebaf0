// Reading a NIST StRD regression file: data, certified values and starting values.
#ifndef ORVALISX_BENCH_STRD_DATASET_HPP_
#define ORVALISX_BENCH_STRD_DATASET_HPP_

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <cstdio>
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
  for (const std::string& line : lines) {
    std::size_t at = line.find(label);
    if (at == std::string::npos) continue;
    std::size_t open = line.find("(lines", at);
    if (open != std::string::npos && std::sscanf(line.c_str() + open, "(lines %d to %d)", &first, &last) == 2)
      return true;
  }
  return false;
}

/// The first word of a line.
inline std::string first_word(const std::string& line) {
  std::istringstream in(line);
  std::string word;
  in >> word;
  return word;
}

/// Whether word is the letter followed by digits only ("B3", "b12").
inline bool parameter_name(const std::string& word, char letter) {
  return word.size() > 1 && word[0] == letter &&
         std::all_of(word.begin() + 1, word.end(), [](char c) { return c >= '0' && c <= '9'; });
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
  if (!line_range(lines, "Certified", cert_first, cert_last) ||
      !line_range(lines, "Data", data_first, data_last) || data_last > static_cast<int>(lines.size()))
    return false;
  data.linear = std::any_of(lines.begin(), lines.end(), [](const std::string& l) {
    return l.find("Procedure:") != std::string::npos && l.find("Nonlinear") == std::string::npos;
  });

  for (int n = cert_first; n <= cert_last; ++n) {
    const std::string& line = lines[n - 1];
    std::vector<double> values = numbers_in(line);
    std::string word = first_word(line);
    if (data.linear) {
      if (parameter_name(word, 'B') && values.size() >= 2) {
        data.certified.push_back(values[0]);
        data.certified_sd.push_back(values[1]);
      } else if (word == "Residual" && values.size() >= 3) {
        data.certified_rss = values[1];
      }
    } else {
      if (parameter_name(word, 'b') && line.find('=') != std::string::npos && values.size() >= 4) {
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
