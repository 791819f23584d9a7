// audiotemplates.cpp - the template interface of the WAV and AIFF filters:
// "Project Default" built from the project's format, the format's built-in
// templates, the user's stored templates and a pending one; the render
// parameters and the files made from the current template.
#include "audiotemplates.h"
#include <stdlib.h>

namespace yqfileio {

// Presents one template list made of "Project Default", the built-ins, the stored templates and a
// pending one, and creates files from whichever is current. Entries are counted in two ways: list
// positions cover everything, while the positions callers use skip entries hidden by the project's
// outputs or a single-file render, and visibleToList and listToVisible convert between them.
// PrepareTemplates comes first, then SetProjectFormat, because the former resets the single-file
// flag. SelectTemplate or Load then sets current_, which GetRenderParams and CreateFromTemplate
// need.
const AudioTemplateKind kWaveTemplateKind = {
    &CLSID_YqWaveTemplates, 4,
    {{66, 67, 1, 44100, 1}, {68, 69, 2, 44100, 1}, {70, 71, 1, 44100, 2}, {72, 73, 2, 44100, 2}},
    21002, 21000, 21001, 21005, 21006, 21007, 21003, 21004, false,
};

// The order of the rows is the order in the list: PrepareTemplates turns row 0 into list position
// 1, so moving rows changes which template a position means.
const AudioTemplateKind kAiffTemplateKind = {
    &CLSID_YqAiffTemplates, 2,
    {{94, 95, 2, 44100, 1}, {96, 97, 2, 48000, 1}},
    10010, 10016, 10017, 10013, 10014, 10015, 10011, 10012, true,
};

namespace {

// A 16-bit PCM header of the channels and rate.
WAVEFORMATEX pcmHeader(WORD channels, DWORD rate)
{
    // For 2 channels at 44100 Hz this gives blocks of 4 bytes and 176400 bytes per second.
    WAVEFORMATEX f = {};
    f.wFormatTag = WAVE_FORMAT_PCM;
    f.nChannels = channels;
    f.nSamplesPerSec = rate;
    f.wBitsPerSample = 16;
    f.nBlockAlign = (WORD)(channels * 2);
    f.nAvgBytesPerSec = rate * f.nBlockAlign;
    return f;
}

WORD headerChannels(const YQTEMPLATEAUDIO* a)
{
    WORD c;
    // The channel count follows the 2-byte format tag; copying it out makes no demand on the
    // alignment of the header bytes.
    memcpy(&c, a->formatHeader + 2, 2);
    return c;
}

// A template of several outputs is left out of a single-file render, and
// one of stereo outputs when the project renders one output.
bool hiddenBy(const YQTEMPLATEAUDIO* a, DWORD projectOutputs, bool singleFile)
{
    if (!a)
        return false;
    // With two outputs, a mono template is hidden only in a single-file render, a stereo one also
    // when the project has one output. Templates of one output stay visible.
    return (singleFile && a->outputs > 1) || (projectOutputs == 1 && a->outputs > 1 && headerChannels(a) == 2);
}

}  // namespace

template <class Base>
void TemplateFilter<Base>::releaseRecords()
{
    freeRecord(current_);
    freeRecord(pending_);
    // Cleared so that a second call, or a later test of current_ or pending_, does not meet freed
    // records.
    current_ = pending_ = nullptr;
    freeBuiltIns();
}

template <class Base>
void* TemplateFilter<Base>::queryOther(REFIID iid)
{
    // Hands out the bare interface pointer without adding a reference here.
    return IsEqualIID(iid, IID_IYqTemplateFilter) ? static_cast<IYqTemplateFilter*>(this) : nullptr;
}

template <class Base>
YQTEMPLATEFORMATENTRY* TemplateFilter<Base>::formatEntry(LONG index)
{
    // PCM is the one format listed, at index 0.
    if (index != 0)
        return nullptr;
    // The name is loaded on first use and kept. The entry is a member of the filter, so callers
    // get a pointer they must not free.
    if (!pcmEntry_.name[0])
        loadText(4, pcmEntry_.name, sizeof(pcmEntry_.name));
    pcmEntry_.formatTag = WAVE_FORMAT_PCM;
    pcmEntry_.driver = 0;
    return &pcmEntry_;
}

template <class Base>
void TemplateFilter<Base>::freeBuiltIns()
{
    for (YQRENDERTEMPLATE*& r : builtIns_) {
        freeRecord(r);
        // Empty slots are expected elsewhere: isHidden takes them as visible and buildEntry
        // refuses them.
        r = nullptr;
    }
}

template <class Base>
HRESULT STDMETHODCALLTYPE TemplateFilter<Base>::GetClassID(CLSID* id)
{
    if (!id)
        return E_POINTER;
    *id = *kind_.classId;
    return S_OK;
}

template <class Base>
HRESULT STDMETHODCALLTYPE TemplateFilter<Base>::Load(IStream* stream)
{
    if (!stream)
        return E_POINTER;
    // Reads into a new record and swaps it in only once it is complete. currentPosition_ is not
    // changed by a load.
    YQRENDERTEMPLATE* r = newRecord();
    if (!r)
        return E_OUTOFMEMORY;
    HRESULT hr = readRecord(stream, r);
    if (FAILED(hr)) {
        freeRecord(r);
        return hr;  // the previous template stays current
    }
    freeRecord(current_);
    current_ = r;
    return S_OK;
}

template <class Base>
HRESULT STDMETHODCALLTYPE TemplateFilter<Base>::Save(IStream* stream, BOOL)
{
    if (!current_)
        return STG_E_CANTSAVE;
    if (!stream)
        return E_POINTER;
    HRESULT hr = writeRecord(stream, current_);
    // Success is reported as S_FALSE, so callers must test with SUCCEEDED and not compare with
    // S_OK.
    return FAILED(hr) ? hr : S_FALSE;
}

template <class Base>
HRESULT STDMETHODCALLTYPE TemplateFilter<Base>::GetFormatEntry(LONG index, YQTEMPLATEFORMATENTRY** entry)
{
    if (!entry)
        return E_POINTER;
    *entry = formatEntry(index);
    return *entry ? S_OK : E_INVALIDARG;
}

template <class Base>
HRESULT STDMETHODCALLTYPE TemplateFilter<Base>::SetPersistSite(IUnknown* site)
{
    site_ = site;
    // Cleared before the query, so a site without IPersistStream leaves SaveCurrentTemplate using
    // this filter's own Save.
    persist_ = nullptr;
    if (!site)
        return S_OK;
    IPersistStream* p = nullptr;
    HRESULT hr = site->QueryInterface(IID_IPersistStream, (void**)&p);
    if (SUCCEEDED(hr) && p) {
        persist_ = p;
        p->Release();  // the site outlives its use here; no reference is kept
    }
    return hr;
}

template <class Base>
HRESULT STDMETHODCALLTYPE TemplateFilter<Base>::PrepareTemplates()
{
    // Shows the multi-output templates again until SetProjectFormat sets the flag, which is why
    // that call has to follow this one.
    singleFile_ = false;
    freeBuiltIns();
    for (LONG i = 0; i < kind_.builtInCount; ++i) {
        const AudioTemplateKind::BuiltIn& b = kind_.builtIns[i];
        YQRENDERTEMPLATE* r = newRecord();
        const WAVEFORMATEX header = pcmHeader(b.channels, b.rate);
        if (r)
            r->audio->format = copyTemplateFormat(&header);
        // A failure at any row drops the built-ins made so far, so the set is either complete or
        // empty.
        if (!r || !r->audio->format) {
            freeRecord(r);
            freeBuiltIns();
            return E_OUTOFMEMORY;
        }
        // The index equals the list position, as position 0 belongs to "Project Default".
        r->index = i + 1;
        r->nameId = b.nameId;
        r->descriptionId = b.descriptionId;
        loadText(b.nameId, r->name, sizeof(r->name));
        loadText(b.descriptionId, r->description, sizeof(r->description));
        memcpy(r->audio->formatHeader, &header, sizeof(header));
        r->audio->outputs = b.outputs;
        // The built-ins' params: zeros and the float 120.0 at the end.
        memset(&r->audio->params, 0, sizeof(r->audio->params));
        const float tempo = 120.0f;
        // The value goes into the last four bytes of the structure, whatever its size, so a change
        // to the structure's end moves it.
        memcpy((BYTE*)&r->audio->params + sizeof(r->audio->params) - 4, &tempo, 4);
        if (kind_.extraBytes) {
            // The codec parameters: the bit rate, two constant words and
            // the mono flag.
            r->audio->extra = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, kind_.extraBytes);
            if (!r->audio->extra) {
                freeRecord(r);
                freeBuiltIns();
                return E_OUTOFMEMORY;
            }
            r->audio->extraSize = kind_.extraBytes;
            // The highest word written is 16, so a nonzero extraBytes must be at least 17 * 4 =
            // 68. Words not set here stay zero from the allocation.
            DWORD* words = (DWORD*)GlobalLock(r->audio->extra);
            words[0] = b.bitRate;
            words[1] = 5;
            words[11] = 1;
            words[16] = b.mono ? 1 : 0;
            GlobalUnlock(r->audio->extra);
        }
        builtIns_[i] = r;
    }
    // Has to follow the loop, because the hidden test reads the finished built-ins.
    recount();
    return S_OK;
}

