// renderjob.cpp - the render job: the request's defaults, the settings and
// outputs of a render, the streams over the mixer, the job routine on the
// background job thread and the command line's render.
//
// Threads: the request, the settings, the outputs' names and streams and
// every completion belong to the UI thread; the job thread runs
// Render_RunOutput for one output after the other, while the engine's offline render
// calls the play engine's mix callback for the streams.  The running flag is
// the only state shared between them (interlocked).
//
// Files: every output is written under a work name beside it, and the
// outputs are renamed into place together once all of them are complete,
// so that a cancelled or failed render leaves neither a half file under an
// output's name nor any earlier file replaced (complete outputs whose names
// held no file stay); an existing file is replaced only when the user chose
// its name or agreed to replace it.
#include <windows.h>
#include <shellapi.h>
#include <shlobj.h>
#include <string.h>
#include <new>
#include <string>
#include <vector>
#include "talun/job.h"
#include "talun/mediapool.h"
#include "talun/segments.h"
#include "talun/playengine.h"
#include "talun/project.h"
#include "talun/render.h"
#include "talun/viewservices.h"
#include "talunk/errorhandler.h"
#include "talunk/list.h"
#include "talunk/paths.h"
#include "talunk/printf.h"
#include "yqfileio/fileapi.h"
#include "yqfileio/enumerators.h"
#include "yqfileio/markers.h"
#include "common/deadrunfiles.h"
#include "common/streamadapter.h"
#include "renderreadahead.h"

namespace {

volatile LONG g_running = 0;

// Stages of a render job.
enum Stage : LONG {
    kPrepare = 0,  // a command-line job: the settings are made on the UI thread first
    kRender = 1,   // outputs are written
};

constexpr HRESULT kStreamEnd = (HRESULT)0x800A0026L;  // the mixer's render stream at its end

void loadText(UINT id, LPSTR buffer, int size)
{
    buffer[0] = 0;
    if (YqLoadString(App_GetLanguage(), id, buffer, size) <= 0)
        buffer[0] = 0;
}

// A detail line of the error box that names what the command line asked
// for (the names are outside text: "%s" takes them as they stand).
void addNamedDetail(UINT id, HRESULT hr, LPCSTR first, LPCSTR second)
{
    char format[256];
    loadText(id, format, sizeof(format));
    if (format[0])
        YqErrorHandler_DetailsAddString(hr, format, first ? first : "", second ? second : "");
}

// When the extension is the MP3 type's, the one built-in type that writes
// through an outside component, and the writable types leave it out (the
// MP3 codec component is not installed), the details say so.
void addMissingWriterDetail(LPCSTR extension)
{
    const LONG kMp3Cookie = 3;
    IYqFileTypeEnum* types = nullptr;
    if (FAILED(YqGetFileTypeEnum(&types)) || !types)
        return;
    const std::string pattern = std::string("*.") + extension;
    YQFILETYPEINFO t;
    while (types->Next(&t) == S_OK) {
        std::string filter = t.filterString;
        std::string want = pattern;
        CharLowerA(&filter[0]);
        CharLowerA(&want[0]);
        if (t.filterIndex == kMp3Cookie && filter.find(want) != std::string::npos) {
            addNamedDetail(IDS_RENDER_NOWRITER, YQ_E_BADFILEKIND, t.name, nullptr);
            break;
        }
    }
    types->Release();
}

// A name from the project (a bus label) made fit to be part of a file name:
// no path separators, reserved or control characters, no leading dots.
std::string fileNamePart(const char* text)
{
    std::string out;
    for (const char* c = text; *c && out.size() < 64; ++c) {
        const unsigned char u = (unsigned char)*c;
        if (u < 32 || strchr("\\/:*?\"<>|", *c))
            continue;
        if (out.empty() && (*c == '.' || *c == ' '))
            continue;
        out += *c;
    }
    while (!out.empty() && (out.back() == '.' || out.back() == ' '))
        out.pop_back();
    return out;
}

// Splits path into its folder (with the backslash), base name and extension (with the dot).
void splitPath(const char* path, tRENDERSETTINGS* s)
{
    const char* name = YqGetFileNamePtr(path);
    const size_t folder = (size_t)(name - path);
    lstrcpynA(s->szFolder, path, (int)(folder + 1 < MAX_PATH ? folder + 1 : MAX_PATH));
    const char* dot = strrchr(name, '.');
    const size_t base = dot ? (size_t)(dot - name) : strlen(name);
    lstrcpynA(s->szBase, name, (int)(base + 1 < MAX_PATH ? base + 1 : MAX_PATH));
    lstrcpynA(s->szExt, dot ? dot : "", MAX_PATH);
}

// The bus's label, or its name when it has no label.
std::string busDisplayName(LONG bus)
{
    char name[128] = "";
    Engine_GetNodeDisplayName(name, sizeof(name), YQ_NODES_BUS, bus, TRUE);
    if (!name[0])
        Engine_GetNodeNameByIndex(name, sizeof(name), YQ_NODES_BUS, bus);
    return name;
}

// The work file of an output: beside it, so that the rename stays on its volume.
void workPathOf(const char* path, char* out)
{
    char text[MAX_PATH + 32];
    YqPrintF(text, "%s.%u.rendering", path, (unsigned)GetCurrentProcessId());
    lstrcpynA(out, text, MAX_PATH);
}

void freeOutput(tRENDEROUTPUT* o)
{
    for (LONG i = 0; i < o->cAudio; ++i)
        if (o->apAudio[i])
            o->apAudio[i]->Release();
    if (o->pVideo)
        o->pVideo->Release();
    if (o->szWorkPath[0] && !o->fDone)
        DeleteFileA(o->szWorkPath);
    delete o;
}

void freeOutputs(tRENDERSETTINGS* s)
{
    for (tRENDEROUTPUT* o = s->pOutputs; o;) {
        tRENDEROUTPUT* next = o->pNext;
        freeOutput(o);
        o = next;
    }
    s->pOutputs = nullptr;
    s->cOutputs = 0;
}

tRENDEROUTPUT* outputAt(tRENDERSETTINGS* s, LONG index)
{
    tRENDEROUTPUT* o = s->pOutputs;
    for (LONG i = 0; o && i < index; ++i)
        o = o->pNext;
    return o;
}

bool anyAudibleTrack(YQPROJECT* project)
{
    HYQLIST tracks = project ? project->hTracks : nullptr;
    for (LONG i = 0; tracks && i < tracks->count; ++i) {
        const YQTRACK* t = reinterpret_cast<YQTRACK**>(tracks->storage)[i];
        if (t && t->eMediaType == YQMT_AUDIO && !(t->fdwState & YQTS_SILENCED))
            return true;
    }
    return false;
}

WAVEFORMATEX pcmFormat(WORD channels, DWORD rate, WORD bits)
{
    WAVEFORMATEX f{};
    f.wFormatTag = WAVE_FORMAT_PCM;
    f.nChannels = channels;
    f.nSamplesPerSec = rate;
    f.wBitsPerSample = bits;
    f.nBlockAlign = (WORD)(channels * (bits / 8));
    f.nAvgBytesPerSec = rate * f.nBlockAlign;
    return f;
}


// ---- outputs and streams ----

// The name part of a bus in output file names: its label, or its name when
// it has no label or when another bus has the same label (two outputs
// must never share a file).
std::string busFilePart(LONG bus, LONG buses)
{
    const std::string label = fileNamePart(busDisplayName(bus).c_str());
    bool shared = label.empty();
    for (LONG other = 0; other < buses && !shared; ++other)
        shared = other != bus && !lstrcmpiA(fileNamePart(busDisplayName(other).c_str()).c_str(), label.c_str());
    if (!shared)
        return label;
    char name[128] = "";
    Engine_GetNodeNameByIndex(name, sizeof(name), YQ_NODES_BUS, bus);
    const std::string part = fileNamePart(name);
    return part.empty() ? std::to_string(bus + 1) : part;
}

// The file path of an output: with several outputs its bus's name, and
// " Left" or " Right" for the channels of a split bus.
void nameOutput(tRENDERSETTINGS* s, tRENDEROUTPUT* o)
{
    if (s->cOutputs <= 1) {
        lstrcpynA(o->szPath, s->szPath, MAX_PATH);
        return;
    }
    const std::string bus = busFilePart(o->ixBus, s->cBuses);
    char side[64] = "";
    if (o->eKind == YQROUT_LEFT || o->eKind == YQROUT_RIGHT)
        loadText(o->eKind == YQROUT_LEFT ? IDS_RENDER_LEFT : IDS_RENDER_RIGHT, side, sizeof(side));
    char text[MAX_PATH * 2];
    YqPrintF(text, "%s%s %s%s%s", s->szFolder, s->szBase, bus.c_str(), side, s->szExt);
    lstrcpynA(o->szPath, text, MAX_PATH);
}

LONG busOfOutput(const tRENDERSETTINGS* s, const tRENDEROUTPUT* o)
{
    if (o->eKind == YQROUT_LEFT || o->eKind == YQROUT_RIGHT)
        return o->nOutput / 2;
    if (s->cOutputs == s->cBuses)
        return o->nOutput;
    return 0;
}

HRESULT addStream(YQPROJECT*, tRENDERSETTINGS* s, tRENDEROUTPUT* o, LONG bus, DWORD channels, const char* name)
{
    if (o->cAudio >= YQRENDER_MAXSTREAMS)
        return E_OUTOFMEMORY;
    IYQMixer* m = Engine_GetMixer();
    if (!m)
        return E_UNEXPECTED;
    IStream* stream = nullptr;
    WAVEFORMATEX format = s->wfxFile;
    if (s->cStreamsPerFile > 1) {
        // A stream of a multichannel file carries one bus (or one of its channels).
        format = pcmFormat((channels & 3) ? 1 : 2, s->wfxFile.nSamplesPerSec, s->wfxFile.wBitsPerSample);
    }
    HRESULT hr = m->CreateRenderStream(&stream, bus, channels, s->ntStart, s->ntLength, PlayEngine_MixCallback,
                                       &format, reinterpret_cast<DWORD_PTR>(&s->User));
    if (FAILED(hr))
        return hr;
    o->apAudio[o->cAudio] = stream;
    char text[160];
    YqPrintF(text, "Audio Stream:%s", name);
    lstrcpynA(o->aszAudioNames[o->cAudio], text, sizeof(o->aszAudioNames[0]));
    ++o->cAudio;
    return S_OK;
}

}  // namespace

