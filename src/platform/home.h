#pragma once

#include <string>

namespace msgbridge::platform {

// The person's home directory, where the Messages store and (off macOS) the
// contacts folder and the automation peer's socket live.
std::string homeDirectory();

}  // namespace msgbridge::platform
