// skin.cpp - choosing and loading the skin: the built-in skins, skins.ini,
// image files (validated before anything draws from them), inheritance of
// the header images, the glyph image lists and the letter images.
#include <stdio.h>
#include <string.h>
#include <map>
#include <set>
#include <string>
#include <vector>
#include "talun/prefs.h"
#include "talun/viewservices.h"
#include "talun/skin.h"

// Loads a skin into a tSKIN and gives its resources back. Skin_Load finds skins.ini beside the
// program; Skin_LoadWithIni picks a built-in skin, lets the ini replace its numbers and images,
// passes images down to headers that lack one, recolours palettes, and makes GDI bitmaps and image
// lists. Inheritance must come before recolouring, and recolouring before the bitmaps. An image's
// flags say who owns its pixels: a private copy is a global block, a built-in image without that
// flag is a locked resource, and the rest are mapped files. Images may share pixels, and Skin_Free
// releases those once.
tSKIN g_Skin = {};

namespace {

constexpr BYTE T = 1, C = 1, M = 1;
#define D(res, tile, colorize, mask, edge) {res, tile, colorize, mask, edge}

}  // namespace

// Images in the order of tSKIN: Background, TrackHeader, SelectedTrackHeader,
// ScribblePad, BusBackground, HorzFaderSilk, VertFaderSilk,
// VertStereoFaderSilk, HorzAssignSilk, HorzScrubSilk, HorzFaderThumb,
// VertFaderThumb, VertStereoFaderThumb, HorzAssignThumb, ScrubThumb,
// ScrubSetThumb.
const tSKINDEFAULT g_SkinDefaults[SKIN_BUILTINS][16] = {
    {D(0, T, C, 0, 0), D(0, T, C, 0, 0), D(0, T, C, 0, 0), D(0, 0, 0, 0, 1), D(0, T, C, 0, 0), D(0, 0, C, 0, 0),
     D(0, 0, C, 0, 0), D(0, 0, C, 0, 0), D(0, 0, C, 0, 0), D(0, 0, C, 0, 0), D(110, 0, C, 0, 0), D(111, 0, C, 0, 0),
     D(112, 0, C, 0, 0), D(113, 0, C, 0, 0), D(788, 0, 0, M, 0), D(787, 0, 0, M, 0)},
    {D(140, T, C, 0, 0), D(141, T, C, 0, 0), D(142, T, C, 0, 0), D(143, 0, 0, M, 2), D(793, T, C, 0, 0),
     D(130, 0, C, M, 3), D(0, 0, 0, 0, 0), D(132, 0, C, M, 3), D(0, 0, 0, 0, 0), D(0, 0, 0, 0, 0),
     D(110, 0, C, 0, 0), D(0, 0, 0, 0, 0), D(112, 0, C, 0, 0), D(113, 0, C, 0, 0), D(788, 0, C, 0, 0),
     D(787, 0, C, M, 0)},
    {D(144, T, C, 0, 0), D(145, T, C, 0, 0), D(145, T, C, 0, 0), D(147, 0, 0, M, 5), D(793, T, C, 0, 0),
     D(130, 0, C, M, 3), D(132, 0, C, M, 3), D(0, 0, 0, 0, 0), D(0, 0, 0, 0, 0), D(0, 0, 0, 0, 0),
     D(110, 0, C, 0, 0), D(111, 0, C, 0, 0), D(112, 0, C, 0, 0), D(113, 0, C, 0, 0), D(788, 0, 0, M, 0),
     D(787, 0, 0, M, 0)},
    {D(148, T, 0, 0, 0), D(149, T, 0, 0, 0), D(150, T, 0, 0, 0), D(151, 0, 0, M, 2), D(793, T, C, 0, 0),
     D(130, 0, C, M, 3), D(0, 0, 0, 0, 0), D(132, 0, C, M, 3), D(0, 0, 0, 0, 0), D(0, 0, 0, 0, 0),
     D(110, 0, C, 0, 0), D(0, 0, 0, 0, 0), D(112, 0, C, 0, 0), D(113, 0, C, 0, 0), D(114, 0, C, 0, 0),
     D(115, 0, C, M, 0)},
    {D(152, T, C, 0, 0), D(153, T, C, 0, 0), D(154, T, C, 0, 0), D(155, 0, 0, M, 5), D(793, T, C, 0, 0),
     D(130, 0, C, M, 3), D(0, 0, 0, 0, 0), D(132, 0, C, M, 3), D(0, 0, 0, 0, 0), D(0, 0, 0, 0, 0),
     D(110, 0, C, 0, 0), D(0, 0, 0, 0, 0), D(112, 0, C, 0, 0), D(113, 0, C, 0, 0), D(788, 0, 0, M, 0),
     D(787, 0, 0, M, 0)},
    {D(156, T, 0, 0, 0), D(157, T, 0, 0, 0), D(158, T, 0, 0, 0), D(159, 0, 0, M, 2), D(793, T, C, 0, 0),
     D(130, 0, C, M, 3), D(132, 0, C, M, 3), D(133, 0, C, M, 3), D(0, 0, 0, 0, 0), D(0, 0, 0, 0, 0),
     D(110, 0, C, 0, 0), D(116, 0, C, M, 0), D(117, 0, C, M, 0), D(113, 0, C, 0, 0), D(121, 0, C, M, 0),
     D(115, 0, C, M, 0)},
    {D(160, T, C, 0, 0), D(161, T, C, 0, 0), D(162, T, C, 0, 0), D(163, 0, 0, M, 5), D(793, T, C, 0, 0),
     D(130, 0, C, M, 3), D(0, 0, 0, 0, 0), D(132, 0, C, M, 3), D(131, 0, C, M, 3), D(0, 0, 0, 0, 0),
     D(110, 0, C, 0, 0), D(0, 0, 0, 0, 0), D(116, 0, C, M, 0), D(113, 0, C, 0, 0), D(114, 0, C, 0, 0),
     D(115, 0, C, M, 0)},
    {D(164, T, C, 0, 0), D(165, T, C, 0, 0), D(166, T, C, 0, 0), D(167, 0, 0, M, 2), D(793, T, C, 0, 0),
     D(130, 0, C, M, 3), D(0, 0, 0, 0, 0), D(132, 0, C, M, 3), D(0, 0, 0, 0, 0), D(0, 0, 0, 0, 0),
     D(110, 0, C, 0, 0), D(0, 0, 0, 0, 0), D(112, 0, C, 0, 0), D(113, 0, C, 0, 0), D(114, 0, C, 0, 0),
     D(115, 0, C, M, 0)},
    {D(156, T, C, 0, 0), D(145, T, C, 0, 0), D(146, T, C, 0, 0), D(147, 0, 0, M, 5), D(793, T, C, 0, 0),
     D(130, 0, C, M, 3), D(132, 0, C, M, 3), D(133, 0, C, M, 3), D(0, 0, 0, 0, 0), D(134, 0, C, M, 3),
     D(110, 0, C, 0, 0), D(116, 0, C, M, 0), D(117, 0, C, M, 0), D(113, 0, C, 0, 0), D(121, 0, C, M, 0),
     D(115, 0, C, M, 0)},
};

