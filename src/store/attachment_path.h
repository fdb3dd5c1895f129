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

// The file's absolute, lexically normal path: the stored filename with a
// leading "~" or "~/" taken as the home (no other "~" form is expanded), "."
// and ".." resolved by the text alone. Nothing when the home is not
// absolute, the path is not absolute, or it does not lie strictly inside
// the Messages folder, component by component (that folder itself, and a
// neighbour such as Library/MessagesX, are outside). The file system is not
// asked.
[[nodiscard]] std::optional<std::filesystem::path> attachmentPath(
    std::string_view filename, const std::filesystem::path& home);

// What is at such a path.
enum class AtPath {
  leadsOut,  // a symbolic link on the way (in the file or any parent folder)
             // leads outside the Messages folder, or the look-up failed
  noFile,    // inside, but no regular file there (nothing, a folder, a FIFO)
  file,      // inside, a regular file
};

// Looks at a path attachmentPath gave: both it and the Messages folder
// with every symbolic link of the parts that exist followed (so that a home
// that is itself reached through a link still holds its files), then stat
// on the path. Never opens or reads the file.
[[nodiscard]] AtPath lookAt(const std::filesystem::path& path, const std::filesystem::path& home);

}  // namespace msgbridge
