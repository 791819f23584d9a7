// A filter's settings page in a window of the test's own, and the priming
// of every filter with its progress callback.
#include <gtest/gtest.h>
#include "display_check.h"
#include "wavfixture.h"
#include "windowcapture.h"
#include <vector>

namespace {

const LONG kAiffCookie = 2, kMp3Cookie = 3;

struct Progress {
    std::vector<LONGLONG> positions;
    int stopAt = -1;  // the call (from 0) that answers 0
};
Progress g_progress;

int CALLBACK record(WRITE_STATUS*, LONGLONG position)
{
    g_progress.positions.push_back(position);
    return (int)g_progress.positions.size() - 1 == g_progress.stopAt ? 0 : 1;
}

// A create record of one audio stream of the type at the cookie.
struct CreateRecord {
    explicit CreateRecord(LONG cookie)
    {
        stream.kind = YQSTREAM_AUDIO;
        stream.format = &format;
        streams[0] = &stream;
        info.type.filterIndex = cookie;
        info.streamCount = 1;
        info.streams = streams;
    }
    WAVEFORMATEX format = waveFormat(WAVE_FORMAT_PCM, 2, 44100, 16);
    YQSTREAMINFO stream = {};
    YQSTREAMINFO* streams[1] = {};
    YQCREATEINFO info = {};
};

}  // namespace

TEST(FilterPriming, EveryFilterOnceWithProgress)
{
    FileTypes list;
    const LONG count = [] {
        LONG n = 0;
        IYqFileFilter* f = nullptr;
        while (YqFileIO_GetFilter(&f, n) == S_OK)
            ++n;
        return n;
    }();
    ASSERT_GT(count, 3);
    g_progress = Progress{};
    WRITE_STATUS status = {0, 1};
    EXPECT_EQ(PrimeFileFilters(&status, record), S_OK);
    ASSERT_EQ((LONG)g_progress.positions.size(), count) << "one call a filter";
    for (LONG i = 0; i < count; ++i)
        EXPECT_EQ(g_progress.positions[(size_t)i], (LONGLONG)(i + 1) / count) << "step = filters / total";
    // Without a status record the step is 1.
    g_progress = Progress{};
    EXPECT_EQ(PrimeFileFilters(nullptr, record), S_OK);
    ASSERT_EQ((LONG)g_progress.positions.size(), count);
    EXPECT_EQ(g_progress.positions.back(), count);
    // A callback that answers 0 at once stops after the first filter.
    g_progress = Progress{};
    g_progress.stopAt = 0;
    EXPECT_EQ(PrimeFileFilters(nullptr, record), E_ABORT);
    EXPECT_EQ(g_progress.positions.size(), 1u);
    EXPECT_EQ(PrimeFileFilters(nullptr, nullptr), S_OK);
}

TEST(FilterPriming, NoFiltersWithoutTheList)
{
    g_progress = Progress{};
    EXPECT_EQ(PrimeFileFilters(nullptr, record), E_FAIL);
    EXPECT_TRUE(g_progress.positions.empty()) << "no callback";
}

// The AIFF filter's page shows in the host's window over the rectangle; a
// filter without a page gives a handle without one; closing answers
// E_NOTIMPL in every case.
TEST(FilterSettingsHost, PageInTheHostsWindow)
{
    NEED_DISPLAY();
    FileTypes list;
    HWND host = CreateWindowExA(0, "STATIC", "host", WS_POPUP | WS_VISIBLE | SS_WHITERECT, 100, 100, 420, 160,
                                nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(host, nullptr);
    CreateRecord aiff(kAiffCookie);
    RECT r = {10, 10, 400, 140};
    HYQDISPSETTINGS h = nullptr;
    ASSERT_EQ(YqFileDisplaySettings(host, &aiff.info, nullptr, &r, &h), S_OK);
    ASSERT_NE(h, nullptr);
    HWND page = FindWindowExA(host, nullptr, "#32770", nullptr);
    ASSERT_NE(page, nullptr) << "the page is a child of the host";
    RECT placed;
    GetWindowRect(page, &placed);
    MapWindowPoints(nullptr, host, (POINT*)&placed, 2);
    EXPECT_EQ(placed.left, 10);
    EXPECT_EQ(placed.top, 10);
    EXPECT_EQ(guitest::shoot(host, "settingshost_aiff", {GetDlgItem(page, 1005), GetDlgItem(page, 1006)}), "");
    EXPECT_EQ(YqFileCloseDisplaySettings(h), E_NOTIMPL);
    EXPECT_FALSE(IsWindow(page)) << "closing removes the page";

    // The MP3 filter has no settings page.
    CreateRecord mp3(kMp3Cookie);
    h = nullptr;
    ASSERT_EQ(YqFileDisplaySettings(host, &mp3.info, nullptr, &r, &h), S_OK);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(FindWindowExA(host, nullptr, "#32770", nullptr), nullptr);
    EXPECT_EQ(YqFileCloseDisplaySettings(h), E_NOTIMPL);
    EXPECT_EQ(YqFileCloseDisplaySettings(nullptr), E_NOTIMPL);

    // A type outside the list.
    CreateRecord none(999);
    h = (HYQDISPSETTINGS)1;
    EXPECT_EQ(YqFileDisplaySettings(host, &none.info, nullptr, &r, &h), E_INVALIDARG);
    EXPECT_EQ(h, nullptr);
    DestroyWindow(host);
}
