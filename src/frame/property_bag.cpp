// PropertyBag: the in-memory store and its escaped, exact text form.
#include <charconv>
#include <cstdint>
#include <cstring>
#include <istream>
#include <limits>
#include <optional>
#include <ostream>
#include <string>
#include <unordered_set>

#include "frame/text_number.hpp"
#include "frame/utf.hpp"
#include "orvalisx/container.hpp"
#include "orvalisx/error.hpp"

namespace orvalisx {

namespace {

using Entries = std::vector<std::pair<std::string, Variant>>;

Entries::const_iterator find(const Entries& entries, std::string_view name) {
  for (auto it = entries.begin(); it != entries.end(); ++it)
    if (it->first == name) return it;
  return entries.end();
}

constexpr std::string_view kTypeNames[] = {"Empty", "Integer", "Long", "Double", "String", "Boolean"};

void append_hex(std::string& out, char prefix, unsigned value, int digits) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  out.push_back('\\');
  out.push_back(prefix);
  for (int shift = 4 * (digits - 1); shift >= 0; shift -= 4) out.push_back(kHex[(value >> shift) & 0xF]);
}

/// Backslash escapes for the characters that would break a line's fields.
bool append_simple_escape(std::string& out, char32_t ch) {
  switch (ch) {
    case '\\': out += "\\\\"; return true;
    case '\t': out += "\\t"; return true;
    case '\n': out += "\\n"; return true;
    case '\r': out += "\\r"; return true;
    default: return false;
  }
}

std::string escape_name(std::string_view name) {
  std::string out;
  for (char c : name) {
    auto byte = static_cast<unsigned char>(c);
    if (append_simple_escape(out, byte)) continue;
    if (byte < 0x20 || byte == 0x7F) append_hex(out, 'x', byte, 2);
    else out.push_back(c);
  }
  return out;
}

std::string escape_text(const String& text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    char16_t unit = text[i];
    if (append_simple_escape(out, unit)) continue;
    bool pair = unit >= 0xD800 && unit <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
                text[i + 1] <= 0xDFFF;
    bool lone_surrogate = !pair && unit >= 0xD800 && unit <= 0xDFFF;
    if (unit < 0x20 || unit == 0x7F || lone_surrogate) {
      append_hex(out, 'u', unit, 4);
      continue;
    }
    std::size_t length = pair ? 2 : 1;
    out += *detail::utf16_to_utf8(std::u16string_view(text).substr(i, length));
    i += length - 1;
  }
  return out;
}

/// A Double in its exact text form: the shortest decimal that reads back as
/// it, or for a NaN its bit pattern ("nan:7ff8000000000001"), payload kept.
std::string double_text(Double value) {
  if (value == value) return detail::format_double(value);
  std::uint64_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  char hex[17];
  std::to_chars_result end = std::to_chars(hex, hex + 16, bits, 16);
  return "nan:" + std::string(16 - static_cast<std::size_t>(end.ptr - hex), '0') + std::string(hex, end.ptr);
}

/// Reads what double_text writes.
std::optional<Double> read_double_text(std::string_view text) {
  if (text.substr(0, 4) != "nan:") return detail::read_double(text);
  std::uint64_t bits = 0;
  std::string_view digits = text.substr(4);
  auto result = std::from_chars(digits.data(), digits.data() + digits.size(), bits, 16);
  if (digits.size() != 16 || result.ec != std::errc() || result.ptr != digits.data() + digits.size())
    return std::nullopt;
  Double value;
  std::memcpy(&value, &bits, sizeof value);
  if (value == value) return std::nullopt;
  return value;
}

[[noreturn]] void malformed(std::size_t line, std::string_view why) {
  raise_error(err::invalid_file_format, "line " + std::to_string(line) + ": " + std::string(why));
}

bool read_hex(std::string_view text, std::size_t& pos, int digits, unsigned& value) {
  if (pos + digits > text.size()) return false;
  auto result = std::from_chars(text.data() + pos, text.data() + pos + digits, value, 16);
  if (result.ec != std::errc() || result.ptr != text.data() + pos + digits) return false;
  pos += digits;
  return true;
}

/// Undoes escape_name (wide = false) or escape_text (wide = true); the result
/// is bytes for names and UTF-8 with \u units kept apart for texts.
bool unescape(std::string_view field, bool wide, std::string& bytes, String& units) {
  std::string pending;  // raw UTF-8 not yet converted (texts only)
  auto flush = [&]() {
    if (!wide || pending.empty()) return true;
    auto converted = detail::utf8_to_utf16(pending);
    if (!converted) return false;
    units += *converted;
    pending.clear();
    return true;
  };
  for (std::size_t pos = 0; pos < field.size();) {
    char c = field[pos++];
    if (c != '\\') {
      (wide ? pending : bytes).push_back(c);
      continue;
    }
    if (pos >= field.size()) return false;
    char kind = field[pos++];
    char32_t ch;
    unsigned value = 0;
    switch (kind) {
      case '\\': ch = '\\'; break;
      case 't': ch = '\t'; break;
      case 'n': ch = '\n'; break;
      case 'r': ch = '\r'; break;
      case 'x':
        if (wide || !read_hex(field, pos, 2, value)) return false;
        ch = value;
        break;
      case 'u':
        if (!wide || !read_hex(field, pos, 4, value)) return false;
        ch = value;
        break;
      default: return false;
    }
    if (!wide) {
      bytes.push_back(static_cast<char>(ch));
    } else {
      if (!flush()) return false;
      units.push_back(static_cast<char16_t>(ch));
    }
  }
  return flush();
}

