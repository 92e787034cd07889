#include "configparserlib/ini_file_parser.h"

#include <boost/property_tree/ini_parser.hpp>
#include <boost/property_tree/ptree.hpp>

#include <errno.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <exception>
#include <locale>
#include <map>

#include "exc/errno_exc.h"
#include "exc/rethrow.h"
#include "exc/runtime_exc.h"
#include "fs/path_utils.h"
#include "text/format_positional.h"

namespace configparserlib {

namespace {

// The name of the first character that a line of an INI file cannot hold, or "" when there is none.
std::string ForbiddenCharacter(const std::string& text) {
  for (const char character : text) {
    if (character == '\n') return "a line feed";
    if (character == '\r') return "a carriage return";
    if (character == '\0') return "a NUL character";
  }
  return "";
}

// The text with its control characters written as escapes, fit for a one-line message.
std::string Visible(const std::string& text) {
  std::string visible;
  for (const char character : text) {
    if (character == '\n') {
      visible += "\\n";
    } else if (character == '\r') {
      visible += "\\r";
    } else if (character == '\0') {
      visible += "\\0";
    } else {
      visible += character;
    }
  }
  return visible;
}

// A line feed in any written text would start a line of its own, which the reader would take as a
// section or key. Values are never quoted in the message: they may be secrets.
void CheckSingleLineTexts(const CIniFileParser::Records& records, const std::vector<std::string>& header) {
  for (std::vector<std::string>::size_type i = 0; i < header.size(); ++i) {
    const std::string found = ForbiddenCharacter(header[i]);
    if (!found.empty()) {
      throw exc::runtime_exc_t("Header line %1 holds %2, which a line of an INI file cannot hold.",
                               std::to_string(i + 1), found);
    }
  }
  for (const auto& record : records) {
    const std::string group = Visible(record->GetGroup());
    const std::string name = Visible(record->GetName());
    std::string found = ForbiddenCharacter(record->GetGroup());
    if (!found.empty()) {
      throw exc::runtime_exc_t("Group name [%1] holds %2, which a line of an INI file cannot hold.", group,
                               found);
    }
    found = ForbiddenCharacter(record->GetName());
    if (!found.empty()) {
      throw exc::runtime_exc_t(
          "Key name [%1] in group [%2] holds %3, which a line of an INI file cannot hold.", name, group,
          found);
    }
    found = ForbiddenCharacter(record->GetDescription());
    if (!found.empty()) {
      throw exc::runtime_exc_t(
          "Description of key [%1] in group [%2] holds %3, which a line of an INI file cannot hold.", name,
          group, found);
    }
    found = ForbiddenCharacter(record->GetValue());
    if (!found.empty()) {
      throw exc::runtime_exc_t(
          "Value of key [%1] in group [%2] holds %3, which a line of an INI file cannot hold.", name, group,
          found);
    }
  }
}

std::string BuildText(const CIniFileParser::Records& records, const std::vector<std::string>& header) {
  std::string text;
  for (const std::string& line : header) {
    text += util::format_positional("# %1", {line}) + "\n";
  }
  if (!header.empty()) text += "\n";

  // std::string orders by unsigned bytes, a prefix before the longer name.
  std::map<std::string, std::vector<std::shared_ptr<CParamRecord>>> groups;
  for (const auto& record : records) groups[record->GetGroup()].push_back(record);

  for (const auto& group : groups) {
    text += util::format_positional("[%1]", {group.first}) + "\n";
    for (const auto& record : group.second) {
      if (!record->GetDescription().empty()) {
        text += util::format_positional("# %1", {record->GetDescription()}) + "\n";
      }
      if (record->IsDefault()) text += "# ";
      text += util::format_positional("%1 = %2", {record->GetName(), record->GetValue()}) + "\n\n";
    }
  }
  return text;
}

// A temporary file beside the target, removed again unless it was renamed into place.
class CTemporaryFile {
 public:
  explicit CTemporaryFile(const std::string& target) {
    const std::string::size_type slash = target.rfind('/');
    m_directory = slash == std::string::npos ? "." : (slash == 0 ? "/" : target.substr(0, slash));
    const std::string prefix = slash == std::string::npos ? "" : target.substr(0, slash + 1);
    std::string pattern =
        prefix + "." + target.substr(slash == std::string::npos ? 0 : slash + 1) + ".XXXXXX";
    // mkostemp creates with O_EXCL, so it never opens through a link.
    m_fd = ::mkostemp(&pattern[0], O_CLOEXEC);
    if (m_fd == -1) {
      throw posix::errno_exc_t("Failed to create a temporary file beside [%1].", target, errno);
    }
    m_path = pattern;
  }
  ~CTemporaryFile() {
    if (m_fd != -1) ::close(m_fd);
    if (!m_renamed) ::unlink(m_path.c_str());
  }
  CTemporaryFile(const CTemporaryFile&) = delete;
  CTemporaryFile& operator=(const CTemporaryFile&) = delete;

