// A formula from the command line (muparser), over named variables the caller sets.
#ifndef ORVALISX_TOOLS_ORVALISX_EXPRESSION_HPP_
#define ORVALISX_TOOLS_ORVALISX_EXPRESSION_HPP_

#include <muParser.h>

#include <string>
#include <vector>

namespace orvalisx::cli {

class Expression {
 public:
  /// Compiles text over the named variables; a formula that does not parse, or
  /// uses another name, raises InputError naming option.
  Expression(const std::string& option, const std::string& text, const std::vector<std::string>& names);
  Expression(const Expression&) = delete;
  Expression& operator=(const Expression&) = delete;

  /// The variable with the given place in the names, for the caller to set.
  double& variable(std::size_t index) { return values_[index]; }
  /// The formula's value at the variables' current values.
  double evaluate() const;

 private:
  mu::Parser parser_;
  std::vector<double> values_;
};

}  // namespace orvalisx::cli

#endif  // ORVALISX_TOOLS_ORVALISX_EXPRESSION_HPP_
