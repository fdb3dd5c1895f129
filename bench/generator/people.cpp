// The people of the store and the words of their texts.

#include <array>
#include <cctype>
#include <cstdio>
#include <string>
#include <string_view>
#include <utility>

#include "generator.h"
#include "words.h"

namespace msgbridge::bench {

std::string Generator::newPhone(Kind kind) {
  for (;;) {
    std::string id;
    switch (kind) {
      case Kind::usPhone:
      case Kind::usNational: {
        // The last part first: see Random.
        const int line = static_cast<int>(random_.below(10000));
        const int exchange = static_cast<int>(random_.between(200, 999));
        const int area = static_cast<int>(random_.between(201, 989));
        char digits[16];
        std::snprintf(digits, sizeof digits, "%03d%03d%04d", area, exchange, line);
        id = (kind == Kind::usPhone ? "+1" : "") + std::string(digits);
        break;
      }
      case Kind::intlPhone: {
        static constexpr std::array<std::string_view, 5> prefixes{"+447", "+4915", "+336", "+919",
                                                                  "+3465"};
        id = std::string(random_.pick(prefixes));
        while (id.size() < 13) id += static_cast<char>('0' + random_.below(10));
        break;
      }
      case Kind::shortCode:
        id = std::to_string(random_.between(10000, 999999));
        break;
      default:
        fail("not a phone kind");
    }
    if (ids_.insert(id).second) return id;
  }
}

// Groups of 16 hexadecimal digits, each drawn in front of those before it.
std::string Generator::randomHex(int groups) {
  std::string digits;
  for (int i = 0; i < groups; ++i) digits = hex(random_.next(), 16) + digits;
  return digits;
}

Bytes Generator::randomBytes(std::size_t size) {
  Bytes bytes(size);
  for (std::uint8_t& byte : bytes) byte = static_cast<std::uint8_t>(random_.next());
  return bytes;
}

std::size_t Generator::addPerson(Kind kind) {
  Person p;
  p.kind = kind;
  p.first = random_.pick(firstNames);
  p.last = random_.pick(lastNames);
  switch (kind) {
    case Kind::email:
      for (int n = 0;; ++n) {
        // The last part first: see Random.
        const std::string domain(random_.pick(mailDomains));
        const std::string number =
            n > 0 || random_.chance(0.3) ? std::to_string(random_.below(1000)) : "";
        const char* dot = random_.chance(0.5) ? "." : "";
        p.id = mailPart(p.first) + dot + mailPart(p.last) + number + "@" + domain;
        if (ids_.insert(p.id).second) break;
      }
      break;
    case Kind::business:
      p.id = "urn:biz:" + guidFor(7, people_.size(), key_);
      for (char& c : p.id) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      break;
    default:
      p.id = newPhone(kind);
  }
  people_.push_back(std::move(p));
  return people_.size() - 1;
}

std::string Generator::text(std::size_t words) {
  std::string out;
  for (std::size_t i = 0; i < words; ++i) {
    if (!out.empty()) out += ' ';
    out += random_.pick(vocabulary);
    if (random_.chance(0.04)) out += random_.chance(0.5) ? "," : ".";
  }
  if (!out.empty() && random_.chance(0.2))
    out[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(out[0])));
  if (random_.chance(0.18)) {
    for (std::uint64_t n = 1 + random_.below(3); n > 0; --n) {
      out += random_.chance(0.3) ? "" : " ";
      out += random_.pick(emoji);
    }
  }
  return out;
}

}  // namespace msgbridge::bench