Variant parse_value(std::string_view type, std::string_view text, std::size_t line) {
  if (type == "Empty") {
    if (!text.empty()) malformed(line, "an Empty value has no text");
    return Variant();
  }
  if (type == "String") {
    std::string unused;
    String units;
    if (!unescape(text, true, unused, units)) malformed(line, "bad escape or UTF-8 in the text");
    return Variant::from_string(std::move(units));
  }
  if (type == "Boolean") {
    if (text == "True") return Variant::from_boolean(True);
    if (text == "False") return Variant::from_boolean(False);
    malformed(line, "a Boolean is True or False");
  }
  if (type == "Double") {
    auto value = read_double_text(text);
    if (!value || text.empty() || text.front() == ' ' || text.back() == ' ' || text == "True" ||
        text == "False")
      malformed(line, "not a Double");
    return Variant::from_double(*value);
  }
  if (type == "Integer" || type == "Long") {
    long long value = 0;
    auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    bool integer = type == "Integer";
    long long lo = integer ? std::numeric_limits<Integer>::min() : std::numeric_limits<Long>::min();
    long long hi = integer ? std::numeric_limits<Integer>::max() : std::numeric_limits<Long>::max();
    if (text.empty() || result.ec != std::errc() || result.ptr != text.data() + text.size() ||
        value < lo || value > hi)
      malformed(line, integer ? "not an Integer" : "not a Long");
    return integer ? Variant::from_integer(static_cast<Integer>(value))
                   : Variant::from_long(static_cast<Long>(value));
  }
  malformed(line, "unknown type '" + std::string(type) + "'");
}

}  // namespace

Variant PropertyBag::read(std::string_view name, const Variant& default_value) const {
  auto it = find(entries_, name);
  return it == entries_.end() ? default_value : it->second;
}

void PropertyBag::write(std::string_view name, const Variant& value, const Variant&) {
  // load refuses a line without a name, so such a bag could not be loaded back.
  if (name.empty()) raise_error(err::invalid_call, "a property name is empty");
  auto it = find(entries_, name);
  if (it == entries_.end()) entries_.emplace_back(std::string(name), value);
  else entries_[static_cast<std::size_t>(it - entries_.begin())].second = value;
}

bool PropertyBag::contains(std::string_view name) const { return find(entries_, name) != entries_.end(); }

void PropertyBag::clear() { entries_.clear(); }

void PropertyBag::save(std::ostream& out) const {
  // The whole text first: a stream swallows the exception of an allocation
  // that fails inside it, and would leave a text cut short.
  std::string text;
  for (const auto& [name, value] : entries_) {
    text += escape_name(name);
    text += '\t';
    text += kTypeNames[static_cast<int>(value.type())];
    text += '\t';
    switch (value.type()) {
      case VariantType::Empty: break;
      case VariantType::String:
        text += escape_text(value.to_string());
        break;
      case VariantType::Boolean:
        text += value.to_boolean() ? "True" : "False";
        break;
      case VariantType::Double:
        text += double_text(value.to_double());
        break;
      default:
        text += std::to_string(value.to_long());
        break;
    }
    text += '\n';
  }
  out.write(text.data(), static_cast<std::streamsize>(text.size()));
  if (!out) raise_error(err::path_file_access, "the stream could not be written");
}

void PropertyBag::load(std::istream& in) {
  Entries loaded;
  std::unordered_set<std::string> names;  // for the duplicate test, in constant time per line
  std::string line;
  for (std::size_t number = 1; std::getline(in, line); ++number) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || line.front() == '#') continue;
    std::size_t first = line.find('\t');
    std::size_t second = first == std::string::npos ? first : line.find('\t', first + 1);
    if (second == std::string::npos) malformed(number, "expected name, type and value separated by tabs");
    std::string_view view(line);
    std::string name;
    String unused;
    if (!unescape(view.substr(0, first), false, name, unused) || name.empty())
      malformed(number, "bad property name");
    if (!names.insert(name).second) malformed(number, "property '" + name + "' appears twice");
    Variant value = parse_value(view.substr(first + 1, second - first - 1), view.substr(second + 1), number);
    loaded.emplace_back(std::move(name), std::move(value));
  }
  if (in.bad()) raise_error(err::invalid_file_format, "the stream could not be read");
  entries_ = std::move(loaded);
}

}  // namespace orvalisx
