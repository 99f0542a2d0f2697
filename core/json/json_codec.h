/*
 * Converts between C++ values and JSON by choosing a Codec specialisation from the type at compile
 * time. Writing builds an OrderedJson tree through nested Codec write calls, which the entry
 * points turn into text or a sorted value. Reading works on a JsonNode, whether it came from text
 * or from a JsonValue, and stops at the first error, which the outer codecs pass up unchanged.
 * Optionals, vectors, maps and records hand their parts to the Codec of the part's type, so they
 * can be nested in each other.
 */
#pragma once

// The one place that knows how Zembo's records become JSON and back.
//
// A record describes its members once, in a `RecordSpec` specialisation
// (key, member, optional fallback when missing), in declaration order. That
// one table drives the ordered writer (compact and pretty text), the sorted
// JSON value and both readers (text and in-memory value), so the forms cannot
// drift apart. Types with another JSON shape specialise `Codec` themselves.

#include <concepts>
#include <cstdint>
#include <expected>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "core/json/json_error.h"
#include "core/json/json_node.h"
#include "core/json/json_parse.h"
#include "core/json/json_text.h"
#include "core/json/json_value.h"

namespace zembo::json {

template <class T>
using ReadResult = std::expected<T, JsonError>;

JsonError wrong_type(const JsonNode& found, std::string_view expected);
JsonError invalid_value(const JsonNode& found, std::string_view expected);
JsonError missing_field(std::string_view key);
JsonError duplicate_field(std::string_view key);
JsonError wrong_length(std::size_t found, std::string_view expected);
JsonError too_many_elements(std::size_t found, std::string_view expected);

// Declared without a body, so using a type that has no specialisation fails at compile time.
template <class T>
struct Codec;

template <>
struct Codec<bool> {
  static OrderedJson write(bool value) { return value; }
  static ReadResult<bool> read(const JsonNode& node);
};

namespace detail {
ReadResult<std::uint64_t> read_unsigned(const JsonNode& node, std::uint64_t max, std::string_view expected);
}  // namespace detail

// std::unsigned_integral accepts bool too, so bool is excluded here and keeps its own codec above.
template <class T>
  requires(std::unsigned_integral<T> && !std::same_as<T, bool>)
struct Codec<T> {
  static constexpr std::string_view expected() {
    if constexpr (sizeof(T) == 1) return "u8";
    else if constexpr (sizeof(T) == 2) return "u16";
    else if constexpr (sizeof(T) == 4) return "u32";
    else return "u64";
  }
  // Widening first gives every width the same JSON number type.
  static OrderedJson write(T value) { return static_cast<std::uint64_t>(value); }
  static ReadResult<T> read(const JsonNode& node) {
    // The limit is checked on the 64-bit value before narrowing: 256 read as u8 is an error
    // instead of wrapping to 0.
    auto value = detail::read_unsigned(node, std::numeric_limits<T>::max(), expected());
    if (!value) return std::unexpected(std::move(value.error()));
    return static_cast<T>(*value);
  }
};

template <>
struct Codec<std::int64_t> {
  static OrderedJson write(std::int64_t value) { return value; }
  static ReadResult<std::int64_t> read(const JsonNode& node);
};

template <>
struct Codec<double> {
  static OrderedJson write(double value) { return value; }
  static ReadResult<double> read(const JsonNode& node);
};

template <>
struct Codec<std::string> {
  static OrderedJson write(const std::string& value) { return value; }
  static ReadResult<std::string> read(const JsonNode& node);
};

template <class T>
struct Codec<std::optional<T>> {
  // An empty optional is written as null rather than left out, so a record's key is present either
  // way.
  static OrderedJson write(const std::optional<T>& value) {
    return value ? Codec<T>::write(*value) : OrderedJson(nullptr);
  }
  static ReadResult<std::optional<T>> read(const JsonNode& node) {
    // null is handled before the inner codec sees it, so an optional of an optional reads null as
    // empty at the outer level.
    if (node.kind == JsonNode::Kind::null) return std::optional<T>{};
    auto value = Codec<T>::read(node);
    if (!value) return std::unexpected(std::move(value.error()));
    return std::optional<T>(std::move(*value));
  }
};

template <class T>
struct Codec<std::vector<T>> {
  static OrderedJson write(const std::vector<T>& values) {
    OrderedJson out = OrderedJson::array();
    for (const auto& value : values) out.push_back(Codec<T>::write(value));
    return out;
  }
  static ReadResult<std::vector<T>> read(const JsonNode& node) {
    if (node.kind != JsonNode::Kind::array) return std::unexpected(wrong_type(node, "a sequence"));
    std::vector<T> out;
    out.reserve(node.elements.size());
    for (const auto& element : node.elements) {
      // One bad element fails the whole vector, and its error is passed on without the element's
      // index.
      auto value = Codec<T>::read(element);
      if (!value) return std::unexpected(std::move(value.error()));
      out.push_back(std::move(*value));
    }
    return out;
  }
};

// Maps are written with their keys in ascending byte order; a key given twice
// keeps its later value.
template <class T>
struct Codec<std::map<std::string, T>> {
  static OrderedJson write(const std::map<std::string, T>& values) {
    OrderedJson out = OrderedJson::object();
    for (const auto& [key, value] : values) out[key] = Codec<T>::write(value);
    return out;
  }
  static ReadResult<std::map<std::string, T>> read(const JsonNode& node) {
    if (node.kind != JsonNode::Kind::object) return std::unexpected(wrong_type(node, "a map"));
    std::map<std::string, T> out;
    for (const auto& [key, member] : node.members) {
      // Each occurrence of a repeated key must be readable, even one that is replaced later:
      // {"a":"x","a":2} fails for a map of integers, while {"a":1,"a":2} gives 2.
      auto value = Codec<T>::read(member);
      if (!value) return std::unexpected(std::move(value.error()));
      out.insert_or_assign(key, std::move(*value));
    }
    return out;
  }
};

// --- records -----------------------------------------------------------------

template <class R, class T>
struct Field {
  using record_type = R;
  using value_type = T;
  // Only a view, so the characters must outlive the table, as string literals do.
  std::string_view key;
  // A pointer to member lets one table row serve both directions: record.*member is read when
  // writing JSON and assigned when reading it.
  T R::* member;
  T (*fallback)() = nullptr;  // taken when the member is missing
};

template <class R, class T>
constexpr Field<R, T> field(std::string_view key, T R::* member) {
  return {key, member, nullptr};
}

// T is deduced from the member and from the fallback, so the fallback must return exactly the
// member's type. A captureless lambda needs a leading + to turn into the function pointer expected
// here.
template <class R, class T>
constexpr Field<R, T> field(std::string_view key, T R::* member, T (*fallback)()) {
  return {key, member, fallback};
}

template <class R>
struct RecordSpec;  // static constexpr std::string_view name; static constexpr auto fields = std::tuple{...};

// Holds once RecordSpec<R> is specialised with both a name and a table; that alone selects the
// record codec below.
template <class R>
concept JsonRecord = requires {
  RecordSpec<R>::name;
  RecordSpec<R>::fields;
};

namespace detail {
template <class T>
inline constexpr bool is_optional = false;
template <class T>
inline constexpr bool is_optional<std::optional<T>> = true;
}  // namespace detail

template <JsonRecord R>
struct Codec<R> {
  static constexpr auto& fields = RecordSpec<R>::fields;
  static constexpr std::size_t field_count = std::tuple_size_v<std::remove_cvref_t<decltype(RecordSpec<R>::fields)>>;

