#include "store/message_attachments.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <numeric>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "support/schema_edit.h"
#include "support/store_fixture.h"
#include "support/temp_dir.h"

namespace msgbridge {

// A file as the reply would show it, in the tests' reports.
static void PrintTo(const Attachment& file, std::ostream* out) {
  const auto text = [](const auto& value) {
    if (!value) return std::string("null");
    if constexpr (std::is_same_v<std::decay_t<decltype(*value)>, std::string>) {
      return "\"" + *value + "\"";
    } else {
      return std::to_string(*value);
    }
  };
  *out << "{name " << text(file.name) << ", type " << text(file.type) << ", bytes "
       << text(file.bytes) << ", path " << text(file.path) << ", onDisk " << file.onDisk
       << ", state " << stateText(file.state) << "}";
}

namespace {

namespace fs = std::filesystem;
using testing::AttachmentRow;
using testing::schemaWith;
using testing::StoreFixture;
using testing::TempDir;
using State = Attachment::State;

const std::string photoPath = "~/Library/Messages/Attachments/ab/11/IMG_0001.heic";

// A home whose store holds one conversation, written as Messages writes it
// and read as the tool reads it.
class FilesStore {
 public:
  explicit FilesStore(std::string_view schema = testing::storeSchema)
      : fixture_(StoreFixture::inHome(home_.path(), schema)),
        chat_(fixture_.addChat("+15551234567")) {}

  // A message of the conversation, its text the placeholder files stand for.
  std::int64_t message() {
    return fixture_.addMessage(chat_, {.text = "\xEF\xBF\xBC", .date = ++date_});
  }
  std::int64_t file(std::int64_t message, const AttachmentRow& file = {}) {
    return fixture_.addAttachment(message, file);
  }
  void exec(const std::string& sql) { fixture_.exec(sql); }
  // Writes a file at that path under the home.
  void put(const std::string& relative) {
    fs::create_directories((home_ / relative).parent_path());
    std::ofstream(home_ / relative) << "bytes";
  }
  fs::path home() const { return home_.path(); }
  // The path the reply gives for one under the home.
  std::string under(const std::string& relative) const { return (home_ / relative).string(); }

  // The tool's connection, opened as the tool opens it on first use.
  const Texts& texts() {
    if (!texts_) texts_.emplace(testing::openedAt(fixture_.file()));
    return *texts_;
  }
  std::vector<std::vector<Attachment>> of(const std::vector<std::int64_t>& ids) {
    return MessageAttachments(texts(), home().string()).of(ids);
  }
  // The files of the one message.
  std::vector<Attachment> filesOf(std::int64_t id) { return of(std::vector{id}).front(); }

