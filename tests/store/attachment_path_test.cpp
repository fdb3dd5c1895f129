#include "store/attachment_path.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "support/temp_dir.h"

namespace msgbridge {

// What is at a path, by name in the tests' reports.
static void PrintTo(AtPath at, std::ostream* out) {
  switch (at) {
    case AtPath::leadsOut:
      *out << "leadsOut";
      return;
    case AtPath::noFile:
      *out << "noFile";
      return;
    case AtPath::file:
      *out << "file";
      return;
  }
}

namespace {

namespace fs = std::filesystem;
using testing::TempDir;

// The rule on the text alone: the home's Messages folder and nothing else,
// judged after "~" is expanded and "." and ".." are resolved.
TEST(AttachmentPathTest, OnlyInsideTheHomesMessagesFolderByTheTextAlone) {
  struct Case {
    const char* filename;
    std::optional<std::string> path;
    fs::path home = "/Users/ada";
  };
  const std::string inside = "/Users/ada/Library/Messages/";
  // clang-format off
  const std::vector<Case> cases = {
      {"~/Library/Messages/Attachments/ab/11/IMG_0001.heic",
       inside + "Attachments/ab/11/IMG_0001.heic"},
      {"/Users/ada/Library/Messages/Attachments/a.jpg", inside + "Attachments/a.jpg"},
      {"~//Library/./Messages//a.jpg",                  inside + "a.jpg"},
      {"~/Library/Messages/Attachments/x/../a.jpg",     inside + "Attachments/a.jpg"},
      {"/../Users/ada/Library/Messages/a.jpg",          inside + "a.jpg"},  // / is its own parent
      {"~/Library/Messages/Attachments/",               inside + "Attachments/"},
      {"~/Library/Messages/a.jpg",                      inside + "a.jpg", "/Users/ada/"},
      // The folder itself, its neighbours and above.
      {"~",                                             std::nullopt},
      {"~/",                                            std::nullopt},
      {"~/Library/Messages",                            std::nullopt},
      {"~/Library/Messages/",                           std::nullopt},
      {"~/Library/Messages/.",                          std::nullopt},
      {"~/Library/Messages/Attachments/..",             std::nullopt},
      {"~/Library/MessagesX/a.jpg",                     std::nullopt},
      {"~/Library/Messages-old/a.jpg",                  std::nullopt},
      {"/Users/adam/Library/Messages/a.jpg",            std::nullopt},
      {"~/Library/Messages/../Mail/a.emlx",             std::nullopt},
      {"~/Library/Messages/Attachments/../../../.ssh/id_ed25519", std::nullopt},
      {"/Users/ada/Library/Messages/../../../../etc/passwd",     std::nullopt},
      // Elsewhere: another home, a temporary folder Messages copies from.
      {"/Users/bob/Library/Messages/a.jpg",             std::nullopt},
      {"/private/var/folders/xy/T/com.apple.Messages/a.jpg", std::nullopt},
      {"/etc/passwd",                                   std::nullopt},
      // No other "~" form, nothing relative, nothing at all.
      {"~ada/Library/Messages/a.jpg",                   std::nullopt},
      {"~bob/Library/Messages/a.jpg",                   std::nullopt},
      {"/~/Library/Messages/a.jpg",                     std::nullopt},
      {"Library/Messages/a.jpg",                        std::nullopt},
      {"./Library/Messages/a.jpg",                      std::nullopt},
      {"",                                              std::nullopt},
      // A home that is not absolute holds nothing.
      {"~/Library/Messages/a.jpg",                      std::nullopt, "Users/ada"},
      {"~/Library/Messages/a.jpg",                      std::nullopt, ""},
  };
  // clang-format on
  for (const Case& c : cases) {
    const std::optional<fs::path> path = attachmentPath(c.filename, c.home);
    EXPECT_EQ(path ? std::optional<std::string>(path->string()) : std::nullopt, c.path)
        << c.filename << " in " << c.home;
  }
}

// A home under a temporary folder, with a file in its Messages folder and
// one outside it, and links between them made by each case.
class LinkedHome {
 public:
  LinkedHome() {
    fs::create_directories(messages() / "Attachments/ab");
    fs::create_directories(dir_ / "elsewhere");
    write(messages() / "Attachments/ab/photo.jpg");
    write(dir_ / "elsewhere/secret.txt");
  }
  fs::path home() const { return dir_ / "home"; }
  fs::path messages() const { return home() / "Library/Messages"; }
  fs::path elsewhere() const { return dir_ / "elsewhere"; }
  const fs::path& dir() const { return dir_.path(); }
  static void write(const fs::path& file) { std::ofstream(file) << "bytes"; }

