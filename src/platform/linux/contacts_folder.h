#pragma once

#include <filesystem>
#include <optional>
#include <vector>

#include "platform/linux/vcard.h"

namespace msgbridge::platform {

// Off macOS the person's contacts are the vCard files (*.vcf) of one folder
// under the home directory; nothing when the home directory is unknown.
std::optional<std::filesystem::path> contactsFolder();

// The authorisation status the folder stands for: notDetermined when it is
// absent, denied when it is there but cannot be listed (a file in its
// place, no permission), authorized otherwise.
int folderStatus(const std::optional<std::filesystem::path>& folder);

// The cards of every readable *.vcf file in the folder: files in byte order
// of their names, cards in file order. Files that cannot be read are skipped.
std::vector<Card> readCards(const std::optional<std::filesystem::path>& folder);

}  // namespace msgbridge::platform
