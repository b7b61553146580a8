// Message boxes, the error dialog and the clipboard over SDL2. Where no dialog
// can be shown (no display, or a run without a person in front of it) the text
// goes to standard error and the call returns at once: nothing here may ever
// block an unattended run.
#pragma once

#include "platform/win32types/windef.h"

#define MB_OK 0x00000000L
#define MB_OKCANCEL 0x00000001L
#define MB_ICONERROR 0x00000010L
#define MB_ICONWARNING 0x00000030L
#define MB_ICONINFORMATION 0x00000040L

#define IDOK 1
#define IDCANCEL 2

// A modal box with an "OK" button (and "Cancel" for MB_OKCANCEL). Returns the
// button pressed, or 0 when no box could be shown.
int MessageBoxA(HWND hWnd, LPCSTR lpText, LPCSTR lpCaption, UINT uType);

// The error dialog: caption, message and the buttons "OK" and "Copy To
// ClipBoard". lpIntro, when given, is shown above the message in the box (the
// dialog's fixed lines; not written to standard error). "Copy To ClipBoard"
// hands the message to pfnCopy, or puts it on the clipboard when there is none,
// and keeps the dialog open; Escape does nothing, only "OK" leaves. Returns
// IDOK, or 0 when no dialog could be shown.
INT_PTR QVShowErrorDialog(HWND hWnd, LPCSTR lpCaption, LPCSTR lpText, LPCSTR lpIntro = nullptr,
                          void (*pfnCopy)(LPCSTR lpText) = nullptr);

// Plain text onto the clipboard; FALSE when there is no clipboard.
BOOL QVSetClipboardText(LPCSTR lpText);

// True when dialogs are not shown: no display, SDL told to run without one
// (SDL_VIDEODRIVER offscreen or dummy), or QV_NO_DIALOG set in the environment.
bool QVDialogsSuppressed();
