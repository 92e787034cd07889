/*
 * Routes each target type to one reader or printer from the number, hex, GUID and join helpers.
 * Where a reader returns a wider type than the target, the value is narrowed with
 * util::checked_cast. The output reference is assigned only after the helper returns.
 */
#include "text/value_conversions.h"

#include <cmath>
#include <sstream>

#include "exc/runtime_exc.h"
#include "text/guid.h"
#include "text/hex_text.h"
#include "text/number_parsing.h"
#include "text/number_text.h"
#include "text/quoting.h"
#include "text/split_join.h"

namespace util {

void convert_from_string(const std::string& text, std::string& out) { out = text; }

void convert_from_string(const std::string& text, bool& out) { out = string_to_bool(text); }

void convert_from_string(const std::string& text, int& out) { out = checked_cast<int>(string_to_long(text)); }

void convert_from_string(const std::string& text, short& out) {
  // Narrowed in two checked steps, long to int then int to short: "70000" passes the int step and
  // is refused by the short step.
  out = checked_cast<short>(checked_cast<int>(string_to_long(text)));
}

void convert_from_string(const std::string& text, std::int64_t& out) { out = str_to_int64(text, 10); }

void convert_from_string(const std::string& text, unsigned int& out) {
  out = checked_cast<unsigned int>(string_to_ulong(text));
}

void convert_from_string(const std::string& text, unsigned char& out) {
  // "300" passes the unsigned int step and is refused by the unsigned char step.
  out = checked_cast<unsigned char>(checked_cast<unsigned int>(string_to_ulong(text)));
}

void convert_from_string(const std::string& text, unsigned short& out) {
  out = checked_cast<unsigned short>(checked_cast<unsigned int>(string_to_ulong(text)));
}

// The stream reader, not string_to_ulong, so there is no narrowing step here.
void convert_from_string(const std::string& text, std::uint64_t& out) { out = stream_to_uint64(text); }

void convert_from_string(const std::string& text, float& out) {
  out = checked_cast<float>(stream_to_float(text));
}

void convert_from_string(const std::string& text, double& out) {
  out = checked_cast<double>(stream_to_double(text));
}

void convert_from_string(const std::string& text, GUID& out) { out = GUID(text); }

void convert_from_string(const std::string& text, boost::shared_ptr<cnt::array_t<char>>& out) {
  out = hex_to_byte_array(text);
}

std::string to_string(bool value) { return value ? "true" : "false"; }

std::string ulong_to_string(unsigned long value) {
  std::ostringstream stream;
  stream << value;
  return stream.str();
}

std::string float_to_string(double value, unsigned int decimals) {
  if (decimals != 0) {
    // Halves round toward positive infinity: (-1.25, 1) scales to -12.5, adding 0.5 gives -12,
    // floor keeps -12, so the result is -1.2.
    const double scale = std::pow(10.0, static_cast<double>(decimals));
    const double scaled = value * scale;
    // From 2^52 on every double is whole; adding 0.5 there could only round wrongly.
    if (std::fabs(scaled) >= 4503599627370496.0) {
      // The scaled value is kept as it is and divided back, leaving the value unrounded in effect.
      value = scaled / scale;
    } else {
      value = std::floor(scaled + 0.5) / scale;
    }
  }
  // NaN passes through the rounding unchanged, so this single test covers both branches;
  // infinities are left for the stream to print.
  if (std::isnan(value)) {
    value = 0;
  }
  std::ostringstream stream;
  stream << value;
  return stream.str();
}

std::string float_to_string(float value, unsigned int decimals) {
  return float_to_string(static_cast<double>(value), decimals);
}

std::string format_list(const std::vector<std::string>& items, bool braces) {
  return join_list(items, braces);
}

std::string format_list(const std::vector<std::wstring>& items, bool braces) {
  return join_multibyte(items, braces);
}

std::string format_list(const std::set<std::string>& items, bool braces) {
  // The set's sorted order becomes the output order.
  return format_list(std::vector<std::string>(items.begin(), items.end()), braces);
}

std::string to_string(const cnt::array_t<char>& bytes) { return to_hex_spaced(bytes.size(), bytes.data()); }

std::string to_string(const boost::shared_ptr<cnt::array_t<char>>& bytes) {
  // A null pointer gives empty text instead of dereferencing.
  return bytes ? to_string(*bytes) : std::string();
}

std::string to_string(const GUID& guid) { return guid_to_braced_string(guid); }

std::string area_type_name(int type) {
  switch (type) {
    case 1:
      return "DataBlockArea";
    case 2:
      return "SparseDataArea";
    case 3:
      return "UnchangedArea";
    case 4:
      return "ErrorArea";
    default:
      // Out-of-range types throw instead of returning a placeholder name.
      throw exc::runtime_exc_t("Unknown area type: [%1]", type);
  }
}

}  // namespace util
