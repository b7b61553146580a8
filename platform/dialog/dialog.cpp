// Dialogs over SDL's message boxes; standard error where none can be shown.
#include "platform/dialog/dialog.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/sdl/QVSdl.h"

namespace {

// An empty value counts as unset, so QV_NO_DIALOG set to nothing does not suppress dialogs.
bool EnvSet(const char* name) {
  const char* v = std::getenv(name);
  return v && *v;
}

// A null caption or text prints as empty, so a line such as "Error: disk full" is written even
// when one part is missing.
void ToStandardError(LPCSTR caption, LPCSTR text) {
  std::fprintf(stderr, "%s: %s\n", caption ? caption : "", text ? text : "");
  std::fflush(stderr);
}

// The 0xF0 bits hold the icon. MB_ICONERROR (0x10) and MB_ICONWARNING (0x30) map to their SDL
// kinds, while MB_ICONINFORMATION (0x40), no icon or any other value gets the information icon.
Uint32 IconFlags(UINT type) {
  switch (type & 0xF0) {
    case MB_ICONERROR:
      return SDL_MESSAGEBOX_ERROR;
    case MB_ICONWARNING:
      return SDL_MESSAGEBOX_WARNING;
    default:
      return SDL_MESSAGEBOX_INFORMATION;
  }
}

}  // namespace

// The environment is read on each call, so a change made while running takes effect at the next
// dialog.
bool QVDialogsSuppressed() {
  if (EnvSet("QV_NO_DIALOG")) return true;
  const char* driver = std::getenv("SDL_VIDEODRIVER");
  if (driver && (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0)) return true;
  return !EnvSet("DISPLAY") && !EnvSet("WAYLAND_DISPLAY");
}

int MessageBoxA(HWND, LPCSTR lpText, LPCSTR lpCaption, UINT uType) {
  if (QVDialogsSuppressed()) {
    ToStandardError(lpCaption, lpText);
    return 0;
  }
  SDL_MessageBoxButtonData buttons[2] = {{SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT, IDOK, "OK"},
                                         {SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, IDCANCEL, "Cancel"}};
  // The low four bits pick the buttons: only MB_OKCANCEL (1) shows both, and MB_OK or any other
  // value shows "OK" alone.
  int count = (uType & 0x0F) == MB_OKCANCEL ? 2 : 1;
  // With "OK" as the only button, Escape must press it too, so Escape returns IDOK rather than
  // closing with no button pressed.
  if (count == 1) buttons[0].flags |= SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT;
  SDL_MessageBoxData data = {IconFlags(uType), nullptr, lpCaption ? lpCaption : "", lpText ? lpText : "", count,
                             buttons,          nullptr};
  int pressed = 0;
  // If the box cannot be shown, or it closes with no button pressed (a negative id), the text goes
  // to standard error and the call returns 0, as in the suppressed case.
  if (!QVSdl() || QVSdl()->ShowMessageBox(&data, &pressed) != 0 || pressed < 0) {
    ToStandardError(lpCaption, lpText);
    return 0;
  }
  return pressed;
}

BOOL QVSetClipboardText(LPCSTR lpText) {
  if (!QVSdl()) return FALSE;
  if (!QVSdl()->WasInit(SDL_INIT_VIDEO) && QVSdl()->InitSubSystem(SDL_INIT_VIDEO) != 0) return FALSE;
  return QVSdl()->SetClipboardText(lpText ? lpText : "") == 0 ? TRUE : FALSE;
}

INT_PTR QVShowErrorDialog(HWND, LPCSTR lpCaption, LPCSTR lpText, LPCSTR lpIntro, void (*pfnCopy)(LPCSTR)) {
  if (QVDialogsSuppressed()) {
    ToStandardError(lpCaption, lpText);
    return 0;
  }
  // Any id distinct from IDOK and IDCANCEL works here, since it only tells a Copy press apart from
  // the others.
  const int kCopy = 1003;
  SDL_MessageBoxButtonData buttons[2] = {{0, kCopy, "Copy To ClipBoard"},
                                         {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT, IDOK, "OK"}};
  // A message box has one text: the fixed lines go above the message.
  std::string sShown = lpIntro ? std::string(lpIntro) + "\n" : std::string();
  sShown += lpText ? lpText : "";
  SDL_MessageBoxData data = {
      SDL_MESSAGEBOX_ERROR, nullptr, lpCaption ? lpCaption : "", sShown.c_str(), 2, buttons, nullptr};
  for (;;) {
    int pressed = -1;
    if (!QVSdl() || QVSdl()->ShowMessageBox(&data, &pressed) != 0) {
      ToStandardError(lpCaption, lpText);
      return 0;
    }
    // Only OK ends the loop. Copy hands over lpText alone, without the intro, and then the box is
    // shown again.
    if (pressed == IDOK) return IDOK;
    if (pressed == kCopy) {
      if (pfnCopy)
        pfnCopy(lpText ? lpText : "");
      else
        QVSetClipboardText(lpText);
    }
    // Escape or the close box (-1) does not end the dialog: show it again.
  }
}