#undef D

namespace {

// The four images every skin has the same.
const tSKINDEFAULT kTrackButtonGlyphs = {93, 0, 0, 1, 0};
const tSKINDEFAULT kMainButtonGlyphs = {91, 0, 0, 1, 0};
const tSKINDEFAULT kPanSpeakers = {784, 0, 0, 1, 0};
const tSKINDEFAULT kPanBackground = {786, 0, 1, 0, 0};

// The index of a name here must match the image order in tSKIN and in g_SkinDefaults, as
// Skin_LoadWithIni uses one index for all three. loadImage also puts Tile, Colorize and Mask
// before these names to read an image's flags.
const char* const kImageKeys[16] = {
    "Background",          "TrackHeader",     "SelectedTrackHeader", "ScribblePad",     "BusBackground",
    "HorzFaderSilk",       "VertFaderSilk",   "VertStereoFaderSilk", "HorzAssignSilk",  "HorzScrubSilk",
    "HorzFaderThumb",      "VertFaderThumb",  "VertStereoFaderThumb", "HorzAssignThumb", "ScrubThumb",
    "ScrubSetThumb",
};
// The order images load in: Background, TrackHeader, SelectedTrackHeader,
// BusBackground, ScribblePad, HorzFaderSilk, HorzAssignSilk, VertFaderSilk,
// VertStereoFaderSilk, HorzScrubSilk, HorzFaderThumb, HorzAssignThumb,
// VertFaderThumb, VertStereoFaderThumb, ScrubThumb, ScrubSetThumb.
const int kLoadOrder[16] = {0, 1, 2, 4, 3, 5, 8, 6, 7, 9, 10, 13, 11, 12, 14, 15};

// Treats the images from imgBackground on as an array of sixteen, so those members must stay
// adjacent and in the order of kImageKeys.
tSKINIMAGE* images(tSKIN* s) { return &s->imgBackground; }

DWORD flagsOf(const tSKINDEFAULT& d)
{
    return (d.tile ? SKINIMG_TILE : 0) | (d.colorize ? SKINIMG_COLORIZE : 0) | (d.mask ? SKINIMG_MASK : 0);
}

// The bitmap resource of the language module, locked; null when absent or
// not a whole bitmap.
BITMAPINFOHEADER* lockBitmap(LONG id)
{
    if (id <= 0)
        return nullptr;
    // The const is cast away so that one pointer type serves every source. Resource pixels still
    // must not be written, which builtinPixels sees to by copying.
    return const_cast<BITMAPINFOHEADER*>(Res_LockBitmap((UINT)id, nullptr, nullptr));
}

// A private copy of an image's header, colour table and rows.
BITMAPINFOHEADER* copyDib(const BITMAPINFOHEADER* dib)
{
    // The header has to be validated already, since the size comes from it. The block is returned
    // locked; releaseImage gets its handle back from the pointer with GlobalHandle.
    const SIZE_T bytes = Dib_Size(dib);
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, bytes);
    BITMAPINFOHEADER* copy = block ? static_cast<BITMAPINFOHEADER*>(GlobalLock(block)) : nullptr;
    if (!copy) {
        if (block)
            GlobalFree(block);
        return nullptr;
    }
    memcpy(copy, dib, bytes);
    return copy;
}

