#pragma once
// Leaf: includes nothing of the project, and its source only other leaves.

#include <array>
#include <optional>
#include <string_view>

namespace msgbridge {

// Messages records a file's kind as a uniform type identifier (attachment.uti)
// and leaves its MIME type (attachment.mime_type) NULL for some files, voice
// notes among them. The kinds people send most, by identifier, with the MIME
// type a host can act on.
//
// The identifiers as Apple's documentation declares them: UTType (framework
// Uniform Type Identifiers: jpeg, png, heic, gif, quickTimeMovie,
// mpeg4Movie, mp3, mpeg4Audio, pdf, vCard, plainText, utf8PlainText) and
// AVFileType (caf: com.apple.coreaudio-format, Messages' voice notes; m4a:
// com.apple.m4a-audio). The MIME types are IANA's, save Core Audio's, which
// has none registered and goes by audio/x-caf.
struct UtiMime {
  std::string_view uti;
  std::string_view mime;
};

inline constexpr std::array<UtiMime, 14> utiMimes{{
    {"public.jpeg", "image/jpeg"},
    {"public.png", "image/png"},
    {"public.heic", "image/heic"},
    {"com.compuserve.gif", "image/gif"},
    {"com.apple.quicktime-movie", "video/quicktime"},
    {"public.mpeg-4", "video/mp4"},
    {"com.apple.coreaudio-format", "audio/x-caf"},
    {"public.mp3", "audio/mpeg"},
    {"com.apple.m4a-audio", "audio/mp4"},
    {"public.mpeg-4-audio", "audio/mp4"},
    {"com.adobe.pdf", "application/pdf"},
    {"public.vcard", "text/vcard"},
    {"public.plain-text", "text/plain"},
    {"public.utf8-plain-text", "text/plain"},
}};

// The MIME type of a file of that identifier (letter case counts); nothing
// for any other.
constexpr std::optional<std::string_view> mimeOfUti(std::string_view uti) {
  for (const UtiMime& known : utiMimes) {
    if (known.uti == uti) return known.mime;
  }
  return std::nullopt;
}

}  // namespace msgbridge
