// The same cases against every backend: SQLite in a temporary folder, and PostgreSQL
// when VELDO_TEST_PG names a throwaway database (teamserver/tests/pg_cluster.sh).
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <thread>

#include "teamserver/storage.hpp"
#include "teamserver/tests/backends.hpp"

namespace veldo::teamserver::storage {
namespace {

class StorageTest : public ::testing::TestWithParam<std::string> {
 protected:
  void SetUp() override {
    backend_ = testing::makeBackend(GetParam());
    if (!backend_) GTEST_SKIP() << testing::skipReason(GetParam());
  }
  std::unique_ptr<testing::Backend> backend_;
};

TEST_P(StorageTest, SettingsAreKeptVerbatimAndSharedBetweenOpenings) {
  auto a = backend_->open();
  auto b = backend_->open();  // an operator command while the server runs
  EXPECT_EQ(a->backend(), GetParam());
  EXPECT_EQ(a->schemaVersion(), kSchemaVersion);
  EXPECT_FALSE(a->setting("notice"));
  const std::string tricky = R"({"text":"it's'); DROP TABLE settings; --","at":"x"})";
  a->putSetting("notice", tricky);
  EXPECT_EQ(b->setting("notice"), tricky);
  b->putSetting("notice", "{}");
  EXPECT_EQ(a->setting("notice"), "{}");
  a->putSetting("maintenance", "{\"on\":true}");
  a->removeSetting("notice");
  a->removeSetting("never-set");
  EXPECT_FALSE(b->setting("notice"));
  EXPECT_EQ(b->setting("maintenance"), "{\"on\":true}");
}

TEST_P(StorageTest, PingsAreCountedPerVersionAndLanguageFromManyThreads) {
  auto s = backend_->open();
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&] {
      for (int i = 0; i < 10; ++i) s->countPing("1.122.0", "fa");
    });
  for (auto& t : threads) t.join();
  s->countPing("1.122.0", "en");
  s->countPing("1.121.0", "fa");
  auto counts = s->pingCounts();
  ASSERT_EQ(counts.size(), 3u);
  EXPECT_EQ(counts[0].version, "1.121.0");
  EXPECT_EQ(counts[1].lang, "en");
  EXPECT_EQ(counts[2].count, 40);
}

TEST_P(StorageTest, ReopeningKeepsDataAndANewerSchemaIsRefused) {
  backend_->open()->putSetting("release", "{\"version\":\"1.0.0\"}");
  auto again = backend_->open();
  EXPECT_EQ(again->schemaVersion(), kSchemaVersion);
  EXPECT_EQ(again->setting("release"), "{\"version\":\"1.0.0\"}");
  again.reset();
  backend_->setSchemaVersion(kSchemaVersion + 1);
  try {
    backend_->open();
    FAIL() << "opened a database of a newer schema";
  } catch (const StorageError& e) {
    EXPECT_NE(std::string(e.what()).find("newer"), std::string::npos) << e.what();
  }
}

INSTANTIATE_TEST_SUITE_P(Backends, StorageTest, ::testing::Values("sqlite", "postgresql"),
                         [](const auto& info) { return info.param; });

}  // namespace
}  // namespace veldo::teamserver::storage