 private:
  TempDir dir_;
};

// The same rule once links are followed: a link on the way that leads out
// of the Messages folder, the file's own or a parent folder's, leaves the
// file out; one that stays inside, or a home reached through a link, keeps
// it. Only a regular file is one.
TEST(AttachmentPathTest, LinksAreFollowedBothWays) {
  struct Case {
    const char* name;
    std::function<void(const LinkedHome&)> make;
    const char* filename;  // "~/" for the home the case looks from
    AtPath at;
    std::function<fs::path(const LinkedHome&)> home = &LinkedHome::home;
  };
  const std::vector<Case> cases = {
      {"a file", [](const LinkedHome&) {}, "~/Library/Messages/Attachments/ab/photo.jpg",
       AtPath::file},
      {"no file yet", [](const LinkedHome&) {}, "~/Library/Messages/Attachments/ab/later.jpg",
       AtPath::noFile},
      {"a folder", [](const LinkedHome&) {}, "~/Library/Messages/Attachments/ab", AtPath::noFile},
      {"a link inside to a file inside",
       [](const LinkedHome& h) {
         fs::create_symlink("ab/photo.jpg", h.messages() / "Attachments/same.jpg");
       },
       "~/Library/Messages/Attachments/same.jpg", AtPath::file},
      {"a link leading out",
       [](const LinkedHome& h) {
         fs::create_symlink(h.elsewhere() / "secret.txt", h.messages() / "Attachments/out.jpg");
       },
       "~/Library/Messages/Attachments/out.jpg", AtPath::leadsOut},
      {"a relative link leading out",
       [](const LinkedHome& h) {
         fs::create_symlink("../../../../../elsewhere/secret.txt",
                            h.messages() / "Attachments/ab/up.jpg");
       },
       "~/Library/Messages/Attachments/ab/up.jpg", AtPath::leadsOut},
      {"a parent folder leading out",
       [](const LinkedHome& h) {
         fs::create_directory_symlink(h.elsewhere(), h.messages() / "Attachments/cd");
       },
       "~/Library/Messages/Attachments/cd/secret.txt", AtPath::leadsOut},
      {"a parent folder leading out, no file there",
       [](const LinkedHome& h) {
         fs::create_directory_symlink(h.elsewhere(), h.messages() / "Attachments/cd");
       },
       "~/Library/Messages/Attachments/cd/nothing.jpg", AtPath::leadsOut},
      {"a link out and back in",
       [](const LinkedHome& h) {
         fs::create_symlink(h.messages() / "Attachments/ab/photo.jpg", h.elsewhere() / "in.jpg");
         fs::create_symlink(h.elsewhere() / "in.jpg", h.messages() / "Attachments/back.jpg");
       },
       "~/Library/Messages/Attachments/back.jpg", AtPath::file},
      {"the home behind a link (macOS's /var -> /private/var)",
       [](const LinkedHome& h) { fs::create_directory_symlink(h.home(), h.dir() / "var"); },
       "~/Library/Messages/Attachments/ab/photo.jpg", AtPath::file,
       [](const LinkedHome& h) { return h.dir() / "var"; }},
      {"the home behind a link, a link leading out",
       [](const LinkedHome& h) {
         fs::create_directory_symlink(h.home(), h.dir() / "var");
         fs::create_symlink(h.elsewhere() / "secret.txt", h.messages() / "Attachments/out.jpg");
       },
       "~/Library/Messages/Attachments/out.jpg", AtPath::leadsOut,
       [](const LinkedHome& h) { return h.dir() / "var"; }},
      {"the Messages folder itself behind a link",
       [](const LinkedHome& h) {
         fs::rename(h.messages(), h.dir() / "moved");
         fs::create_directory_symlink(h.dir() / "moved", h.messages());
       },
       "~/Library/Messages/Attachments/ab/photo.jpg", AtPath::file},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const LinkedHome linked;
    c.make(linked);
    const fs::path home = c.home(linked);
    const std::optional<fs::path> path = attachmentPath(c.filename, home);
    ASSERT_TRUE(path.has_value());
    EXPECT_EQ(lookAt(*path, home), c.at);
  }
}

}  // namespace
}  // namespace msgbridge
