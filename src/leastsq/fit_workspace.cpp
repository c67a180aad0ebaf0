// LeastSqX's thread_local fit state.
#include "leastsq/fit_workspace.hpp"

namespace orvalisx::detail {

constinit thread_local FitWorkspace thread_fit;
constinit thread_local Long thread_fit_iterations = -1;

}  // namespace orvalisx::detail