void Render_GiveProjectFormat(IYqFileTypeObject* type, const tRENDERREQUEST* r)
{
    if (!type || !r)
        return;
    BYTE header[20] = {};
    const WAVEFORMATEX bus = pcmFormat(2, r->wfxBus.nSamplesPerSec, r->wfxBus.wBitsPerSample);
    memcpy(header, &bus, 18);
    // A render with video offers the project's frame format to the type.
    const BITMAPINFOHEADER* frame = static_cast<const BITMAPINFOHEADER*>(r->apFrames[0]);
    const YQVIDEOEXTENSION* video = frame ? static_cast<const YQVIDEOEXTENSION*>(r->apFrames[1]) : nullptr;
    type->SetProjectFormat(reinterpret_cast<const WAVEFORMATEX*>(header), (DWORD)(r->cBuses > 0 ? r->cBuses : 1),
                           nullptr, frame, 0, video, FALSE);
}

void Render_SplitPath(tRENDERSETTINGS* s)
{
    if (s)
        splitPath(s->szPath, s);
}

// ---- the request ----

HRESULT Render_FillAudioDefaults(YQPROJECT* project, tRENDERREQUEST* r)
{
    if (!project || !r)
        return E_INVALIDARG;
    const LONG buses = Engine_GetBusCount(nullptr);
    LONG audible = 0;
    for (LONG b = 0; b < buses; ++b)
        audible += Engine_IsBusSilenced(b) ? 0 : 1;
    YQAUDIOSETTINGS audio{};
    Project_GetAudioSettings(project, &audio);
    const DWORD rate = audio.nSampleRate ? audio.nSampleRate : 44100;
    const WORD bits = (WORD)(audio.nBitsPerSample ? audio.nBitsPerSample : 16);
    r->dwConfigKey = (DWORD)Engine_GetMixerConfigKey(nullptr);
    r->cBuses = buses > 0 ? buses : 1;
    if (audible > 0 && anyAudibleTrack(project))
        r->fdwContent |= YQRENDER_AUDIO;
    r->wfxBus = pcmFormat((WORD)(2 * r->cBuses), rate, bits);
    r->wfxFile = pcmFormat((WORD)(r->dwConfigKey == 1 ? 2 : 2 * r->cBuses), rate, bits);
    return (r->fdwContent & YQRENDER_AUDIO) ? S_OK : YQ_S_NOTHINGDONE;
}

namespace {

// The project's frame format that a request offers: one per program (the
// requests are made on the UI thread), so that copies of a request share it
// and nothing of it is freed.
struct RenderFrameFormat {
    BITMAPINFOHEADER header;
    DWORD masks[3];
    YQVIDEOEXTENSION vex;
};
RenderFrameFormat g_frameFormat;

}  // namespace

HRESULT Render_FillVideoDefaults(YQPROJECT* project, tRENDERREQUEST* r)
{
    if (!project || !r)
        return E_INVALIDARG;
    r->apFrames[0] = r->apFrames[1] = nullptr;
    r->fdwContent &= ~YQRENDER_VIDEO;
    // Video content: events on the video track, and a frame the project can render.
    YQTRACK* ruler = Project_GetVideoRulerTrack(project);
    if (!ruler || !ruler->hEvents || ruler->hEvents->count == 0)
        return YQ_S_NOTHINGDONE;
    LONG type = 0;
    SIZE size{};
    YQVIDEOEXTENSION vex{};
    const double rate = Project_GetVideoFormat(project, &type, &vex, &size);
    if (rate <= 0 || size.cx <= 0 || size.cy <= 0)
        return YQ_S_NOTHINGDONE;
    // Pixel types with a colour table are rendered as 24-bit pictures.
    if (type < YQPIXEL_RGB555 || type > YQPIXEL_RGBA32)
        type = YQPIXEL_RGB24;
    RenderFrameFormat& f = g_frameFormat;
    memset(&f, 0, sizeof(f));
    HRESULT hr = YqVideo_InitBitmapInfo(&f.header, type, size.cx, size.cy, nullptr, 0, nullptr);
    if (FAILED(hr))
        return hr;
    f.vex = vex;
    f.vex.cbSize = sizeof(YQVIDEOEXTENSION);
    f.vex.dFPS = rate;
    if (f.vex.dPixelAspect <= 0)
        f.vex.dPixelAspect = 1.0;
    r->apFrames[0] = &f.header;
    r->apFrames[1] = &f.vex;
    r->fdwContent |= YQRENDER_VIDEO;
    return S_OK;
}

