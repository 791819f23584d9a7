// playrendercases_test.cpp - the Windows half of interop/playrender_test.py:
// projects described in case files (WAV files, tracks with volume, pan,
// sends and envelopes, events with fades), rendered through the mix
// callback in the mixer's place into float WAV files, with each track's
// render segments written beside them for the judge.
#include <stdio.h>
#include <stdlib.h>
#include <fstream>
#include <sstream>
#include "envelopefixture.h"
#include "playrender.h"

namespace {

// Replays a case file against a live document, one line at a time: most lines only build state,
// and a render line turns what stands so far into a WAV file and one segment dump per track. Lines
// refer back by position: an event names its wav by index, while send, event and env lines act on
// the newest track, so their order in the file matters. Tracks and media stay from one render line
// to the next.
std::string outDir()
{
    const char* d = getenv("TALUN_OUT");
    return d ? std::string(d) + "\\" : std::string();
}

// Each element of frames is one float sample, so the chunk takes four bytes per element, with the
// channels interleaved as the render left them. The ASSERT ends only this function; the test goes
// on to its next case line.
void writeFloatWav(const std::string& path, const std::vector<float>& frames, DWORD rate)
{
    WavBuilder b;
    std::vector<unsigned char> data(frames.size() * 4);
    memcpy(data.data(), frames.data(), data.size());
    b.fmt(floatStereo(rate)).chunk("data", data);
    const std::vector<unsigned char> bytes = b.bytes();
    ASSERT_TRUE(writeWholeFile(path, bytes.data(), bytes.size())) << path;
}

}  // namespace

// The DISABLED_ prefix makes googletest skip the case in a normal run; it has to be asked for
// together with TALUN_OUT.
class DISABLED_PlayRenderCases : public PlayRenderDocument {
protected:
    // Writes one line per segment: start and length, then nine fields for side A and the same nine
    // for side B, twenty in all. The file name holds only the track's index, so a later render
    // line replaces the dumps of an earlier one.
    void dumpSegments(YQTRACK* t, int index)
    {
        FILE* f = fopen((outDir() + "segments" + std::to_string(index) + ".txt").c_str(), "w");
        ASSERT_NE(f, nullptr);
        for (LONG i = 0; i < Track_GetSegmentCount(t); ++i) {
            const YQRENDERSEGMENT* s = Track_GetSegment(t, i);
            fprintf(f, "%lld %lld", (long long)s->ntStart, (long long)s->ntLength);
            for (const YQSEGSIDE* side : {&s->A, &s->B}) {
                int wav = -1;
                // A side without an event keeps -1, whatever its stream pointer holds.
                for (size_t k = 0; k < streams.size(); ++k)
                    if (side->pEvent && streams[k] == side->pStream)
                        wav = (int)k;
                // Nine significant digits bring a float back exactly and seventeen a double, so
                // the text loses nothing.
                fprintf(f, " %d %lld %ld %.9g %.9g %lld %lld %.17g %lu", wav, (long long)side->ntPosition,
                        (long)side->iCurve, side->flStartLevel, side->flEndLevel, (long long)side->ntRampOffset,
                        (long long)side->ntRampLength, side->dRate, (unsigned long)side->fdwFlags);
            }
            fprintf(f, "\n");
        }
        fclose(f);
    }
    std::vector<YQMEDIASTREAM*> streams;
};

