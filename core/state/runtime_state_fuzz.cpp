// state.json is outside input: a user, another program or a crash can leave
// anything there. Whatever the reader accepts is normalised as at start-up
// and driven through scheduler ticks. Values read from the file are kept as
// read (a negative elapsed time only delays its break), but the scheduler
// must never take a timer or the quiet time below zero itself, and the
// normalised state must survive its own write and a second read.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "core/scheduler/scheduler.h"
#include "core/settings/settings.h"
#include "core/state/persisted_state.h"
#include "core/time/wall_clock.h"

namespace {

constexpr std::int64_t kNow = 1'780'000'000'000;  // a fixed instant keeps runs repeatable

// Every timer and the quiet time at or above zero, or at or above where the
// file put them when it put them below.
void require_no_new_negatives(const zembo::PersistedState& read, const zembo::PersistedState& now) {
  for (const auto& [id, timer] : now.timers) {
    const auto before = read.timers.find(id);
    const double floor = before == read.timers.end() ? 0.0 : std::min(0.0, before->second.active_elapsed_secs);
    if (!(timer.active_elapsed_secs >= floor)) std::abort();
  }
  if (!(now.quiet_remaining_secs >= std::min(0.0, read.quiet_remaining_secs))) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  auto state = zembo::PersistedState::from_json_text(text);
  if (!state) return 0;

  const zembo::Settings settings = zembo::Settings::defaults();
  const zembo::PersistedState as_read = *state;
  state->normalize(settings, kNow);
  require_no_new_negatives(as_read, *state);
  const auto reread = zembo::PersistedState::from_json_text(state->to_pretty_text());
  if (!reread || !(*reread == *state)) std::abort();

  const zembo::FixedWallClock clock(kNow);
  zembo::Scheduler scheduler(settings, *state, clock);
  // An ordinary second, a long gap, then a time away long enough for the walk credit.
  (void)scheduler.tick(kNow + 1'000, 1.0, 0);
  (void)scheduler.tick(kNow + 6'000, 5.0, 2);
  (void)scheduler.tick(kNow + 11'000, 5.0, 400);
  require_no_new_negatives(as_read, scheduler.state());
  const zembo::RuntimeSnapshot snapshot = scheduler.snapshot(kNow + 11'000);
  for (const auto& timer : snapshot.timers) {
    if (!(timer.progress >= 0.0 && timer.progress <= 1.0)) std::abort();
  }
  return 0;
}
