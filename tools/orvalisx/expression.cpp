// Formulas from the command line, compiled once by muparser.
#include "expression.hpp"

#include "command_line.hpp"
#include "output.hpp"

namespace orvalisx::cli {

namespace {

// The parser's messages quote the formula; a long formula's message is cut there.
constexpr std::size_t kParserMessage = 200;

// NIST and Fortran write powers as '**'; muparser's '^' has the same precedence and binds to the right.
std::string with_caret_powers(std::string text) {
  for (std::size_t at = text.find("**"); at != std::string::npos; at = text.find("**", at + 1)) {
    text.replace(at, 2, "^");
  }
  return text;
}

}  // namespace

Expression::Expression(const std::string& option, const std::string& text, const std::vector<std::string>& names)
    : values_(names.size(), 0.0) {
  try {
    for (std::size_t i = 0; i < names.size(); ++i) parser_.DefineVar(names[i], &values_[i]);
    parser_.SetVarFactory(&Expression::add_unknown, this);
    parser_.SetExpr(with_caret_powers(text));
    // The first evaluation compiles the formula, so syntax errors show here.
    parser_.Eval();
  } catch (const mu::Parser::exception_type& error) {
    throw InputError(option + " '" + shown_token(text) + "': " + shown_text(error.GetMsg(), kParserMessage));
  }
}

double* Expression::add_unknown(const char* name, void* expression) {
  auto* self = static_cast<Expression*>(expression);
  self->unknown_.emplace_back(name);
  return &self->unknown_values_.emplace_back(0.0);
}

bool Expression::uses(const std::string& name) const {
  const mu::varmap_type& used = parser_.GetUsedVar();
  return used.find(name) != used.end();
}

double Expression::evaluate() const {
  try {
    return parser_.Eval();
  } catch (const mu::Parser::exception_type& error) {
    throw InputError("'" + shown_token(parser_.GetExpr()) + "': " + shown_text(error.GetMsg(), kParserMessage));
  }
}

}  // namespace orvalisx::cli
