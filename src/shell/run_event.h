#pragma once

namespace zembo::shell {

// What the event loop reports to the run-event callback, in this order over
// a run: ready once, then for an exit the request with its code and the final exit.
struct RunEvent {
  enum class Kind { ready, exit_requested, exit };
  Kind kind = Kind::ready;
  int exit_code = 0;
};

}  // namespace zembo::shell
