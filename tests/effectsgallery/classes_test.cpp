// The control classes of yqcorv1.dll live while any of its filters lives:
// registered by the first, kept while one remains, gone with the last.
#include "gallery.h"

using gallery::Library;

namespace {

const char* const kKinds[] = {"Trackbar", "Envelope", "Fader", "Spinner", "Static", "Meter", "Logo"};

int registeredCount()
{
    int n = 0;
    for (const char* k : kKinds)
        n += Library::registered(k);
    return n;
}

}  // namespace

TEST(CorvClasses, LiveWhileAFilterLives)
{
    ASSERT_NE(nullptr, Library::module());
    EXPECT_EQ(0, registeredCount()) << "no filter, no classes";
    IUnknown* first = Library::createFilter();
    ASSERT_NE(nullptr, first);
    EXPECT_EQ(7, registeredCount());
    IUnknown* second = Library::createFilter();
    ASSERT_NE(nullptr, second);
    first->Release();
    EXPECT_EQ(7, registeredCount()) << "the second filter keeps them";
    second->Release();
    EXPECT_EQ(0, registeredCount()) << "gone with the last filter";
    // And again for a new first filter.
    IUnknown* again = Library::createFilter();
    EXPECT_EQ(7, registeredCount());
    again->Release();
    EXPECT_EQ(0, registeredCount());
}

// Every class makes its window from the library while a filter lives.
TEST(CorvClasses, EveryClassMakesItsWindow)
{
    NEED_DISPLAY();
    Library lib;
    for (const char* k : kKinds) {
        HWND w = CreateWindowExA(0, Library::className(k).c_str(), "", WS_POPUP, 0, 0, 120, 40, nullptr, nullptr,
                                 Library::module(), nullptr);
        EXPECT_NE(nullptr, w) << k;
        if (w)
            DestroyWindow(w);
    }
}