TEST_F(DISABLED_PlayRenderCases, RendersCaseFiles)
{
    const std::string dir = outDir();
    ASSERT_FALSE(dir.empty());
    std::ifstream in(dir + "cases.txt");
    ASSERT_TRUE(in.good());
    std::vector<YQTRACK*> tracks;
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream w(line);
        std::string what;
        w >> what;
        if (what == "rate") {
            DWORD rate = 0;
            w >> rate;
            format = floatStereo(rate);
        } else if (what == "wav") {
            std::string path;
            w >> path;
            YQMEDIA* m = nullptr;
            ASSERT_EQ(MediaPool_AddFile(doc, path.c_str(), nullptr, &m), S_OK) << path;
            media.push_back(m);
            streams.push_back(Media_FindStream(m, YQMT_AUDIO));
        } else if (what == "track") {
            float volume = 1, pan = 0;
            LONG out = 0, silenced = 0;
            w >> volume >> pan >> out >> silenced;
            YQTRACK* t = addTrack();
            t->Audio.flLevel = volume;
            // The pan's bits are copied unconverted: 0.5 is stored as 0x3F000000.
            memcpy(&t->Audio.adwMix[0], &pan, sizeof(pan));
            t->Audio.ixOut = out;
            if (silenced)
                t->fdwState |= YQTS_SILENCED;
            tracks.push_back(t);
        } else if (what == "send") {
            std::string kind;
            LONG index = 0, post = 0;
            float level = 0;
            w >> kind >> index >> level >> post;
            YQSEND& s = kind == "fx" ? tracks.back()->Audio.aFxSends[index] : tracks.back()->Audio.aBusSends[index];
            s.fdwSend = post ? YQSEND_POSTFADER : 0x1;
            s.flLevel = level;
        } else if (what == "event") {
            // Fields missing at the end of a line keep these defaults, because reading at the end
            // of the stream leaves the variable alone. An event line of six numbers thus has both
            // curves 1, gain 1.0 and rate 1.0.
            LONG wav = 0, curveIn = 1, curveOut = 1;
            NANOTIME start = 0, length = 0, offset = 0, fadeIn = 0, fadeOut = 0;
            double gain = 1.0, rate = 1.0;
            w >> wav >> start >> length >> offset >> fadeIn >> fadeOut >> curveIn >> curveOut >> gain >> rate;
            YQTRACKEVENT* e = addEvent(tracks.back(), media[(size_t)wav], start, length, offset);
            ASSERT_NE(e, nullptr);
            YQFADE fade = e->Fade;
            fade.ntIn = fadeIn;
            fade.ntOut = fadeOut;
            fade.iCurveIn = curveIn;
            fade.iCurveOut = curveOut;
            Event_SetFades(e, &fade);
            Event_SetFadeCurves(e, &fade);
            Event_SetGain(e, TRUE, gain);
            if (rate != 1.0)
                Event_SetPlayRate(e, rate);
        } else if (what == "env") {
            LONG key = 0, count = 0;
            w >> key >> count;
            tENVELOPE* e = addTrackEnvelope(tracks.back(), key);
            for (LONG i = 0; i < count; ++i) {
                // The points are the next count lines of the case file itself, so a header with
                // count 2 uses up two more lines.
                ASSERT_TRUE((bool)std::getline(in, line));
                std::istringstream p(line);
                tENVPOINT pt{};
                p >> pt.time >> pt.value >> pt.curve;
                YqList_InsertList(e->points, -1, &pt, 1);
            }
        } else if (what == "loop") {
            w >> mixer.region.lLoop >> mixer.region.llStartSamples >> mixer.region.llLengthSamples;
        } else if (what == "render") {
            std::string name;
            LONGLONG start = 0;
            LONG frames = 0, index = 0, effect = 0, step = 2048;
            double rate = 1.0;
            w >> name >> start >> frames >> index >> effect >> rate >> step;
            rebuild();
            for (size_t k = 0; k < tracks.size(); ++k)
                dumpSegments(tracks[k], (int)k);
            // With a loop the positions run on past the loop's end.
            const std::vector<float> out = render(start, frames, index, effect != 0, rate, step);
            stop();
            // EXPECT, not ASSERT, so that the WAV file is still written after a failed render.
            EXPECT_FALSE(PlayEngine_IsRenderFailed()) << name;
            writeFloatWav(dir + name + ".wav", out, format.nSamplesPerSec);
            // A loop line holds for the next render only.
            mixer.region = tPLAYREGION{};
        }
    }
}
