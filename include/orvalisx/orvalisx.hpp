// OrvalisX: every public header of the library.
#ifndef ORVALISX_ORVALISX_HPP_
#define ORVALISX_ORVALISX_HPP_

#include "orvalisx/container.hpp"
#include "orvalisx/control.hpp"
#include "orvalisx/encryptx.hpp"
#include "orvalisx/error.hpp"
#include "orvalisx/face_rules.hpp"
#include "orvalisx/fftx.hpp"
#include "orvalisx/fit_report.hpp"
#include "orvalisx/kalmanftx.hpp"
#include "orvalisx/leastsqx.hpp"
#include "orvalisx/rootx.hpp"
#include "orvalisx/sigprocx.hpp"
#include "orvalisx/sort_values.hpp"
#include "orvalisx/sortx.hpp"
#include "orvalisx/threads.hpp"
#include "orvalisx/types.hpp"
#include "orvalisx/version.h"
#include "orvalisx/views.hpp"

#endif  // ORVALISX_ORVALISX_HPP_