HRESULT Render_FillRequest(YQPROJECT* project, tRENDERREQUEST* r)
{
    if (!project || !r)
        return E_INVALIDARG;
    r->fdwContent = YQRENDER_OFFERPROJECT | YQRENDER_OFFEREDL;
    r->pType = nullptr;
    r->ixTemplate = 1;
    r->fSaveMarkers = TRUE;
    const HRESULT audio = Render_FillAudioDefaults(project, r);
    if (FAILED(audio))
        return audio;
    r->fSelectionOnly = r->ntSelLength > 0;
    const HRESULT video = Render_FillVideoDefaults(project, r);
    if (FAILED(video))
        return video;
    return (audio == YQ_S_NOTHINGDONE && video == YQ_S_NOTHINGDONE) ? YQ_S_NOTHINGDONE : S_OK;
}

void Render_FreeRequest(tRENDERREQUEST* r)
{
    if (!r)
        return;
    if (r->pType) {
        r->pType->Release();
        r->pType = nullptr;
    }
}

// ---- the settings ----

HRESULT Render_PrepareSettings(tRENDERREQUEST* r, tRENDERSETTINGS* s)
{
    if (!r || !s)
        return E_INVALIDARG;
    memset(s, 0, sizeof(*s));
    lstrcpynA(s->szPath, r->szPath, MAX_PATH);
    splitPath(s->szPath, s);
    s->pType = r->pType;
    r->pType = nullptr;
    if (!s->pType)
        return E_UNEXPECTED;
    s->fdwContent = r->fdwContent & (YQRENDER_AUDIO | YQRENDER_VIDEO);
    s->cBuses = r->cBuses > 0 ? r->cBuses : 1;
    LONG files = 0, streams = 0;
    BYTE header[20] = {};
    HRESULT hr = s->pType->GetRenderParams(&files, nullptr, nullptr, nullptr, reinterpret_cast<WAVEFORMATEX*>(header),
                                           &streams, nullptr);
    if (FAILED(hr))
        return hr;
    memcpy(&s->wfxFile, header, 16);
    s->wfxFile.cbSize = 0;
    const WAVEFORMATEX& f = s->wfxFile;
    if (f.nChannels == 0 || f.nSamplesPerSec == 0 || f.wBitsPerSample == 0)
        return E_UNEXPECTED;
    if (f.nSamplesPerSec > YQRENDER_MAXRATE || f.wBitsPerSample > YQRENDER_MAXBITS)
        return YQ_E_RENDERREFUSED;
    if (files < 1 || files > YQRENDER_MAXSTREAMS)
        return E_UNEXPECTED;
    s->cOutputs = files;
    s->cStreamsPerFile = streams;
    s->fSelectionOnly = r->fSelectionOnly;
    s->fSaveMarkers = r->fSaveMarkers;
    s->fAddToProject = r->fAddToProject;
    s->fPlayAfter = r->fPlayAfter;
    s->ntStart = r->ntSelStart;
    s->ntLength = r->ntSelLength;
    tRENDEROUTPUT** tail = &s->pOutputs;
    for (LONG i = 0; i < files; ++i) {
        tRENDEROUTPUT* o = new (std::nothrow) tRENDEROUTPUT();
        if (!o) {
            freeOutputs(s);
            return E_OUTOFMEMORY;
        }
        o->nOutput = i;
        if (f.nChannels == 1 && files == 1)
            o->eKind = YQROUT_MONOMIX;
        else if (f.nChannels > 2 && files == 1)
            o->eKind = YQROUT_ALLBUSES;
        else if (f.nChannels == 1 && s->cBuses < files)
            o->eKind = (i % 2) ? YQROUT_RIGHT : YQROUT_LEFT;
        else
            o->eKind = YQROUT_STEREO;
        *tail = o;
        tail = &o->pNext;
    }
    return S_OK;
}

void Render_FreeSettings(tRENDERSETTINGS* s)
{
    if (!s)
        return;
    freeOutputs(s);
    if (s->pType) {
        s->pType->Release();
        s->pType = nullptr;
    }
}

HRESULT Render_NameOutputs(YQPROJECT* project, tRENDERSETTINGS* s)
{
    if (!s)
        return E_INVALIDARG;
    s->User.pProject = project;
    s->User.pPreviewStream = nullptr;
    for (tRENDEROUTPUT* o = s->pOutputs; o; o = o->pNext) {
        o->ixBus = busOfOutput(s, o);
        nameOutput(s, o);
    }
    return S_OK;
}

HRESULT Render_CreateAudioStreams(YQPROJECT* project, tRENDERSETTINGS* s, tRENDEROUTPUT* o)
{
    if (!s || !o)
        return E_INVALIDARG;
    const LONG perFile = s->cStreamsPerFile;
    if (perFile < 1)
        return YQ_S_NOTHINGDONE;
    const LONG buses = s->cBuses;
    HRESULT hr = S_OK;
    if (s->cOutputs == 1 && perFile == 1) {
        hr = addStream(project, s, o, -1, (DWORD)o->eKind, "");
        o->dwBusMask = 0xFFFFFFFF;
    } else if (s->cOutputs > 1 && perFile == 1) {
        o->ixBus = busOfOutput(s, o);
        o->dwBusMask = o->ixBus < 32 ? 1u << o->ixBus : 0;
        if (Engine_IsBusSilenced(o->ixBus))
            o->fSkip = TRUE;
        else
            hr = addStream(project, s, o, o->ixBus, (DWORD)o->eKind, busDisplayName(o->ixBus).c_str());
    } else {
        // Several streams in one file: the buses in turn, the silenced ones left out.
        const bool split = s->wfxFile.nChannels == 1 && buses < perFile;
        LONG bus = 0;
        for (LONG j = 0; SUCCEEDED(hr) && j < perFile; ++j) {
            LONG b;
            DWORD word = s->cOutputs == 1 ? 0x10000000u : (DWORD)o->eKind;
            std::string name;
            if (split) {
                b = j / 2;
                if (s->cOutputs == 1)
                    word = (j % 2) ? 0x10000002u : 0x10000001u;
                char side[64] = "";
                loadText((j % 2) ? IDS_RENDER_RIGHT : IDS_RENDER_LEFT, side, sizeof(side));
                name = busDisplayName(b) + side;
                if (Engine_IsBusSilenced(b))
                    continue;
            } else {
                LONG tries = 0;
                while (tries < buses && Engine_IsBusSilenced(bus % buses)) {
                    ++bus;
                    ++tries;
                }
                if (tries >= buses)
                    break;
                b = bus % buses;
                ++bus;
                name = busDisplayName(b);
            }
            hr = addStream(project, s, o, b, word, name.c_str());
            if (b < 32)
                o->dwBusMask |= 1u << b;
        }
    }
    if (SUCCEEDED(hr) && o->cAudio == 0)
        o->fSkip = TRUE;
    return hr;
}