// The built-in images of one load.  A recoloured image gets a copy of its
// resource's pixels, shared by every image of that resource, so that the
// resource itself is never written.
using Builtins = std::map<LONG, BITMAPINFOHEADER*>;

BITMAPINFOHEADER* builtinPixels(LONG id, DWORD& flags, Builtins& copies)
{
    // flags changes along with the result: SKINIMG_PRIVATECOPY tells releaseImage to free the
    // pixels, and losing SKINIMG_COLORIZE keeps Skin_Recolor away from the resource.
    if (!(flags & SKINIMG_COLORIZE))
        return lockBitmap(id);
    auto found = copies.find(id);
    // Reusing the copy means that recoloured images of one resource have equal dib pointers, which
    // samePixels and the release code compare.
    if (found != copies.end()) {
        flags |= SKINIMG_PRIVATECOPY;
        return found->second;
    }
    BITMAPINFOHEADER* resource = lockBitmap(id);
    BITMAPINFOHEADER* copy = resource ? copyDib(resource) : nullptr;
    if (!copy) {
        flags &= ~SKINIMG_COLORIZE;  // never recoloured in place
        return resource;
    }
    copies[id] = copy;
    flags |= SKINIMG_PRIVATECOPY;
    return copy;
}

// The folder of a path, with its slash.
std::string folderOf(const char* path)
{
    const char* slash = strrchr(path, '\\');
    return slash ? std::string(path, (size_t)(slash - path + 1)) : std::string();
}

bool isRelative(const char* path)
{
    // A leading backslash or a colon in second place makes a path absolute here: C:\a.bmp and
    // \a.bmp are taken as they are, while art\a.bmp is looked for beside the ini.
    return !(path[0] == '\\' || (path[0] && path[1] == ':'));
}

// A copy-on-write view of a .bmp file, when the file is a whole bitmap.
BITMAPINFOHEADER* mapBmpFile(const char* path)
{
    HANDLE file = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return nullptr;
    LARGE_INTEGER size{};
    BITMAPINFOHEADER* dib = nullptr;
    // A file of 54 bytes has no more than its two headers, and 0x10000000 is 256 MB; a file has to
    // lie between the two to be mapped.
    if (GetFileSizeEx(file, &size) && size.QuadPart > 54 && size.QuadPart < 0x10000000) {
        // With write-copy, recolouring the palette changes private pages and leaves the file as it
        // is, and read access is enough to open it.
        HANDLE mapping = CreateFileMappingA(file, nullptr, PAGE_WRITECOPY, 0, 0, nullptr);
        if (mapping) {
            BYTE* view = static_cast<BYTE*>(MapViewOfFile(mapping, FILE_MAP_COPY, 0, 0, 0));
            // A view keeps its mapping alive, so the mapping and file handles can both be closed
            // here; the view itself lasts until releaseImage unmaps it.
            CloseHandle(mapping);
            if (view && Skin_IsValidBmpFile(view, (SIZE_T)size.QuadPart))
                dib = reinterpret_cast<BITMAPINFOHEADER*>(view + sizeof(BITMAPFILEHEADER));
            else if (view)
                UnmapViewOfFile(view);
        }
    }
    CloseHandle(file);
    return dib;
}

