// Shortest round-trip formatting and strict parsing of Doubles.
#include "frame/text_number.hpp"

#include <charconv>
#include <cmath>

#include "orvalisx/error.hpp"

namespace orvalisx::detail {

std::string format_double(Double value) {
  char buffer[32];
  auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  return std::string(buffer, result.ptr);
}

String format_number(Double value) {
  std::string text = format_double(value);
  return String(text.begin(), text.end());
}

namespace {
bool equals_ignoring_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}
}  // namespace

std::optional<Double> read_double(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  if (equals_ignoring_case(text, "true")) return -1.0;
  if (equals_ignoring_case(text, "false")) return 0.0;
  std::string_view digits = text;
  bool negative = false;
  if (!digits.empty() && (digits.front() == '+' || digits.front() == '-')) {
    negative = digits.front() == '-';
    digits.remove_prefix(1);
  }
  if (digits.empty() || digits.front() == '+' || digits.front() == '-') return std::nullopt;
  Double value = 0.0;
  auto result = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  if (result.ec != std::errc() || result.ptr != digits.data() + digits.size())
    return std::nullopt;
  return negative ? -value : value;
}

Double parse_number(const String& text) {
  std::string narrow;
  narrow.reserve(text.size());
  for (char16_t ch : text) {
    if (ch > 0x7F) raise_error(err::type_mismatch);
    narrow.push_back(static_cast<char>(ch));
  }
  std::optional<Double> value = read_double(narrow);
  if (!value) raise_error(err::type_mismatch);
  return *value;
}

}  // namespace orvalisx::detail
