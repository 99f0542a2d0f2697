#pragma once

#include <array>
#include <optional>
#include <string_view>
#include <utility>

namespace zembo {

// A fixed table of an enumeration's values and their texts, both ways.
template <class Enum, std::size_t N>
using EnumTexts = std::array<std::pair<Enum, std::string_view>, N>;

template <class Enum, std::size_t N>
constexpr std::string_view text_of(const EnumTexts<Enum, N>& table, Enum value) {
  for (const auto& [known, text] : table) {
    if (known == value) return text;
  }
  return table.front().second;  // unreachable while the table lists every value
}

// Exact, case-sensitive match.
template <class Enum, std::size_t N>
constexpr std::optional<Enum> value_of(const EnumTexts<Enum, N>& table, std::string_view text) {
  for (const auto& [value, known] : table) {
    if (known == text) return value;
  }
  return std::nullopt;
}

}  // namespace zembo
