// Conversions between the C ox_variant and Variant.
#ifndef ORVALISX_SRC_CAPI_VARIANT_CONVERSION_HPP_
#define ORVALISX_SRC_CAPI_VARIANT_CONVERSION_HPP_

#include <orvalisx.h>

#include <string>

#include "orvalisx/types.hpp"

namespace orvalisx::detail::capi {

/// The Variant a C value stands for. Integer and Long values are rounded and
/// range-checked (6); an unknown type or invalid UTF-8 is error 5.
Variant from_c(const ox_variant& value);

/// A Variant as a C value, with the UTF-8 of a String kept alive by the holder.
class CVariant {
 public:
  explicit CVariant(const Variant& value);
  CVariant(const CVariant&) = delete;
  CVariant& operator=(const CVariant&) = delete;
  const ox_variant* get() const { return &value_; }

 private:
  std::string text_;
  ox_variant value_;
};

}  // namespace orvalisx::detail::capi

#endif  // ORVALISX_SRC_CAPI_VARIANT_CONVERSION_HPP_
