// The gallery: every control of the library in its looks and states in one
// window each, for the contact sheet, with checks that each shows what its
// state says.
#include "gallery.h"
#include "windowcapture.h"

using namespace corv;
using gallery::Host;
using gallery::Library;

namespace {

// Builds the library's controls in a Host window, one test for each group, brings them into chosen
// states, takes a picture and counts the colours inside each control's screen rectangle. Three
// colours or more are taken as a sign that a control drew its parts and not just a flat
// background. Each test makes the Library before the Host, so at the end the controls are
// destroyed while the filter is still alive. Buttons held down for the picture are released before
// the Host goes.
int colours(const guitest::Shot& shot, HWND control, int enough = 3)
{
    return shot.colours(shot.fromScreen(guitest::detail::screenRect(control)), enough);
}

}  // namespace

TEST(CorvGallery, TrackbarsAndFadersInTheirLooks)
{
    NEED_DISPLAY();
    Library lib;
    Host h(640, 420, "Trackbars and faders");
    const std::string tb = Library::className("Trackbar"), fd = Library::className("Fader");
    struct Look {
        const std::string* cls;
        DWORD style;
        // The last number is the position sent with TRK_SETPOS, which the trackbars and the faders
        // both get.
        int x, y, w, ht, at;
    } looks[] = {
        {&tb, 0, 10, 10, 220, 30, 30},
        {&tb, TRKS_TICKS | TRKS_SHADEDTHUMB | TRKS_SHADEDCHANNEL, 10, 50, 220, 40, 70},
        {&tb, TRKS_THINCHANNEL | TRKS_NOARROWS | TRKS_SHORTTHUMB | TRKS_TICKS, 10, 100, 220, 30, 50},
        {&tb, TRKS_TAPER | TRKS_OCTAVE | TRKS_TICKS, 10, 140, 220, 30, 20},
        {&tb, WS_DISABLED | TRKS_TICKS, 10, 180, 220, 30, 40},
        {&tb, TRKS_VERTICAL | TRKS_TICKS, 250, 10, 36, 200, 80},
        {&fd, FDRS_VERTICAL | FDRS_SCALE, 300, 10, 40, 200, 50},
        {&fd, FDRS_VERTICAL | FDRS_SCALE | FDRS_SHADEDCAP | FDRS_SHADEDCHANNEL, 350, 10, 40, 200, 80},
        {&fd, FDRS_VERTICAL | FDRS_SHORTCAP | FDRS_THINCHANNEL | FDRS_SCALE, 400, 10, 40, 200, 20},
        {&fd, FDRS_TAPER | FDRS_SCALE, 10, 230, 260, 36, 50},
        {&fd, FDRS_VERTICAL | FDRS_SCALE | WS_DISABLED, 450, 10, 40, 200, 50},
    };
    std::vector<HWND> made;
    int id = 700;
    for (const Look& l : looks) {
        // Ids follow the order of the table, so the eleven looks get 700 to 710.
        HWND w = h.add(*l.cls, l.style, l.x, l.y, l.w, l.ht, id++);
        // Ends the test at the first control that cannot be created, so the list holds only real
        // windows.
        ASSERT_NE(nullptr, w);
        SendMessageA(w, TRK_SETPOS, 1, l.at);
        made.push_back(w);
    }
    // One trackbar with its right arrow held, one with the focus caret.
    Host::moveTo(made[0], POINT{215, 15});
    // The control is 220 wide, so x = 215 lies 5 pixels from its right edge. The press is posted,
    // so the real button stays up and the hold lasts until the posted release below.
    PostMessageA(made[0], WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(215, 15));
    Host::pump(50);
    // Comes after the press has been handled, so nothing the press does to the focus can undo it.
    SetFocus(made[1]);
    EXPECT_EQ("", guitest::shoot(h.window, "corv_trackbars_faders"));
    guitest::Shot shot = guitest::capture(h.window);
    for (HWND w : made)
        EXPECT_GE(colours(shot, w), 3) << "each control draws its parts";
    // Ends the hold only after both pictures are taken.
    PostMessageA(made[0], WM_LBUTTONUP, 0, MAKELPARAM(215, 15));
    Host::pump(50);
}