 private:
  TempDir home_;
  StoreFixture fixture_;
  std::int64_t chat_;
  std::int64_t date_ = 0;
  std::optional<Texts> texts_;
};

// What a received file says of itself: its name, its kind, its size, what
// Messages has of it.
Attachment described(std::optional<std::string> name, std::optional<std::string> type,
                     std::optional<std::int64_t> bytes, State state = State::ready) {
  Attachment file;
  file.name = std::move(name);
  file.type = std::move(type);
  file.bytes = bytes;
  file.state = state;
  return file;
}

// The file apart from where it is: those columns have a test of their own.
Attachment withoutPlace(Attachment file) {
  file.path.reset();
  file.onDisk = false;
  return file;
}

TEST(MessageAttachmentsTest, EachFileDescribedFromItsColumns) {
  struct Case {
    const char* name;
    AttachmentRow row;
    Attachment expected;
  };
  const std::optional<std::string> none;
  // clang-format off
  const std::vector<Case> cases = {
      {"every column", {}, described("IMG_0001.heic", "image/heic", 1843200)},
      {"the name sent with over the stored one",
       {.filename = "~/Library/Messages/Attachments/ab/11/5F2C.heic", .transferName = "Beach.heic"},
       described("Beach.heic", "image/heic", 1843200)},
      {"no name sent with: the path's last part", {.transferName = none},
       described("IMG_0001.heic", "image/heic", 1843200)},
      {"an empty name sent with: the path's last part", {.transferName = ""},
       described("IMG_0001.heic", "image/heic", 1843200)},
      {"a path without folders", {.filename = "IMG_0001.heic", .transferName = none},
       described("IMG_0001.heic", "image/heic", 1843200)},
      {"a path ending in a slash", {.filename = "~/Library/Messages/x/", .transferName = none},
       described(none, "image/heic", 1843200)},
      {"neither name nor path", {.filename = none, .transferName = none},
       described(none, "image/heic", 1843200)},
      {"the MIME type over the identifier's", {.uti = "public.jpeg", .mimeType = "image/heic"},
       described("IMG_0001.heic", "image/heic", 1843200)},
      {"no MIME type: a voice note by its identifier",
       {.filename = "~/Library/Messages/Attachments/cd/22/Audio Message.caf",
        .uti = "com.apple.coreaudio-format", .mimeType = none, .transferName = "Audio Message.caf"},
       described("Audio Message.caf", "audio/x-caf", 1843200)},
      {"an empty MIME type: by the identifier", {.uti = "com.apple.quicktime-movie", .mimeType = ""},
       described("IMG_0001.heic", "video/quicktime", 1843200)},
      {"application/octet-stream: by the identifier",
       {.uti = "com.apple.coreaudio-format", .mimeType = "application/octet-stream"},
       described("IMG_0001.heic", "audio/x-caf", 1843200)},
      {"application/octet-stream in another letter case: by the identifier",
       {.uti = "public.jpeg", .mimeType = "Application/Octet-Stream"},
       described("IMG_0001.heic", "image/jpeg", 1843200)},
      {"application/octet-stream, an identifier not in the table",
       {.uti = "com.apple.iwork.pages.sffpages", .mimeType = "application/octet-stream"},
       described("IMG_0001.heic", "application/octet-stream", 1843200)},
      {"application/octet-stream, no identifier",
       {.uti = none, .mimeType = "application/octet-stream"},
       described("IMG_0001.heic", "application/octet-stream", 1843200)},
      {"another MIME type of any kind over the identifier's",
       {.uti = "public.jpeg", .mimeType = "application/zip"},
       described("IMG_0001.heic", "application/zip", 1843200)},
      {"an identifier not in the table", {.uti = "com.apple.iwork.pages.sffpages", .mimeType = none},
       described("IMG_0001.heic", none, 1843200)},
      {"an identifier in another letter case", {.uti = "Public.JPEG", .mimeType = none},
       described("IMG_0001.heic", none, 1843200)},
      {"neither MIME type nor identifier", {.uti = none, .mimeType = none},
       described("IMG_0001.heic", none, 1843200)},
      {"no size", {.totalBytes = std::nullopt}, described("IMG_0001.heic", "image/heic", std::nullopt)},
      {"size 0", {.totalBytes = 0}, described("IMG_0001.heic", "image/heic", 0)},
      {"a size beyond 32 bits", {.totalBytes = 5'000'000'000},
       described("IMG_0001.heic", "image/heic", 5'000'000'000)},
      {"a negative size", {.totalBytes = -1}, described("IMG_0001.heic", "image/heic", std::nullopt)},
      {"NULL in every column",
       {.filename = none, .uti = none, .mimeType = none, .transferState = std::nullopt,
        .transferName = none, .totalBytes = std::nullopt, .hideAttachment = std::nullopt},
       described(none, none, std::nullopt, State::pending)},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FilesStore store;
    const std::int64_t message = store.message();
    store.file(message, c.row);
    const std::vector<Attachment> files = store.filesOf(message);
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(withoutPlace(files.front()), c.expected);
  }
}

// Columns that hold another kind than Messages writes read as absent.
TEST(MessageAttachmentsTest, ValuesOfAnotherKindReadAsAbsent) {
  FilesStore store;
  const std::int64_t message = store.message();
  store.file(message);
  store.exec(
      "UPDATE attachment SET transfer_name = X'41', filename = X'42', mime_type = X'43',"
      " uti = X'44', total_bytes = 2.5, transfer_state = 'done'");
  EXPECT_EQ(store.filesOf(message),
            std::vector{described(std::nullopt, std::nullopt, std::nullopt, State::pending)});
}

// transfer_state is IMCore's file transfer state: 5 finished, 6 and 7 failed
// (an error, a recoverable one), -1 to 4 on the way (archiving, waiting,
// accepted, preparing, transferring, finalizing).
TEST(MessageAttachmentsTest, TheStateIsWhatMessagesHasOfTheFile) {
  const std::vector<std::pair<std::optional<std::int64_t>, State>> cases = {
      {5, State::ready},    {6, State::failed},   {7, State::failed},
      {-1, State::pending}, {0, State::pending},  {1, State::pending},
      {2, State::pending},  {3, State::pending},  {4, State::pending},
      {8, State::pending},  {-2, State::pending}, {std::nullopt, State::pending},
  };
  for (const auto& [stored, state] : cases) {
    FilesStore store;
    const std::int64_t message = store.message();
    store.file(message, {.transferState = stored});
    const std::vector<Attachment> files = store.filesOf(message);
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(files.front().state, state) << (stored ? std::to_string(*stored) : "NULL");
  }
  EXPECT_EQ(stateText(State::ready), "ready");
  EXPECT_EQ(stateText(State::failed), "failed");
  EXPECT_EQ(stateText(State::pending), "pending");
}

// The path is given only inside the home's Messages folder, and whether a
// regular file is there now is looked up, never read.
TEST(MessageAttachmentsTest, ThePathOnlyInsideTheMessagesFolderAndWhetherTheFileIsThere) {
  struct Case {
    const char* name;
    std::function<void(FilesStore&)> make;
    std::optional<std::string> filename;
    std::optional<std::string> path;  // under the home
    bool onDisk;
  };
  const std::string stored = "Library/Messages/Attachments/ab/11/IMG_0001.heic";
  const auto put = [stored](FilesStore& store) { store.put(stored); };
  const auto nothing = [](FilesStore&) {};
  const std::vector<Case> cases = {
      {"on disk", put, "~/" + stored, stored, true},
      {"not downloaded", nothing, "~/" + stored, stored, false},
      {"a folder there",
       [stored](FilesStore& store) { fs::create_directories(store.home() / stored); },
       "~/" + stored, stored, false},
      {"stored absolute", put, "", stored, true},  // filename filled in below
      {"outside the Messages folder",
       [](FilesStore& store) { store.put("Documents/IMG_0001.heic"); }, "~/Documents/IMG_0001.heic",
       std::nullopt, false},
      {"a temporary folder", nothing, "/private/var/folders/xy/T/IMG_0001.heic", std::nullopt,
       false},
      {"climbing out", [](FilesStore& store) { store.put("Documents/IMG_0001.heic"); },
       "~/Library/Messages/../../Documents/IMG_0001.heic", std::nullopt, false},
      {"a link leading out",
       [stored](FilesStore& store) {
         store.put("Documents/IMG_0001.heic");
         fs::create_directories((store.home() / stored).parent_path());
         fs::create_symlink(store.home() / "Documents/IMG_0001.heic", store.home() / stored);
       },
       "~/" + stored, std::nullopt, false},
      {"no path", nothing, std::nullopt, std::nullopt, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FilesStore store;
    c.make(store);
    const std::int64_t message = store.message();
    std::optional<std::string> filename = c.filename;
    if (filename && filename->empty()) filename = store.under(stored);
    store.file(message, {.filename = filename});
    const std::vector<Attachment> files = store.filesOf(message);
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(files.front().path,
              c.path ? std::optional<std::string>(store.under(*c.path)) : std::nullopt);
    EXPECT_EQ(files.front().onDisk, c.onDisk);
    EXPECT_EQ(files.front().name, "IMG_0001.heic");  // the name does not need the path
  }
}

// What Messages never shows as a file of the message: those it hides, and
// the data of a link's preview.
TEST(MessageAttachmentsTest, HiddenFilesAndLinkPreviewsAreLeftOut) {
  struct Case {
    const char* name;
    AttachmentRow row;
    bool listed;
  };
  const std::string preview = "~/Library/Messages/Attachments/ef/33/5D1A.pluginPayloadAttachment";
  const std::vector<Case> cases = {
      {"hidden", {.hideAttachment = 1}, false},
      {"not hidden", {.hideAttachment = 0}, true},
      {"hidden NULL", {.hideAttachment = std::nullopt}, true},
      {"a link preview by its path", {.filename = preview, .transferName = std::nullopt}, false},
      {"a link preview by its name", {.transferName = "5D1A.pluginPayloadAttachment"}, false},
      {"a link preview's path, another name", {.filename = preview}, false},
      {"the suffix inside a name", {.transferName = "a.pluginPayloadAttachment.jpg"}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FilesStore store;
    const std::int64_t message = store.message();
    store.file(message, {.transferName = "before.jpg"});
    store.file(message, c.row);
    store.file(message, {.transferName = "after.jpg"});
    std::vector<std::string> names;
    for (const Attachment& file : store.filesOf(message)) names.push_back(file.name.value_or("-"));
    EXPECT_EQ(names.size(), c.listed ? 3u : 2u);
    EXPECT_EQ(names.front(), "before.jpg");
    EXPECT_EQ(names.back(), "after.jpg");
  }
}

// The names of each listed message's files.
std::vector<std::vector<std::string>> namesOf(const std::vector<std::vector<Attachment>>& lists) {
  std::vector<std::vector<std::string>> names;
  for (const std::vector<Attachment>& files : lists) {
    names.emplace_back();
    for (const Attachment& file : files) names.back().push_back(file.name.value_or("-"));
  }
  return names;
}

// One list per id asked, at its place: each message's files in the order
// Messages joined them, not by the files' own rows.
TEST(MessageAttachmentsTest, EachMessagesFilesInJoinOrderAtItsPlace) {
  FilesStore store;
  const std::int64_t first = store.message(), second = store.message(), plain = store.message(),
                     shared = store.message();
  const std::int64_t a = store.file(first, {.transferName = "a.jpg"});
  store.file(second, {.transferName = "b.mov"});
  const std::int64_t c = store.file(first, {.transferName = "c.pdf"});
  store.file(second, {.transferName = "d.vcf"});
  store.exec("INSERT INTO message_attachment_join VALUES (" + std::to_string(shared) + ", " +
             std::to_string(c) + "), (" + std::to_string(shared) + ", " + std::to_string(a) + ")");

  using Names = std::vector<std::vector<std::string>>;
  EXPECT_EQ(namesOf(store.of({first, second, plain, shared})),
            (Names{{"a.jpg", "c.pdf"}, {"b.mov", "d.vcf"}, {}, {"c.pdf", "a.jpg"}}));
  EXPECT_EQ(namesOf(store.of({shared, plain, 999, first, first})),
            (Names{{"c.pdf", "a.jpg"}, {}, {}, {"a.jpg", "c.pdf"}, {"a.jpg", "c.pdf"}}));
  EXPECT_EQ(namesOf(store.of(std::vector{plain})), (Names{{}}));
  EXPECT_EQ(namesOf(store.of(std::vector<std::int64_t>{})), Names{});
}

// More ids than one statement takes: every statement's files still come.
TEST(MessageAttachmentsTest, ManyIdsAreAskedInSeveralStatements) {
  FilesStore store;
  const std::int64_t message = store.message();
  store.file(message, {.transferName = "last.jpg"});
  std::vector<std::int64_t> ids(1200);
  std::iota(ids.begin(), ids.end(), message + 1);
  ids.back() = message;
  ids.front() = message;
  const std::vector<std::vector<Attachment>> lists = store.of(ids);
  ASSERT_EQ(lists.size(), ids.size());
  EXPECT_EQ(namesOf({lists.front()}), (std::vector<std::vector<std::string>>{{"last.jpg"}}));
  EXPECT_EQ(namesOf({lists.back()}), (std::vector<std::vector<std::string>>{{"last.jpg"}}));
  EXPECT_TRUE(lists[600].empty());
}

// A store without the tables or a column the statement names fails the
// statement, and so has no files to tell: every message gets an empty list,
// and nothing fails, even where the tables go after the object is made.
TEST(MessageAttachmentsTest, WithoutTheTablesOrAColumnEveryListIsEmpty) {
  {
    SCOPED_TRACE("without hide_attachment");
    FilesStore store;
    const std::int64_t message = store.message();
    store.file(message);
    store.exec("ALTER TABLE attachment RENAME COLUMN hide_attachment TO gone");
    EXPECT_EQ(store.of({message, message}), (std::vector<std::vector<Attachment>>(2)));
  }
  for (const std::string& schema : {schemaWith("CREATE TABLE attachment (", "CREATE TABLE gone ("),
                                    schemaWith("message_attachment_join", "gone")}) {
    FilesStore store(schema);
    EXPECT_EQ(store.of(std::vector{store.message()}), (std::vector<std::vector<Attachment>>(1)));
  }
  {
    SCOPED_TRACE("the table gone after the object is made");
    FilesStore store;
    const std::int64_t message = store.message();
    store.file(message);
    const MessageAttachments attachments(store.texts(), store.home().string());
    ASSERT_EQ(attachments.of(std::vector{message}).front().size(), 1u);
    store.exec("ALTER TABLE attachment RENAME TO attachment_gone");
    EXPECT_EQ(attachments.of(std::vector{message}), (std::vector<std::vector<Attachment>>(1)));
  }
}

}  // namespace
}  // namespace msgbridge