  static std::string expecting() { return "struct " + std::string(RecordSpec<R>::name); }
  // For a record named Point with 3 fields this gives "struct Point with 3 elements".
  static std::string expecting_elements() { return expecting() + " with " + std::to_string(field_count) + " elements"; }

  static OrderedJson write(const R& record) {
    OrderedJson out = OrderedJson::object();
    // The fold over the comma operator runs from left to right, so keys are inserted in table
    // order.
    std::apply(
        [&](const auto&... f) {
          ((out[std::string(f.key)] =
                Codec<typename std::remove_cvref_t<decltype(f)>::value_type>::write(record.*(f.member))),
           ...);
        },
        fields);
    return out;
  }

  // A record may arrive as an object, matched by key, or as an array, matched by position in the
  // table. Reordering the table therefore changes what an array means.
  static ReadResult<R> read(const JsonNode& node) {
    if (node.kind == JsonNode::Kind::object) return read_object(node);
    if (node.kind == JsonNode::Kind::array) return read_array(node);
    return std::unexpected(wrong_type(node, expecting()));
  }

 private:
  // The member is assigned only after its value was read successfully; an error leaves it as it
  // was.
  template <std::size_t I>
  static std::optional<JsonError> read_field(const JsonNode& value, R& record) {
    const auto& f = std::get<I>(fields);
    using T = typename std::remove_cvref_t<decltype(f)>::value_type;
    auto read = Codec<T>::read(value);
    if (!read) return std::move(read.error());
    record.*(f.member) = std::move(*read);
    return std::nullopt;
  }

  // The fallback is asked first, so an optional member that has one gets that value and not an
  // empty optional. Without a fallback, an optional becomes empty and other types are a
  // missing_field error.
  template <std::size_t I>
  static std::optional<JsonError> fill_missing(R& record) {
    const auto& f = std::get<I>(fields);
    using T = typename std::remove_cvref_t<decltype(f)>::value_type;
    if (f.fallback != nullptr) {
      record.*(f.member) = f.fallback();
      return std::nullopt;
    }
    // Decided at compile time because assigning std::nullopt would not compile for a member that
    // is not optional.
    if constexpr (detail::is_optional<T>) {
      record.*(f.member) = std::nullopt;
      return std::nullopt;
    } else {
      return missing_field(f.key);
    }
  }