TEST(CorvGallery, MetersInTheirStates)
{
    NEED_DISPLAY();
    Library lib;
    Host h(520, 360, "Level meters");
    const std::string cls = Library::className("Meter");
    HWND level = h.add(cls, 0x781C, 10, 10, 360, 30, 801);
    HWND gain = h.add(cls, 0x741E, 10, 50, 360, 20, 802);
    HWND labels = h.add(cls, MTRS_VERTICAL | MTRS_DB | MTRS_LABELS | MTRS_VALUEBOX | MTRS_VALUETEXT |
                                 MTRS_SEPARATORS | MTRS_HOLDPEAKS | MTRS_GRADIENT,
                        400, 10, 80, 300, 803);
    HWND linear = h.add(cls, MTRS_VERTICAL | MTRS_SEPARATORS | MTRS_WIDESEPARATORS, 10, 90, 60, 220, 804);
    HWND ranged = h.add(cls, MTRS_DB | MTRS_LABELS | MTRS_VALUEBOX, 90, 90, 280, 40, 805);
    // These three are set to two channels, to match the two-element arrays sent below; gain and
    // ranged each get a single value.
    for (HWND m : {level, labels, linear})
        SendMessageA(m, MTR_SETCHANNELS, 1, 2);
    LONG loud[2] = {26000, 40000}, mid[2] = {9000, 2000};
    SendMessageA(level, MTR_SETLEVELS, MAKEWPARAM(1, 2), LPARAM(loud));
    SendMessageA(labels, MTR_SETLEVELS, MAKEWPARAM(1, 2), LPARAM(loud));
    // Has to follow the loud levels: the channels fall from 26000 to 9000 and from 40000 to 2000,
    // which leaves the held peaks something to show.
    SendMessageA(labels, MTR_SETLEVELS, MAKEWPARAM(1, 2), LPARAM(mid));  // peaks held above
    SendMessageA(linear, MTR_SETLEVELS, MAKEWPARAM(1, 2), LPARAM(mid));
    SendMessageA(gain, MTR_SETMAXIMUM, MAKEWPARAM(1, 1), 400);
    SendMessageA(gain, MTR_SETRANGE, 1, 16);
    float g = 0.5f;
    LONG bits;
    // The level travels as the bits of a float inside the LONG, so they are copied unchanged: 0.5
    // becomes 0x3F000000, while a plain conversion would give 0.
    memcpy(&bits, &g, sizeof bits);
    // Here lParam holds the value itself, not a pointer to an array as in the calls for two
    // channels.
    SendMessageA(gain, MTR_SETLEVELS, 1, bits);
    SendMessageA(ranged, MTR_SETRANGE, 1, 128);
    SendMessageA(ranged, MTR_SETLEVELS, 1, 3000);
    EXPECT_EQ("", guitest::shoot(h.window, "corv_meters"));
    guitest::Shot shot = guitest::capture(h.window);
    for (HWND m : {level, gain, labels, linear, ranged})
        EXPECT_GE(colours(shot, m), 3);
}

TEST(CorvGallery, SpinnersEnvelopeAndPictures)
{
    NEED_DISPLAY();
    Library lib;
    Host h(560, 320, "Spinners, envelope and pictures");
    HWND s1 = h.add(Library::className("Spinner"), SPNS_VERTICAL | SPNS_THUMB, 10, 10, 16, 60, 901);
    HWND s2 = h.add(Library::className("Spinner"), SPNS_THUMB, 40, 10, 60, 18, 902);
    HWND s3 = h.add(Library::className("Spinner"), SPNS_VERTICAL | WS_DISABLED, 110, 10, 16, 40, 903);
    HWND env = h.add(Library::className("Envelope"), WS_BORDER | 0x2000, 10, 90, 262, 152, 904);
    // Room for 8 points is set before the 5 points are sent.
    SendMessageA(env, ENV_SETCAPACITY, 0, 8);
    EnvelopePoint p[5] = {{0, 10}, {20, 90}, {45, 60}, {70, 75}, {100, 30}};
    // The count has to match the array, as the message carries only a bare pointer. The points run
    // from left to right, x from 0 to 100.
    SendMessageA(env, ENV_SETPOINTS, 5, LPARAM(p));
    SendMessageA(env, ENV_SETYDIVISIONS, 0, 4);
    // The null instance makes Host::add use the library's module; both nulls are there only to
    // reach the text argument.
    HWND text = h.add(Library::className("Static"), STCS_CENTER | 5, 300, 10, 220, 50, 905, nullptr, nullptr,
                      "The library's static control");
    HWND logo = h.add(Library::className("Logo"), 0, 300, 80, 100, 60, 906);
    // The top button held.
    Host::moveTo(s1, POINT{8, 5});
    // The spinner is 16 wide and 60 high, so the point 8, 5 is centred across it and close to its
    // top edge.
    PostMessageA(s1, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(8, 5));
    Host::pump(50);
    // 904 is the id given to the envelope above; keep the two the same.
    EXPECT_EQ("", guitest::shoot(h.window, "corv_spinners_envelope_pictures", {904}));
    guitest::Shot shot = guitest::capture(h.window);
    for (HWND w : {s1, s2, s3, env, text})
        EXPECT_GE(colours(shot, w), 3);
    // The logo is left out of the colour count; only its creation is checked.
    EXPECT_NE(nullptr, logo);
    PostMessageA(s1, WM_LBUTTONUP, 0, MAKELPARAM(8, 5));
    Host::pump(50);
}
