/*
 * Builds the not-implemented message in three forms: a fixed text, one naming a method, and one
 * naming class and method joined by "::".
 */
#include "exc/not_impl_exc.h"

#include "text/format_text.h"

namespace exc {

CNotImplExc::CNotImplExc() : exc_base_t("Method is not implemented.") {}

CNotImplExc::CNotImplExc(const std::string& method)
    : exc_base_t(util::format_text("Method %1 is not implemented.", method)) {}

CNotImplExc::CNotImplExc(const std::string& class_name, const std::string& method)
    : exc_base_t(util::format_text("Method %1::%2 is not implemented.", class_name, method)) {}

CNotImplExc::~CNotImplExc() = default;

}  // namespace exc