template <class Base>
HRESULT STDMETHODCALLTYPE TemplateFilter<Base>::SetProjectFormat(const WAVEFORMATEX* header, DWORD outputs,
                                                                   const YQAUDIOEXTENSION* params, const void*,
                                                                   DWORD, const YQVIDEOEXTENSION*, BOOL singleFile)
{
    // A null header leaves an all-zero format. The copy stops after 16 bytes, so cbSize stays 0
    // whatever the caller passed.
    memset(&projectFormat_, 0, sizeof(projectFormat_));
    if (header)
        memcpy(&projectFormat_, header, 16);
    projectOutputs_ = outputs;
    if (params)
        projectParams_ = *params;
    else
        memset(&projectParams_, 0, sizeof(projectParams_));
    // The flag and the output count decide what is hidden, so a position obtained before this call
    // may mean another template afterwards. The counts themselves are refreshed by the next
    // recount.
    singleFile_ = singleFile != FALSE;
    return S_OK;
}

template <class Base>
LONG TemplateFilter<Base>::recount()
{
    // Starts at 0 so that a store that cannot be counted adds nothing.
    LONG stored = 0;
    store_.count(&stored);
    // With four built-ins, three stored templates and a pending one the list is 1 + 4 + 3 + 1 = 9
    // long. It has to be set before the loop below, since buildEntry checks positions against it.
    listLength_ = 1 + kind_.builtInCount + stored + (pending_ ? 1 : 0);
    LONG hidden = 0;
    if (hidesEntries())
        for (LONG i = 0; i < listLength_; ++i)
            hidden += isHidden(i) ? 1 : 0;
    visibleCount_ = listLength_ - hidden;
    return visibleCount_;
}

