#pragma once

#include <string>
#include <string_view>

namespace zembo {

// The first line of the CSV export, without its line feed.
inline constexpr std::string_view kCsvExportHeader =
    "date,session_id,session_status,source_type,source,domain,title,duration_seconds,category";

// A field with a double quote, comma, carriage return or line feed, between
// double quotes with its own double quotes doubled; any other unchanged.
std::string csv_escape(std::string_view text);

}  // namespace zembo