HRESULT Render_CreateVideoStreams(YQPROJECT* project, tRENDERSETTINGS* s, tRENDEROUTPUT* o)
{
    if (!s || !o)
        return E_INVALIDARG;
    if (!(s->fdwContent & YQRENDER_VIDEO) || !project || !s->pType)
        return S_OK;
    // The type's frame format; a type without video writes none.
    void* format = nullptr;
    YQVIDEOEXTENSION vex{};
    HRESULT hr = s->pType->GetRenderParams(nullptr, &format, nullptr, &vex, nullptr, nullptr, nullptr);
    if (FAILED(hr) || !format)
        return FAILED(hr) && hr != E_NOTIMPL ? hr : S_OK;
    const BITMAPINFOHEADER* header = static_cast<const BITMAPINFOHEADER*>(format);
    if (vex.dFPS <= 0)
        vex.dFPS = Project_GetFrameRate(project);
    if (vex.dFPS > 0) {
        const LONGLONG first = (LONGLONG)((double)s->ntStart * 1e-7 * vex.dFPS + 1e-5);
        const LONGLONG frames = (LONGLONG)((double)s->ntLength * vex.dFPS / 1e7 + 0.00001);
        if (o->pVideo)
            o->pVideo->Release();
        o->pVideo = nullptr;
        hr = RenderVideoStream_Create(&o->pVideo, project, 0, header, &vex, first, frames);
        if (SUCCEEDED(hr))
            o->fSkip = FALSE;
    }
    YqDibFree(static_cast<BITMAPINFOHEADER*>(format), 0);
    return hr;
}

HRESULT Render_CollectMarkers(HYQLIST list, HYQLIST projectList, NANOTIME start, NANOTIME length)
{
    if (!list)
        return E_INVALIDARG;
    const NANOTIME end = start + length;
    for (LONG i = 0; projectList && i < projectList->count; ++i) {
        const _yqmarker* m = reinterpret_cast<_yqmarker**>(projectList->storage)[i];
        if (!m)
            continue;
        const bool region = (m->flags & YQMARKER_REGION) != 0;
        const bool inside = region ? (m->position >= start && m->position + m->length <= end)
                                   : (m->position >= start && m->position <= end);
        if (!inside)
            continue;
        const SIZE_T size = YqList_AllocSize(projectList, i);
        const LONG bytes = (LONG)(size > YQMARKER_HEADER ? size : YQMARKER_HEADER + strlen(m->name) + 1);
        LONG at = -1;
        HRESULT hr = YqList_AllocAndInsertItem(list, m, bytes, list->count, &at);
        if (FAILED(hr))
            return hr;
        _yqmarker* copy = reinterpret_cast<_yqmarker**>(list->storage)[at];
        copy->position = m->position - start;
    }
    return S_OK;
}

namespace {

HRESULT createOwnedList(HYQLIST* out)
{
    return YqList_CreateExZ(out, (LONG)sizeof(void*), 0, 16, YQLIST_OPT_OWNSITEMS, nullptr, nullptr, nullptr);
}

// Hands the project's summary, markers, commands and cart record to the created file.
HRESULT writeProjectInfo(YQPROJECT* project, tRENDERSETTINGS* s, HYQFILE file)
{
    IYqFileTypeObject* type = s->pType;
    HYQLIST list = nullptr;
    HRESULT hr = createOwnedList(&list);
    if (FAILED(hr))
        return hr;
    for (DWORD i = 0; SUCCEEDED(hr) && i < project->Summary.count; ++i)
        hr = YqList_AllocAndInsertItem(list, &project->Summary.items[i], sizeof(_summaryitemtag), list->count,
                                       nullptr);
    if (SUCCEEDED(hr) && list->count)
        hr = type->SetTemplateFileSummary(file, list, YQSUMMARY_TEXTS);
    YqList_Destroy(list);
    list = nullptr;
    if (SUCCEEDED(hr) && s->fSaveMarkers && SUCCEEDED(hr = createOwnedList(&list))) {
        hr = Render_CollectMarkers(list, project->hMarkers, s->ntStart, s->ntLength);
        if (SUCCEEDED(hr) && list->count)
            hr = type->SetTemplateFileSummary(file, list, YQSUMMARY_MARKERS | YQSUMMARY_REGIONS);
        YqList_Destroy(list);
        list = nullptr;
    }
    if (SUCCEEDED(hr) && SUCCEEDED(hr = createOwnedList(&list))) {
        hr = Render_CollectMarkers(list, project->hCommands, s->ntStart, s->ntLength);
        if (SUCCEEDED(hr) && list->count)
            hr = type->SetTemplateFileSummary(file, list, YQSUMMARY_COMMANDS);
        YqList_Destroy(list);
        list = nullptr;
    }
    if (SUCCEEDED(hr) && project->fCartInfo && project->pCartInfo && SUCCEEDED(hr = createOwnedList(&list))) {
        if (const void* cart = GlobalLock(project->pCartInfo)) {
            if (GlobalSize(project->pCartInfo) >= YQCART_BYTES)
                hr = YqList_AllocAndInsertItem(list, cart, YQCART_BYTES, 0, nullptr);
            GlobalUnlock(project->pCartInfo);
        }
        if (SUCCEEDED(hr) && list->count)
            hr = type->SetTemplateFileSummary(file, list, YQSUMMARY_CART);
        YqList_Destroy(list);
    }
    // A type that keeps no such information is no reason to fail the render.
    return hr == E_NOTIMPL ? S_OK : hr;
}

// The mixer's render stream as the file library reads it: its end is the
// end of the data, not a failure.
class RenderSource final : public talun::StreamAdapter {
public:
    explicit RenderSource(IStream* inner) : talun::StreamAdapter(1), inner_(inner) { inner_->AddRef(); }
    HRESULT STDMETHODCALLTYPE Read(void* buffer, ULONG bytes, ULONG* read) override
    {
        ULONG got = 0;
        HRESULT hr = inner_->Read(buffer, bytes, &got);
        if (read)
            *read = got;
        if (hr == kStreamEnd) {
            if (read)
                *read = 0;
            return S_FALSE;
        }
        return hr;
    }
    HRESULT STDMETHODCALLTYPE Seek(LARGE_INTEGER offset, DWORD origin, ULARGE_INTEGER* position) override
    {
        return inner_->Seek(offset, origin, position);
    }
private:
    ~RenderSource() override { inner_->Release(); }
    IStream* inner_;
};

}  // namespace

