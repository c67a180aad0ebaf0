// Value types that cross the library boundary, and the tagged Variant.
#ifndef ORVALISX_TYPES_HPP_
#define ORVALISX_TYPES_HPP_

#include <cstdint>
#include <functional>
#include <string>

#include "orvalisx/export.hpp"

namespace orvalisx {

using Double = double;
using Single = float;
using Long = std::int32_t;
using Integer = std::int16_t;
/// A 16-bit truth value: True is -1, False is 0.
using Boolean = std::int16_t;
inline constexpr Boolean True = -1;
inline constexpr Boolean False = 0;
/// Counted text of 16-bit characters.
using String = std::u16string;

/// A host function called back by a member (a model, a function to search).
/// It takes no arguments: it reads its abscissa through the component's xx and
/// reports its value through yy. An empty UserFunc is the value 0.
using UserFunc = std::function<void()>;

enum class VariantType { Empty, Integer, Long, Double, String, Boolean };

/// A value together with its type tag. Conversions that narrow raise the
/// overflow error (6) when the value does not fit, and the type-mismatch
/// error (13) when a String holds no number.
class ORVALISX_API Variant {
 public:
  Variant() = default;  // Empty
  static Variant from_integer(Integer value);
  static Variant from_long(Long value);
  static Variant from_double(Double value);
  /// Any non-zero value is stored as True.
  static Variant from_boolean(Boolean value);
  static Variant from_string(String value);

  VariantType type() const { return type_; }

  Integer to_integer() const;
  Long to_long() const;
  Double to_double() const;
  Boolean to_boolean() const;
  String to_string() const;

  friend bool operator==(const Variant&, const Variant&) = default;

 private:
  VariantType type_ = VariantType::Empty;
  Double number_ = 0.0;  // Integer, Long, Boolean and Double values
  String text_;          // String values
};

}  // namespace orvalisx

#endif  // ORVALISX_TYPES_HPP_
