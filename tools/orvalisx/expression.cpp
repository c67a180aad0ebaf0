// Formulas from the command line, compiled once by muparser.
#include "expression.hpp"

#include <algorithm>

#include "command_line.hpp"
#include "output.hpp"

namespace orvalisx::cli {

namespace {

// NIST and Fortran write powers as '**'; muparser's '^' has the same precedence and binds to the right.
std::string with_caret_powers(std::string text) {
  for (std::size_t at = text.find("**"); at != std::string::npos; at = text.find("**", at + 1)) {
    text.replace(at, 2, "^");
  }
  return text;
}

// muparser's assignment operators ('=', '+=', ...) would set a variable inside the formula: any '=' that is
// not part of a comparison ('==', '!=', '<=', '>=') is one.
bool assigns(const std::string& text) {
  for (std::size_t at = text.find('='); at != std::string::npos; at = text.find('=', at + 1)) {
    const char before = at > 0 ? text[at - 1] : ' ';
    const char after = at + 1 < text.size() ? text[at + 1] : ' ';
    if (after == '=') {
      ++at;  // '=='
      continue;
    }
    if (before != '!' && before != '<' && before != '>') return true;
  }
  return false;
}

}  // namespace

bool is_name(std::string_view text) {
  auto letter = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; };
  if (text.empty() || !letter(text.front())) return false;
  return std::all_of(text.begin(), text.end(), [&](char c) { return letter(c) || (c >= '0' && c <= '9'); });
}

Expression::Expression(const std::string& option, const std::string& text, const std::vector<std::string>& names)
    : values_(names.size(), 0.0) {
  try {
    for (std::size_t i = 0; i < names.size(); ++i) parser_.DefineVar(names[i], &values_[i]);
    parser_.SetVarFactory(&Expression::add_unknown, this);
    parser_.SetExpr(with_caret_powers(text));
    if (assigns(text)) {
      throw InputError(option + " '" + shown_token(text) +
                       "': '=' would assign a variable; give one formula (compare "
                       "with '==')");
    }
    // The first evaluation compiles the formula, so syntax errors show here.
    parser_.Eval();
  } catch (const mu::Parser::exception_type& error) {
    throw InputError(option + " '" + shown_token(text) + "': " + shown_text(error.GetMsg(), kParserMessage));
  }
  // Commas outside a function's arguments separate formulas, of which only the last would count.
  if (parser_.GetNumResults() > 1) {
    throw InputError(option + " '" + shown_token(text) + "': ',' separates " +
                     std::to_string(parser_.GetNumResults()) +
                     " formulas; give one (commas belong inside a function's arguments, as in min(x, 1))");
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