  // The owner, group and mode of the regular file at `target`; 0600 when there is none (a symbolic
  // link there is replaced, not followed).
  void TakeAttributesOf(const std::string& target) {
    struct stat existing;
    if (::lstat(target.c_str(), &existing) != 0) {
      if (errno != ENOENT) throw posix::errno_exc_t("Failed to read the status of [%1].", target, errno);
      Chmod(0600);
      return;
    }
    if (!S_ISREG(existing.st_mode)) {
      Chmod(0600);
      return;
    }
    struct stat own;
    if (::fstat(m_fd, &own) != 0) {
      throw posix::errno_exc_t("Failed to read the status of the temporary file [%1].", m_path, errno);
    }
    if (own.st_uid != existing.st_uid || own.st_gid != existing.st_gid) {
      if (::fchown(m_fd, existing.st_uid, existing.st_gid) != 0) {
        throw posix::errno_exc_t("Failed to give the temporary file [%1] the owner of [%2].", m_path, target,
                                 errno);
      }
    }
    // After fchown, which may clear set-id bits.
    Chmod(existing.st_mode & 07777);
  }

  void Write(const std::string& text) {
    std::string::size_type written = 0;
    while (written < text.size()) {
      const ssize_t count = ::write(m_fd, text.data() + written, text.size() - written);
      if (count < 0) {
        if (errno == EINTR) continue;
        throw posix::errno_exc_t("Failed to write the temporary file [%1].", m_path, errno);
      }
      written += static_cast<std::string::size_type>(count);
    }
  }

  // Flushes and closes the file, renames it over `target` and flushes the directory, so that the
  // new name is on disk as well.
  void Commit(const std::string& target) {
    if (::fsync(m_fd) != 0)
      throw posix::errno_exc_t("Failed to flush the temporary file [%1].", m_path, errno);
    const int fd = m_fd;
    m_fd = -1;
    if (::close(fd) != 0) throw posix::errno_exc_t("Failed to close the temporary file [%1].", m_path, errno);
    if (::rename(m_path.c_str(), target.c_str()) != 0) {
      throw posix::errno_exc_t("Failed to rename [%1] to [%2].", m_path, target, errno);
    }
    m_renamed = true;
    const int directory = ::open(m_directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (directory == -1) throw posix::errno_exc_t("Failed to open the directory [%1].", m_directory, errno);
    const int synced = ::fsync(directory);
    const int error = errno;
    ::close(directory);
    if (synced != 0) throw posix::errno_exc_t("Failed to flush the directory [%1].", m_directory, error);
  }

 private:
  void Chmod(mode_t mode) {
    if (::fchmod(m_fd, mode) != 0) {
      throw posix::errno_exc_t("Failed to set the mode of the temporary file [%1].", m_path, errno);
    }
  }

  std::string m_directory;
  std::string m_path;
  int m_fd = -1;
  bool m_renamed = false;
};

}  // namespace

CIniFileParser::CIniFileParser(const CUtf8String& path) : m_path(path) {}

CIniFileParser::Records CIniFileParser::Load() const {
  try {
    if (!CPathUtils::Exists(m_path)) {
      throw exc::runtime_exc_t("File [%1] is not found.", std::string(m_path));
    }
    boost::property_tree::ptree tree;
    boost::property_tree::read_ini(m_path, tree, std::locale());
    Records records;
    for (const auto& section : tree) {
      for (const auto& key : section.second) {
        records.push_back(std::make_shared<CParamRecord>(CUtf8String(section.first), CUtf8String(key.first),
                                                         CUtf8String(key.second.data()), CUtf8String()));
      }
    }
    return records;
  } catch (const std::exception& e) {
    exc::rethrow_with_trace_fmt2("%1: Failed to read config file [%2].", "CIniFileParser", m_path, e);
  }
}

void CIniFileParser::Save(const Records& records, const std::vector<std::string>& header) const {
  try {
    if (m_path.empty()) throw exc::runtime_exc_t("Path is not set.");
    CheckSingleLineTexts(records, header);
    const std::string text = BuildText(records, header);
    CTemporaryFile file(m_path);
    file.TakeAttributesOf(m_path);
    file.Write(text);
    file.Commit(m_path);
  } catch (const std::exception& e) {
    exc::rethrow_with_message_fmt1("Unable to store config file [%1].", m_path, e);
  }
}

}  // namespace configparserlib
