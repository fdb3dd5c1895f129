#include "platform/contacts.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>

#include "contacts/names.h"
#include "support/files.h"
#include "support/scoped_env.h"
#include "support/temp_dir.h"

namespace msgbridge {
namespace {

namespace fs = std::filesystem;
namespace authorization = platform::contactsAuthorization;
using testing::ScopedEnv;
using testing::TempDir;

// A home folder whose contacts folder holds the given files.
class ContactsHome {
 public:
  ContactsHome() : home_("HOME", dir_.path().string()) {}

  fs::path folder() const { return testing::cardsFolder(dir_.path()); }

  void write(const std::string& name, const std::string& text) const {
    testing::writeCards(dir_.path(), name, text);
  }

  const TempDir& dir() const { return dir_; }

 private:
  TempDir dir_;
  ScopedEnv home_;
};

std::string card(const std::string& lines) {
  return "BEGIN:VCARD\nVERSION:3.0\n" + lines + "END:VCARD\n";
}

TEST(ContactsTest, TheStatusIsWhatTheFolderAllows) {
  struct Case {
    const char* what;
    std::function<void(const ContactsHome&)> make;
    int status;
  };
  const Case cases[] = {
      {"no folder", [](const ContactsHome&) {}, authorization::notDetermined},
      {"a file where a parent folder should be",
       [](const ContactsHome& home) { std::ofstream(home.dir() / ".local") << "x"; },
       authorization::notDetermined},
      {"an empty folder", [](const ContactsHome& home) { fs::create_directories(home.folder()); },
       authorization::authorized},
      {"a folder reached through a link",
       [](const ContactsHome& home) {
         fs::create_directories(home.dir() / "elsewhere");
         fs::create_directories(home.folder().parent_path());
         fs::create_directory_symlink(home.dir() / "elsewhere", home.folder());
       },
       authorization::authorized},
      {"a file where the folder should be",
       [](const ContactsHome& home) {
         fs::create_directories(home.folder().parent_path());
         std::ofstream(home.folder()) << "x";
       },
       authorization::denied},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ContactsHome home;
    c.make(home);
    EXPECT_EQ(platform::systemContacts().authorizationStatus(), c.status);
  }
}

// There is nobody to ask: the request ends before it returns, and changes
// nothing.
TEST(ContactsTest, AnAccessRequestEndsAtOnce) {
  ContactsHome home;
  bool ended = false;
  platform::systemContacts().connect()->requestAccess([&] { ended = true; });
  EXPECT_TRUE(ended);
  EXPECT_EQ(platform::systemContacts().authorizationStatus(), authorization::notDetermined);
}

TEST(ContactsTest, CardsAreReadAsWritten) {
  ContactsHome home;
  home.write("people.vcf",
             "\xEF\xBB\xBF"
             "BEGIN:VCARD\r\nVERSION:3.0\r\n"
             "FN:Doe\\, Jane\\; \\\\the first\\\\\r\n"
             "N:Doe;Jane;;;\r\n"
             "EMAIL;TYPE=INTERNET:Jane.Doe@Example.com\r\n"
             "item1.TEL;TYPE=cell:+1 (555) 123-4567\r\n"
             "END:VCARD\r\n"
             "begin:vcard\r\nversion:4.0\r\n"
             "fn:Folded \r\n Name\r\n"
             "item2.email;type=work:fold@exa\r\n\tmple.com\r\n"
             "TEL;VALUE=uri;TYPE=\"voice,cell\":tel:+44-20-7946-0958;ext=12\r\n"
             "end:vcard\r\n");
  home.write("more.vcf", card("N:Smith;John;Q.;Dr.;Jr.\nEMAIL:john@example.com\n"
                              "TEL;X-LABEL=\"Home: main; old\":+33 1 23 45 67 89\n") +
                             card("FN:Line\\nBreak\\NAgain\nEMAIL:lines@example.com\n") +
                             card("N:Solo;;;;\nEMAIL:solo@example.com\n") +
                             card("N:van der Berg\\, Sr.;Anna,Maria;;;\nEMAIL:anna@example.com\n") +
                             card("FN:\nN:Roe;Rita;;;\nEMAIL:rita@example.com\n") +
                             card("FN:\nN:;;;;\nEMAIL:nameless@example.com\n") +
                             card("FN:Bad \xFF byte\nEMAIL:bad@example.com\n") +
                             "BEGIN:VCARD\nVERSION:3.0\nFN:Cut Short\nEMAIL:cut@example.com\n");
  home.write("notes.txt", card("FN:Not A Card File\nEMAIL:other@example.com\n"));
  fs::create_directory(home.folder() / "folder.vcf");
  fs::create_symlink(home.folder() / "missing", home.folder() / "dangling.vcf");
  ASSERT_EQ(::mkfifo((home.folder() / "pipe.vcf").c_str(), 0600), 0);  // opening it would block

  const std::pair<const char*, std::optional<std::string>> cases[] = {
      {"jane.doe@example.com", "Doe, Jane; \\the first\\"},
      {"JANE.DOE@EXAMPLE.COM", "Doe, Jane; \\the first\\"},
      {"jane.doe@example.co", std::nullopt},
      {"+15551234567", "Doe, Jane; \\the first\\"},
      {"fold@example.com", "Folded Name"},
      {"+44 20 7946 0958", "Folded Name"},
      {"john@example.com", "John Smith"},
      {"+33123456789", "John Smith"},
      {"lines@example.com", "Line\nBreak\nAgain"},
      {"solo@example.com", "Solo"},
      {"anna@example.com", "Anna Maria van der Berg, Sr."},
      {"rita@example.com", "Rita Roe"},
      {"nameless@example.com", std::nullopt},
      {"bad@example.com", "Bad \xEF\xBF\xBD byte"},
      {"cut@example.com", std::nullopt},
      {"other@example.com", std::nullopt},
  };
  Names names(Asking::never);
  for (const auto& [handle, name] : cases) {
    EXPECT_EQ(names.name(handle), name) << handle;
  }
}

TEST(ContactsTest, TheFirstCardIsByFileNameBytesThenPlaceInTheFile) {
  struct Case {
    const char* what;
    std::vector<std::pair<std::string, std::string>> files;
    const char* name;
  };
  const std::string shared = "EMAIL:shared@example.com\nTEL:+1 555 123 4567\n";
  const Case cases[] = {
      {"capitals sort first",
       {{"b.vcf", card("FN:Lower B\n" + shared)},
        {"a.vcf", card("FN:Lower A\n" + shared)},
        {"B.vcf", card("FN:Upper B\n" + shared)}},
       "Upper B"},
      {"digits are not numbers",
       {{"9.vcf", card("FN:Nine\n" + shared)}, {"10.vcf", card("FN:Ten\n" + shared)}},
       "Ten"},
      {"cards in file order",
       {{"one.vcf", card("FN:First\n" + shared) + card("FN:Second\n" + shared)}},
       "First"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ContactsHome home;
    for (const auto& [file, text] : c.files) home.write(file, text);
    Names names(Asking::never);
    EXPECT_EQ(names.name("shared@example.com"), c.name);
    EXPECT_EQ(names.name("555-123-4567"), c.name);
  }
}

// The folder is read when the connection is made, not at every search.
TEST(ContactsTest, AConnectionKeepsTheFolderAsItWas) {
  ContactsHome home;
  home.write("a.vcf", card("FN:Early\nEMAIL:early@example.com\n"));
  Names names(Asking::never);
  home.write("b.vcf", card("FN:Late\nEMAIL:late@example.com\n"));
  fs::remove(home.folder() / "a.vcf");
  EXPECT_EQ(names.name("early@example.com"), "Early");
  EXPECT_EQ(names.name("late@example.com"), std::nullopt);
}

TEST(ContactsTest, PhoneNumbersMatchByMeaning) {
  struct Case {
    const char* locale;
    const char* stored;
    const char* handle;
    bool same;
  };
  const Case cases[] = {
      {"C", "+1 (555) 123-4567", "+15551234567", true},
      {"C", "+15551234567", "555-123-4567", true},
      {"C", "555-123-4567", "+1 (555) 123-4567", true},
      {"C", "555.123.4567", "(555) 123 4567", true},
      {"C", "+1 555 123 4567", "+44 555 123 4567", false},
      {"C", "+1 555 123 4567", "+1 555 123 4568", false},
      {"C", "555-123-4567", "555-123-4568", false},
      {"C", "555-123-4567", "555-123-456", false},
      {"C", "07700 900123", "+44 7700 900123", false},  // no region to read the 0 in
      {"en_GB.UTF-8", "07700 900123", "+44 7700 900123", true},
      {"en_GB.UTF-8", "+44 7700 900123", "07700-900-123", true},
      {"en_GB.UTF-8", "555-123-4567", "+1 (555) 123-4567", true},
      {"en_GB.UTF-8", "+15551234567", "555-123-4567", true},
      {"de_DE.UTF-8", "030 1234567", "+49 30 1234567", true},
      {"pt_BR.UTF-8", "555-123-4567", "+15551234567", true},
      {"pt_BR.UTF-8", "+1 (555) 123-4567", "555-123-4567", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.locale) + ": " + c.stored + " / " + c.handle);
    ContactsHome home;
    ScopedEnv locale("LC_ALL", c.locale);
    home.write("a.vcf", card(std::string("FN:Match\nTEL:") + c.stored + "\n"));
    EXPECT_EQ(Names(Asking::never).name(c.handle), c.same ? std::optional<std::string>("Match") : std::nullopt);
  }
}

}  // namespace
}  // namespace msgbridge