HRESULT Render_RunOutput(YQPROJECT* project, tRENDERSETTINGS* s, tRENDEROUTPUT* o, YQRENDERPROGRESS progress,
                         WRITE_STATUS* status)
{
    if (!project || !s || !o || !s->pType)
        return E_INVALIDARG;
    if (o->fSkip)
        return S_OK;
    workPathOf(o->szPath, o->szWorkPath);
    DeleteFileA(o->szWorkPath);
    // What renders and saves of runs killed since left in the folder goes.
    {
        const char* name = YqGetFileNamePtr(o->szPath);
        talun::removeDeadRunFiles(std::string(o->szPath, (size_t)(name - o->szPath)));
    }
    {
        // The work file is made first here, so that a folder that is missing,
        // read-only or full is told in the system's words before the mix
        // starts.  It goes again at once: the file library writes a name
        // that holds a file under a name of its own and renames it over
        // that file at its close, which makes the file system write the
        // whole output back there and then.
        HANDLE probe = CreateFileA(o->szWorkPath, GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (probe == INVALID_HANDLE_VALUE) {
            const DWORD error = GetLastError();
            const HRESULT hr = HRESULT_FROM_WIN32(error == ERROR_FILE_NOT_FOUND ? ERROR_PATH_NOT_FOUND : error);
            YqErrorHandler_DetailsAddText(hr, o->szWorkPath);
            return hr;
        }
        CloseHandle(probe);
        DeleteFileA(o->szWorkPath);
    }
    WAVEFORMATEX format = s->wfxFile;
    HRESULT hr = Engine_StartRenderToFile(project, &format, s->ntStart, s->ntLength, o->dwBusMask);
    if (FAILED(hr))
        return hr;
    PlayEngine_SetFileRender(TRUE);
    std::vector<IStream*> sources;
    std::vector<LPCSTR> names;
    for (LONG i = 0; i < o->cAudio && SUCCEEDED(hr); ++i) {
        RenderSource* source = new (std::nothrow) RenderSource(o->apAudio[i]);
        if (!source) {
            hr = E_OUTOFMEMORY;
            break;
        }
        sources.push_back(source);
        names.push_back(o->aszAudioNames[i]);
    }
    // A file of one audio stream and no video has its mix made ahead on a
    // thread of its own while the file library writes; streams that share
    // the mixer with others are read in turn on this thread.
    if (SUCCEEDED(hr) && sources.size() == 1 && !o->pVideo) {
        const WAVEFORMATEX& f = s->wfxFile;
        IStream* ahead = nullptr;
        if (SUCCEEDED(RenderReadAhead_Create(sources[0], s->cStreamsPerFile > 1 ? 0 : f.nBlockAlign, &ahead))) {
            sources[0]->Release();
            sources[0] = ahead;
        }
    }
    HYQFILE file = nullptr;
    LPCSTR videoName = "Video Stream";
    if (SUCCEEDED(hr))
        hr = s->pType->CreateFromTemplate(&file, o->szWorkPath, s->ntStart, s->ntLength, o->pVideo ? &o->pVideo : nullptr,
                                          o->pVideo ? &videoName : nullptr, o->pVideo ? 1 : 0, sources.data(),
                                          names.data(), (LONG)sources.size());
    if (SUCCEEDED(hr) && file) {
        hr = writeProjectInfo(project, s, file);
        if (SUCCEEDED(hr))
            hr = s->pType->SaveTemplateFile(file, status, progress);
        const HRESULT closed = s->pType->CloseTemplateFile(file);
        if (SUCCEEDED(hr) && FAILED(closed))
            hr = closed;
    } else if (SUCCEEDED(hr)) {
        hr = E_UNEXPECTED;
    }
    for (IStream* source : sources)
        source->Release();
    for (LONG i = 0; i < o->cAudio; ++i) {
        o->apAudio[i]->Release();
        o->apAudio[i] = nullptr;
    }
    o->cAudio = 0;
    if (o->pVideo) {
        o->pVideo->Release();
        o->pVideo = nullptr;
    }
    PlayEngine_SetFileRender(FALSE);
    const HRESULT stopped = Engine_StopRenderToFile(0);
    if (SUCCEEDED(hr) && FAILED(stopped))
        hr = stopped;
    if (SUCCEEDED(hr) && PlayEngine_IsRenderFailed())
        hr = E_FAIL;
    if (SUCCEEDED(hr))
        o->fWritten = TRUE;
    else
        DeleteFileA(o->szWorkPath);
    return hr;
}

HRESULT Render_CommitOutputs(tRENDERSETTINGS* s)
{
    if (!s)
        return E_INVALIDARG;
    // Each old file steps aside under a name of its own before the new one
    // takes its place, so that a move that fails can give every one back
    // (and a run that dies between the two moves leaves it for the next
    // run to put back).  The new file is never renamed over an old one:
    // the file system would write the whole new file back there and then.
    std::vector<tRENDEROUTPUT*> moved;
    std::vector<std::string> asides;
    HRESULT hr = S_OK;
    auto failed = [&hr](const char* path) {
        hr = HRESULT_FROM_WIN32(GetLastError());
        YqErrorHandler_DetailsAddText(hr, path);
    };
    // A file marked read-only is not replaced, as the system would refuse to.
    for (tRENDEROUTPUT* o = s->pOutputs; o && SUCCEEDED(hr); o = o->pNext) {
        const DWORD attributes = o->fWritten && !o->fDone ? GetFileAttributesA(o->szPath) : INVALID_FILE_ATTRIBUTES;
        if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY)) {
            SetLastError(ERROR_ACCESS_DENIED);
            failed(o->szPath);
        }
    }
    for (tRENDEROUTPUT* o = s->pOutputs; o && SUCCEEDED(hr); o = o->pNext) {
        if (!o->fWritten || o->fDone)
            continue;
        char aside[MAX_PATH] = "";
        if (GetFileAttributesA(o->szPath) != INVALID_FILE_ATTRIBUTES) {
            char text[MAX_PATH + 32];
            YqPrintF(text, "%s.%u.old", o->szPath, (unsigned)GetCurrentProcessId());
            lstrcpynA(aside, text, MAX_PATH);
            DeleteFileA(aside);
            if (!MoveFileExA(o->szPath, aside, MOVEFILE_WRITE_THROUGH)) {
                failed(o->szPath);
                break;
            }
        }
        if (!MoveFileExA(o->szWorkPath, o->szPath, MOVEFILE_WRITE_THROUGH)) {
            failed(o->szPath);
            if (aside[0])
                MoveFileExA(aside, o->szPath, MOVEFILE_WRITE_THROUGH);
            break;
        }
        moved.push_back(o);
        asides.push_back(aside);
    }
    for (size_t i = 0; i < moved.size(); ++i) {
        tRENDEROUTPUT* o = moved[i];
        if (SUCCEEDED(hr)) {
            o->fDone = TRUE;
            if (!asides[i].empty())
                DeleteFileA(asides[i].c_str());
            continue;
        }
        // Taken back: the new file becomes the work file again (freed with
        // the outputs) and the old one returns under its name.
        MoveFileExA(o->szPath, o->szWorkPath, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
        if (!asides[i].empty())
            MoveFileExA(asides[i].c_str(), o->szPath, MOVEFILE_WRITE_THROUGH);
    }
    return hr;
}

