#pragma once

#include <filesystem>

namespace msgbridge::testing {

// Installs this build into the prefix, as `cmake --install BUILD --prefix
// PREFIX` does, and gives the installed tool's path. Throws when the
// install fails.
std::filesystem::path installInto(const std::filesystem::path& prefix);

// Where the install puts the protocol's files under the prefix.
std::filesystem::path installedProtocol(const std::filesystem::path& prefix);

}  // namespace msgbridge::testing
