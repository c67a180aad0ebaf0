// A formula from the command line (muparser), over named variables the caller sets.
#ifndef ORVALISX_TOOLS_ORVALISX_EXPRESSION_HPP_
#define ORVALISX_TOOLS_ORVALISX_EXPRESSION_HPP_

#include <muParser.h>

#include <deque>
#include <string>
#include <string_view>
#include <vector>

namespace orvalisx::cli {

/// Whether text can name a variable of a formula: letters, digits and '_', not starting with a digit.
bool is_name(std::string_view text);

class Expression {
 public:
  /// Compiles text over the named variables; '**' is a power, as '^'. A
  /// formula that does not parse raises InputError naming option; names that
  /// are not among the variables are collected (unknown_names) for the caller to refuse.
  Expression(const std::string& option, const std::string& text, const std::vector<std::string>& names);
  Expression(const Expression&) = delete;
  Expression& operator=(const Expression&) = delete;

  /// The names the formula uses that are not among its variables, in order of appearance.
  const std::vector<std::string>& unknown_names() const { return unknown_; }
  /// Whether the formula uses the variable.
  bool uses(const std::string& name) const;
  /// The variable with the given place in the names, for the caller to set.
  double& variable(std::size_t index) { return values_[index]; }
  /// The formula's value at the variables' current values.
  double evaluate() const;

 private:
  static double* add_unknown(const char* name, void* expression);

  mu::Parser parser_;
  std::vector<double> values_;
  std::vector<std::string> unknown_;
  std::deque<double> unknown_values_;
};

}  // namespace orvalisx::cli

#endif  // ORVALISX_TOOLS_ORVALISX_EXPRESSION_HPP_