template <class Base>
bool TemplateFilter<Base>::isHidden(LONG listPosition)
{
    // "Project Default" is never hidden.
    if (!hidesEntries() || listPosition <= 0)
        return false;
    if (listPosition <= kind_.builtInCount) {
        const YQRENDERTEMPLATE* b = builtIns_[listPosition - 1];
        return b && hiddenBy(b->audio, projectOutputs_, singleFile_);
    }
    YQRENDERTEMPLATE* r = nullptr;
    // Stored and pending entries are built in full just to look at their audio part, so each
    // hidden test on a stored one reads its stream. One that cannot be read stays visible. Callers
    // keep the position below listLength_, where buildEntry gives either a record or a failure.
    if (FAILED(buildEntry(listPosition, &r)))
        return false;
    const bool hidden = hiddenBy(r->audio, projectOutputs_, singleFile_);
    freeRecord(r);
    return hidden;
}

template <class Base>
LONG TemplateFilter<Base>::visibleToList(LONG v)
{
    if (!hidesEntries())
        return v;
    // Each hidden entry met on the way pushes the target one further, and the loop bound moves
    // with it. With entries 3 and 4 hidden, visible position 3 becomes 4 at the first and 5 at the
    // second, and entry 5 ends the walk.
    for (LONG i = 0; i < listLength_ && i <= v; ++i)
        if (isHidden(i))
            ++v;
    return v;
}

template <class Base>
LONG TemplateFilter<Base>::listToVisible(LONG listPosition)
{
    LONG v = listPosition;
    // The reverse of visibleToList: takes off the hidden entries before the position, so with 3
    // and 4 hidden, list position 5 becomes 3.
    if (hidesEntries())
        for (LONG i = 0; i < listPosition && i < listLength_; ++i)
            v -= isHidden(i) ? 1 : 0;
    return v;
}

