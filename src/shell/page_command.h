#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <variant>

#include "src/shell/result.h"

namespace zembo::shell {

// One call of a program command by a page. The window label is the host's
// own knowledge of the calling view, never a value the page sent.
struct PageCommand {
  std::string name;
  std::string args_json;  // one compact JSON object
  std::string window_label;
};

// The command's compact JSON answer ("null" when it returns nothing), or the
// error text the page receives unchanged.
using CommandAnswer = Result<std::string>;

// An answer a handler gives later, for work it does away from the main
// thread. The handler returns it at once and completes it when the work is
// done, from any thread; the bridge hands the answer to the page on the main
// thread. Copies share one answer: the first completion counts. When the last
// copy goes away without one, the page gets `unanswered_command_text`, so no
// call waits forever.
class DeferredAnswer {
 public:
  explicit DeferredAnswer(std::string command_name);

  void complete(CommandAnswer answer) const;

  // For the bridge: `deliver` runs once with the answer, on the thread that
  // completes it, or at once when the answer is already there.
  void when_complete(std::function<void(CommandAnswer)> deliver) const;

 private:
  struct State;
  std::shared_ptr<State> state_;
};

// What a handler gives for a command it knows: the answer now, or later.
using CommandOutcome = std::variant<CommandAnswer, DeferredAnswer>;

// The shell's own answer to a command that no handler knows.
std::string command_not_found_text(std::string_view name);

// The answer of a deferred command whose handler dropped it unanswered.
std::string unanswered_command_text(std::string_view name);

}  // namespace zembo::shell
