/*
 * Reads JSON text into a JsonNode tree by handling nlohmann's SAX events instead of building its
 * own value type, so member order, repeated keys and float tokens survive. Open containers wait on
 * stack_ and keys wait in pending_keys_; a finished node moves into the container on top of the
 * stack, or becomes the root when none is open. A callback that returns false stops the parse, and
 * parse_json_text then turns the stored error_ into its result.
 */
#include "core/json/json_parse.h"

#include <optional>
#include <string>
#include <vector>

namespace zembo::json {
namespace {

struct LineColumn {
  std::size_t line = 1;
  std::size_t column = 1;
};

// `offset` counts bytes consumed; the position reported is the byte at which
// the reader stopped, counted from 1 like an editor does.
LineColumn position_of(std::string_view text, std::size_t offset) {
  LineColumn at;
  // An offset beyond the text is cut to its length, so the loop stays in bounds.
  const std::size_t end = std::min(offset, text.size());
  for (std::size_t i = 0; i < end; ++i) {
    if (text[i] == '\n') {
      ++at.line;
      at.column = 1;
    } else {
      ++at.column;
    }
  }
  // The loop ends one past the last byte consumed, so this steps back onto it: six bytes of {"a"
  // 1} give column 7, reported as 6. Directly after a line break the column stays at 1 instead of
  // dropping to 0.
  if (offset > 0 && at.column > 1) --at.column;
  return at;
}

std::string at_position(LineColumn at) {
  return " at line " + std::to_string(at.line) + " column " + std::to_string(at.column);
}

class TreeBuilder : public nlohmann::json_sax<nlohmann::json> {
 public:
  // Only a view is kept, so the text must outlive the builder; parse_error scans it again to work
  // out a position.
  explicit TreeBuilder(std::string_view text) : text_(text) {}

  bool null() override { return put(JsonNode{}); }

  bool boolean(bool value) override {
    JsonNode node;
    node.kind = JsonNode::Kind::boolean;
    node.boolean = value;
    return put(std::move(node));
  }

  bool number_integer(number_integer_t value) override { return put(integer_node(value)); }

  bool number_unsigned(number_unsigned_t value) override { return put(unsigned_node(value)); }

  // Also reached for integer tokens too large for 64 bits; the token text
  // tells the two apart.
  bool number_float(number_float_t value, const string_t& token) override {
    JsonNode node = number_node();
    node.float_value = value;
    node.number_text = token;
    // 18446744073709551616 has no fraction or exponent, so it counts as integral while fits_64
    // stays false. 1e2 is not integral although its value is whole.
    node.integral = token.find_first_of(".eE") == std::string::npos;
    node.negative = !token.empty() && token.front() == '-';
    return put(std::move(node));
  }

  bool string(string_t& value) override {
    JsonNode node;
    node.kind = JsonNode::Kind::string;
    node.string = std::move(value);
    return put(std::move(node));
  }

  bool binary(binary_t&) override { return false; }

  bool start_object(std::size_t) override { return open(JsonNode::Kind::object); }
  bool key(string_t& value) override {
    // Keys form a stack that follows the nesting. In {"a":{"b":1}} both keys wait while 1 is read;
    // "b" goes with 1, then "a" with the inner object once it closes.
    pending_keys_.push_back(std::move(value));
    return true;
  }
  bool end_object() override { return close(); }
  bool start_array(std::size_t) override { return open(JsonNode::Kind::array); }
  bool end_array() override { return close(); }

  bool parse_error(std::size_t position, const std::string& last_token,
                   const nlohmann::detail::exception& ex) override {
    const std::string_view what = ex.what();
    const LineColumn at = position_of(text_, position);
    // The kind is told apart by the wording of the library's message, so a library upgrade that
    // rewords it would change which kind is reported.
    if (what.find("unexpected end of input") != std::string_view::npos ||
        (last_token.empty() && position >= text_.size())) {
      error_ = JsonError{JsonErrorKind::early_end, "EOF while parsing a value" + at_position(at)};
    } else if (what.find("; expected end of input") != std::string_view::npos) {
      error_ = JsonError{JsonErrorKind::trailing_characters, "trailing characters" + at_position(at)};
    } else {
      std::string detail(what);
      if (const auto colon = detail.find(": "); colon != std::string::npos) {
        if (const auto second = detail.find(": ", colon + 2); second != std::string::npos) {
          detail = detail.substr(second + 2);
        }
      }
      error_ = JsonError{JsonErrorKind::malformed, "malformed JSON: " + detail + at_position(at)};
    }
    return false;
  }

  std::optional<JsonError> error() const { return error_; }
  JsonNode take_root() { return std::move(root_); }

 private:
  static JsonNode number_node() {
    JsonNode node;
    node.kind = JsonNode::Kind::number;
    return node;
  }

  bool put(JsonNode node) {
    if (stack_.empty()) {
      root_ = std::move(node);
      return true;
    }
    JsonNode& parent = stack_.back();
    if (parent.kind == JsonNode::Kind::object) {
      // The last pending key belongs to this parent, because nested objects have already used up
      // theirs.
      parent.members.push_back(JsonMember{std::move(pending_keys_.back()), std::move(node)});
      pending_keys_.pop_back();
    } else {
      parent.elements.push_back(std::move(node));
    }
    return true;
  }

  bool open(JsonNode::Kind kind) {
    // Tested before the push, so 128 open containers are accepted and the next one is refused.
    // This also bounds the recursion when nested nodes are destroyed or walked. Scalars do not
    // count as a level.
    if (stack_.size() >= static_cast<std::size_t>(kMaxJsonDepth)) {
      error_ = JsonError{JsonErrorKind::malformed,
                         "malformed JSON: nesting deeper than " + std::to_string(kMaxJsonDepth) + " levels"};
      return false;
    }
    JsonNode node;
    node.kind = kind;
    stack_.push_back(std::move(node));
    return true;
  }

  bool close() {
    // The node has to leave the stack before put runs, because put takes the top of the stack as
    // the parent; otherwise the container would be added to itself.
    JsonNode node = std::move(stack_.back());
    stack_.pop_back();
    return put(std::move(node));
  }

  std::string_view text_;
  std::vector<JsonNode> stack_;
  std::vector<std::string> pending_keys_;
  JsonNode root_;
  std::optional<JsonError> error_;
};

}  // namespace

std::expected<JsonNode, JsonError> parse_json_text(std::string_view text) {
  // Checked up front because the library would silently skip a byte-order mark.
  if (text.starts_with("\xEF\xBB\xBF")) {
    return std::unexpected(
        JsonError{JsonErrorKind::malformed, "malformed JSON: a byte-order mark is not allowed at line 1 column 1"});
  }
  TreeBuilder builder(text);
  // The two flags ask for strict mode, which makes text after the value an error, and for comments
  // to be refused.
  const bool ok =
      nlohmann::json::sax_parse(text.begin(), text.end(), &builder, nlohmann::json::input_format_t::json, true, false);
  if (!ok) {
    if (auto error = builder.error()) return std::unexpected(std::move(*error));
    // Covers a parse that stopped without a stored error, as when a callback only returns false.
    return std::unexpected(JsonError{JsonErrorKind::malformed, "malformed JSON"});
  }
  return builder.take_root();
}

}  // namespace zembo::json
