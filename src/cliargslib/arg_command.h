#pragma once

#include <boost/function.hpp>
#include <boost/shared_ptr.hpp>

#include <string>
#include <type_traits>

#include "cliargslib/arg_value.h"

namespace cliargslib {

// A command of the command tree: the words of a command line name a path of commands from the root
// down, and each command owns the parameters and sub-commands that may follow it. Its value says
// whether it was named; its processor does the command's work. Always held by a boost::shared_ptr,
// so that it can hand its children a weak reference to itself.
class CArgCommand : public CArgBase<CArgValue<bool>> {
 public:
  using Processor = boost::function<void(IUserInteraction&)>;

  CArgCommand(const std::string& names, const std::string& description);
  // Hidden from help, from the listing of missing arguments and from completion.
  explicit CArgCommand(const std::string& names);
  ~CArgCommand() override;

  // An empty function object empties the processor.
  void SetCommandProcessor(Processor processor);

  // Appends the child, then makes this command its parent. When that fails (the child has a living
  // parent) the child stays in the list. A command not held by a boost::shared_ptr gives its
  // children no parent.
  CArgCommand& AddChild(const boost::shared_ptr<AArgument>& child);
  // Several children, one by one through the one-child form; the first failure stops the rest.
  template <
      class... Children,
      class = std::enable_if_t<(sizeof...(Children) >= 2 && sizeof...(Children) <= 9) &&
                               (std::is_convertible_v<const Children&, boost::shared_ptr<AArgument>> && ...)>>
  CArgCommand& AddChild(const Children&... children) {
    (AddChild(boost::shared_ptr<AArgument>(children)), ...);
    return *this;
  }

  // The text is ignored: a command is either named or not.
  void SetValue(const std::string& text) override;
  // Runs the processor; a command without one fails with "Command processor is not set.".
  void Process(IUserInteraction& ui) override;
  std::string GetValueHelpText() const override;

 private:
  Processor m_commandProcessor;
  std::string m_valueHelpText;
};

}  // namespace cliargslib