template <class Base>
void TemplateFilter<Base>::describeProjectDefault(LPSTR text)
{
    const WAVEFORMATEX& p = projectFormat_;
    char pattern[260], word[64];
    // Up to two channels are named by a word, where anything but 1 counts as stereo. More channels
    // are given as a number when the project has one output, else as pairs: 6 channels read as 3.
    if (p.nChannels < 3) {
        loadText(kind_.single, pattern, sizeof(pattern));
        loadText(p.nChannels == 1 ? kind_.mono : kind_.stereo, word, sizeof(word));
        YqPrintF(text, pattern, word, (unsigned)p.nSamplesPerSec, (int)p.wBitsPerSample);
    } else if (projectOutputs_ == 1) {
        loadText(kind_.interleaved, pattern, sizeof(pattern));
        YqPrintF(text, pattern, (int)p.nChannels, (unsigned)p.nSamplesPerSec, (int)p.wBitsPerSample);
    } else {
        loadText(kind_.multiple, pattern, sizeof(pattern));
        YqPrintF(text, pattern, (int)(p.nChannels / 2), (unsigned)p.nSamplesPerSec, (int)p.wBitsPerSample);
    }
}

template <class Base>
HRESULT TemplateFilter<Base>::buildProjectDefault(YQRENDERTEMPLATE* r)
{
    r->index = 0;
    loadText(kind_.projectDefaultName, r->name, sizeof(r->name));
    const WAVEFORMATEX& p = projectFormat_;
    // describeProjectDefault gets no buffer size, so it writes into this large buffer and copyText
    // then fits the text to the record's field.
    char text[2048];
    describeProjectDefault(text);
    copyText(r->description, sizeof(r->description), text);
    YQTEMPLATEAUDIO* a = r->audio;
    clearTemplateAudio(a);
    memcpy(a->formatHeader, &p, sizeof(p));
    // One output keeps this entry clear of both rules in hiddenBy.
    a->outputs = 1;
    a->params = projectParams_;
    a->format = copyTemplateFormat(&p);
    // On failure the record stays with buildEntry, which frees it.
    return a->format ? S_OK : E_OUTOFMEMORY;
}

template <class Base>
HRESULT TemplateFilter<Base>::buildEntry(LONG listPosition, YQRENDERTEMPLATE** out)
{
    *out = nullptr;
    // Out of range is S_FALSE with a null record, which FAILED does not catch; SelectTemplate
    // therefore compares with S_OK.
    if (listPosition < 0 || listPosition >= listLength_)
        return S_FALSE;
    YQRENDERTEMPLATE* r = newRecord();
    if (!r)
        return E_OUTOFMEMORY;
    HRESULT hr = S_OK;
    // The position within the store: with four built-ins, list position 6 is stored template 1.
    const LONG stored = listPosition - 1 - kind_.builtInCount;
    if (listPosition == 0) {
        hr = buildProjectDefault(r);
    } else if (listPosition <= kind_.builtInCount) {
        // Copies the built-in, so the caller can own, change and free the result without touching
        // the cached one.
        hr = builtIns_[listPosition - 1] ? copyRecord(r, builtIns_[listPosition - 1]) : E_UNEXPECTED;
        r->index = listPosition;
    } else {
        char name[260];
        hr = store_.name(stored, name, sizeof(name));
        if (SUCCEEDED(hr)) {
            IStream* s = nullptr;
            hr = store_.open(name, &s);
            if (SUCCEEDED(hr)) {
                hr = readRecord(s, r);
                s->Release();
            }
            // Stored templates carry index 0 even when reading failed; the record is then freed
            // below.
            r->index = 0;
        } else if (pending_) {
            hr = copyRecord(r, pending_);
            r->index = listPosition;
        }
    }
    if (FAILED(hr)) {
        freeRecord(r);
        return hr;
    }
    *out = r;
    return S_OK;
}

template <class Base>
HRESULT STDMETHODCALLTYPE TemplateFilter<Base>::GetTemplateCount(LONG* count)
{
    if (!count)
        return E_POINTER;
    *count = recount();
    return S_OK;
}

template <class Base>
HRESULT STDMETHODCALLTYPE TemplateFilter<Base>::GetBuiltInCount(LONG* count)
{
    if (!count)
        return E_POINTER;
    // Counts what is visible now, so the number can be lower than the kind's own and changes with
    // SetProjectFormat.
    LONG n = kind_.builtInCount;
    for (LONG i = 1; i <= kind_.builtInCount; ++i)
        n -= isHidden(i) ? 1 : 0;
    *count = n;
    return S_OK;
}

