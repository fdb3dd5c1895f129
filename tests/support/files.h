#pragma once

#include <filesystem>
#include <string>

namespace msgbridge::testing {

// The whole of a file's bytes; empty when it cannot be read.
std::string fileContents(const std::filesystem::path& file);

// The contacts folder of a home, where the tool reads its card files.
std::filesystem::path cardsFolder(const std::filesystem::path& home);

// Writes a card file of that name and bytes into the home's contacts folder,
// making the folder on the way.
void writeCards(const std::filesystem::path& home, const std::string& fileName,
                const std::string& text);

}  // namespace msgbridge::testing