// ---- the job ----
namespace {

tRENDERJOB* renderJobOf(tJOB* job) { return reinterpret_cast<tRENDERJOB*>(job); }

int CALLBACK onProgress(WRITE_STATUS* status, LONGLONG position)
{
    tRENDERJOB* job = reinterpret_cast<tRENDERJOB*>((INT_PTR)status->value);
    const LONGLONG total = status->total > 0 ? status->total : 100;
    const LONG percent = (LONG)(position * 100 / total);
    const LONG outputs = job->Settings.cOutputs > 0 ? job->Settings.cOutputs : 1;
    Job_SetProgress(0, percent / outputs + 100 * job->cDone / outputs);
    tJOBSYSTEM* jobs = Job_GetSystem();
    const bool cancel = (job->Job.fdwFlags & YQJOB_CANCEL) || (jobs && jobs->fCancel);
    return cancel ? 0 : 1;
}

// The render range: the selection or the whole project, whole samples long.
void fixRange(YQPROJECT* project, tRENDERSETTINGS* s)
{
    const NANOTIME projectLength = Project_GetLength(project);
    if (!(s->fSelectionOnly && s->ntLength > 0)) {
        s->ntStart = 0;
        s->ntLength = projectLength;
    }
    if (s->fdwContent & YQRENDER_AUDIO) {
        const double rate = s->wfxFile.nSamplesPerSec;
        LONGLONG samples = (LONGLONG)((double)s->ntLength * rate / 1e7 + 0.5);
        const LONGLONG most = (LONGLONG)((double)projectLength * rate / 1e7 + 0.5);
        if (samples > most)
            samples = most;
        if (samples < 1)
            samples = 1;
        s->cSamples = samples;
        s->ntLength = (NANOTIME)((double)samples / rate * 1e7 + 0.5);
    }
    s->ntEnd = s->ntStart + s->ntLength;
}

// Names the outputs, refuses what may not be written and makes their streams.
HRESULT buildOutputs(YQPROJECT* project, tRENDERSETTINGS* s, bool askedForMain)
{
    Render_NameOutputs(project, s);
    // Every file name is checked before anything is written: a read-only
    // file is refused, an existing one is replaced only when its name was
    // the one the user gave (or the user agreed).
    HRESULT hr = S_OK;
    for (tRENDEROUTPUT* o = s->pOutputs; o && SUCCEEDED(hr); o = o->pNext) {
        const DWORD a = GetFileAttributesA(o->szPath);
        if (a == INVALID_FILE_ATTRIBUTES)
            continue;
        if (a & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_DIRECTORY)) {
            hr = HRESULT_FROM_WIN32(ERROR_ACCESS_DENIED);
            YqErrorHandler_DetailsAddText(hr, o->szPath);
        } else if (!s->fReplaceAsked && !(askedForMain && !lstrcmpiA(o->szPath, s->szPath))) {
            hr = HRESULT_FROM_WIN32(ERROR_FILE_EXISTS);
            YqErrorHandler_DetailsAddText(hr, o->szPath);
        }
    }
    if (FAILED(hr))
        return hr;
    for (tRENDEROUTPUT* o = s->pOutputs; o && SUCCEEDED(hr); o = o->pNext) {
        if (s->fdwContent & YQRENDER_AUDIO)
            hr = Render_CreateAudioStreams(project, s, o);
        if (SUCCEEDED(hr))
            hr = Render_CreateVideoStreams(project, s, o);
        if (hr == YQ_S_NOTHINGDONE)
            hr = S_OK;
    }
    if (FAILED(hr))
        return hr;
    // A type that can hold nothing the project has (the video of a project
    // without sound, for a type without pictures) is refused before any
    // file is made: the user is told which content it cannot take.
    bool holds = false;
    for (const tRENDEROUTPUT* o = s->pOutputs; o && !holds; o = o->pNext)
        holds = o->cAudio > 0 || o->pVideo;
    if (!holds) {
        char ext[16] = "";
        if (s->pType)
            s->pType->GetDefaultExtension(ext, sizeof(ext));
        CharUpperA(ext);
        const bool videoOnly = (s->fdwContent & (YQRENDER_AUDIO | YQRENDER_VIDEO)) == YQRENDER_VIDEO;
        addNamedDetail(videoOnly ? IDS_RENDER_NOVIDEOTYPE : IDS_RENDER_NOCONTENT, YQ_E_WRONGSTREAM, ext, nullptr);
        return YQ_E_WRONGSTREAM;
    }
    // Outputs with nothing to write are left out.
    LONG kept = 0;
    for (tRENDEROUTPUT** link = &s->pOutputs; *link;) {
        tRENDEROUTPUT* o = *link;
        if (o->fSkip) {
            *link = o->pNext;
            freeOutput(o);
        } else {
            ++kept;
            link = &o->pNext;
        }
    }
    s->cOutputs = kept;
    return kept > 0 ? S_OK : E_UNEXPECTED;
}

// The range of the project's region of the name: FALSE when it has none.
bool findRegion(YQPROJECT* project, LPCSTR name, NANOTIME* start, NANOTIME* length)
{
    HYQLIST list = project->hMarkers;
    for (LONG i = 0; list && i < list->count; ++i) {
        const _yqmarker* m = reinterpret_cast<_yqmarker**>(list->storage)[i];
        if (m && (m->flags & YQMARKER_REGION) && m->length > 0 && !lstrcmpiA(m->name, name)) {
            *start = m->position;
            *length = m->length;
            return true;
        }
    }
    return false;
}

// The command line's render, prepared on the UI thread: the current
// project, the type of the output's extension and the template.
HRESULT prepareCommandLine(tRENDERJOB* job)
{
    YQPROJECT* project = App_GetCurrentProject();
    if (!project)
        return E_UNEXPECTED;
    // A run that has already reported a problem (a damaged project, missing
    // media, a job that failed) ends with the exit code of a failure: its
    // renders write nothing, so that the output's path keeps what was there.
    if (Job_GetExitCode() == 2) {
        const HRESULT notRendered = HRESULT_FROM_WIN32(ERROR_INVALID_DATA);
        addNamedDetail(IDS_RENDER_NOTPUT, notRendered, job->Job.szFilePath, nullptr);
        return notRendered;
    }
    HRESULT hr = TransportCtl_StopAll(TRUE);
    if (FAILED(hr))
        return hr;
    job->pProject = project;
    const char* name = YqGetFileNamePtr(job->Job.szFilePath);
    const char* dot = strrchr(name, '.');
    const char* extension = dot ? dot + 1 : "";
    hr = Render_SettingsFromText(project, extension, job->fTemplate ? job->szTemplate : nullptr, &job->Settings);
    if (FAILED(hr))
        return hr;
    if (job->szRegion[0]) {
        // Only the region is rendered; a name no region has is an error.
        if (!findRegion(project, job->szRegion, &job->Settings.ntStart, &job->Settings.ntLength)) {
            addNamedDetail(IDS_RENDER_NOREGION, YQ_E_NOTFOUND, job->szRegion, nullptr);
            return YQ_E_NOTFOUND;
        }
        job->Settings.fSelectionOnly = TRUE;
    }
    fixRange(project, &job->Settings);
    hr = buildOutputs(project, &job->Settings, true);
    if (FAILED(hr))
        return hr;
    InterlockedExchange(&g_running, 1);
    return S_OK;
}

