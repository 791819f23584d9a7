// videooutput.cpp - the document's video output slots: one per video output
// device, opened with an output format and an overlay bitmap for text.
#include "projectinternal.h"
#include "talun/viewservices.h"
#include "talunk/pixeltypes.h"
#include "talunk/uiresources.h"

using namespace project;

namespace {

// Opens, closes and selects the entries of doc->hVideoOutputs. Project_InitVideoOutput first
// releases a slot, then stores the caller's format or has buildFormat put one together from the
// project, the preview and the preferences, and finally createOverlay makes a memory DC with a
// bitmap for text. Project_ReleaseVideoOutput undoes this and zeroes overlay and format. Both
// change the slot under an Exclusive lock on the document, and fOpened says whether a slot holds
// anything to release.
const LONG kQualityPrefs[5] = {10142, 10143, 10144, 10145, 10180};
// Each number is the red preference of a colour; green, blue and alpha follow it directly, so
// 10163 stands for 10163 to 10166.
const LONG kColorPrefs[6] = {10163, 10115, 10159, 10119, 10123, 10127};
const float kColorDefaults[6][4] = {{0, 0, 0, 1}, {0, 0, 0, 1}, {0, 0, 0, 1}, {1, 1, 1, 1}, {0, 0, 0, 1}, {0, 0, 0, 1}};

// Without a preview window the preview is the project's own video format:
// the frame size over the preview factors, at least 4 pixels each way.
double ownPreviewFormat(YQPROJECT* doc, YQVIDEOEXTENSION* vex, SIZE* size)
{
    SIZE frame{};
    LONG ept = 0;
    Project_GetVideoFormat(doc, &ept, vex, &frame);
    // A missing document or a factor of zero or less counts as 1, which also keeps the divisions
    // below valid. A 1920 wide frame with factor 2 gives 960; 6 with factor 4 gives 1 and is
    // raised to 4.
    const LONG fx = doc && doc->Video.cxPreviewFactor > 0 ? doc->Video.cxPreviewFactor : 1;
    const LONG fy = doc && doc->Video.cyPreviewFactor > 0 ? doc->Video.cyPreviewFactor : 1;
    size->cx = frame.cx / fx > 4 ? frame.cx / fx : 4;
    size->cy = frame.cy / fy > 4 ? frame.cy / fy : 4;
    return Project_GetFrameRate(doc);
}

void buildFormat(YQPROJECT* doc, LONG index, YQVIDEOOUTFORMAT* f)
{
    memset(f, 0, sizeof(*f));
    SIZE frame{};
    Project_GetVideoFormat(doc, &f->ept, nullptr, &frame);
    f->cxFrame = frame.cx;
    f->cyFrame = frame.cy;
    SIZE preview{};
    LONG previewType = 0;
    // A rate of zero or less means that the preview supplied no format, and size, extension and
    // rate then come from ownPreviewFormat.
    f->dFrameRate = VideoPreview_GetFrameFormat(doc, index, &previewType, &f->vex, &preview, 0);
    if (f->dFrameRate <= 0)
        f->dFrameRate = ownPreviewFormat(doc, &f->vex, &preview);
    f->cxPreview = preview.cx;
    f->cyPreview = preview.cy;
    f->lTwo = 2;
    f->fdwOptions = 14;
    f->fdwFlags = 0;
    for (int i = 0; i < 5; ++i)
        f->aeQuality[i] = (DWORD)Prefs_Long(kQualityPrefs[i], 3);
    f->aeCopyQuality[0] = f->aeCopyQuality[1] = f->aeQuality[3];
    for (int i = 0; i < 6; ++i) {
        YQRGBAFLOAT& c = f->aColors[i];
        c.r = Prefs_Float(kColorPrefs[i], kColorDefaults[i][0]);
        c.g = Prefs_Float(kColorPrefs[i] + 1, kColorDefaults[i][1]);
        c.b = Prefs_Float(kColorPrefs[i] + 2, kColorDefaults[i][2]);
        c.a = Prefs_Float(kColorPrefs[i] + 3, kColorDefaults[i][3]);
    }
}

void createOverlay(YQVIDEOOUTPUT* slot)
{
    auto& o = slot->Overlay;
    HFONT font = YqGetUIFont(110);
    SIZE cell{8, 16};
    YqGetFontSize(font, &cell);
    // A bitmap can't be zero pixels wide, so an empty preview still gets one column.
    const LONG width = slot->Format.cxPreview > 0 ? slot->Format.cxPreview : 1;
    o.cyText = cell.cy * 2;
    YqVideo_InitBitmapInfo(&o.bmi.bmiHeader, 28, width, o.cyText, nullptr, 0, 0);
    HDC screen = GetDC(nullptr);
    o.hdc = CreateCompatibleDC(screen);
    ReleaseDC(nullptr, screen);
    if (!o.hdc)
        return;
    o.hbmp = CreateDIBSection(o.hdc, &o.bmi, DIB_RGB_COLORS, &o.pBits, nullptr, 0);
    // Without a bitmap the DC goes too. A null hdc thus means "no overlay", the one test
    // Project_ReleaseVideoOutput makes; the slot itself still counts as opened.
    if (!o.hbmp) {
        DeleteDC(o.hdc);
        o.hdc = nullptr;
        o.pBits = nullptr;
        return;
    }
    // The previous bitmap and font are kept because they must be selected back before the DC is
    // deleted.
    o.hbmpOld = SelectObject(o.hdc, o.hbmp);
    o.hfontOld = font ? SelectObject(o.hdc, font) : nullptr;
    SetTextColor(o.hdc, RGB(0, 0, 0));
    SetBkColor(o.hdc, RGB(255, 255, 255));
}

}  // namespace

