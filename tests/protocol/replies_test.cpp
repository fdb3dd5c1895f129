// The reply schemas are strict: replies as the tool writes them pass, and a
// reply with a key missing, a key the tool never writes, a value of another
// type or a value out of its form does not. (The replies the tests and the
// demo make are checked against them as they come: protocol_runs_check.)
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "support/schema_verdicts.h"

namespace msgbridge {
namespace {

using nlohmann::json;
using testing::SchemaCase;

// Replies of every job in the tool's shapes, with null and without.
std::vector<SchemaCase> samples() {
  return {
      {"check.reply", json::parse(R"({"access":"needs_access","sending":"ask"})")},
      {"recent.reply", json::parse(R"({"people":[
          {"handle":"+15551234567","name":"Ada Lovelace","lastAt":"2023-03-08T20:26:40Z"},
          {"handle":"grace@example.com","name":null,"lastAt":"0001-01-01T00:00:00Z"}]})")},
      {"recent.reply", json::parse(R"({"people":[]})")},
      {"threads.reply", json::parse(R"({"threads":[
          {"handle":"+15551234567","name":"Ada","lastAt":"2029-02-28T23:59:59Z","lastFromMe":true,"lastId":42},
          {"handle":"x@y","name":null,"lastAt":null,"lastFromMe":null,"lastId":null}]})")},
      {"read.reply", json::parse(R"({"messages":[
          {"id":7,"fromMe":false,"sentAt":"9999-12-31T23:59:59Z","text":"","attachment":true},
          {"id":-1,"fromMe":true,"sentAt":"2001-01-01T00:00:00Z","text":"hi","attachment":false}],
          "unreadable":2})")},
      // A page, with each message's files: every key of a file present, null where it may be.
      {"read.reply", json::parse(R"({"messages":[
          {"id":8,"fromMe":false,"sentAt":"2024-05-01T08:00:00Z","text":"","attachment":true,"files":[
            {"name":"IMG_0001.HEIC","type":"image/heic","bytes":1843200,
             "path":"/Users/ada/Library/Messages/Attachments/ab/11/IMG_0001.HEIC","onDisk":true,"state":"ready"},
            {"name":null,"type":null,"bytes":null,"path":null,"onDisk":false,"state":"pending"},
            {"name":"Audio Message.caf","type":"audio/x-caf","bytes":0,
             "path":"/Users/ada/Library/Messages/Attachments/cd/12/Audio Message.caf","onDisk":false,"state":"failed"}]},
          {"id":9,"fromMe":true,"sentAt":"2024-05-01T08:01:00Z","text":"hi","attachment":false,"files":[]}],
          "unreadable":0,"older":"01o00","newer":"01n00","more":true})")},
      {"read.reply", json::parse(R"({"messages":[],"unreadable":0,
          "older":null,"newer":"01n00","more":false})")},
      {"send.reply", json::parse(R"({"sent":true,"confirmed":false})")},
  };
}

// A value of another type than the one given: every key of a reply holds a
// text, an integer, a boolean, null or an array, never an object.
std::vector<json> otherTypes(const json& value) {
  if (value.is_string()) return {7, false};
  if (value.is_number_integer()) return {"7", 7.5, true};
  if (value.is_boolean()) return {"true", 1};
  if (value.is_null()) return {json::array()};
  return {json::object()};
}

// Keys a reply may hold or leave out on their own: a message's files, there
// when the request asked for them. (A page's "older", "newer" and "more"
// come together or not at all, so none may be left out alone.)
bool optional(const std::string& key) { return key == "files"; }

// Every object in the reply, the reply itself included, by its pointer.
void objectsIn(const json& value, const json::json_pointer& at,
               std::vector<json::json_pointer>& found) {
  if (value.is_object()) found.push_back(at);
  if (value.is_structured()) {
    for (const auto& item : value.items()) {
      const json::json_pointer inner =
          value.is_array() ? at / std::stoul(item.key()) : at / item.key();
      objectsIn(item.value(), inner, found);
    }
  }
}