template <class Base>
HRESULT STDMETHODCALLTYPE TemplateFilter<Base>::SelectTemplate(LONG position)
{
    // The store may have changed since the last call, so the lengths are taken afresh before the
    // position is checked.
    recount();
    if (position < 0 || position >= visibleCount_)
        return S_FALSE;
    const LONG listPosition = visibleToList(position);
    YQRENDERTEMPLATE* r = nullptr;
    HRESULT hr = buildEntry(listPosition, &r);
    if (hr != S_OK)
        return FAILED(hr) ? hr : S_FALSE;
    // Replaced only after the new record is complete, so a failed selection keeps the old template
    // current. A pointer from GetCurrentTemplate is no longer valid after this.
    freeRecord(current_);
    current_ = r;
    // Kept as a list position, so it still names the same entry when other entries become hidden
    // or visible.
    currentPosition_ = listPosition;
    return S_OK;
}

template <class Base>
HRESULT STDMETHODCALLTYPE TemplateFilter<Base>::NewTemplate(YQRENDERTEMPLATE** record)
{
    // The record belongs to the caller, who gives it back through FreeTemplate.
    if (!record)
        return E_POINTER;
    *record = newRecord();
    return *record ? S_OK : E_OUTOFMEMORY;
}

template <class Base>
HRESULT STDMETHODCALLTYPE TemplateFilter<Base>::FreeTemplate(YQRENDERTEMPLATE** record)
{
    if (!record)
        return E_POINTER;
    // The filter's own records may be freed through here too: it forgets them.
    if (*record == current_)
        current_ = nullptr;
    if (*record == pending_)
        pending_ = nullptr;
    freeRecord(*record);
    *record = nullptr;
    return S_OK;
}

template <class Base>
HRESULT STDMETHODCALLTYPE TemplateFilter<Base>::CopyTemplate(YQRENDERTEMPLATE* destination,
                                                               const YQRENDERTEMPLATE* source)
{
    return copyRecord(destination, source);
}

template <class Base>
HRESULT STDMETHODCALLTYPE TemplateFilter<Base>::DiscardPendingTemplate()
{
    if (!pending_)
        return S_FALSE;
    // Frees the record NewPendingTemplate handed out, so pointers to it must not be used
    // afterwards.
    freeRecord(pending_);
    pending_ = nullptr;
    return S_OK;
}

template <class Base>
HRESULT STDMETHODCALLTYPE TemplateFilter<Base>::NewPendingTemplate(YQRENDERTEMPLATE** record)
{
    if (!record)
        return E_POINTER;
    // Only one template can be pending. The caller fills in the returned record, but it stays the
    // filter's and enters the list at the next recount. If memory runs out, the former one is
    // already gone.
    freeRecord(pending_);
    pending_ = newRecord();
    *record = pending_;
    return pending_ ? S_OK : E_OUTOFMEMORY;
}

template <class Base>
HRESULT STDMETHODCALLTYPE TemplateFilter<Base>::SaveCurrentTemplate()
{
    if (!current_)
        return E_UNEXPECTED;
    IStream* s = nullptr;
    // TRUE ties the memory to the stream, so the Release below frees both.
    HRESULT hr = CreateStreamOnHGlobal(nullptr, TRUE, &s);
    if (FAILED(hr))
        return hr;
    // The bytes are the persist site's, which forwards to this filter.
    hr = persist_ ? persist_->Save(s, TRUE) : Save(s, TRUE);
    // SUCCEEDED is needed because Save answers S_FALSE when it worked. The template is stored
    // under its own name, and pending_ is not cleared by this.
    if (SUCCEEDED(hr))
        hr = store_.store(current_->name, s);
    s->Release();
    return hr;
}

template <class Base>
HRESULT STDMETHODCALLTYPE TemplateFilter<Base>::DeleteTemplate(LPCSTR name)
{
    // current_ is a separate record and stays as it is, but the stored templates behind the
    // removed one move up a position.
    return store_.remove(name);
}

template <class Base>
HRESULT STDMETHODCALLTYPE TemplateFilter<Base>::GetCurrentTemplate(YQRENDERTEMPLATE** record)
{
    // Gives the filter's own record and not a copy, or null with S_OK when nothing has been
    // selected or loaded.
    if (!record)
        return E_POINTER;
    *record = current_;
    return S_OK;
}

template <class Base>
HRESULT STDMETHODCALLTYPE TemplateFilter<Base>::GetCurrentIndex(LONG* position)
{
    if (!position)
        return E_POINTER;
    *position = listToVisible(currentPosition_);
    return S_OK;
}