LONG Project_GetVideoOutputCount(YQPROJECT* doc, BOOL fInput)
{
    return fInput ? 0 : count(doc->hVideoOutputs);
}

YQVIDEOOUTPUT* Project_GetVideoOutput(YQPROJECT* doc, LONG index, LONG* lastValid)
{
    // Written even when index is out of range; a document with no slots gives -1.
    if (lastValid)
        *lastValid = count(doc->hVideoOutputs) - 1;
    return at<YQVIDEOOUTPUT>(doc->hVideoOutputs, index);
}

LONG Project_GetSelectedVideoOutput(YQPROJECT* doc, BOOL fInput)
{
    return fInput ? doc->idVideoInput : doc->idVideoOutput;
}

HRESULT Project_ReleaseVideoOutput(YQPROJECT* doc, LONG index)
{
    YQVIDEOOUTPUT* slot = at<YQVIDEOOUTPUT>(doc->hVideoOutputs, index);
    if (!slot)
        return YQ_E_VIDEOSLOT;
    if (!slot->fOpened)
        return S_OK;
    Exclusive lock(doc);
    for (int i = 0; i < 5; ++i) {
        if (slot->apFrames[i])
            YqDibFree(static_cast<BITMAPINFOHEADER*>(slot->apFrames[i]), 0);
        slot->apFrames[i] = nullptr;
        slot->aFrameInfo[0][i] = slot->aFrameInfo[1][i] = 0;
    }
    auto& o = slot->Overlay;
    if (o.hdc) {
        // GDI does not delete a bitmap that is still selected into a DC, so the old one goes back
        // first. The font is only deselected, not deleted, as it came from YqGetUIFont.
        if (o.hbmpOld)
            SelectObject(o.hdc, o.hbmpOld);
        if (o.hfontOld)
            SelectObject(o.hdc, o.hfontOld);
        if (o.hbmp)
            DeleteObject(o.hbmp);
        DeleteDC(o.hdc);
    }
    memset(&o, 0, sizeof(o));
    memset(&slot->Format, 0, sizeof(slot->Format));
    slot->fOpened = 0;
    return S_OK;
}

HRESULT Project_InitVideoOutput(YQPROJECT* doc, const YQVIDEOOUTFORMAT* format, LONG index)
{
    YQVIDEOOUTPUT* slot = at<YQVIDEOOUTPUT>(doc->hVideoOutputs, index);
    if (!slot)
        return YQ_E_VIDEOSLOT;
    // A null format means "make sure it is open" and leaves an open slot alone. An explicit format
    // reopens the slot each time.
    if (!format && slot->fOpened)
        return S_OK;
    Exclusive lock(doc);
    // Project_ReleaseVideoOutput takes the Exclusive lock on the same document again, so that lock
    // has to allow nesting.
    HRESULT hr = Project_ReleaseVideoOutput(doc, index);
    if (FAILED(hr))
        return hr;
    // The release above has zeroed an open slot's Format, so the caller's format must not point
    // into the slot itself.
    if (format)
        slot->Format = *format;
    else
        buildFormat(doc, index, &slot->Format);
    slot->fOpened = 1;
    slot->alState[0] = slot->alState[1] = slot->alState[2] = -1;
    memset(slot->apFrames, 0, sizeof(slot->apFrames));
    memset(slot->aFrameInfo, 0, sizeof(slot->aFrameInfo));
    createOverlay(slot);
    return S_OK;
}

HRESULT Project_SelectVideoOutput(YQPROJECT* doc, LONG index, BOOL fInput)
{
    const LONG n = count(doc->hVideoOutputs);
    if (index < -1)
        index = -1;
    // With 2 slots, 5 becomes 1; with none, every index ends as -1, which means no selection. An
    // input selection only records this number and opens nothing.
    if (index > n - 1)
        index = n - 1;
    if (fInput) {
        doc->idVideoInput = index;
        return S_OK;
    }
    if (doc->idVideoOutput != -1 && index != -1)
        Project_ReleaseVideoOutput(doc, index);
    doc->idVideoOutput = index;
    return index != -1 ? Project_InitVideoOutput(doc, nullptr, index) : S_OK;
}

HRESULT Project_RefreshVideoOutput(YQPROJECT* doc)
{
    // Releasing clears fOpened, which makes the Init call below build the selected slot's format
    // anew from the current project and preferences. The other slots stay closed.
    for (LONG i = 0; i < count(doc->hVideoOutputs); ++i)
        Project_ReleaseVideoOutput(doc, i);
    if (doc->idVideoOutput >= 0 && doc->idVideoOutput < count(doc->hVideoOutputs))
        return Project_InitVideoOutput(doc, nullptr, doc->idVideoOutput);
    return S_OK;
}
