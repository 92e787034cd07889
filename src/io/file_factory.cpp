/*
 * Gives the file creation modes and the new-file template parameters their text forms, numbers
 * being turned into text by util::to_string.
 */
#include "io/file_factory.h"

#include "text/number_text.h"

namespace io {
namespace file {

std::string to_string(EFileCreateMode mode) {
  switch (mode) {
    case EOpenExisting:
      return "EOpenExisting";
    case EOpenAlways:
      return "EOpenAlways";
    case ECreateAlways:
      return "ECreateAlways";
    case ECreateNew:
      return "ECreateNew";
  }
  // Reached for any int outside the four enumerators: a mode of 7 gives "EFileCreateMode: 7".
  return "EFileCreateMode: " + util::to_string(static_cast<int>(mode));
}

// A default template describes a file of size 0.
file_template_params_t::file_template_params_t() : m_file_size(0) {}

file_template_params_t::file_template_params_t(uint64_t file_size) : m_file_size(file_size) {}

void file_template_params_t::set_file_size(uint64_t file_size) { m_file_size = file_size; }

uint64_t file_template_params_t::get_file_size() const { return m_file_size; }

std::string file_template_params_t::to_string() const { return "file size: " + util::to_string(m_file_size); }

}  // namespace file
}  // namespace io
