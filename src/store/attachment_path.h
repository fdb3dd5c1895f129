#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

namespace msgbridge {

// Where an attachment's file is, as far as the tool will tell a host: only
// inside the Messages folder of the home (<home>/Library/Messages/), where
// Messages keeps the files it received and copied. The store's
// attachment.filename is written by Messages and by whatever synced into it;
// outgoing files can still point into a temporary folder, and a path may
// name any file at all. Two parts, as with the stored identifier: a rule on
// the text alone, and a look at the file system that follows links.

// The home's Messages folder by both names a stored path may give it: the
// home as given (what "~" stands for), and the folder with every symbolic
// link on the way to it followed (macOS keeps some homes and temporary
// folders behind links such as /var -> /private/var, and Messages stores
// whichever path it was handed).
struct MessagesFolder {
  std::filesystem::path home;                 // as given
  std::optional<std::filesystem::path> real;  // nothing: the links could not be followed
};

// The folder of that home, its links followed now as lookAt follows a
// file's (lstat and readlink on each component; nothing is opened). real is
// nothing for a home that is not absolute, or where following cannot
// finish: more than 40 links (a loop among them), or a failed look-up other
// than a missing component.
[[nodiscard]] MessagesFolder messagesFolderOf(const std::filesystem::path& home);

// The file's absolute, lexically normal path: the stored filename with a
// leading "~" or "~/" taken as the home (no other "~" form is expanded), "."
// and ".." resolved by the text alone. Nothing when the home is not
// absolute, the path is not absolute, or it lies strictly inside neither
// <home>/Library/Messages (lexically normal) nor the folder's real path,
// component by component (the folder itself, and a neighbour such as
// Library/MessagesX, are outside). The file system is not asked.
[[nodiscard]] std::optional<std::filesystem::path> attachmentPath(std::string_view filename,
                                                                  const MessagesFolder& folder);

// What is at such a path.
enum class AtPath {
  leadsOut,  // once links are followed the path is not strictly inside the
             // folder's real path, or the look could not finish: more than
             // 40 links (a loop among them), a failed look-up other than a
             // missing component, or a folder without a real path
  noFile,    // inside, but no regular file there (nothing, a folder, a FIFO)
  file,      // inside, a regular file
};

// Looks at a path attachmentPath gave: every symbolic link on the way is
// followed, in the file and in any parent folder, whether or not its target
// exists, a relative target read from the link's own folder; once a
// component is missing the rest is taken by the text. Then stat on where
// that leads. Never opens or reads the file. What is looked at can change
// before a host opens it: this tells where the path leads now.
[[nodiscard]] AtPath lookAt(const std::filesystem::path& path, const MessagesFolder& folder);

}  // namespace msgbridge