// The ini's value comes first: a three-digit number names a built-in bitmap, other text names a
// file. What fails to load falls through to the skin's default at the end, so a bad entry acts
// like an absent one.
void loadImage(const char* section, const char* key, const char* ini, const tSKINDEFAULT& def, tSKINIMAGE* image,
               Builtins& copies)
{
    memset(image, 0, sizeof(*image));
    if (ini) {
        char value[260] = "";
        GetPrivateProfileStringA(section, key, "", value, sizeof(value), ini);
        bool gotImage = false;
        // The length and first character are checked before the number is parsed. 144 is a
        // resource; 042 parses as 42, falls below 100 and is tried as a file name.
        const int number = strlen(value) == 3 && value[0] >= '0' && value[0] <= '9'
                               ? GetPrivateProfileIntA(section, key, 0, ini)
                               : 0;
        if (number >= 100 && number <= 999) {
            // Locked just to learn whether it exists. The pointer is dropped again because the
            // Colorize key, read below, decides if builtinPixels returns the resource or a copy.
            image->dib = lockBitmap(number);
            image->flags = flagsOf(def) | SKINIMG_BUILTIN;
            gotImage = image->dib != nullptr;
            image->dib = nullptr;
        } else if (value[0]) {
            // A relative path names a file beside the ini, never in the
            // current folder.
            std::string path = isRelative(value) ? folderOf(ini) + value : std::string(value);
            image->dib = mapBmpFile(path.c_str());
            image->flags = flagsOf(def);
            gotImage = image->dib != nullptr;
        }
        if (gotImage) {
            char name[64];
            snprintf(name, sizeof(name), "Tile%s", key);
            DWORD f = image->flags & SKINIMG_BUILTIN;
            if (GetPrivateProfileIntA(section, name, def.tile, ini))
                f |= SKINIMG_TILE;
            snprintf(name, sizeof(name), "Colorize%s", key);
            if (GetPrivateProfileIntA(section, name, def.colorize, ini))
                f |= SKINIMG_COLORIZE;
            snprintf(name, sizeof(name), "Mask%s", key);
            if (GetPrivateProfileIntA(section, name, def.mask, ini))
                f |= SKINIMG_MASK;
            image->flags = f;
            if (f & SKINIMG_BUILTIN)
                image->dib = builtinPixels(number, image->flags, copies);
            return;
        }
    }
    // An entry without a resource still gets SKINIMG_BUILTIN, so that a background with no pixels
    // does not pass for one of the user's in inherit.
    image->flags = flagsOf(def) | SKINIMG_BUILTIN;
    image->dib = def.resource ? builtinPixels(def.resource, image->flags, copies) : nullptr;
}

// A header with no image of its own, or a built-in one beside a background
// of the user's, shows the image above it.
void inherit(tSKINIMAGE* image, const tSKINIMAGE* from)
{
    if (image->dib && !((image->flags & SKINIMG_BUILTIN) && !(from->flags & SKINIMG_BUILTIN)))
        return;
    *image = *from;
    // These two belong to a single image; sharing them would free them twice.
    image->savedColors = nullptr;
    image->hbm = nullptr;
    // A recoloured header needs its own pixels, since Skin_Recolor gives headers another kind than
    // the background and skips those that still share. Without recolouring, sharing is enough.
    if (image->dib && (image->flags & SKINIMG_COLORIZE)) {
        if (BITMAPINFOHEADER* copy = copyDib(image->dib)) {
            image->dib = copy;
            image->flags = (image->flags & ~SKINIMG_BUILTIN) | SKINIMG_PRIVATECOPY;
        } else {
            image->flags &= ~SKINIMG_COLORIZE;
        }
    }
}

void releaseImage(tSKINIMAGE* image, std::set<const void*>& released)
{
    if (image->hbm)
        DeleteObject(image->hbm);
    free(image->savedColors);
    // insert reports false for pixels already seen, so those shared by several images are freed
    // with the first and merely forgotten by the others.
    if (image->dib && released.insert(image->dib).second) {
        // Tested before SKINIMG_BUILTIN, because a copy made by builtinPixels carries both flags.
        if (image->flags & SKINIMG_PRIVATECOPY) {
            HGLOBAL block = GlobalHandle(image->dib);
            GlobalUnlock(block);
            GlobalFree(block);
        } else if (!(image->flags & SKINIMG_BUILTIN)) {
            UnmapViewOfFile(reinterpret_cast<BYTE*>(image->dib) - sizeof(BITMAPFILEHEADER));
        }
    }
    memset(image, 0, sizeof(*image));
}

bool samePixels(const tSKINIMAGE& a, const tSKINIMAGE& b) { return a.dib && a.dib == b.dib; }

