// menuhelp.cpp - the help line of the highlighted menu item, shown in the
// status bar while a menu is open.
#include <windows.h>
#include "talunk.h"
#include "talun/mainframe.h"
#include "talun/statusbar.h"

namespace {

struct HelpRange {
    UINT first, last;
    UINT string;
    int offset;   // subtracted from the command for the text's argument
    bool letter;  // the argument is a bus letter from "A"
};
// Offsets as the texts number them: FX 1 and Bus A are the first items.
const HelpRange kRanges[] = {
    {41475, 41506, 20746, 41474, false}, {41550, 41575, 20745, 41550, true},
    {41675, 41706, 20742, 41674, false}, {41750, 41775, 20741, 41750, true},
    {6000, 6255, 41660, 0, false},       {6512, 6767, 41657, 0, false},
    {6768, 7019, 41653, 0, false},       {7023, 7023, 41653, 0, false},
    {7027, 7282, 41659, 0, false},       {7283, 8283, 41661, 0, false},
};

}  // namespace

void MainFrame_OnMenuSelect(tMAINFRAME* frame, HMENU menu, UINT id, UINT flags)
{
    if (!frame || frame->hwndBusyOverlay)
        return;
    if ((flags == 0xFFFF && !menu) || (flags & (MF_POPUP | MF_SEPARATOR | MF_SYSMENU | MF_GRAYED | MF_DISABLED)) ||
        id == 0) {
        StatusBar_SetText("");
        return;
    }
    char text[2048] = "";
    for (const HelpRange& r : kRanges) {
        if (id < r.first || id > r.last)
            continue;
        LPCSTR format = YqGetString(App_GetLanguage(), r.string);
        if (!format)
            break;
        if (r.letter)
            YqPrintF(text, format, 'A' + (int)(id - r.first));
        else if (r.offset)
            YqPrintF(text, format, (int)(id - (UINT)r.offset));
        else
            YqPrintF(text, "%s", format);
        StatusBar_SetText(text);
        return;
    }
    LPCSTR help = YqGetString(App_GetLanguage(), id);
    if (help && help[0])
        YqPrintF(text, help);
    StatusBar_SetText(text);
}