template <class Base>
HRESULT STDMETHODCALLTYPE TemplateFilter<Base>::GetTemplateName(LONG position, LPSTR buffer, int size)
{
    recount();
    if (position < 0 || position >= visibleCount_ || !buffer || size <= 0)
        return S_FALSE;
    // From here on list positions apply. Names come straight from the resources, the built-ins or
    // the store, so no record has to be built.
    const LONG i = visibleToList(position);
    if (i == 0) {
        loadText(kind_.projectDefaultName, buffer, size);
    } else if (i <= kind_.builtInCount) {
        copyText(buffer, size, builtIns_[i - 1] ? builtIns_[i - 1]->name : "");
    } else {
        char name[260];
        // As in buildEntry, a position the store has no name for is the pending template.
        if (SUCCEEDED(store_.name(i - 1 - kind_.builtInCount, name, sizeof(name))))
            copyText(buffer, size, name);
        else
            copyText(buffer, size, pending_ ? pending_->name : "");
    }
    return S_OK;
}

template <class Base>
HRESULT STDMETHODCALLTYPE TemplateFilter<Base>::GetTemplateDescription(LONG position, LPSTR buffer, int size)
{
    recount();
    if (position < 0 || position >= visibleCount_ || !buffer || size <= 0)
        return S_FALSE;
    buffer[0] = 0;
    if (current_) {
        if (current_->descriptionId)
            loadText(current_->descriptionId, buffer, size);
        else
            copyText(buffer, size, current_->description);
    }
    return S_OK;
}

template <class Base>
HRESULT STDMETHODCALLTYPE TemplateFilter<Base>::EditTemplates(HWND parent, LONG* position, DWORD, const DWORD*,
                                                                DWORD highestRate, DWORD highestBits)
{
    // The sheet works on this filter through its interface and gets the project's format and
    // limits as they stand now.
    if (!position)
        return E_POINTER;
    return runAudioTemplateSheet(this, parent, position, kind_.sheetCaption, kind_.pageTitle, &projectFormat_,
                                 singleFile_, projectOutputs_, highestRate, highestBits);
}

template <class Base>
LONG TemplateFilter<Base>::renderFileCount(const YQTEMPLATEAUDIO* a)
{
    const LONG b = (LONG)a->outputs, p = (LONG)projectOutputs_;
    // A mono template makes one file, or with several outputs one per project channel and output:
    // 2 channels and 3 outputs give 6.
    if (headerChannels(a) == 1)
        return b == 1 ? b : (LONG)projectFormat_.nChannels * p;
    // For other templates, a side with fewer than two outputs sets the count, so 2 against 1 gives
    // 1. When both have two or more the larger wins, so 2 against 4 gives 4.
    if (b < 2 || p < 2)
        return b < p ? b : p;
    return b > p ? b : p;
}

template <class Base>
HRESULT STDMETHODCALLTYPE TemplateFilter<Base>::GetRenderParams(LONG* fileCount, void** videoFormat,
                                                                  DWORD* videoValue, YQVIDEOEXTENSION* videoParams,
                                                                  WAVEFORMATEX* header, LONG* audioStreamsPerFile,
                                                                  YQAUDIOEXTENSION* params)
{
    // Needs a template from SelectTemplate or Load. Past this check each out pointer is optional,
    // and the video ones are cleared since these are audio files.
    if (!current_ || !current_->audio)
        return E_UNEXPECTED;
    const YQTEMPLATEAUDIO* a = current_->audio;
    if (fileCount)
        *fileCount = renderFileCount(a);
    if (videoFormat)
        *videoFormat = nullptr;
    if (videoValue)
        *videoValue = 0;
    if (videoParams)
        memset(videoParams, 0, sizeof(*videoParams));
    if (header)
        memcpy(header, a->formatHeader, kTemplateHeaderBytes);
    if (audioStreamsPerFile)
        *audioStreamsPerFile = 1;
    if (params)
        *params = a->params;
    return S_OK;
}