  // Compares the key with each row in turn and keeps the first match; an unknown key gives an
  // empty result, which read_object skips.
  template <std::size_t... I>
  static std::optional<std::size_t> index_of(std::string_view key, std::index_sequence<I...>) {
    std::optional<std::size_t> found;
    ((!found && std::get<I>(fields).key == key ? void(found = I) : void()), ...);
    return found;
  }

  // Turns a run-time index into the template argument read_field needs. With three fields it tests
  // index against 0, 1 and 2 and runs the one that matches. An index outside the table would do
  // nothing and report no error, so callers must stay below field_count.
  template <std::size_t... I>
  static std::optional<JsonError> read_at(std::size_t index, const JsonNode& value, R& record,
                                          std::index_sequence<I...>) {
    std::optional<JsonError> error;
    ((index == I ? void(error = read_field<I>(value, record)) : void()), ...);
    return error;
  }

  // Fills the fields from `first` to the end of the table and stops calling fill_missing after the
  // first error.
  template <std::size_t... I>
  static std::optional<JsonError> fill_from(std::size_t first, R& record, std::index_sequence<I...>) {
    std::optional<JsonError> error;
    ((I >= first && !error ? void(error = fill_missing<I>(record)) : void()), ...);
    return error;
  }

  static ReadResult<R> read_object(const JsonNode& node) {
    constexpr auto indices = std::make_index_sequence<field_count>{};
    // R must be default constructible; the fields are then filled in one by one.
    R record{};
    std::array<bool, field_count> seen{};
    for (const auto& [key, value] : node.members) {
      const auto index = index_of(key, indices);
      // Unknown keys are ignored without looking at their values, and they may repeat.
      if (!index) continue;
      // Tested before the value is read, so a repeated key is reported as a duplicate even if its
      // second value also has the wrong type. Maps, by contrast, accept repeats.
      if (seen[*index]) return std::unexpected(duplicate_field(key));
      seen[*index] = true;
      if (auto error = read_at(*index, value, record, indices)) return std::unexpected(std::move(*error));
    }
    // Gaps are filled only after all given members were read, so a bad value is reported ahead of
    // a missing field. Among several missing fields, the first in table order is named.
    std::optional<JsonError> error;
    [&]<std::size_t... I>(std::index_sequence<I...>) {
      ((!seen[I] && !error ? void(error = fill_missing<I>(record)) : void()), ...);
    }(indices);
    if (error) return std::unexpected(std::move(*error));
    return record;
  }

  static ReadResult<R> read_array(const JsonNode& node) {
    constexpr auto indices = std::make_index_sequence<field_count>{};
    const std::size_t given = node.elements.size();
    // Has to come before the loop, because read_at would silently drop elements beyond the last
    // field.
    if (given > field_count) return std::unexpected(too_many_elements(given, expecting_elements()));
    R record{};
    for (std::size_t i = 0; i < given; ++i) {
      if (auto error = read_at(i, node.elements[i], record, indices)) return std::unexpected(std::move(*error));
    }
    // Trailing members with a fallback may be left out of the array form.
    bool all_have_fallbacks = true;
    // Stricter than the object form, where an optional without a fallback may be left out. For a
    // number `a` followed by such an optional `b`, {"a":1} is accepted but [1] is a wrong_length
    // error.
    [&]<std::size_t... I>(std::index_sequence<I...>) {
      ((I >= given && std::get<I>(fields).fallback == nullptr ? void(all_have_fallbacks = false) : void()), ...);
    }(indices);
    if (!all_have_fallbacks) return std::unexpected(wrong_length(given, expecting_elements()));
    // Each remaining field is known to have a fallback by now, so this step only assigns those
    // values.
    if (auto error = fill_from(given, record, indices)) return std::unexpected(std::move(*error));
    return record;
  }
};

// --- entry points ------------------------------------------------------------

template <class T>
OrderedJson to_ordered_json(const T& value) {
  return Codec<T>::write(value);
}

template <class T>
std::string to_compact_text(const T& value) {
  return compact_text(Codec<T>::write(value));
}

template <class T>
std::string to_pretty_text(const T& value) {
  return pretty_text(Codec<T>::write(value));
}

// The in-memory value: object keys in ascending byte order.
template <class T>
JsonValue to_json_value(const T& value) {
  return to_sorted_value(Codec<T>::write(value));
}

// T appears only in the return type, so the caller has to name it, as in
// from_json_node<bool>(node).
template <class T>
ReadResult<T> from_json_node(const JsonNode& node) {
  return Codec<T>::read(node);
}

// Malformed text and values of the wrong shape come back as the same error type; the text must
// parse completely before a codec looks at it.
template <class T>
ReadResult<T> from_json_text(std::string_view text) {
  auto node = parse_json_text(text);
  if (!node) return std::unexpected(std::move(node.error()));
  return Codec<T>::read(*node);
}

// Goes through a JsonNode so that the same codecs, and with them the same checks and error texts,
// apply as for parsed text.
template <class T>
ReadResult<T> from_json_value(const JsonValue& value) {
  return Codec<T>::read(node_from_value(value));
}

}  // namespace zembo::json
