// Variant: tagged values and their checked conversions.
#include <cmath>
#include <limits>
#include <string>

#include "frame/text_number.hpp"
#include "orvalisx/error.hpp"
#include "orvalisx/types.hpp"

namespace orvalisx {

namespace {

/// Rounds half to even and raises the overflow error outside [lo, hi].
/// value rounded to a whole number of T; the overflow error (6) where none is near.
template <class T>
T round_into(Double value) {
  Double rounded = std::nearbyint(value);
  if (!(std::isgreaterequal(rounded, std::numeric_limits<T>::min()) &&
        std::islessequal(rounded, std::numeric_limits<T>::max())))
    raise_error(err::overflow);
  return static_cast<T>(rounded);
}

}  // namespace

Variant Variant::from_integer(Integer value) { return Variant(VariantType::Integer, value); }

Variant Variant::from_long(Long value) { return Variant(VariantType::Long, value); }

Variant Variant::from_double(Double value) { return Variant(VariantType::Double, value); }

Variant Variant::from_boolean(Boolean value) {
  return Variant(VariantType::Boolean, value != 0 ? True : False);
}

Variant Variant::from_string(String value) {
  Variant v;
  v.type_ = VariantType::String;
  v.text_ = std::move(value);
  return v;
}

Double Variant::to_double() const {
  if (type_ == VariantType::String) return detail::parse_number(text_);
  return number_;
}

Integer Variant::to_integer() const { return round_into<Integer>(to_double()); }

Long Variant::to_long() const { return round_into<Long>(to_double()); }

Boolean Variant::to_boolean() const {
  Double value = to_double();
  if (std::isnan(value)) raise_error(err::type_mismatch);
  return value != 0.0 ? True : False;
}

String Variant::to_string() const {
  switch (type_) {
    case VariantType::Empty: return String();
    case VariantType::String: return text_;
    case VariantType::Boolean: return number_ != 0 ? u"True" : u"False";
    default: return detail::format_number(number_);
  }
}

}  // namespace orvalisx
