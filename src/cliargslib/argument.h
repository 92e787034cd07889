#pragma once

#include <boost/enable_shared_from_this.hpp>
#include <boost/function.hpp>
#include <boost/shared_ptr.hpp>
#include <boost/weak_ptr.hpp>

#include <cstdint>
#include <string>
#include <vector>

// The base of every item of a command line: commands, value parameters, enumerated list parameters
// and flags. Arguments form a tree: a command owns its children, each child refers to its command
// only weakly. Relations between arguments are written into the arguments themselves (see
// args_relation.h) and read back by the relations checker after parsing.
namespace cliargslib {

class IUserInteraction;
class AArgument;

// What an argument takes on the command line; the parser branches on it and the help shows its
// placeholder.
enum EArgValueType : int32_t {
  EFlag = 0,       // nothing: given or not
  EValue = 1,      // one value, the next word
  EValueList = 2,  // a value list, the next word
  EEnum = 3,       // an enumerated value list, the next word
  ECommand = 4,    // nothing: opens a new level of arguments
};

// And: every counted argument must be present (a unit: members require each other). Or: at least one
// must be present (a unit: members exclude each other).
enum EArgsRelationLogic : int32_t {
  And = 0,
  Or = 1,
};

struct SArgsRelationEntry {
  EArgsRelationLogic Logic = And;
  std::vector<boost::shared_ptr<AArgument>> Arguments;
};

// Filled only by the relations' Apply, read only by the relations checker; nothing removes entries.
struct SArgRelations {
  // 0 ordinary, 1 never counted as required, 2 top level; the last applied unit wins.
  int32_t RelationGroup = 0;
  std::vector<SArgsRelationEntry> Requires;
  std::vector<SArgsRelationEntry> IncompatibleWith;
};

class AArgument : public boost::enable_shared_from_this<AArgument> {
 public:
  using ValueCheck = boost::function<void(IUserInteraction&)>;
  using ValueResolver = boost::function<std::vector<std::string>(const std::string&)>;

  virtual ~AArgument();

  // Stores the value given on the command line and marks the argument as present.
  virtual void SetValue(const std::string& text) = 0;
  // Runs the argument; only commands do anything here.
  virtual void Process(IUserInteraction& ui);
  virtual bool IsSet() const = 0;
  // The placeholder the help shows after the names ("<value>", "<enum>", or empty).
  virtual std::string GetValueHelpText() const = 0;

  const std::vector<std::string>& GetNames() const { return m_names; }
  EArgValueType GetValueType() const { return m_valueType; }
  const std::string& GetDescription() const { return m_description; }
  const std::vector<boost::shared_ptr<AArgument>>& GetChildren() const { return m_children; }
  boost::weak_ptr<AArgument> GetParent() const { return m_parent; }
  SArgRelations& GetRelations() { return m_relations; }
  const SArgRelations& GetRelations() const { return m_relations; }

  bool IsGlobal() const { return m_global; }
  // A command cannot be global, whichever flag is asked for.
  void SetGlobal(bool global);
  // An argument without description is left out of help, of requirement messages and of completion.
  bool IsHidden() const { return m_description.empty(); }

  // Refused while a living parent is set, also when it is the same parent again.
  void SetParent(const boost::weak_ptr<AArgument>& parent);

  // SetValue with the empty text: how the parser marks the root, matched commands and flags.
  void MarkSet();

  void AddValueCheck(const ValueCheck& check);
  // Runs the checks in the order they were added; the first failure stops the rest.
  void RunValueChecks(IUserInteraction& ui);

  void SetValueResolver(const ValueResolver& resolver);
  void ClearValueResolver();
  bool HasValueResolver() const;
  // Shell completion: true when `word` is a complete value. Otherwise `candidates` holds what may
  // complete it (left untouched for an empty word without resolver).
  bool ResolveValue(const std::string& word, std::vector<std::string>& candidates);

 protected:
  // `names` is a comma-separated list; each name is trimmed of blanks and tabs, empty names between
  // two commas are kept.
  AArgument(const std::string& names, EArgValueType valueType, const std::string& description);

  // Only commands get children (CArgCommand::AddChild).
  std::vector<boost::shared_ptr<AArgument>>& MutableChildren() { return m_children; }

 private:
  std::vector<std::string> m_names;
  EArgValueType m_valueType;
  std::string m_description;
  std::vector<boost::shared_ptr<AArgument>> m_children;
  SArgRelations m_relations;
  ValueResolver m_valueResolver;
  boost::weak_ptr<AArgument> m_parent;
  std::vector<ValueCheck> m_valueChecks;
  bool m_global = false;
};

// "<value>" for EValue and EValueList, "<enum>" for EEnum, "" for EFlag and ECommand; any other
// value throws exc::runtime_exc_t "Unexpected value type: [<value>].".
std::string GetValueTypeHelpText(EArgValueType valueType);
// The values joined by "|" within "<" and ">"; "" for no values or one empty value.
std::string MakeEnumHelpText(const std::vector<std::string>& values);
// "<text>".
std::string MakeHelpPlaceholder(const std::string& text);

// The value a holder starts with: false, 0, the empty text, the all-zero GUID.
template <class T>
T DefaultArgValue() {
  return T();
}

}  // namespace cliargslib
