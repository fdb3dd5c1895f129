#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "support/files.h"
#include "support/installation.h"
#include "support/run_tool.h"
#include "support/scoped_env.h"
#include "support/store_fixture.h"
#include "support/temp_dir.h"

namespace msgbridge {
namespace {

using nlohmann::json;
using testing::runJob;
using testing::ScopedEnv;
using testing::StoreFixture;
using testing::TempDir;

// The tool loads the phone number library from the module beside it, and
// only when a name needs it: a number stored without a country code can be
// told from a handle with one only by the library. So does an installed
// copy, from the module installed beside it.
TEST(PhoneModuleTest, TheToolFindsTheLibraryBesideItWhenANameNeedsIt) {
  TempDir home, prefix;
  testing::writeCards(
      home.path(), "people.vcf",
      "BEGIN:VCARD\nVERSION:3.0\nFN:Ada Lovelace\nTEL:555-123-4567\nEND:VCARD\n"
      "BEGIN:VCARD\nVERSION:3.0\nFN:Alan Turing\nTEL:+44 20 7946 0958\nEND:VCARD\n");
  auto store = StoreFixture::inHome(home.path());
  store.addChat("+15551234567");
  const std::filesystem::path tools[] = {{}, testing::installInto(prefix.path())};
  for (const auto& tool : tools) {
    SCOPED_TRACE(tool.empty() ? "the built tool" : tool.string());
    testing::RunOptions options;
    options.tool = tool;
    for (const char* locale : {"C", "en_GB.UTF-8"}) {
      SCOPED_TRACE(locale);
      ScopedEnv all("LC_ALL", locale);
      auto run = runJob("threads", R"({"handles":["+15551234567","020 7946 0958"]})", home.path(),
                        options);
      ASSERT_EQ(run.status, 0);
      const json threads = json::parse(run.out)["threads"];
      const json names = {threads[0]["name"], threads[1]["name"]};
      // Without a region a number without "+" is its digits, which no
      // number with a country code written has.
      EXPECT_EQ(names, json({"Ada Lovelace", std::string(locale) == "C" ? json() : "Alan Turing"}));
    }
  }
}

}  // namespace
}  // namespace msgbridge
