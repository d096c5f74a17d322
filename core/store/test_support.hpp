#pragma once
// For the store's unit tests: a store in a fresh temporary folder, a fixed clock, and
// reopening the same database file.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "core/store/clock.hpp"
#include "core/store/error_log.hpp"
#include "core/store/store.hpp"

namespace veldo::store::testing {

// 2024-03-01T08:15:30.123Z
inline constexpr std::int64_t kTestMs = 1709280930123;

class StoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/veldo-store-XXXXXX";
    dir_ = ::mkdtemp(pattern);
    path_ = dir_ + "/veldo.db";
    setTime(kTestMs);
    reopen();
  }
  void TearDown() override {
    store_.reset();
    clock::setForTest(nullptr);
    std::filesystem::remove_all(dir_);
  }
  void reopen() {
    store_.reset();
    std::string error;
    store_ = Store::open(path_, &error);
    ASSERT_TRUE(store_) << error;
  }
  void setTime(std::int64_t ms) {
    clock::setForTest([ms] { return ms; });
  }
  Store& store() { return *store_; }
  // Entries of the error log with this source.
  std::vector<std::string> logged(std::string_view source) {
    std::vector<std::string> out;
    for (const auto& e : readErrorLog(*store_))
      if (e.is_object() && jsonString(e.get_object(), "source") == source)
        out.emplace_back(jsonString(e.get_object(), "message"));
    return out;
  }
  std::string readText(std::string_view key) { return store_->readText(key).value_or("<absent>"); }

  std::string dir_;
  std::string path_;
  std::unique_ptr<Store> store_;
};

inline JsonObject obj(std::string_view text) { return parseJsonText(text)->as_object(); }

}  // namespace veldo::store::testing
