// Conversions between the C ox_variant and Variant.
#include "capi/variant_conversion.hpp"

#include "frame/utf.hpp"
#include "orvalisx/error.hpp"

namespace orvalisx::detail::capi {

Variant from_c(const ox_variant& value) {
  switch (value.type) {
    case OX_VARIANT_EMPTY: return Variant();
    case OX_VARIANT_INTEGER: return Variant::from_integer(Variant::from_double(value.number).to_integer());
    case OX_VARIANT_LONG: return Variant::from_long(Variant::from_double(value.number).to_long());
    case OX_VARIANT_DOUBLE: return Variant::from_double(value.number);
    case OX_VARIANT_BOOLEAN: return Variant::from_boolean(value.number != 0.0 ? True : False);
    case OX_VARIANT_STRING: {
      std::optional<String> text = utf8_to_utf16(value.text != nullptr ? value.text : "");
      if (!text) raise_error(err::invalid_call, "a String value is not valid UTF-8");
      return Variant::from_string(std::move(*text));
    }
    default: raise_error(err::invalid_call, "unknown variant type " + std::to_string(value.type));
  }
}

namespace {
int32_t c_type(VariantType type) {
  switch (type) {
    case VariantType::Empty: return OX_VARIANT_EMPTY;
    case VariantType::Integer: return OX_VARIANT_INTEGER;
    case VariantType::Long: return OX_VARIANT_LONG;
    case VariantType::Double: return OX_VARIANT_DOUBLE;
    case VariantType::String: return OX_VARIANT_STRING;
    case VariantType::Boolean: return OX_VARIANT_BOOLEAN;
  }
  return OX_VARIANT_EMPTY;
}
}  // namespace

CVariant::CVariant(const Variant& value) : value_{c_type(value.type()), 0.0, nullptr} {
  if (value.type() == VariantType::String) {
    std::optional<std::string> text = utf16_to_utf8(value.to_string());
    if (!text) raise_error(err::invalid_call, "a String value holds an unpaired surrogate");
    text_ = std::move(*text);
    value_.text = text_.c_str();
  } else if (value.type() != VariantType::Empty) {
    value_.number = value.to_double();
  }
}

}  // namespace orvalisx::detail::capi
