// The files of the messages that carry them, as Messages records them: a row
// each in `attachment`, joined to its message after the message is written
// (the store's trigger then flags the message), its path under
// ~/Library/Messages/Attachments, two hashed folders deep and then a folder
// of its own. Most files are absent, as on a Mac that offloaded its old
// files or never downloaded them; the newest of the heavy conversations' are
// there, as small stand-ins. A sticker tapback's row carries its sticker.

#include <array>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>

#include "generator.h"
#include "words.h"

namespace msgbridge::bench {

using testing::Database;

namespace {

// A kind of file people send, with its share of the files.
struct FileKind {
  double share;
  std::string_view uti, mime;  // an empty MIME type is NULL
  std::string_view name;       // "#" stands for four digits; empty: a document's name
  std::string_view extension;
  std::int64_t minBytes, maxBytes;
};

// clang-format off
constexpr std::array<FileKind, 9> kinds{{
    {0.40, "public.heic", "image/heic", "IMG_#", ".HEIC", 800000, 4500000},
    {0.20, "public.jpeg", "image/jpeg", "IMG_#", ".jpeg", 150000, 3000000},
    {0.08, "public.png", "image/png", "IMG_#", ".PNG", 200000, 2500000},
    {0.05, "com.compuserve.gif", "image/gif", "giphy", ".gif", 300000, 6000000},
    {0.08, "com.apple.quicktime-movie", "video/quicktime", "IMG_#", ".MOV", 2000000, 90000000},
    {0.04, "public.mpeg-4", "video/mp4", "video", ".mp4", 1000000, 40000000},
    {0.08, "com.apple.coreaudio-format", "audio/x-caf", "Audio Message", ".caf", 20000, 600000},
    {0.04, "com.adobe.pdf", "application/pdf", "", ".pdf", 40000, 5000000},
    {0.03, "public.vcard", "text/vcard", "", ".vcf", 300, 90000},
}};
// clang-format on
constexpr std::size_t voiceNote = 6, pdf = 7;

constexpr std::array<std::string_view, 6> documents{"Invoice",         "Boarding Pass", "Menu",
                                                    "Lease Agreement", "Tickets",       "Résumé"};

// A link's preview, as Messages keeps it beside the link's message: a file
// of its own kind, with no MIME type and (here) no UTI, shown as the link's
// card, never hidden, so a reader tells it apart by its name alone.
constexpr std::string_view previewExtension = ".pluginPayloadAttachment";

// The newest messages of a heavy conversation whose files may be on disk.
constexpr std::int64_t newestOnDisk = 200;

}  // namespace

AttachmentInsert Generator::prepareAttachments(Database& db) {
  return {db.prepare("INSERT INTO attachment (ROWID, guid, created_date, filename, uti,"
                     " mime_type, transfer_state, is_outgoing, transfer_name, total_bytes,"
                     " is_sticker, hide_attachment, ck_sync_state, original_guid)"
                     " VALUES (:rowid, :guid, :created, :filename, :uti, :mime, :state,"
                     " :outgoing, :name, :bytes, :sticker, :hidden, 1, :guid)"),
          db.prepare("INSERT INTO message_attachment_join (message_id, attachment_id)"
                     " VALUES (:message, :attachment)")};
}

void Generator::writeAttachments(AttachmentInsert& insert, const DrawnMessage& message,
                                 std::size_t index) {
  const MessageRow& m = message.row;
  const Chat& chat = chats_[planned_[index].second];
  const bool preview = m.balloonBundleId.has_value();
  const bool newest = chat.heavy && chat.count - chat.written < newestOnDisk;
  for (int k = 0; k < message.files; ++k) {
    const std::int64_t rowid = ++attachments_;
    // The archive of the message names its first transfer by this GUID.
    const std::string guid =
        "at_" + std::to_string(k) + "_" + guidFor(3, static_cast<std::uint64_t>(m.rowid), key_);
    std::string name;
    std::optional<std::string_view> uti, mime;
    std::int64_t bytes = 0, state = 5, hidden = 0;
    if (preview) {
      name = guidFor(11, static_cast<std::uint64_t>(rowid), key_) + std::string(previewExtension);
      bytes = random_.between(2000, 60000);
    } else if (message.sticker) {  // the image a sticker tapback lays on the bubble
      name = guidFor(12, static_cast<std::uint64_t>(rowid), key_) + ".heic";
      uti = "public.heic";
      mime = "image/heic";
      bytes = random_.between(20000, 400000);
    } else {
      const double pick = random_.unit();
      std::size_t kind = 0;
      for (double below = kinds[0].share; pick >= below && kind + 1 < kinds.size();) {
        below += kinds[++kind].share;
      }
      const FileKind& f = kinds[kind];
      uti = f.uti;
      // Voice notes mostly come without a MIME type; their UTI tells the kind.
      if (kind != voiceNote || random_.chance(0.3)) mime = f.mime;
      if (!f.name.empty() && f.name.back() == '#') {
        char digits[8];
        std::snprintf(digits, sizeof digits, "%04d", static_cast<int>(random_.below(10000)));
        name = std::string(f.name.substr(0, f.name.size() - 1)) + digits;
      } else if (!f.name.empty()) {
        name = f.name;
      } else if (kind == pdf) {
        name = random_.pick(documents);
      } else {  // a contact card, named after the person; the last part first: see Random
        const std::string last(random_.pick(lastNames));
        name = std::string(random_.pick(firstNames)) + " " + last;
      }
      name += f.extension;
      bytes = random_.between(f.minBytes, f.maxBytes);
      // Mostly complete; some offloaded or never downloaded (0), a few
      // failed (6) or still arriving.
      const double s = random_.unit();
      state = s < 0.93 ? 5 : s < 0.975 ? 0 : s < 0.99 ? 6 : random_.between(1, 4);
      hidden = random_.chance(0.015) ? 1 : 0;
    }
    // Messages files each transfer in a folder of its own, under two levels
    // of folders picked by a hash (two hexadecimal digits, then 00 to 15).
    const std::uint64_t hash = scramble(key_ ^ static_cast<std::uint64_t>(rowid));
    std::string hashed = hex(hash >> 56, 2) + "/";
    for (char& c : hashed) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    char second[4];
    std::snprintf(second, sizeof second, "%02d", static_cast<int>(hash >> 52 & 15));
    const std::string folder = "Library/Messages/Attachments/" + hashed + second + "/" +
                               guidFor(10, static_cast<std::uint64_t>(rowid), key_);
    insert.row.bind(":rowid", rowid)
        .bind(":guid", guid)
        .bind(":created", planned_[index].first / nanos)
        .bind(":filename", "~/" + folder + "/" + name)
        .bind(":uti", uti)
        .bind(":mime", mime)
        .bind(":state", state)
        .bind(":outgoing", m.isFromMe)
        .bind(":name", name)
        .bind(":bytes", bytes)
        .bind(":sticker", message.sticker ? 1 : 0)
        .bind(":hidden", hidden)
        .run();
    insert.join.bind(":message", m.rowid).bind(":attachment", rowid).run();
    if (newest && state == 5 && random_.chance(0.75)) {
      const std::filesystem::path at = o_.home / folder;
      std::filesystem::create_directories(at);
      std::ofstream(at / name, std::ios::binary) << guid << "\n";
    }
  }
}

}  // namespace msgbridge::bench
