#pragma once

#include <string>
#include <vector>

namespace zembo::platform {

// What Zembo puts in its own environment for WebKit's processes and the
// toolkit is meant for them alone: a program Zembo starts (the folder opener
// and whatever that starts in turn) must get the environment Zembo was
// given. Every such variable goes through here, so the programs Zembo starts
// never see it.

// Sets `name` to `value` unless it is set already (a user's own setting
// wins and stays theirs); answers whether it was set here. Main thread,
// while Zembo starts.
bool add_environment_variable(const char* name, const char* value);

// Removes `name` again when it was set by `add_environment_variable`;
// a user's own setting is left alone.
void remove_added_environment_variable(const char* name);

// Zembo's environment without what it added, as "NAME=value" texts: the
// environment for a program it starts. Any thread.
std::vector<std::string> environment_for_started_programs();

}  // namespace zembo::platform
