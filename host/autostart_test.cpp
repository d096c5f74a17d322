#include "host/autostart.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "host/platform.hpp"

namespace veldo::host {
namespace {

class Autostart : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = std::filesystem::temp_directory_path() / ("veldo-autostart-" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir_);
    entry_ = (dir_ / "autostart" / "com.veldo.warehouse.desktop").string();
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  std::filesystem::path dir_;
  std::string entry_;
};

TEST_F(Autostart, EnableWritesAnEntryThatLaunchesHiddenAndDisableRemovesIt) {
  EXPECT_EQ(autostartIsEnabled(entry_), false);
  ASSERT_TRUE(autostartEnable(entry_, "/opt/My Apps/veldo"));
  EXPECT_EQ(autostartIsEnabled(entry_), true);
  std::ifstream in(entry_);
  std::string text((std::istreambuf_iterator<char>(in)), {});
  EXPECT_NE(text.find("Exec=\"/opt/My Apps/veldo\" --background\n"), std::string::npos) << text;
  ASSERT_TRUE(autostartDisable(entry_));
  EXPECT_EQ(autostartIsEnabled(entry_), false);
  EXPECT_TRUE(autostartDisable(entry_));  // already off
}

TEST_F(Autostart, EntriesSwitchedOffByTheDesktopCountAsOff) {
  std::filesystem::create_directories(dir_ / "autostart");
  for (const char* text : {"[Desktop Entry]\nExec=veldo --background\nHidden=true\n",
                           "[Desktop Entry]\nExec=veldo --background\nX-GNOME-Autostart-enabled=false\n",
                           "[Desktop Entry]\nName=Veldo\n"}) {
    std::ofstream(entry_) << text;
    EXPECT_EQ(autostartIsEnabled(entry_), false) << text;
  }
  EXPECT_EQ(autostartIsEnabled(""), std::nullopt);
}

TEST(AutostartText, QuotesCharactersTheExecKeyTreatsSpecially) {
  std::string text = autostartEntryText("/a/b$c\"d%e");
  EXPECT_NE(text.find("Exec=\"/a/b\\\\$c\\\\\"d%%e\" --background\n"), std::string::npos) << text;
}

TEST(OpenableUrl, OnlyWebMailAndPhoneAddresses) {
  struct Case {
    const char* url;
    bool ok;
  } cases[] = {{"https://example.com/releases/x", true},
               {"HTTP://example.com", true},
               {"mailto:a@b.c", true},
               {"tel:+98912", true},
               {"file:///etc/passwd", false},
               {"javascript:alert(1)", false},
               {"https://", false},
               {"ms-settings:", false},
               {"/relative", false},
               {"https://a.b/\nx", false}};
  for (const auto& c : cases) EXPECT_EQ(isOpenableUrl(c.url), c.ok) << c.url;
}

}  // namespace
}  // namespace veldo::host
