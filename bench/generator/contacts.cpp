// The contacts folder: vCard files for many of the store's people, spelled
// as people type them, and for people the store does not know.

#include <cctype>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "generator.h"
#include "words.h"

namespace msgbridge::bench {
namespace {

// vCard text: folded at 75 octets, lines ending in CRLF.
void addLine(std::string& card, const std::string& line) {
  std::size_t at = 0;
  while (line.size() - at > 75) {
    std::size_t cut = at + 75;
    while (cut > at && (static_cast<unsigned char>(line[cut]) & 0xC0) == 0x80) --cut;
    card += line.substr(at, cut - at) + "\r\n ";
    at = cut;
  }
  card += line.substr(at) + "\r\n";
}

std::string escapeValue(std::string_view value) {
  std::string out;
  for (char c : value) {
    if (c == ',' || c == ';' || c == '\\') out += '\\';
    out += c;
  }
  return out;
}

}  // namespace

void Generator::writeContacts() {
  std::filesystem::path folder = o_.home / ".local" / "share" / "contacts";
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);

  // Cards for most people of one-to-one conversations, spelled as people
  // type them, and for people the store does not know.
  std::vector<std::size_t> known;
  for (const Chat& chat : chats_) {
    if (chat.style != oneToOne || chat.sms) continue;
    Kind k = people_[chat.people[0]].kind;
    if (k != Kind::business && k != Kind::shortCode && random_.chance(0.75))
      known.push_back(chat.people[0]);
  }
  std::string exported;  // one file holding several cards, as an export gives
  for (std::int64_t n = 0; n < o_.contacts; ++n) {
    std::size_t index = static_cast<std::size_t>(n) < known.size()
                            ? known[static_cast<std::size_t>(n)]
                            : addPerson(random_.chance(0.7) ? Kind::usPhone : Kind::email);
    const Person& p = people_[index];
    const bool four = random_.chance(0.3);
    std::string card;
    addLine(card, "BEGIN:VCARD");
    addLine(card, four ? "VERSION:4.0" : "VERSION:3.0");
    addLine(card, "UID:" + guidFor(6, static_cast<std::uint64_t>(n), key_));
    addLine(card, "N:" + escapeValue(p.last) + ";" + escapeValue(p.first) + ";;;");
    if (!random_.chance(0.05)) addLine(card, "FN:" + escapeValue(p.first + " " + p.last));
    auto phone = [&](const std::string& id) -> std::string {
      if (id.rfind("+1", 0) == 0 && id.size() == 12) {
        std::string a = id.substr(2, 3), b = id.substr(5, 3), c = id.substr(8);
        switch (random_.below(6)) {
          case 0:
            return "+1 (" + a + ") " + b + "-" + c;
          case 1:
            return a + "-" + b + "-" + c;
          case 2:
            return "(" + a + ") " + b + "-" + c;
          case 3:
            return "1 " + a + " " + b + " " + c;
          case 4:
            return "+1-" + a + "-" + b + "-" + c;
          default:
            return id;
        }
      }
      if (id.size() == 10 && id[0] != '+')
        return id.substr(0, 3) + "." + id.substr(3, 3) + "." + id.substr(6);
      return id.substr(0, 3) + " " + id.substr(3, 4) + " " + id.substr(7);
    };
    auto addPhone = [&](const std::string& id) {
      if (four) {
        // A tel URI holds a global number; dashes between a US number's groups.
        std::string uri = id.rfind("+1", 0) == 0 && id.size() == 12
                              ? "+1-" + id.substr(2, 3) + "-" + id.substr(5, 3) + "-" + id.substr(8)
                              : id;
        addLine(card, "TEL;VALUE=uri;TYPE=cell:tel:" + uri);
      } else {
        addLine(card, "TEL;TYPE=CELL:" + phone(id));
      }
    };
    auto addMail = [&](std::string id) {
      if (random_.chance(0.2))
        id[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(id[0])));
      addLine(card, four ? "EMAIL;TYPE=home:" + id : "EMAIL;TYPE=INTERNET:" + id);
    };
    if (p.kind == Kind::email) {
      addMail(p.id);
      if (random_.chance(0.4)) addPhone(newPhone(Kind::usPhone));
    } else {
      addPhone(p.id);
      if (random_.chance(0.3))
        addMail(mailPart(p.first) + "." + mailPart(p.last) + "@" +
                std::string(random_.pick(mailDomains)));
    }
    if (random_.chance(0.2)) addLine(card, "ORG:" + escapeValue(text(2)));
    addLine(card, "END:VCARD");
    if (n % 15 == 7) {
      exported += card;
    } else {
      std::ofstream(folder / (guidFor(6, static_cast<std::uint64_t>(n), key_) + ".vcf"),
                    std::ios::binary)
          << card;
    }
  }
  std::ofstream(folder / "exported.vcf", std::ios::binary) << exported;
}

}  // namespace msgbridge::bench
