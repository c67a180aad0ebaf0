// Formulas from the command line, compiled once by muparser.
#include "expression.hpp"

#include "command_line.hpp"

namespace orvalisx::cli {

Expression::Expression(const std::string& option, const std::string& text, const std::vector<std::string>& names)
    : values_(names.size(), 0.0) {
  try {
    for (std::size_t i = 0; i < names.size(); ++i) parser_.DefineVar(names[i], &values_[i]);
    parser_.SetExpr(text);
    // The first evaluation compiles the formula, so syntax errors and unknown names show here.
    parser_.Eval();
  } catch (const mu::Parser::exception_type& error) {
    throw InputError(option + " '" + text + "': " + error.GetMsg());
  }
}

double Expression::evaluate() const {
  try {
    return parser_.Eval();
  } catch (const mu::Parser::exception_type& error) {
    throw InputError("'" + parser_.GetExpr() + "': " + error.GetMsg());
  }
}

}  // namespace orvalisx::cli
