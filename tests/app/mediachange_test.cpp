// mediachange_test.cpp - the box a user sees when a media file of the
// project went missing: shown once per file at the change test, naming
// the file, checked as shown.
#include <atomic>
#include <mutex>
#include <thread>
#include "mediafixture.h"
#include "../kernel/dialogdriver.h"
#include "windowcapture.h"

namespace {

// Answers the boxes of a thread, keeping their texts and what their pictures showed wrong.
class BoxAnswerer {
public:
    BoxAnswerer(DWORD thread, YQPROJECT* doc) : thread_(thread), doc_(doc)
    {
        worker_ = std::thread([this] {
            while (!stop_) {
                HWND box = dialogtest::waitForDialog(thread_, nullptr, 50);
                if (!box)
                    continue;
                {
                    std::lock_guard<std::mutex> lock(lock_);
                    problems_ += guitest::shoot(box, "media_missing_" + std::to_string(boxes + 1),
                                                guitest::visibleControls(box));
                    texts_ += dialogtest::windowText(box) + "\n";
                    EnumChildWindows(box, collect, (LPARAM)&texts_);
                }
                // An engine thread can read the document while the box is up.
                const HRESULT shared = Project_Lock(doc_, FALSE);
                if (SUCCEEDED(shared))
                    Project_Unlock(doc_, FALSE);
                else
                    lockRefused = true;
                ++boxes;
                dialogtest::pressButton(box, IDOK);
                for (int i = 0; i < 100 && IsWindow(box) && IsWindowVisible(box); ++i)
                    Sleep(20);
                if (IsWindow(box) && IsWindowVisible(box))
                    PostMessageA(box, WM_CLOSE, 0, 0);
                for (int i = 0; i < 100 && IsWindow(box) && IsWindowVisible(box); ++i)
                    Sleep(20);
            }
        });
    }
    ~BoxAnswerer()
    {
        stop_ = true;
        worker_.join();
    }
    std::atomic<int> boxes{0};
    std::atomic<bool> lockRefused{false};
    std::string texts()
    {
        std::lock_guard<std::mutex> lock(lock_);
        return texts_;
    }
    std::string problems()
    {
        std::lock_guard<std::mutex> lock(lock_);
        return problems_;
    }

private:
    static BOOL CALLBACK collect(HWND w, LPARAM lp)
    {
        *reinterpret_cast<std::string*>(lp) += dialogtest::windowText(w) + "\n";
        return TRUE;
    }
    DWORD thread_;
    YQPROJECT* doc_;
    std::atomic<bool> stop_{false};
    std::thread worker_;
    std::mutex lock_;
    std::string texts_, problems_;
};

}  // namespace

class MediaMissing : public MediaDocument {};

TEST_F(MediaMissing, ChangeTestReportsAMissingFileOnce)
{
    YqPrintF_AddToken("AppName", "Talun");
    const std::string path = scratchPath("goes_missing.wav");
    YQMEDIA* m = nullptr;
    {
        WavFile wav(path, waveFormat(1, 2, 44100, 16), rampBytes(4 * 1000));
        ASSERT_EQ(MediaPool_AddFile(doc, path.c_str(), nullptr, &m), S_OK);
        ASSERT_EQ(MediaPool_ReleaseAllReaders(doc), S_OK);
    }  // the file is deleted here
    doc->cLockRetries = 20;  // a reader gives up after 0.2 s instead of 100 s
    BoxAnswerer answerer(GetCurrentThreadId(), doc);
    EXPECT_EQ(MediaPool_CheckChangedFiles(doc), YQ_E_CANTOPEN);
    EXPECT_EQ(answerer.boxes, 1);
    EXPECT_NE(m->fdwMedia & YQMF_REPORTED, 0u);
    EXPECT_NE(answerer.texts().find("goes_missing.wav"), std::string::npos) << answerer.texts();
    EXPECT_EQ(answerer.problems(), "");
    EXPECT_FALSE(answerer.lockRefused) << "the box was shown while the document was locked";
    // Reported once: the next change test keeps quiet, and the record stays.
    EXPECT_EQ(MediaPool_CheckChangedFiles(doc), YQ_E_CANTOPEN);
    Sleep(300);
    EXPECT_EQ(answerer.boxes, 1);
    EXPECT_EQ(poolCount(), 1);
}
