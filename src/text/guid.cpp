#include "text/guid.h"

#include "exc/rethrow.h"
#include "exc/runtime_exc_with_stack.h"
#include "text/format_text.h"

GUID::GUID() { uuid_clear(bytes); }

GUID::GUID(const std::string& text) {
  uuid_clear(bytes);
  util::guid_from_string(*this, text);
}

GUID::GUID(const GUID& other) { uuid_copy(bytes, other.bytes); }

GUID& GUID::operator=(const GUID& other) {
  uuid_copy(bytes, other.bytes);
  return *this;
}

bool GUID::operator==(const GUID& other) const { return uuid_compare(bytes, other.bytes) == 0; }

bool GUID::operator!=(const GUID& other) const { return uuid_compare(bytes, other.bytes) != 0; }

bool GUID::operator<(const GUID& other) const { return uuid_compare(bytes, other.bytes) < 0; }

bool GUID::operator>(const GUID& other) const { return uuid_compare(bytes, other.bytes) > 0; }

std::string GUID::ToString() const { return util::guid_to_braced_string(*this); }

namespace util {

GUID guid_null() { return GUID(); }

bool guid_is_null(const GUID& guid) { return guid == GUID(); }

namespace {

std::string unparse(const GUID& guid) {
  char text[37] = {};
  uuid_unparse_lower(guid.bytes, text);
  return std::string(text);
}

}  // namespace

std::string guid_to_string(const GUID& guid) {
  try {
    return unparse(guid);
  } catch (const std::exception& e) {
    exc::rethrow_with_message("Failed to convert GUID to AString.", e);
  }
}

std::string guid_to_braced_string(const GUID& guid) {
  try {
    return "{" + unparse(guid) + "}";
  } catch (const std::exception& e) {
    exc::rethrow_with_message("Failed to convert GUID to AString.", e);
  }
}

void guid_from_string(GUID& guid, const std::string& text) {
  try {
    std::string bare = text;
    if (bare.size() > 1) {
      if (bare.front() == '{') {
        bare.erase(0, 1);
      }
      if (!bare.empty() && bare.back() == '}') {
        bare.pop_back();
      }
    }
    uuid_t parsed;
    // uuid_parse reads a zero-terminated text, so a NUL inside would hide what follows it.
    if (bare.size() != 36 || uuid_parse(bare.c_str(), parsed) != 0) {
      throw exc::CRuntimeExcWithStack(util::format_text("Failed to convert [%1] to UUID.", text));
    }
    uuid_copy(guid.bytes, parsed);
  } catch (const std::exception& e) {
    exc::rethrow_with_trace("Failed to convert AString to GUID.", e);
  }
}

}  // namespace util
