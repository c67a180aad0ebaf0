// The text form of a property bag, as a string.
#ifndef ORVALISX_SRC_FRAME_SAVED_TEXT_HPP_
#define ORVALISX_SRC_FRAME_SAVED_TEXT_HPP_

#include <sstream>
#include <string>

#include "orvalisx/container.hpp"

namespace orvalisx::detail {

/// What bag.save writes. Memory running out is std::bad_alloc (the string
/// stream rethrows it), never a text cut short.
inline std::string saved_text(const PropertyBag& bag) {
  std::ostringstream text;
  text.exceptions(std::ios::badbit);
  bag.save(text);
  return std::move(text).str();
}

}  // namespace orvalisx::detail

#endif  // ORVALISX_SRC_FRAME_SAVED_TEXT_HPP_
