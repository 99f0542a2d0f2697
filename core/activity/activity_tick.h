#pragma once

// What the shell hands the activity engine each second and what a step
// reports back. In memory only: none of these has a JSON form.

#include <cstdint>
#include <optional>
#include <string>
#include <variant>

#include "core/activity/activity_records.h"
#include "core/activity/activity_source_kind.h"

namespace zembo {

struct ActivitySourceInput {
  std::string executable;  // as observed
  std::string name;
  std::optional<std::string> domain;  // browser sources only
  std::optional<std::string> title;   // browser sources only
  ActivitySourceKind kind = ActivitySourceKind::application;

  friend bool operator==(const ActivitySourceInput&, const ActivitySourceInput&) = default;
};

struct ActivityTick {
  std::string local_date;
  std::optional<ActivitySourceInput> source;  // none when no foreground program is known
  std::int64_t now_epoch_ms = 0;
  double elapsed_secs = 0.0;
  std::uint64_t idle_secs = 0;
  bool locked = false;
  bool break_running = false;

  friend bool operator==(const ActivityTick&, const ActivityTick&) = default;
};

struct ActivityEvent {
  // A session was just closed as complete; the session as written.
  struct SessionCompleted {
    ActivitySession session;
    friend bool operator==(const SessionCompleted&, const SessionCompleted&) = default;
  };
  // The open segment and the session row were written during the step.
  struct Flushed {
    friend bool operator==(const Flushed&, const Flushed&) = default;
  };

  std::variant<SessionCompleted, Flushed> value;

  friend bool operator==(const ActivityEvent&, const ActivityEvent&) = default;
};

}  // namespace zembo