template <class Base>
HRESULT STDMETHODCALLTYPE TemplateFilter<Base>::CreateFromTemplate(HYQFILE* file, LPCSTR path, LONGLONG,
                                                                     LONGLONG, IStream**, LPCSTR*, LONG,
                                                                     IStream** audioSources, LPCSTR* audioNames,
                                                                     LONG audioCount)
{
    if (!file)
        return E_POINTER;
    *file = nullptr;
    // No sources at all is allowed; a count without an array is not.
    if (!path || audioCount < 0 || (audioCount && !audioSources))
        return E_INVALIDARG;
    if (!current_ || !current_->audio || !current_->audio->format)
        return E_UNEXPECTED;
    const YQTEMPLATEAUDIO* a = current_->audio;
    // Each source delivers samples in the template's header format.
    WAVEFORMATEX sourceFormat = {};
    memcpy(&sourceFormat, a->formatHeader, kTemplateHeaderBytes);
    sourceFormat.cbSize = 0;
    const LONG n = audioCount;
    // Zeroed, so that records the loop below never reaches hold a null format when the cleanup
    // walks over all of them.
    YQSTREAMINFO* records = n ? (YQSTREAMINFO*)calloc((size_t)n, sizeof(YQSTREAMINFO)) : nullptr;
    YQSTREAMINFO** streams = n ? (YQSTREAMINFO**)calloc((size_t)n, sizeof(void*)) : nullptr;
    void** formats = n ? (void**)calloc((size_t)n, sizeof(void*)) : nullptr;
    HRESULT hr = S_OK;
    if (n && (!records || !streams || !formats))
        hr = E_OUTOFMEMORY;
    for (LONG i = 0; SUCCEEDED(hr) && i < n; ++i) {
        YQSTREAMINFO& si = records[i];
        si.kind = YQSTREAM_AUDIO;
        si.filterIndex = this->index_;
        if (audioNames && audioNames[i])
            copyText(si.name, sizeof(si.name), audioNames[i]);
        // Each stream gets its own copy of the template's format, freed after the file is created.
        // Kinds without streamFormat leave it null.
        if (kind_.streamFormat && !(si.format = copyBlock(a->format, waveFormatSize(a->format))))
            hr = E_OUTOFMEMORY;
        streams[i] = &si;
        // All sources share the one local format, which lives until this method returns.
        formats[i] = &sourceFormat;
    }
    if (SUCCEEDED(hr)) {
        YQCREATEINFO ci = {};
        ci.type.filterIndex = this->index_;
        ci.streamCount = n;
        ci.sources = audioSources;
        ci.sourceFormats = formats;
        ci.streams = streams;
        // Points into the current template rather than at a copy, so current_ must not be replaced
        // while the file is being created.
        ci.templateData = a->format;
        ci.templateSize = waveFormatSize(a->format);
        // A format with codec parameters hands its filter those instead.
        void* extra = kind_.extraBytes && a->extra ? GlobalLock(a->extra) : nullptr;
        // Without an extra block, or if it cannot be locked, the template's wave format set above
        // is used.
        if (extra) {
            ci.templateData = extra;
            ci.templateSize = a->extraSize;
        }
        hr = createFileWithFilter(this, this->index_, file, path, &ci);
        // Unlocked only after the call, because the create record points into the locked memory.
        if (extra)
            GlobalUnlock(a->extra);
    }
    // Runs on success and failure alike; the null test covers a failed allocation of the records.
    for (LONG i = 0; records && i < n; ++i)
        freeBlock(records[i].format);
    free(records);
    free(streams);
    free(formats);
    return hr;
}

template <class Base>
HRESULT STDMETHODCALLTYPE TemplateFilter<Base>::CloseTemplateFile(HYQFILE file)
{
    // A null handle is refused here, as in the two methods below, before it reaches the library.
    return file ? YqCloseFile(file) : E_INVALIDARG;
}

template <class Base>
HRESULT STDMETHODCALLTYPE TemplateFilter<Base>::SaveTemplateFile(HYQFILE file, WRITE_STATUS* status,
                                                                   YQWRITEPROGRESS progress)
{
    return file ? YqSaveData(file, status, progress) : E_INVALIDARG;
}

template <class Base>
HRESULT STDMETHODCALLTYPE TemplateFilter<Base>::SetTemplateFileSummary(HYQFILE file, HYQLIST list, DWORD kinds)
{
    return file ? YqSetSummaryInfo(file, list, kinds) : E_INVALIDARG;
}

// The member bodies live in this source file, so other sources can link only against the bases
// instantiated here; a filter over a further base needs its own line.
template class TemplateFilter<CYqAudioFileFilter>;
template class TemplateFilter<CYqFileFilter>;

}  // namespace yqfileio
