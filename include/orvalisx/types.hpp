// Value types that cross the library boundary, and the tagged Variant.
#ifndef ORVALISX_TYPES_HPP_
#define ORVALISX_TYPES_HPP_

#include <cstdint>
#include <functional>
#include <string>

#include "orvalisx/export.hpp"

namespace orvalisx {

using Double = double;        ///< 8-byte IEEE 754 real
using Single = float;         ///< 4-byte IEEE 754 real
using Long = std::int32_t;    ///< 32-bit signed integer
using Integer = std::int16_t; ///< 16-bit signed integer
/// A 16-bit truth value: True is -1, False is 0.
using Boolean = std::int16_t;
inline constexpr Boolean True = -1;  ///< the Boolean true value
inline constexpr Boolean False = 0;  ///< the Boolean false value
/// Counted text of 16-bit characters.
using String = std::u16string;

/// A host function called back by a member (a model, a function to search).
/// It takes no arguments: it reads its abscissa through the component's xx and
/// reports its value through yy. An empty UserFunc is the value 0.
using UserFunc = std::function<void()>;

/// The type tag of a Variant.
enum class VariantType { Empty, Integer, Long, Double, String, Boolean };

/// A value together with its type tag. Conversions that narrow raise the
/// overflow error (6) when the value does not fit, and the type-mismatch
/// error (13) when a String holds no number.
class ORVALISX_API Variant {
 public:
  /// An Empty Variant.
  Variant() = default;
  /// An Integer Variant.
  static Variant from_integer(Integer value);
  /// A Long Variant.
  static Variant from_long(Long value);
  /// A Double Variant.
  static Variant from_double(Double value);
  /// A Boolean Variant; any non-zero value is stored as True.
  static Variant from_boolean(Boolean value);
  /// A String Variant.
  static Variant from_string(String value);

  /// The type tag.
  VariantType type() const { return type_; }

  /// The value as an Integer, rounded half to even; 6 when it does not fit, 13 for a
  /// String that holds no number.
  Integer to_integer() const;
  /// The value as a Long, rounded half to even; 6 when it does not fit, 13 for a String
  /// that holds no number.
  Long to_long() const;
  /// The value as a Double (Empty is 0); 13 for a String that holds no number.
  Double to_double() const;
  /// The value as a Boolean: True for any non-zero number; 13 for a NaN and for a String
  /// that holds no number.
  Boolean to_boolean() const;
  /// The value as text: "" for Empty, "True"/"False" for a Boolean, numbers in their
  /// shortest exact form.
  String to_string() const;

  /// Same type tag and same value.
  friend bool operator==(const Variant&, const Variant&) = default;

 private:
  /// A numeric Variant of the given type.
  Variant(VariantType type, Double number) : type_(type), number_(number) {}

  VariantType type_ = VariantType::Empty;
  Double number_ = 0.0;  // Integer, Long, Boolean and Double values
  String text_;          // String values
};

}  // namespace orvalisx

#endif  // ORVALISX_TYPES_HPP_
