#pragma once

#include <cstdint>
#include <string>

namespace zembo {

// The first local date kept: today's local date minus `retention_days`
// calendar days, "%Y-%m-%d". Counting calendar days keeps it right across
// clock changes, so 90 days keep 91 local dates.
std::string retention_cutoff_date(std::int64_t now_ms, std::uint32_t retention_days);

}  // namespace zembo
