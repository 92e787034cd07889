/*
 * Turns typed values into the text that the configuration holders need: default texts for newly
 * created parameters, and bounds quoted in clamping warnings. Integers and floats go through a
 * default-formatted stream, and the other types go through the text conversion helpers.
 */
#include "conffile/conf_file_param.h"

#include <sstream>

#include "conffile/list_items.h"
#include "text/value_conversions.h"

namespace wdrcommonlib {
namespace conffile {
namespace detail {

namespace {
template <class N>
std::string Decimal(N value) {
  std::ostringstream text;
  text << value;
  return text.str();
}
}  // namespace

std::string DefaultText(bool value) { return util::to_string(value); }
std::string DefaultText(unsigned short value) { return Decimal(static_cast<unsigned long>(value)); }
std::string DefaultText(int value) { return Decimal(value); }
std::string DefaultText(unsigned int value) { return Decimal(static_cast<unsigned long>(value)); }
std::string DefaultText(long value) { return Decimal(value); }
std::string DefaultText(unsigned long value) { return Decimal(value); }
// 0.9f widens to about 0.899999976, which six significant digits round back to "0.9".
std::string DefaultText(float value) { return Decimal(static_cast<double>(value)); }
std::string DefaultText(const std::string& value) { return value; }
std::string DefaultText(const std::vector<std::string>& value, char separator) {
  return JoinListItems(value, separator);
}

std::string BoundText(bool value) { return util::to_string(value); }
// Unlike its DefaultText twin, an unsigned int bound goes to the stream uncast; the digits come
// out the same.
std::string BoundText(unsigned int value) { return Decimal(value); }
std::string BoundText(unsigned long value) { return util::ulong_to_string(value); }
std::string BoundText(float value) { return util::float_to_string(value, 3); }

}  // namespace detail
}  // namespace conffile
}  // namespace wdrcommonlib
