#include "app/request.h"

#include <gtest/gtest.h>

#include "app/reply.h"

namespace msgbridge {
namespace {

// All the bytes of a literal, zero bytes inside it included.
template <std::size_t size>
constexpr std::string_view whole(const char (&literal)[size]) {
  return {literal, size - 1};
}

TEST(RequestTest, OnlyAJsonObjectIsARequest) {
  struct Case {
    std::string_view bytes;
    std::optional<Request> expected;
  };
  const Case cases[] = {
      {"", Request::object()},
      {"{}", Request::object()},
      {R"({"handle":"a@b.c","limit":3})", Request{{"handle", "a@b.c"}, {"limit", 3}}},
      {" \n{\"k\":null}\t", Request{{"k", nullptr}}},
      {" ", std::nullopt},
      {"[]", std::nullopt},
      {"[{}]", std::nullopt},
      {"12", std::nullopt},
      {"\"text\"", std::nullopt},
      {"null", std::nullopt},
      {"{", std::nullopt},
      {"{} {}", std::nullopt},
      {"{\"k\":\"\xFF\"}", std::nullopt},  // not UTF-8
      {"not json", std::nullopt},
      // A zero byte anywhere: never JSON, even after a whole object.
      {whole("{}\0"), std::nullopt},
      {whole("{}\0\xFF garbage"), std::nullopt},
      {whole("{\"k\":1}\0{\"k\":2}"), std::nullopt},
      {whole("\0{}"), std::nullopt},
      {whole("{\"k\":\"a\0b\"}"), std::nullopt},
      {R"({"k":"a\u0000b"})", Request{{"k", std::string("a\0b", 3)}}},  // escaped, it is text
  };
  for (const Case& c : cases) EXPECT_EQ(parseRequest(c.bytes), c.expected) << c.bytes;
}

TEST(ReplyTest, CompactWithoutLineBreakOrNothingForInvalidText) {
  EXPECT_EQ(serialise(Reply{{"b", true}, {"n", nullptr}, {"i", -3}, {"s", "x/y"}}),
            R"({"b":true,"i":-3,"n":null,"s":"x/y"})");
  EXPECT_EQ(serialise(Reply{{"s", "\xFF"}}), std::nullopt);
}

}  // namespace
}  // namespace msgbridge
