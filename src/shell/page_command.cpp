#include "src/shell/page_command.h"

#include <mutex>
#include <optional>

namespace zembo::shell {

struct DeferredAnswer::State {
  explicit State(std::string name) : command_name(std::move(name)) {}

  ~State() {
    // Nobody can complete it any more; answer rather than leave the page waiting.
    if (!answer && deliver) deliver(std::unexpected(unanswered_command_text(command_name)));
  }

  std::string command_name;
  std::mutex mutex;
  std::optional<CommandAnswer> answer;
  std::function<void(CommandAnswer)> deliver;
  bool delivered = false;
};

DeferredAnswer::DeferredAnswer(std::string command_name) : state_(std::make_shared<State>(std::move(command_name))) {}

void DeferredAnswer::complete(CommandAnswer answer) const {
  std::function<void(CommandAnswer)> deliver;
  {
    std::lock_guard lock(state_->mutex);
    if (state_->answer) return;
    state_->answer = answer;
    if (!state_->deliver || state_->delivered) return;
    state_->delivered = true;
    deliver = state_->deliver;
  }
  deliver(std::move(answer));
}

void DeferredAnswer::when_complete(std::function<void(CommandAnswer)> deliver) const {
  std::optional<CommandAnswer> ready;
  {
    std::lock_guard lock(state_->mutex);
    if (state_->deliver) return;
    state_->deliver = std::move(deliver);
    if (!state_->answer) return;
    state_->delivered = true;
    ready = state_->answer;
  }
  state_->deliver(std::move(*ready));
}

std::string command_not_found_text(std::string_view name) { return "command " + std::string(name) + " not found"; }

std::string unanswered_command_text(std::string_view name) {
  return "command " + std::string(name) + " ended without an answer";
}

}  // namespace zembo::shell
