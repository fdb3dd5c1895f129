#include "store/attachment_path.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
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
// by either of its names, judged after "~" is expanded and "." and ".." are
// resolved.
TEST(AttachmentPathTest, OnlyInsideTheHomesMessagesFolderByTheTextAlone) {
  struct Case {
    const char* filename;
    std::optional<std::string> path;
    fs::path home = "/Users/ada";
    std::optional<fs::path> real = std::nullopt;  // the folder's real path, where links were followed
  };
  const std::string inside = "/Users/ada/Library/Messages/";
  // The home behind a link, as macOS keeps /var behind /private/var.
  const fs::path real = "/private/Users/ada/Library/Messages";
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
      // The folder's real path is its other name, given as stored; "~" is
      // still the home as given.
      {"/private/Users/ada/Library/Messages/a.jpg",
       "/private/Users/ada/Library/Messages/a.jpg",     "/Users/ada", real},
      {"/private/Users/ada/Library/Messages/x/../a.jpg",
       "/private/Users/ada/Library/Messages/a.jpg",     "/Users/ada", real},
      {"/Users/ada/Library/Messages/a.jpg",             inside + "a.jpg", "/Users/ada", real},
      {"~/Library/Messages/a.jpg",                      inside + "a.jpg", "/Users/ada", real},
      {"/private/Users/ada/Library/Messages/",          std::nullopt, "/Users/ada", real},
      {"/private/Users/ada/Library/MessagesX/a.jpg",    std::nullopt, "/Users/ada", real},
      {"/private/Users/ada/Library/Mail/a.emlx",        std::nullopt, "/Users/ada", real},
      {"/private/Users/ada/Library/Messages/a.jpg",     std::nullopt},  // not followed
  };
  // clang-format on
  for (const Case& c : cases) {
    const std::optional<fs::path> path =
        attachmentPath(c.filename, MessagesFolder{.home = c.home, .real = c.real});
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

// Links link1, link2, ... in the folder, each to the next, the last to the
// target.
void chain(const fs::path& folder, int links, const fs::path& target) {
  for (int n = 1; n < links; ++n) {
    fs::create_symlink("link" + std::to_string(n + 1), folder / ("link" + std::to_string(n)));
  }
  fs::create_symlink(target, folder / ("link" + std::to_string(links)));
}

// The same rule once links are followed: a link on the way that leads out
// of the Messages folder, the file's own or a parent folder's, whether or
// not its target exists yet, leaves the file out; one that stays inside, or
// a home reached through a link, keeps it. Only a regular file is one.
TEST(AttachmentPathTest, LinksAreFollowedBothWays) {
  struct Case {
    const char* name;
    std::function<void(const LinkedHome&)> make;
    // "~/" for the home the case looks from; anything else is taken under
    // the temporary folder and stored absolute.
    const char* filename;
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
      // Links whose targets do not exist yet lead where they will once made.
      {"a dangling link to a file outside",
       [](const LinkedHome& h) {
         fs::create_symlink(h.elsewhere() / "later.txt", h.messages() / "Attachments/out.jpg");
       },
       "~/Library/Messages/Attachments/out.jpg", AtPath::leadsOut},
      {"a dangling relative link leading out",
       [](const LinkedHome& h) {
         fs::create_symlink("../../../../outside.jpg", h.messages() / "Attachments/up.jpg");
       },
       "~/Library/Messages/Attachments/up.jpg", AtPath::leadsOut},
      {"a dangling link inside",
       [](const LinkedHome& h) {
         fs::create_symlink("ab/later.jpg", h.messages() / "Attachments/soon.jpg");
       },
       "~/Library/Messages/Attachments/soon.jpg", AtPath::noFile},
      {"a link to a dangling link leading out",
       [](const LinkedHome& h) {
         fs::create_symlink("two.jpg", h.messages() / "Attachments/one.jpg");
         fs::create_symlink(h.elsewhere() / "later.txt", h.messages() / "Attachments/two.jpg");
       },
       "~/Library/Messages/Attachments/one.jpg", AtPath::leadsOut},
      {"a parent folder a dangling link leading out",
       [](const LinkedHome& h) {
         fs::create_directory_symlink(h.dir() / "nowhere", h.messages() / "Attachments/cd");
       },
       "~/Library/Messages/Attachments/cd/a.jpg", AtPath::leadsOut},
      // Past a folder not made yet and back: ".." climbs out of it once it
      // is made, onto a link leading out.
      {"past a missing folder onto a link leading out",
       [](const LinkedHome& h) {
         fs::create_symlink(h.elsewhere() / "secret.txt", h.messages() / "Attachments/out.jpg");
         fs::create_symlink("later/../out.jpg", h.messages() / "Attachments/round.jpg");
       },
       "~/Library/Messages/Attachments/round.jpg", AtPath::leadsOut},
      // A look that cannot finish leads nowhere the tool can vouch for.
      {"a link loop",
       [](const LinkedHome& h) {
         fs::create_symlink("loop2.jpg", h.messages() / "Attachments/loop1.jpg");
         fs::create_symlink("loop1.jpg", h.messages() / "Attachments/loop2.jpg");
       },
       "~/Library/Messages/Attachments/loop1.jpg", AtPath::leadsOut},
      {"40 links inside",
       [](const LinkedHome& h) {
         chain(h.messages() / "Attachments", 40, h.messages() / "Attachments/ab/photo.jpg");
       },
       "~/Library/Messages/Attachments/link1", AtPath::file},
      {"41 links inside",
       [](const LinkedHome& h) {
         chain(h.messages() / "Attachments", 41, h.messages() / "Attachments/ab/photo.jpg");
       },
       "~/Library/Messages/Attachments/link1", AtPath::leadsOut},
      {"a file taken as a folder", [](const LinkedHome&) {},
       "~/Library/Messages/Attachments/ab/photo.jpg/a.jpg", AtPath::leadsOut},
      // Messages may store the home's real path where the home is reached
      // through a link.
      {"the home behind a link, the file stored under the real home",
       [](const LinkedHome& h) { fs::create_directory_symlink("home", h.dir() / "homelink"); },
       "home/Library/Messages/Attachments/ab/photo.jpg", AtPath::file,
       [](const LinkedHome& h) { return h.dir() / "homelink"; }},
      {"the home behind a link, the file stored under the link",
       [](const LinkedHome& h) { fs::create_directory_symlink("home", h.dir() / "homelink"); },
       "homelink/Library/Messages/Attachments/ab/photo.jpg", AtPath::file,
       [](const LinkedHome& h) { return h.dir() / "homelink"; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const LinkedHome linked;
    c.make(linked);
    const MessagesFolder folder = messagesFolderOf(c.home(linked));
    const std::string filename = std::string_view(c.filename).starts_with("~/")
                                     ? std::string(c.filename)
                                     : (linked.dir() / c.filename).string();
    const std::optional<fs::path> path = attachmentPath(filename, folder);
    ASSERT_TRUE(path.has_value());
    EXPECT_EQ(lookAt(*path, folder), c.at);
  }
}

}  // namespace
}  // namespace msgbridge
