#pragma once

#include <string>
#include <string_view>

namespace zembo::platform {

// A readable name made from an executable file name when nothing better is
// known: "my-tool_v2.exe" becomes "My Tool V2". Only a lower-case ".exe" is
// dropped, so "NOTEPAD.EXE" stays as it is; the result may be empty.
std::string friendly_process_name(std::string_view executable);

}  // namespace zembo::platform
