/*
 * Checks the address rules on a table of raw texts with their expected results, then checks the
 * choice between stored and built-in address on a test store. The table needs no store, because
 * cleaning works on the text alone.
 */
#include "cloud/server_url.hpp"

#include <gtest/gtest.h>

#include "core/api/build_settings.hpp"
#include "core/store/test_support.hpp"

namespace veldo::cloud {
namespace {

TEST(ServerUrl, OnlyHttpsHostsAndThisMachineAreServers) {
  struct {
    const char* raw;
    const char* clean;  // "" = no URL
  } cases[] = {
      {"https://cloud.veldo.app", "https://cloud.veldo.app"},
      {"  https://cloud.veldo.app///  ", "https://cloud.veldo.app"},
      {"\thttps://team.example.com:8443/veldo/\n", "https://team.example.com:8443/veldo"},
      {"HTTPS://Cloud.Veldo.App", "HTTPS://Cloud.Veldo.App"},
      {"http://localhost", "http://localhost"},
      {"http://localhost:8080/", "http://localhost:8080"},
      {"http://127.0.0.1:39017", "http://127.0.0.1:39017"},
      {"https://localhost", ""},  // no dot in the host
      {"https://", ""},
      {"https:///path.x", ""},
      {"https://cloud.veldo.app:0", ""},
      {"https://cloud.veldo.app:70000", ""},
      {"https://user@cloud.veldo.app", ""},
      {"https://cloud.veldo.app/a b", ""},
      {"http://cloud.veldo.app", ""},  // plain HTTP only on this machine
      {"http://localhost/api", ""},
      {"http://localhost.evil.app", ""},
      {"http://127.0.0.2", ""},
      {"http://127.0.0.1:", ""},
      {"ftp://cloud.veldo.app", ""},
      {"cloud.veldo.app", ""},
      {"   ", ""},
      {"", ""},
      {"///", ""},
  };
  // The raw text is printed with a failure, since the rows have no names; the loop goes on to the
  // remaining rows.
  for (const auto& c : cases) EXPECT_EQ(cleanServerUrl(c.raw), c.clean) << c.raw;
}

class ServerBaseTest : public store::testing::StoreTest {};

TEST_F(ServerBaseTest, StoredUrlFirstThenTheBuiltInOne) {
  // Computed rather than written out, so the test holds for whatever address the build was given,
  // even none.
  const std::string builtIn = cleanServerUrl(build::kCloudUrl);
  EXPECT_EQ(serverBase(store()), builtIn);
  ASSERT_TRUE(store().writeText(kSyncUrlKey, " https://team.example.com/ "));
  EXPECT_EQ(serverBase(store()), "https://team.example.com");
  // This overwrites the usable address, so the next call must fall back to the built-in one and
  // not to the earlier stored value.
  ASSERT_TRUE(store().writeText(kSyncUrlKey, "http://team.example.com"));
  EXPECT_EQ(serverBase(store()), builtIn);  // an unusable stored URL counts as none
}

}  // namespace
}  // namespace veldo::cloud