HBITMAP makeImageBitmap(const tSKINIMAGE& image)
{
    if (!image.dib)
        return nullptr;
    HDC screen = GetDC(nullptr);
    HBITMAP bitmap = nullptr;
    const BITMAPINFO* info = reinterpret_cast<const BITMAPINFO*>(image.dib);
    // Either way the pixels are converted to the screen's format with the palette of this moment,
    // so a bitmap has to be remade after a recolouring.
    if (g_Prefs.SkinOptionFlags & SKINOPT_CREATEDIBITMAP) {
        bitmap = CreateDIBitmap(screen, image.dib, CBM_INIT, Dib_Bits(image.dib), info, DIB_RGB_COLORS);
    } else {
        const int w = Dib_Width(image.dib), h = Dib_Height(image.dib);
        bitmap = CreateCompatibleBitmap(screen, w, h);
        if (bitmap) {
            HDC dc = CreateCompatibleDC(screen);
            HGDIOBJ old = SelectObject(dc, bitmap);
            StretchDIBits(dc, 0, 0, w, h, 0, 0, w, h, Dib_Bits(image.dib), info, DIB_RGB_COLORS, SRCCOPY);
            SelectObject(dc, old);
            DeleteDC(dc);
        }
    }
    ReleaseDC(nullptr, screen);
    return bitmap;
}

void buildLetterImages(tSKIN* s)
{
    s->cLetters = 26;
    s->cxLetter = 16;
    s->cyLetter = 16;
    HDC screen = GetDC(nullptr);
    HDC dc = CreateCompatibleDC(screen);
    HBITMAP bitmap = CreateCompatibleBitmap(screen, 26 * 16, 16);
    ReleaseDC(nullptr, screen);
    if (!dc || !bitmap) {
        if (dc)
            DeleteDC(dc);
        if (bitmap)
            DeleteObject(bitmap);
        return;
    }
    HGDIOBJ oldBitmap = SelectObject(dc, bitmap);
    HGDIOBJ oldFont = SelectObject(dc, YqGetUIFont(104));
    SetTextAlign(dc, TA_CENTER);
    SetBkMode(dc, TRANSPARENT);
    const SIZE* font = YqGetUIFontSize(100);
    // The top of the text within the cell: a button size of 16 and a font height of 13 give (16 +
    // 3 - 13 - 2) / 2 = 2.
    const int y = (s->cxTrackButton + 3 - (font ? font->cy : 0) - 2) / 2;
    const COLORREF colours[3] = {0xA0A0A0, 0xFF6121, 0xFFFFFF};
    const UINT depth = YqIsHighColor() ? ILC_COLOR8 : ILC_COLOR4;
    for (int pass = 0; pass < 3; ++pass) {
        RECT all = {0, 0, 26 * 16, 16};
        // Refilled in each pass, so that nothing of the previous letters shows and the magenta
        // around the new ones is whole for the mask.
        HBRUSH magenta = CreateSolidBrush(RGB(255, 0, 255));
        FillRect(dc, &all, magenta);
        DeleteObject(magenta);
        for (int i = 0; i < 26; ++i) {
            const char letter = (char)('A' + i);
            const int x = i * 16 + 8;
            // The order matters: the shadows and highlights, shifted by one pixel, go first, and
            // the letter itself covers them last.
            const struct {
                int dx, dy;
                COLORREF c;
            } layers[] = {{0, 1, 0x202020},  {1, 0, 0x202020},  {0, -1, 0xC0C0C0}, {-1, 0, 0xC0C0C0},
                          {-1, -1, 0xF0F0F0}, {1, 1, 0x000000}, {0, 0, colours[pass]}};
            for (const auto& l : layers) {
                SetTextColor(dc, l.c);
                TextOutA(dc, x + l.dx, y + l.dy, &letter, 1);
            }
        }
        // A bitmap must not be selected in a DC while an image list reads it.
        SelectObject(dc, oldBitmap);
        s->himlLetters[pass] = ImageList_Create(16, 16, depth | ILC_MASK, 26, 0);
        if (s->himlLetters[pass])
            ImageList_AddMasked(s->himlLetters[pass], bitmap, RGB(255, 0, 255));
        SelectObject(dc, bitmap);
    }
    SelectObject(dc, oldFont);
    SelectObject(dc, oldBitmap);
    DeleteDC(dc);
    DeleteObject(bitmap);
}

void loadHandleFont(tSKIN* s)
{
    LOGFONTA lf{};
    lf.lfHeight = 10;
    lf.lfWidth = 10;
    lf.lfWeight = 700;
    lf.lfCharSet = SYMBOL_CHARSET;
    lf.lfOutPrecision = OUT_RASTER_PRECIS;
    lf.lfClipPrecision = CLIP_EMBEDDED;
    lf.lfQuality = DEFAULT_QUALITY;
    lf.lfPitchAndFamily = FIXED_PITCH;
    lstrcpyA(lf.lfFaceName, "YqHandle");
    // GDI substitutes the nearest face when the wanted one is not installed, so a handle proves
    // nothing until GetTextFaceA names the face.
    s->hfontHandle = CreateFontIndirectA(&lf);
    if (!s->hfontHandle)
        return;
    HDC screen = GetDC(nullptr);
    HGDIOBJ old = SelectObject(screen, s->hfontHandle);
    char face[40] = "";
    GetTextFaceA(screen, sizeof(face), face);
    SelectObject(screen, old);
    ReleaseDC(nullptr, screen);
    // Another face standing in for it would draw the wrong glyphs.
    if (lstrcmpiA(face, "YqHandle") != 0) {
        DeleteObject(s->hfontHandle);
        s->hfontHandle = nullptr;
    }
}

}  // namespace

