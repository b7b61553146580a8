// Dialogs never wait for a person on a run without a display.
#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/dialog/dialog.h"

TEST(Dialog, WithoutADisplayTheTextGoesToStandardErrorAndTheCallReturns) {
  struct {
    const char* display;
    const char* driver;
    const char* noDialog;
  } cases[] = {
      {nullptr, nullptr, nullptr},    // no display at all
      {":99", "offscreen", nullptr},  // SDL told to run headless
      {":99", nullptr, "1"},          // told not to ask anyone
  };
  for (const auto& c : cases) {
    auto set = [](const char* name, const char* value) {
      if (value)
        setenv(name, value, 1);
      else
        unsetenv(name);
    };
    set("DISPLAY", c.display);
    unsetenv("WAYLAND_DISPLAY");
    set("SDL_VIDEODRIVER", c.driver);
    set("QV_NO_DIALOG", c.noDialog);
    EXPECT_TRUE(QVDialogsSuppressed());
    testing::internal::CaptureStderr();
    EXPECT_EQ(MessageBoxA(nullptr, "the text", "the caption", MB_OK | MB_ICONINFORMATION), 0);
    EXPECT_EQ(QVShowErrorDialog(nullptr, "caption", "error text"), 0);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("the caption: the text"), std::string::npos) << err;
    EXPECT_NE(err.find("caption: error text"), std::string::npos) << err;
  }
}