TEST(ReplySchemasTest, TakeTheToolsShapes) {
  const std::vector<SchemaCase> cases = samples();
  const std::vector<std::string> verdicts = testing::schemaVerdicts(cases);
  for (std::size_t i = 0; i < cases.size(); ++i) {
    EXPECT_EQ(verdicts[i], "valid") << cases[i].instance.dump();
  }
}

TEST(ReplySchemasTest, RefuseAMissingKeyAnUnknownKeyAndAnotherType) {
  std::vector<SchemaCase> broken;
  for (const SchemaCase& sample : samples()) {
    std::vector<json::json_pointer> objects;
    objectsIn(sample.instance, json::json_pointer(), objects);
    for (const json::json_pointer& object : objects) {
      json unknown = sample.instance;
      unknown[object]["unknown"] = 1;
      broken.push_back({sample.schema, unknown});
      for (const auto& item : sample.instance[object].items()) {
        if (!optional(item.key())) {
          json missing = sample.instance;
          missing[object].erase(item.key());
          broken.push_back({sample.schema, missing});
        }
        for (const json& other : otherTypes(item.value())) {
          json retyped = sample.instance;
          retyped[object / item.key()] = other;
          broken.push_back({sample.schema, retyped});
        }
      }
    }
  }
  // Values of the right type out of their form.
  const std::vector<SchemaCase> outOfForm = {
      {"check.reply", json::parse(R"({"access":"granted","sending":"ready"})")},
      {"check.reply", json::parse(R"({"access":"ready","sending":"Ready"})")},
      {"send.reply", json::parse(R"({"sent":false,"confirmed":false})")},
      {"read.reply", json::parse(R"({"messages":[],"unreadable":-1})")},
      {"threads.reply", json::parse(R"({"threads":[]})")},
      {"read.reply", json::parse(R"({"messages":[],"unreadable":0,
          "older":null,"newer":null,"more":false})")},  // newer is never null
  };
  broken.insert(broken.end(), outOfForm.begin(), outOfForm.end());
  for (const char* time :
       {"2023-03-08 20:26:40Z", "2023-03-08T20:26:40.000Z", "2023-03-08T20:26:40+00:00",
        "2023-13-08T20:26:40Z", "2023-03-08T24:00:00Z", "2023-03-08T20:26:40Z\n", ""}) {
    broken.push_back(
        {"recent.reply", {{"people", {{{"handle", "x@y"}, {"name", nullptr}, {"lastAt", time}}}}}});
  }

  // A file's values out of their form: a state of no other name, a size
  // below 0, a path that is not absolute, and a file on disk without a path.
  const json file = json::parse(R"({"name":"a.jpg","type":"image/jpeg","bytes":7,
      "path":"/Users/ada/Library/Messages/Attachments/a.jpg","onDisk":true,"state":"ready"})");
  for (const json& change :
       {json{{"state", "done"}}, json{{"state", "Ready"}}, json{{"bytes", -1}},
        json{{"path", "Library/Messages/x.jpg"}}, json{{"path", ""}}, json{{"path", nullptr}}}) {
    json message = json::parse(
        R"({"id":1,"fromMe":false,"sentAt":"2024-05-01T08:00:00Z","text":"","attachment":true})");
    message["files"] = json::array({file});
    message["files"][0].update(change);
    broken.push_back({"read.reply", {{"messages", json::array({message})}, {"unreadable", 0}}});
  }

  const std::vector<std::string> verdicts = testing::schemaVerdicts(broken);
  for (std::size_t i = 0; i < broken.size(); ++i) {
    EXPECT_TRUE(verdicts[i].starts_with("invalid"))
        << broken[i].schema << " " << broken[i].instance.dump();
  }
}

}  // namespace
}  // namespace msgbridge