// Without high colour the result is 0. A base skin of 1 to 8 replaces the chosen one unless that
// is 0: chosen 3 with base 5 gives 5, while chosen 0 stays 0. A chosen 12 without a base is out of
// range and gives 0.
int Skin_ResolveIndex(int chosen, int baseSkin, BOOL highColor)
{
    if (!highColor)
        return 0;
    if (chosen != 0 && baseSkin >= 1 && baseSkin <= 8)
        chosen = baseSkin;
    return chosen < 0 || chosen > 8 ? 0 : chosen;
}

HBRUSH Skin_GetBackgroundBrush(void) { return GetSysColorBrush(COLOR_BTNFACE); }

// The record must be loaded or zeroed, since the handles found in it are released as its own. It
// is zeroed at the end, so freeing it again does nothing.
void Skin_Free(tSKIN* s)
{
    std::set<const void*> released;
    tSKINIMAGE* all = images(s);
    for (int i = 0; i < 16; ++i)
        releaseImage(&all[i], released);
    releaseImage(&s->imgTrackButtonGlyphs, released);
    releaseImage(&s->imgMainButtonGlyphs, released);
    releaseImage(&s->imgPanSpeakers, released);
    releaseImage(&s->imgPanBackground, released);
    for (HIMAGELIST l : s->himlTrackButtons)
        if (l)
            ImageList_Destroy(l);
    for (HIMAGELIST l : s->himlMainButtons)
        if (l)
            ImageList_Destroy(l);
    if (s->himlPanSpeakers)
        ImageList_Destroy(s->himlPanSpeakers);
    for (HIMAGELIST l : s->himlLetters)
        if (l)
            ImageList_Destroy(l);
    for (HIMAGELIST l : s->himlTabEdges)
        if (l)
            ImageList_Destroy(l);
    if (s->hfontHandle)
        DeleteObject(s->hfontHandle);
    memset(s, 0, sizeof(*s));
}

// Works out first which images need a pass. Headers that share pixels with an image already listed
// are left out, because a second pass would recolour the same palette again.
void Skin_Recolor(tSKIN* s)
{
    struct Job {
        tSKINIMAGE* image;
        int kind;
    };
    std::vector<Job> jobs = {{&s->imgBackground, 1}, {&s->imgBusBackground, 1}, {&s->imgPanBackground, 1}};
    if (!samePixels(s->imgTrackHeader, s->imgBackground))
        jobs.push_back({&s->imgTrackHeader, 2});
    for (tSKINIMAGE* i : {&s->imgScribblePad, &s->imgHorzFaderSilk, &s->imgVertFaderSilk, &s->imgVertStereoFaderSilk,
                          &s->imgHorzAssignSilk, &s->imgHorzScrubSilk, &s->imgHorzFaderThumb, &s->imgVertFaderThumb,
                          &s->imgVertStereoFaderThumb, &s->imgHorzAssignThumb, &s->imgScrubThumb,
                          &s->imgScrubSetThumb})
        jobs.push_back({i, 2});
    if (!samePixels(s->imgSelectedTrackHeader, s->imgBackground) &&
        !samePixels(s->imgSelectedTrackHeader, s->imgTrackHeader))
        jobs.push_back({&s->imgSelectedTrackHeader, 3});
    for (const Job& j : jobs)
        if (j.image->dib && (j.image->flags & SKINIMG_COLORIZE))
            Skin_ColorizePalette(j.image->dib, &j.image->savedColors, j.kind, (j.image->flags & SKINIMG_MASK) != 0);
    // Just these three images get a GDI bitmap here. It is rebuilt after the palettes change, and
    // the old one is deleted so that the function can run again.
    for (tSKINIMAGE* i : {&s->imgBackground, &s->imgTrackHeader, &s->imgSelectedTrackHeader}) {
        if (i->hbm)
            DeleteObject(i->hbm);
        i->hbm = makeImageBitmap(*i);
    }
}

