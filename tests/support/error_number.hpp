// Test support: the run-time error number a call raises, or 0.
#ifndef ORVALISX_TESTS_SUPPORT_ERROR_NUMBER_HPP_
#define ORVALISX_TESTS_SUPPORT_ERROR_NUMBER_HPP_

#include "orvalisx/error.hpp"

namespace orvalisx::testing {

/// Runs call; returns the number of the RuntimeError it raised, 0 when none.
template <class Call>
Long error_number(Call&& call) {
  try {
    call();
  } catch (const RuntimeError& e) {
    return e.number();
  }
  return 0;
}

}  // namespace orvalisx::testing

#endif  // ORVALISX_TESTS_SUPPORT_ERROR_NUMBER_HPP_