// What follows a written output on the UI thread.
void completeOutput(tRENDERJOB* job, tRENDEROUTPUT* o)
{
    if (!job->Settings.fPlayAfter || job->Settings.fAddToProject || !o->fDone)
        return;
    // Only the chosen media type's own files are handed to their player.
    const char* ext = strrchr(YqGetFileNamePtr(o->szPath), '.');
    char typeExt[16] = "";
    job->Settings.pType->GetDefaultExtension(typeExt, sizeof(typeExt));
    HINSTANCE done = (HINSTANCE)0;
    if (ext && typeExt[0] && !lstrcmpiA(ext + 1, typeExt))
        done = ShellExecuteA(MainFrame_GetWindow(), "play", o->szPath, nullptr, nullptr, SW_SHOWNORMAL);
    if ((INT_PTR)done <= 32) {
        char text[512];
        loadText(IDS_RENDER_NOPLAYER, text, sizeof(text));
        YqErrorHandler_DetailsAddText(YQ_E_NOPLAYER, text);
    }
}

// A written output joins the project as a new audio track named after its
// file, its event at the render's start.
void addAsTrack(YQPROJECT* project, const tRENDERSETTINGS& s, const tRENDEROUTPUT* o)
{
    YQMEDIA* media = nullptr;
    HRESULT hr = MediaPool_AddFile(project, o->szPath, nullptr, &media);
    YQMEDIASTREAM* stream = SUCCEEDED(hr) && media ? Media_FindStream(media, YQMT_AUDIO) : nullptr;
    if (!stream) {
        YqErrorHandler_DetailsAddText(FAILED(hr) ? hr : YQ_E_CANTCREATE, o->szPath);
        return;
    }
    char base[MAX_PATH];
    lstrcpynA(base, YqGetFileNamePtr(o->szPath), MAX_PATH);
    if (char* dot = strrchr(base, '.'))
        *dot = 0;
    base[YQ_TRACK_NAME_MAX] = 0;
    YQTRACK* track = nullptr;
    YQTRACKEVENT* event = nullptr;
    hr = Project_AddTrack(&track, project, YQMT_AUDIO, -1, base);
    if (SUCCEEDED(hr))
        hr = Event_CreateWithLength(&event, project, track, s.ntStart, stream->ntLength);
    if (SUCCEEDED(hr)) {
        YQREGION take{};
        take.ntStrmLength = stream->ntLength;
        hr = Event_CreateAndAddTake(project, event, media, &take, 0, TRUE, TRUE);
    }
    if (SUCCEEDED(hr)) {
        Track_RebuildSegments(track);
        Project_UpdateLength(project);
    }
    if (FAILED(hr))
        YqErrorHandler_DetailsAddText(hr, o->szPath);
}

// A render that is cancelled or fails keeps every old file; the outputs
// written complete under names that held no file stay on disk.
void keepNewOutputs(tRENDERSETTINGS* s)
{
    for (tRENDEROUTPUT* o = s->pOutputs; o; o = o->pNext)
        if (o->fWritten && !o->fDone && GetFileAttributesA(o->szPath) == INVALID_FILE_ATTRIBUTES &&
            MoveFileExA(o->szWorkPath, o->szPath, MOVEFILE_WRITE_THROUGH))
            o->fDone = TRUE;
}

// The shell hears of the files written.  Its item of a path is made by a
// walk of the path's folders (milliseconds); a run without a window tells
// it from a thread of its own while it goes on to close, and shut-down
// waits for that thread (Render_EndNotices).  Runs with a window tell it
// here, where their own panes that listen get it at once.
struct ShellNotices {
    std::vector<std::string> paths;
};

HANDLE g_notices = nullptr;  // the thread telling the shell (UI thread's)

DWORD WINAPI tellShell(void* arg)
{
    ShellNotices* notices = static_cast<ShellNotices*>(arg);
    for (const std::string& path : notices->paths)
        SHChangeNotify(SHCNE_CREATE, SHCNF_PATHA, path.c_str(), nullptr);
    delete notices;
    return 0;
}

bool addPath(ShellNotices& notices, const char* path)
{
    try {
        notices.paths.push_back(path);
        return true;
    } catch (...) {
        return false;
    }
}

void noticeWritten(const tRENDERSETTINGS& s)
{
    ShellNotices* notices = nullptr;
    if (App_GetFlags() & APPF_NOWINDOW) {
        Render_EndNotices();
        notices = new (std::nothrow) ShellNotices();
    }
    // A path the list has no room for is told here and now.
    for (const tRENDEROUTPUT* o = s.pOutputs; o; o = o->pNext) {
        if (!o->fDone)
            continue;
        if (!notices || !addPath(*notices, o->szPath))
            SHChangeNotify(SHCNE_CREATE, SHCNF_PATHA, o->szPath, nullptr);
    }
    if (!notices)
        return;
    if (!notices->paths.empty())
        g_notices = CreateThread(nullptr, 0, tellShell, notices, 0, nullptr);
    if (!g_notices)
        tellShell(notices);
}

void finishRender(tRENDERJOB* job)
{
    noticeWritten(job->Settings);
    Render_FreeSettings(&job->Settings);
    InterlockedExchange(&g_running, 0);
}

HRESULT CALLBACK renderRoutine(tJOB* base, int mode)
{
    tRENDERJOB* job = renderJobOf(base);
    const bool cancelled = (base->fdwFlags & YQJOB_CANCEL) != 0;
    if (mode == 0) {
        if (cancelled)
            return YQ_E_CANCELLED;
        if (job->eStage == kPrepare)
            return YQ_S_CONTINUEONUI;
        tRENDEROUTPUT* o = outputAt(&job->Settings, job->cDone);
        if (!o)
            return S_OK;
        job->nProgressBase = 100 / (job->Settings.cOutputs > 0 ? job->Settings.cOutputs : 1);
        WRITE_STATUS status{};
        status.value = (LONGLONG)(INT_PTR)job;
        status.total = 100;
        HRESULT hr = Render_RunOutput(job->pProject, &job->Settings, o, onProgress, &status);
        tJOBSYSTEM* jobs = Job_GetSystem();
        if (FAILED(hr) && ((base->fdwFlags & YQJOB_CANCEL) || (jobs && jobs->fCancel)))
            return YQ_E_CANCELLED;  // the mixer gave up because of the cancel
        if (FAILED(hr))
            return hr;
        ++job->cDone;
        if (job->cDone < job->Settings.cOutputs)
            return YQ_S_CONTINUEONUI;
        // Every file is written.  Until they are put in place a cancel
        // keeps every old file; from then on it comes too late, and the
        // render is reported done.
        if (!Job_MarkCommitted(base)) {
            // The cancel came while the last file was finished: it goes
            // with the cancel.
            o->fWritten = FALSE;
            return YQ_E_CANCELLED;
        }
        return Render_CommitOutputs(&job->Settings);
    }
    // The UI thread: the command line's preparation, the completion of an
    // output, or the end of the job.
    if (base->hrResult == YQ_S_CONTINUEONUI) {
        if (job->eStage == kPrepare) {
            HRESULT hr = prepareCommandLine(job);
            if (FAILED(hr)) {
                finishRender(job);
                return hr;
            }
            job->eStage = kRender;
            return S_OK;
        }
        // The next output is written; the files go in place together.
        return S_OK;
    }
    if (SUCCEEDED(base->hrResult)) {
        for (tRENDEROUTPUT* o = job->Settings.pOutputs; o; o = o->pNext)
            completeOutput(job, o);
        if (job->Settings.fAddToProject)
            for (tRENDEROUTPUT* o = job->Settings.pOutputs; o; o = o->pNext)
                if (o->fDone)
                    addAsTrack(job->pProject, job->Settings, o);
    } else {
        keepNewOutputs(&job->Settings);
    }
    const HRESULT hr = base->hrResult;
    finishRender(job);
    return hr;
}

