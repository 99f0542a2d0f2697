#pragma once

#include <string>

namespace zembo {

// The failure of every fallible activity operation, chosen by where it came
// from: the SQLite library, a file or folder operation, or the program itself.
struct ActivityError {
  enum class Kind { database, storage, data };

  Kind kind = Kind::data;
  std::string message;  // the source's own text, without prefix

  static ActivityError database(std::string message) { return {Kind::database, std::move(message)}; }
  static ActivityError storage(std::string message) { return {Kind::storage, std::move(message)}; }
  static ActivityError data(std::string message) { return {Kind::data, std::move(message)}; }

  // "Activity database error: ", "Activity storage error: " or
  // "Activity data error: " followed by the message.
  std::string display_text() const;

  friend bool operator==(const ActivityError&, const ActivityError&) = default;
};

}  // namespace zembo
