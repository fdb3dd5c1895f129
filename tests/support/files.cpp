#include "support/files.h"

#include <fstream>
#include <sstream>

namespace msgbridge::testing {

std::string fileContents(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream all;
  all << in.rdbuf();
  return all.str();
}

std::filesystem::path cardsFolder(const std::filesystem::path& home) {
  return home / ".local/share/contacts";
}

void writeCards(const std::filesystem::path& home, const std::string& fileName,
                const std::string& text) {
  std::filesystem::create_directories(cardsFolder(home));
  std::ofstream(cardsFolder(home) / fileName, std::ios::binary) << text;
}

}  // namespace msgbridge::testing
