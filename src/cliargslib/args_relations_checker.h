#pragma once

#include <boost/shared_ptr.hpp>

#include <cstddef>
#include <string>
#include <vector>

#include "cliargslib/argument.h"

namespace cliargslib {

// Enforces, after parsing, the relations written into the arguments: two arguments that exclude each
// other must not both be given, and a given argument's requirements must be met. Whether an argument
// is given is read from its set flag. Stateless.
class CArgsRelationsChecker {
 public:
  // Every incompatibility of the list is looked for before the first requirement; the first
  // violation throws.
  static void Check(const std::vector<boost::shared_ptr<AArgument>>& parsed);
  // Shell completion: the described children of the last command that are not given yet, whose
  // names start with the prefix (ignoring case) and that nothing given excludes.
  static std::vector<boost::shared_ptr<AArgument>> GetAvailableArguments(
      const std::vector<boost::shared_ptr<AArgument>>& parsed, const std::string& prefix);

 private:
  // The first given argument of the argument's incompatibility entries, or an empty pointer.
  static boost::shared_ptr<AArgument> FindSetIncompatible(const AArgument& argument);
  static void CheckIncompatible(const AArgument& argument);
  static void CheckRequired(const AArgument& argument);
  // The names of each argument once (by identity), joined with ", "; nameCount counts the names.
  static std::string JoinArgumentNames(const std::vector<boost::shared_ptr<AArgument>>& arguments,
                                       std::size_t& nameCount, bool skipUndescribed);
};

}  // namespace cliargslib
