// Windows half of interop/eventpaint_test.py: the WAV files python's wave
// wrote are events of a project, painted without a window at the zoom that
// shows single samples, at a zoom read from the peak file and at the zoom
// that shows the whole event; each picture and its mapping are written out
// for numpy to judge.  The fade ramp tables and bitmaps are written out too.
#include <stdio.h>
#include <fstream>
#include "eventpaintfixture.h"
#include "test_paths.h"
#include "talun/faderamps.h"

namespace {

const LONG kWidth = 400, kRowHeight = 122;
const NANOTIME kSample = YQ_NT_SECOND / 8000;  // the script's rate

struct Zoom {
    const char* name;
    NANOTIME left;
    NANOTIME span;
};

}  // namespace

class DISABLED_EventPaintInterop : public PaintedProject {};

TEST_F(DISABLED_EventPaintInterop, WaveformPictures)
{
    const std::string out = interopOutDir();
    ASSERT_FALSE(out.empty());
    std::ofstream info(out + "\\pictures.txt");
    for (const char* file : {"mono", "stereo"}) {
        YQMEDIA* m = addMedia(out + "\\" + file + ".wav");
        ASSERT_NE(m, nullptr);
        ASSERT_TRUE(buildPeaks(m)) << file;
        YQMEDIASTREAM* s = Media_FindStream(m, YQMT_AUDIO);
        const NANOTIME length = s->ntLength;
        const Zoom zooms[] = {
            {"samples", YQ_NT_SECOND + 7 * kSample, kWidth * kSample / 2},
            {"peaks", 0, kWidth * 512 * kSample},
            {"project", 0, length},
        };
        YQTRACK* t = addTrack(kRowHeight);
        YQTRACKEVENT* e = addEvent(t, m, 0, length);
        ASSERT_NE(e, nullptr);
        for (const Zoom& z : zooms) {
            setUpView(kWidth, kRowHeight, z.left, z.span);
            paint();
            const tEVENTPAINTITEM* item = itemOf(e);
            ASSERT_NE(item, nullptr) << file << " " << z.name;
            const std::string picture = std::string(file) + "_" + z.name + ".raw";
            FILE* f = fopen((out + "\\" + picture).c_str(), "wb");
            ASSERT_NE(f, nullptr);
            fwrite(bits, 4, (size_t)pw * ph, f);
            fclose(f);
            info << picture << " " << pw << " " << ph << " " << item->rect.left << " " << item->rect.top << " "
                 << item->rect.right << " " << item->rect.bottom << " " << z.left << " " << z.span << "\n";
        }
        Project_DeleteTrack(doc, t, TRUE);
    }
}

TEST_F(DISABLED_EventPaintInterop, FadeRampTables)
{
    const std::string out = interopOutDir();
    ASSERT_FALSE(out.empty());
    BYTE t0[256], t1[256], t2[256];
    FadeRamps_Tables(t0, t1, t2);
    tFADERAMPS set{};
    ASSERT_EQ(FadeRamps_Create(&set, nullptr), S_OK);
    FILE* f = fopen((out + "\\ramps.bin").c_str(), "wb");
    ASSERT_NE(f, nullptr);
    fwrite(t0, 1, 256, f);
    fwrite(t1, 1, 256, f);
    fwrite(t2, 1, 256, f);
    for (BITMAPINFOHEADER* dib : set.ramps) {
        ASSERT_NE(dib, nullptr);
        ASSERT_EQ(dib->biWidth, FADERAMP_WIDTH);
        ASSERT_EQ(abs(dib->biHeight), FADERAMP_HEIGHT);
        ASSERT_EQ(dib->biBitCount, 32);
        fwrite(FadeRamps_Bits(dib), 4, FADERAMP_WIDTH * FADERAMP_HEIGHT, f);
    }
    fclose(f);
    FadeRamps_Destroy(&set);
    EXPECT_EQ(set.drawDib, nullptr);
    for (BITMAPINFOHEADER* dib : set.ramps)
        EXPECT_EQ(dib, nullptr);
}
