// projstreaminternal.h - the byte layouts of the project stream's records
// and the stream helpers that its readers and writers share.
//
// Threads: the serialiser keeps no state; it runs on the document's editing
// thread (the UI thread, or the job thread while it opens or saves a
// project or runs an undo step), which holds the document's exclusive lock
// around every change it makes.
//
// Every record is a packed struct whose size and offsets are checked below;
// the in-memory blocks copied "as they stand" (time, fade, colours, the
// audio part) are copied field by field into them.  Readers never trust a
// count, size or text length read from the stream: each is checked against
// the bytes the stream still holds before anything is allocated or looped.
#pragma once

#include "projectinternal.h"
#include "talun/projstream.h"

namespace project {

#pragma pack(push, 1)
struct SettingsRecord {
    DWORD          cbRecord;
    DWORD          dwVersion;
    YQTIMESETTINGS Time;
    BYTE           abReserved[16];
    DWORD          fVideo;
    DWORD          cbFilePath;
    DWORD          cbRecordFolder;  // 80-byte form only
    DWORD          dwReserved;
};

struct VideoSettingsRecord {
    DWORD            cbRecord;
    LONG             cxRender, cyRender, eptRender;
    DWORD            eQualityBlend, eQualityTrans, eQualityEffect, eQualityCopy;
    YQVIDEOEXTENSION vex;
    LONG             idVideoInput, idVideoOutput;
    YQRGBAFLOAT      pxlBackground, pxlFadeTop, pxlFadeBottom, pxlErrFill;
    LONG             fOverrideFrameRate;  // 176 and 184 bytes
    DWORD            dwReserved;
    double           dOverrideFrameRate;  // 184 bytes
};

struct TrackRecord {
    DWORD cbRecord;
    DWORD fdwState;
    LONG  cvSize;
    LONG  eMediaType;
    DWORD cbName;
    LONG  ixColor;
    DWORD fRuler;  // 28-byte form only
};

// The audio part: the fields from ixOut to the sends with the four mix
// words, the sends, then the mix word before the chain, then the part's
// second field.
struct TrackAudioRecord {
    DWORD  cbRecord;
    LONG   ixIn;
    LONG   ixOut;
    float  flLevel;
    DWORD  adwMix[4];
    YQSEND aFxSends[YQ_FXCHAINS];
    YQSEND aBusSends[YQ_BUSES];
    LONG   lMixLast;
    LONG   lSecond;  // 504-byte form only
};

struct FxEntryRecord {
    DWORD cbRecord;
    DWORD cbBlob;
};

struct TrackVideoRecord {
    DWORD       cbRecord;
    LONG        ixIn, ixOut;
    DWORD       fdwVideo;
    YQRGBAFLOAT aColors[5];
    DWORD       dwAfterPanCrop;
};

struct EventRecord {
    DWORD    cbRecord;
    DWORD    fdwState;
    LONG     eMediaType;
    DWORD    dwReserved;
    NANOTIME ntStart;
    NANOTIME ntLength;
    LONG     ixActiveTake;
    DWORD    cbName;
    YQFADE   Fade;
    double   dRate;
    NANOTIME ntSnapOffset;
    LONG     ixLayer;
    LONG     iColor;
    DWORD    nGroup;
    DWORD    dwReserved2;
};

// The older event record of 112 bytes.
struct EventRecordOld {
    DWORD    cbRecord;
    DWORD    fdwState;
    LONG     eMediaType;
    DWORD    dwReserved;
    NANOTIME ntStart;
    NANOTIME ntLength;
    LONG     ixActiveTake;
    DWORD    cbName;
    DWORD    dwIgnored1;
    float    dGain;
    NANOTIME ntIn;
    NANOTIME ntOut;
    LONG     iCurveIn;
    DWORD    dwIgnored2;
    LONG     iCurveOut;
    DWORD    dwIgnored3;
    double   dRate;
    NANOTIME ntSnapOffset;
    LONG     ixLayer;
    LONG     iColor;
    DWORD    nGroup;
    DWORD    dwIgnored4;
};

struct EventVideoRecord {
    DWORD       cbRecord;
    DWORD       fdwVideo;
    double      dZoomX, dZoomY;
    YQRGBAFLOAT aColors[5];
    DWORD       dwAfterPanCrop;
    DWORD       dwReserved;
};

struct TakeRecord {
    DWORD    cbRecord;
    LONG     ixMedia;   // pool index (48 bytes) or save number (40 bytes)
    LONG     ixStream;
    DWORD    dwReserved;
    NANOTIME ntStrmStart;
    NANOTIME ntStrmLength;
    DWORD    cbName;
    DWORD    cbPath;    // 48 bytes: the media's path; 40 bytes: reserved
    DWORD    cbAltText; // 48-byte form only
    DWORD    dwReserved2;
};

struct GroupRecord {
    DWORD cbRecord;
    DWORD cbName;
};

struct GroupMember {
    DWORD ixTrack;
    DWORD eMediaType;
    DWORD ixEvent;
};

struct EnvelopeSetRecord {
    DWORD    cbRecord;
    DWORD    dwReserved;
    NANOTIME ntStart;
    NANOTIME ntLength;
    RECT     rcLane;
    LONG     alState[5];
    DWORD    dwState;
};

struct EnvelopeRecord {
    DWORD     cbRecord;
    DWORD     fdwFlags;
    LONG      key;
    DWORD     adwWords[3];
    DWORD     cPoints;
    DWORD     dwReserved;
    tENVPOINT First;
};
#pragma pack(pop)

static_assert(sizeof(SettingsRecord) == YQREC_SETTINGS && offsetof(SettingsRecord, Time) == 8 &&
                  offsetof(SettingsRecord, fVideo) == 64 && offsetof(SettingsRecord, cbRecordFolder) == 72,
              "the settings record is 80 bytes");
static_assert(sizeof(VideoSettingsRecord) == YQREC_VIDEOSET && offsetof(VideoSettingsRecord, vex) == 32 &&
                  offsetof(VideoSettingsRecord, idVideoInput) == 96 &&
                  offsetof(VideoSettingsRecord, pxlBackground) == 104 &&
                  offsetof(VideoSettingsRecord, pxlErrFill) == 152 &&
                  offsetof(VideoSettingsRecord, fOverrideFrameRate) == 168 &&
                  offsetof(VideoSettingsRecord, dOverrideFrameRate) == 176,
              "the video settings record is 184 bytes");
static_assert(sizeof(TrackRecord) == YQREC_TRACK && offsetof(TrackRecord, fRuler) == 24, "the track record");
static_assert(sizeof(TrackAudioRecord) == YQREC_TRACKAUDIO && offsetof(TrackAudioRecord, ixOut) == 8 &&
                  offsetof(TrackAudioRecord, aFxSends) == 32 && offsetof(TrackAudioRecord, lMixLast) == 496 &&
                  offsetof(TrackAudioRecord, lSecond) == 500,
              "the audio part is 504 bytes, 488 of them from ixOut");
static_assert(sizeof(FxEntryRecord) == YQREC_FXENTRY, "the chain entry header");
static_assert(sizeof(TrackVideoRecord) == YQREC_TRACKVIDEO && offsetof(TrackVideoRecord, dwAfterPanCrop) == 96,
              "the track's video part is 100 bytes");
static_assert(sizeof(EventRecord) == YQREC_EVENT && offsetof(EventRecord, Fade) == 40 &&
                  offsetof(EventRecord, dRate) == 96 && offsetof(EventRecord, nGroup) == 120,
              "the event record is 128 bytes");
static_assert(sizeof(EventRecordOld) == YQREC_EVENT_OLD && offsetof(EventRecordOld, dGain) == 44 &&
                  offsetof(EventRecordOld, dRate) == 80 && offsetof(EventRecordOld, nGroup) == 104,
              "the older event record is 112 bytes");
static_assert(sizeof(EventVideoRecord) == YQREC_EVENTVIDEO && offsetof(EventVideoRecord, aColors) == 24 &&
                  offsetof(EventVideoRecord, dwAfterPanCrop) == 104,
              "the event's video part is 112 bytes");
static_assert(sizeof(TakeRecord) == YQREC_TAKE && offsetof(TakeRecord, cbName) == 32 &&
                  offsetof(TakeRecord, cbAltText) == 40,
              "the take record is 48 bytes, its file form 40");
static_assert(sizeof(GroupRecord) == YQREC_GROUP && sizeof(GroupMember) == 12, "the group record");
static_assert(sizeof(EnvelopeSetRecord) == YQREC_ENVELOPESET && offsetof(EnvelopeSetRecord, rcLane) == 24 &&
                  offsetof(EnvelopeSetRecord, dwState) == 60,
              "the envelope set record is 64 bytes");
static_assert(sizeof(EnvelopeRecord) == YQREC_ENVELOPE && offsetof(EnvelopeRecord, cPoints) == 24 &&
                  offsetof(EnvelopeRecord, First) == 32,
              "the envelope record is 48 bytes");

// ---- stream helpers ----
// Writes all bytes: the stream's failure, or YQ_E_WRITE when it took fewer.
HRESULT write(IStream* s, const void* data, ULONG bytes);
// Reads exactly bytes: the stream's failure, or YQ_E_READ when fewer came.
HRESULT read(IStream* s, void* data, ULONG bytes);
HRESULT readDword(IStream* s, DWORD* value);
inline HRESULT writeDword(IStream* s, DWORD value) { return write(s, &value, 4); }
// The current position.
HRESULT position(IStream* s, ULONGLONG* pos);
HRESULT seekTo(IStream* s, ULONGLONG pos);
// The bytes from the current position to the stream's end; ULLONG_MAX when
// the stream cannot tell.
ULONGLONG remaining(IStream* s);
// YQ_E_READ when the stream holds fewer than count items of itemBytes each.
HRESULT checkRoom(IStream* s, ULONGLONG count, ULONGLONG itemBytes);
// Reads a child count whose items take at least itemBytes each.
HRESULT readCount(IStream* s, DWORD* count, ULONG itemBytes);
// Skips bytes (checked against the stream's end).
HRESULT skip(IStream* s, ULONGLONG bytes);
// Reads a fixed record whose layout its length chooses: the length is
// peeked, must be one of the lengths given (else badLength), and that many
// bytes are read into the record's buffer (of the largest length); the
// bytes beyond the length read keep what the buffer held.
HRESULT readRecord(IStream* s, void* record, const DWORD* lengths, int count, DWORD* length,
                   HRESULT badLength = YQ_E_BADCHUNK);
// A text written and read with its byte count.
HRESULT readTextString(IStream* s, DWORD cb, DWORD maxChars, LPSTR* out);

// The bytes between two positions for the written and read out values.
class Counter {
public:
    explicit Counter(IStream* s) : s_(s) { ok_ = s && SUCCEEDED(position(s, &start_)); }
    void report(ULONG* out) const
    {
        if (!out)
            return;
        ULONGLONG end = 0;
        *out = ok_ && SUCCEEDED(position(s_, &end)) && end >= start_ ? (ULONG)(end - start_) : 0;
    }

private:
    IStream* s_;
    ULONGLONG start_ = 0;
    bool ok_ = false;
};

// ---- clamps of values read that other code divides by or sizes with ----
void clampTimeSettings(YQTIMESETTINGS* time, const YQTIMESETTINGS& current);
double clampFrameRate(double rate, double current);

// ---- pieces shared by the readers ----
// The event's envelope set and the track's, for owners given as records.
tENVELOPESET* envelopeSetOf(void* owner);
// A list of video effects: its count, then each effect; read, each is
// appended to the owner's list of the kind.
HRESULT writeFxList(HYQLIST list, IStream* s);
HRESULT readFxList(void* owner, LONG kind, IStream* s);
// Kinds 2 to 6, whose payloads the mixer state owns.
HRESULT writeMixerKind(void* object, LONG kind, void* parent, IStream* stream, BOOL deep);
HRESULT readMixerKind(LONG kind, YQPROJECT* doc, void* parent, LONG index, IStream* stream, BOOL deep);

}  // namespace project