void Skin_LoadWithIni(tSKIN* s, int skinIndex, LPCSTR ini)
{
    Skin_Free(s);
    char section[260] = "skins";
    int baseSkin = -1;
    if (ini) {
        // UseSection in the skins section can point to another section, from which the keys below
        // are then read.
        GetPrivateProfileStringA("skins", "UseSection", "skins", section, sizeof(section), ini);
        baseSkin = (int)GetPrivateProfileIntA(section, "BaseSkin", (UINT)-1, ini);
    }
    const int index = Skin_ResolveIndex(skinIndex, baseSkin, YqIsHighColor());
    const tSKINDEFAULT* defaults = g_SkinDefaults[index];
    auto integer = [&](const char* key, int fallback) {
        return ini ? (int)GetPrivateProfileIntA(section, key, (UINT)fallback, ini) : fallback;
    };
    s->fFrameHotButtons = integer("FrameHotButtons", 0);
    s->cxHorzFaderSilkEdge = integer("HorzFaderSilkEdge", defaults[5].edge);
    s->cxHorzAssignSilkEdge = integer("HorzAssignSilkEdge", defaults[8].edge);
    s->cxHorzScrubSilkEdge = integer("HorzScrubSilkEdge", defaults[9].edge);
    // One key covers both vertical silks, so the larger default counts: skin 2 has 3 and 0, which
    // gives 3.
    s->cyVertFaderSilkEdge =
        integer("VertFaderSilkEdge", defaults[6].edge > defaults[7].edge ? defaults[6].edge : defaults[7].edge);
    s->cxScribblePadEdge = integer("ScribblePadEdge", defaults[3].edge);
    s->cxTrackButton = integer("TrackButtonGlyphSize", 16);
    s->cxMainButton = integer("MainButtonGlyphSize", 18);
    s->cxPanSpeaker = integer("PanSpeakerSize", 25);
    if (ini) {
        // The present preference is the fallback, so an ini without these keys leaves it alone. A
        // value from the ini goes into g_Prefs itself, and so outlives the skin.
        g_Prefs.TimeTextColor = integer("TimeTextColor", g_Prefs.TimeTextColor);
        g_Prefs.TimeBackgroundColor = integer("TimeBackColor", g_Prefs.TimeBackgroundColor);
        char face[64] = "";
        GetPrivateProfileStringA(section, "TimeFontFaceName", "", face, sizeof(face), ini);
        face[63] = 0;
        if (face[0])
            lstrcpynA(g_Prefs.FontForTimeDisplay, face, sizeof(g_Prefs.FontForTimeDisplay));
    }
    loadHandleFont(s);
    tSKINIMAGE* all = images(s);
    Builtins copies;
    for (int i : kLoadOrder)
        loadImage(section, kImageKeys[i], ini, defaults[i], &all[i], copies);
    loadImage(section, "TrackButtonGlyphs", ini, kTrackButtonGlyphs, &s->imgTrackButtonGlyphs, copies);
    loadImage(section, "MainButtonGlyphs", ini, kMainButtonGlyphs, &s->imgMainButtonGlyphs, copies);
    loadImage(section, "PanSpeakers", ini, kPanSpeakers, &s->imgPanSpeakers, copies);
    loadImage(section, "PanBackground", ini, kPanBackground, &s->imgPanBackground, copies);
    // The header must be settled first, as the selected header may take its image from it.
    inherit(&s->imgTrackHeader, &s->imgBackground);
    inherit(&s->imgSelectedTrackHeader, &s->imgTrackHeader);
    // Copies that inheritance replaced belong to no image any more.
    std::set<const void*> used;
    // Collected after inherit, which overwrites pointers without freeing them. Only built-in
    // pixels can be replaced there, so checking the list of copies is enough to find the orphans.
    for (int i = 0; i < 16; ++i)
        used.insert(all[i].dib);
    for (const tSKINIMAGE* i : {&s->imgTrackButtonGlyphs, &s->imgMainButtonGlyphs, &s->imgPanSpeakers,
                                &s->imgPanBackground})
        used.insert(i->dib);
    for (const auto& copy : copies)
        if (!used.count(copy.second)) {
            HGLOBAL block = GlobalHandle(copy.second);
            GlobalUnlock(block);
            GlobalFree(block);
        }
    // Has to follow inheritance, which decides what images share pixels and what headers have
    // their own.
    Skin_Recolor(s);

    SIZE size = {s->cxMainButton, 0};
    s->himlMainButtons[0] = Skin_CreateGlyphImageList(&s->imgMainButtonGlyphs, &size, 0);
    if (s->himlMainButtons[0]) {
        s->cMainButtons = ImageList_GetImageCount(s->himlMainButtons[0]);
        s->cyMainButton = size.cy;
        // The further rows are tried only if row 0 worked; a strip with fewer rows leaves these
        // lists null.
        s->himlMainButtons[1] = Skin_CreateGlyphImageList(&s->imgMainButtonGlyphs, &size, 1);
        s->himlMainButtons[2] = Skin_CreateGlyphImageList(&s->imgMainButtonGlyphs, &size, 2);
    }
    size = {s->cxTrackButton, 0};
    s->himlTrackButtons[0] = Skin_CreateGlyphImageList(&s->imgTrackButtonGlyphs, &size, 0);
    if (s->himlTrackButtons[0]) {
        s->cTrackButtons = ImageList_GetImageCount(s->himlTrackButtons[0]);
        s->cyTrackButton = size.cy;
        s->himlTrackButtons[1] = Skin_CreateGlyphImageList(&s->imgTrackButtonGlyphs, &size, 1);
    }
    size = {s->cxPanSpeaker, 0};
    s->himlPanSpeakers = Skin_CreateGlyphImageList(&s->imgPanSpeakers, &size, 0);
    if (s->himlPanSpeakers) {
        s->cPanSpeakers = ImageList_GetImageCount(s->himlPanSpeakers);
        s->cyPanSpeaker = size.cy;
    }
    buildLetterImages(s);
}

