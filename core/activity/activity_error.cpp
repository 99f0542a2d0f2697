/*
 * Turns a failure into display text; the data case leaves the switch, so the last return serves
 * it.
 */
#include "core/activity/activity_error.h"

namespace zembo {

std::string ActivityError::display_text() const {
  switch (kind) {
    case Kind::database: return "Activity database error: " + message;
    case Kind::storage: return "Activity storage error: " + message;
    case Kind::data: break;
  }
  return "Activity data error: " + message;
}

}  // namespace zembo
