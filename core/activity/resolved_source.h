#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "core/activity/activity_category.h"

namespace zembo {

// What resolving an observed source gives the engine.
struct ResolvedSource {
  std::string identity_key;  // the source's identity, e.g. "app:code.exe"
  std::int64_t id = 0;       // row id in activity_sources
  std::optional<ActivityCategory> category;  // from the matching rule

  friend bool operator==(const ResolvedSource&, const ResolvedSource&) = default;
};

}  // namespace zembo