void Skin_Load(tSKIN* s, int skinIndex)
{
    char ini[MAX_PATH] = "";
    // With SKINOPT_NOINI the null path makes the loader use built-in values throughout. A
    // skins.ini that does not exist has the same effect, because the profile reads then return
    // their fallbacks.
    const bool useIni = !(g_Prefs.SkinOptionFlags & SKINOPT_NOINI);
    if (useIni) {
        YqGetModulePath(GetModuleHandleA(nullptr), ini, sizeof(ini));
        YqAddSlashToPathName(ini, sizeof(ini));
        lstrcatA(ini, "skins.ini");
    }
    Skin_LoadWithIni(s, skinIndex, useIni ? ini : nullptr);
}

// Cuts one row of a glyph strip into an image list that the caller owns. size->cx is the glyph
// width wanted; size->cy is filled in once the row height is known, even if the row asked for does
// not exist.
HIMAGELIST Skin_CreateGlyphImageList(const tSKINIMAGE* image, SIZE* size, int row)
{
    if (!image || !image->dib || !size)
        return nullptr;
    const int cx = size->cx;
    const int w = Dib_Width(image->dib), h = Dib_Height(image->dib);
    if (cx <= 0)
        return nullptr;
    // The row count is rounded to the nearest whole: height 54 with cx 18 gives 63 / 18 = 3 rows
    // of 18, and height 50 with cx 16 gives 58 / 16 = 3 rows of 16, leaving 2 pixel lines over.
    const int rows = (h + cx / 2) / cx;
    if (rows <= 0)
        return nullptr;
    const int cy = h / rows;
    size->cy = cy;
    if (row < 0 || row >= rows)
        return nullptr;
    if (cy <= 0 || w / cx <= 0)
        return nullptr;
    HDC screen = GetDC(nullptr);
    HDC dc = CreateCompatibleDC(screen);
    HBITMAP bitmap = CreateCompatibleBitmap(screen, w, cy);
    ReleaseDC(nullptr, screen);
    HIMAGELIST list = nullptr;
    if (dc && bitmap) {
        HGDIOBJ old = SelectObject(dc, bitmap);
        // Rows count from the top; the bitmap's rows are stored bottom-up.
        StretchDIBits(dc, 0, 0, w, cy, 0, h - (row + 1) * cy, w, cy, Dib_Bits(image->dib),
                      reinterpret_cast<const BITMAPINFO*>(image->dib), DIB_RGB_COLORS, SRCCOPY);
        SelectObject(dc, old);
        list = ImageList_Create(cx, cy, (YqIsHighColor() ? ILC_COLOR8 : ILC_COLOR4) | ILC_MASK, w / cx, 0);
        if (list)
            ImageList_AddMasked(list, bitmap, RGB(255, 0, 255));
    }
    if (dc)
        DeleteDC(dc);
    if (bitmap)
        DeleteObject(bitmap);
    return list;
}

BOOL Gdi_DrawSkinnedEdge(HDC dc, RECT* rect, UINT edge, UINT flags)
{
    // Only a filled edge needs the skin; without a background image or BF_MIDDLE the system draws
    // it all.
    if (!g_Skin.imgBackground.dib || !(flags & BF_MIDDLE))
        return DrawEdge(dc, rect, edge, flags);
    const UINT rest = flags & ~BF_MIDDLE;
    BOOL ok = TRUE;
    // With BF_ADJUST, DrawEdge shrinks rect to the inside of the border, so it must run before the
    // fill, which then covers just the inside. Without it rect stays whole, so the fill goes first
    // and the border is drawn over it.
    if (flags & BF_ADJUST) {
        ok = DrawEdge(dc, rect, edge, rest);
        Gdi_FillWithSkinBitmap(dc, rect, nullptr, &g_Skin.imgBackground);
    } else {
        Gdi_FillWithSkinBitmap(dc, rect, nullptr, &g_Skin.imgBackground);
        if (rest)
            ok = DrawEdge(dc, rect, edge, rest);
    }
    return ok;
}
