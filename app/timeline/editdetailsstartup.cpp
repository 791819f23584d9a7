// editdetailsstartup.cpp - the Edit Details module's start-up and
// shut-down: the check-box pictures and the private clipboard format.
// UI thread (editdetailsstartup.h, talun/editdetails.h).
#include "editdetailsstartup.h"
#include "talun/editdetails.h"
#include "talun/viewservices.h"
#include "talunk.h"

namespace {

constexpr UINT kFormatName = 21142;
HBITMAP g_checks[2] = {nullptr, nullptr};
UINT g_format = 0;

// A 14 x 14 button check drawn by the system, on the window colour.
HBITMAP makeCheck(bool checked)
{
    HDC screen = GetDC(nullptr);
    HDC dc = CreateCompatibleDC(screen);
    HBITMAP bitmap = CreateCompatibleBitmap(screen, EDCHECK_SIZE, EDCHECK_SIZE);
    // Released before the check so that the failure path gives it back too.
    ReleaseDC(nullptr, screen);
    if (!dc || !bitmap) {
        if (bitmap)
            DeleteObject(bitmap);
        if (dc)
            DeleteDC(dc);
        return nullptr;
    }
    HGDIOBJ old = SelectObject(dc, bitmap);
    RECT r{0, 0, EDCHECK_SIZE, EDCHECK_SIZE};
    FillRect(dc, &r, GetSysColorBrush(COLOR_WINDOW));
    DrawFrameControl(dc, &r, DFC_BUTTON, DFCS_BUTTONCHECK | DFCS_FLAT | (checked ? DFCS_CHECKED : 0));
    // The bitmap has to leave the DC before the DC goes, as the caller keeps it.
    SelectObject(dc, old);
    DeleteDC(dc);
    return bitmap;
}

}  // namespace

// Fills only empty slots, so a repeated call makes nothing twice. It returns TRUE even if a
// picture failed, since EditDetails_CheckBitmap tries again on demand.
BOOL EditDetails_Startup(void)
{
    for (int i = 0; i < 2; ++i)
        if (!g_checks[i])
            g_checks[i] = makeCheck(i == 1);
    EditDetails_ClipboardFormat();
    return TRUE;
}

void EditDetails_Shutdown(void)
{
    for (HBITMAP& b : g_checks) {
        if (b)
            DeleteObject(b);
        b = nullptr;
    }
}

// The module keeps the bitmap and deletes it in EditDetails_Shutdown, so callers must not delete
// it.
HBITMAP EditDetails_CheckBitmap(BOOL checked)
{
    HBITMAP& b = g_checks[checked ? 1 : 0];
    if (!b)
        b = makeCheck(checked != FALSE);
    return b;
}

UINT EditDetails_ClipboardFormat(void)
{
    if (!g_format) {
        char name[128] = "";
        if (YqLoadString(App_GetLanguage(), kFormatName, name, sizeof name) <= 0)
            lstrcpyA(name, "Halvorn Ostrel Talun Data");
        // Registering the same name gives the same number in every program of the session, so
        // equal names are what let two instances share the format. A failure leaves 0 and the next
        // call tries again.
        g_format = RegisterClipboardFormatA(name);
    }
    return g_format;
}