tRENDERJOB* allocJob()
{
    tRENDERJOB* job = reinterpret_cast<tRENDERJOB*>(Job_Alloc(sizeof(tRENDERJOB)));
    if (!job)
        return nullptr;
    job->Job.idsStatus = IDS_RENDER_STATUS;
    job->Job.fdwFlags |= YQJOB_BUSYOVERLAY | YQJOB_SYNC | YQJOB_HASPATH;
    job->Job.iErrorContext = YQ_ERRCTX_RENDER;
    job->Job.pfnRoutine = renderRoutine;
    return job;
}

}  // namespace

HRESULT Render_SettingsFromText(YQPROJECT* project, LPCSTR typeText, LPCSTR templateName, tRENDERSETTINGS* s)
{
    if (!project || !typeText || !s)
        return E_INVALIDARG;
    char path[MAX_PATH];
    lstrcpynA(path, s->szPath, MAX_PATH);
    tRENDERREQUEST request{};
    lstrcpynA(request.szPath, path, MAX_PATH);
    HRESULT hr = Render_FillRequest(project, &request);
    if (FAILED(hr))
        return hr;
    if (hr == YQ_S_NOTHINGDONE)
        return hr;
    IYqFileFilterManager* manager = nullptr;
    hr = YqGetFileIOManager(&manager, YQFILETYPES_PROJECT | YQFILETYPES_NODSCACHE);
    if (FAILED(hr) || !manager)
        return FAILED(hr) ? hr : E_FAIL;
    IYqEnumFileTypeFilters* types = nullptr;
    hr = manager->GetFilterEnum(&types, YQFILECAPS_WRITE, YQRENDER_AUDIO, FALSE);
    manager->Release();
    if (FAILED(hr) || !types)
        return FAILED(hr) ? hr : E_FAIL;
    IYqFileTypeObject* chosen = nullptr;
    IYqFileTypeObject* t = nullptr;
    while (!chosen && types->Next(1, &t, nullptr) == S_OK) {
        char ext[16] = "";
        if (t->GetDefaultExtension(ext, sizeof(ext)) == S_OK && !lstrcmpiA(ext, typeText))
            chosen = t;
        else
            t->Release();
    }
    types->Release();
    if (!chosen) {
        addNamedDetail(IDS_RENDER_NOTYPE, YQ_E_BADFILEKIND, typeText, nullptr);
        addMissingWriterDetail(typeText);
        return YQ_E_BADFILEKIND;
    }
    Render_GiveProjectFormat(chosen, &request);
    LONG position = 0;
    if (templateName && *templateName) {
        LONG count = 0;
        chosen->GetTemplateCount(&count);
        position = -1;
        for (LONG i = 0; i < count && position < 0; ++i) {
            char name[260] = "";
            if (chosen->GetTemplateName(i, name, sizeof(name)) == S_OK && !lstrcmpiA(name, templateName))
                position = i;
        }
    }
    if (position < 0 || chosen->SelectTemplate(position) != S_OK) {
        chosen->Release();
        if (position >= 0)
            return E_FAIL;
        addNamedDetail(IDS_RENDER_NOTEMPLATE, YQ_E_NOTFOUND, typeText, templateName);
        return YQ_E_NOTFOUND;
    }
    request.pType = chosen;
    hr = Render_PrepareSettings(&request, s);
    Render_FreeRequest(&request);
    return hr;
}

HRESULT Render_QueueJob(YQPROJECT* project, tRENDERSETTINGS* settings)
{
    if (!project || !settings)
        return E_INVALIDARG;
    tRENDERJOB* job = allocJob();
    if (!job) {
        Render_FreeSettings(settings);
        return E_OUTOFMEMORY;
    }
    job->Settings = *settings;
    memset(settings, 0, sizeof(*settings));
    job->pProject = project;
    job->eStage = kRender;
    lstrcpynA(job->Job.szFilePath, job->Settings.szPath, MAX_PATH);
    fixRange(project, &job->Settings);
    HRESULT hr = buildOutputs(project, &job->Settings, true);
    if (FAILED(hr)) {
        Render_FreeSettings(&job->Settings);
        Job_Free(&job->Job);
        return hr;
    }
    InterlockedExchange(&g_running, 1);
    hr = Job_Submit(&job->Job);
    if (FAILED(hr)) {
        finishRender(job);
        Job_Free(&job->Job);
    }
    return hr;
}

HRESULT Render_StartJob(YQPROJECT* project, tRENDERREQUEST* request)
{
    HRESULT hr = TransportCtl_StopAll(TRUE);
    if (FAILED(hr))
        return hr;
    tRENDERSETTINGS settings{};
    hr = Render_PrepareSettings(request, &settings);
    if (SUCCEEDED(hr))
        hr = Render_NameOutputs(project, &settings);
    // One question for every existing file the outputs would replace.
    if (SUCCEEDED(hr))
        hr = Render_ConfirmReplace(MainFrame_GetWindow(), &settings);
    if (hr != S_OK) {
        Render_FreeSettings(&settings);
        return hr;
    }
    return Render_QueueJob(project, &settings);
}

HRESULT Render_QueueCommandLineRegion(LPCSTR path, LPCSTR templateName, LPCSTR region)
{
    if (!path || !*path)
        return E_INVALIDARG;
    tRENDERJOB* job = allocJob();
    if (!job)
        return E_OUTOFMEMORY;
    lstrcpynA(job->Job.szFilePath, path, MAX_PATH);
    lstrcpynA(job->Settings.szPath, path, MAX_PATH);
    job->fCommandLine = TRUE;
    job->eStage = kPrepare;
    if (templateName) {
        lstrcpynA(job->szTemplate, templateName, sizeof(job->szTemplate));
        job->fTemplate = TRUE;
    }
    if (region)
        lstrcpynA(job->szRegion, region, sizeof(job->szRegion));
    HRESULT hr = Job_Submit(&job->Job);
    if (FAILED(hr))
        Job_Free(&job->Job);
    return hr;
}

BOOL Render_IsRunning(void) { return g_running != 0; }

void Render_EndNotices(void)
{
    if (!g_notices)
        return;
    // The shell may send to a window of this thread meanwhile.
    while (MsgWaitForMultipleObjects(1, &g_notices, FALSE, INFINITE, QS_SENDMESSAGE) == WAIT_OBJECT_0 + 1) {
        MSG msg;
        PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
    }
    CloseHandle(g_notices);
    g_notices = nullptr;
}
