// audiotemplates.h - render templates: one implementation of the template
// interface whose constants differ by format, over the filter base of the
// format (the audio-only filters WAV and AIFF, and the AVI filter, whose
// records add a video part through the record hooks) (internal).
//
// Threads: the template operations run on the calling dialog's thread; the
// template state is not locked (the file operations of the filter keep to
// their own records and never read it).
#pragma once
#include "basefilter.h"
#include "templatestore.h"

namespace yqfileio {

// What differs between the formats' templates.
struct AudioTemplateKind {
    const CLSID* classId;
    LONG builtInCount;
    struct BuiltIn {
        UINT nameId, descriptionId;
        WORD channels;
        DWORD rate;
        DWORD outputs;
        DWORD bitRate;                   // formats with a codec parameter block
        BOOL mono;
    } builtIns[9];
    UINT projectDefaultName;             // "Project Default"
    UINT sheetCaption, pageTitle;        // "Custom Settings", "Audio"
    UINT single, mono, stereo;           // "Single %s..." with "Mono" or "Stereo"
    UINT interleaved, multiple;          // "$d Channel Interleaved...", "Multiple ($d) Stereo..."
    bool streamFormat;                   // the stream records of new files carry the format
    DWORD extraBytes;                    // the codec parameter block of the extra block, 0 for none
    bool neverHides;                     // every entry is listed whatever the project renders
};

extern const AudioTemplateKind kWaveTemplateKind;
extern const AudioTemplateKind kAiffTemplateKind;
extern const AudioTemplateKind kAviTemplateKind;

template <class Base>
class TemplateFilter : public Base {
public:
    HRESULT STDMETHODCALLTYPE GetClassID(CLSID* id) override;
    HRESULT STDMETHODCALLTYPE IsDirty() override { return S_FALSE; }
    HRESULT STDMETHODCALLTYPE Load(IStream* stream) override;
    HRESULT STDMETHODCALLTYPE Save(IStream* stream, BOOL clearDirty) override;
    HRESULT STDMETHODCALLTYPE GetSizeMax(ULARGE_INTEGER*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetFormatEntry(LONG index, YQTEMPLATEFORMATENTRY** entry) override;
    HRESULT STDMETHODCALLTYPE SetPersistSite(IUnknown* site) override;
    HRESULT STDMETHODCALLTYPE PrepareTemplates() override;
    HRESULT STDMETHODCALLTYPE SetProjectFormat(const WAVEFORMATEX* header, DWORD outputs,
                                               const YQAUDIOEXTENSION* params, const void* videoFormat,
                                               DWORD videoValue, const YQVIDEOEXTENSION* videoParams,
                                               BOOL singleFile) override;
    HRESULT STDMETHODCALLTYPE CheckTemplateFormat(const YQTEMPLATEAUDIO*) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE GetTemplateCount(LONG* count) override;
    HRESULT STDMETHODCALLTYPE GetBuiltInCount(LONG* count) override;
    HRESULT STDMETHODCALLTYPE SelectTemplate(LONG position) override;
    HRESULT STDMETHODCALLTYPE NewTemplate(YQRENDERTEMPLATE** record) override;
    HRESULT STDMETHODCALLTYPE FreeTemplate(YQRENDERTEMPLATE** record) override;
    HRESULT STDMETHODCALLTYPE CopyTemplate(YQRENDERTEMPLATE* destination, const YQRENDERTEMPLATE* source) override;
    HRESULT STDMETHODCALLTYPE DiscardPendingTemplate() override;
    HRESULT STDMETHODCALLTYPE NewPendingTemplate(YQRENDERTEMPLATE** record) override;
    HRESULT STDMETHODCALLTYPE SaveCurrentTemplate() override;
    HRESULT STDMETHODCALLTYPE DeleteTemplate(LPCSTR name) override;
    HRESULT STDMETHODCALLTYPE GetCurrentTemplate(YQRENDERTEMPLATE** record) override;
    HRESULT STDMETHODCALLTYPE GetCurrentIndex(LONG* position) override;
    HRESULT STDMETHODCALLTYPE GetTemplateName(LONG position, LPSTR buffer, int size) override;
    HRESULT STDMETHODCALLTYPE GetTemplateDescription(LONG position, LPSTR buffer, int size) override;
    HRESULT STDMETHODCALLTYPE EditTemplates(HWND parent, LONG* position, DWORD, const DWORD*, DWORD highestRate,
                                            DWORD highestBits) override;
    HRESULT STDMETHODCALLTYPE GetRenderParams(LONG* fileCount, void** videoFormat, DWORD* videoValue,
                                              YQVIDEOEXTENSION* videoParams, WAVEFORMATEX* header,
                                              LONG* audioStreamsPerFile, YQAUDIOEXTENSION* params) override;
    HRESULT STDMETHODCALLTYPE CreateFromTemplate(HYQFILE* file, LPCSTR path, LONGLONG start, LONGLONG length,
                                                 IStream** videoSources, LPCSTR* videoNames, LONG videoCount,
                                                 IStream** audioSources, LPCSTR* audioNames,
                                                 LONG audioCount) override;
    HRESULT STDMETHODCALLTYPE CloseTemplateFile(HYQFILE file) override;
    HRESULT STDMETHODCALLTYPE SaveTemplateFile(HYQFILE file, WRITE_STATUS* status,
                                               YQWRITEPROGRESS progress) override;
    HRESULT STDMETHODCALLTYPE SetTemplateFileSummary(HYQFILE file, HYQLIST list, DWORD kinds) override;

protected:
    template <class... BaseArgs>
    explicit TemplateFilter(const AudioTemplateKind& kind, BaseArgs... baseArgs)
        : Base(baseArgs...), kind_(kind), store_(*kind.classId)
    {
    }
    ~TemplateFilter() override { releaseRecords(); }
    void* queryOther(REFIID iid) override;
    // Entry i of the formats the audio page offers; null past the end.
    virtual YQTEMPLATEFORMATENTRY* formatEntry(LONG index);
    // The records of the format: made, freed, copied and streamed.  A
    // format whose records carry more than audio overrides all five and
    // calls releaseRecords() from its own destructor.
    virtual YQRENDERTEMPLATE* newRecord() { return newTemplateRecord(); }
    virtual void freeRecord(YQRENDERTEMPLATE* record) { freeTemplateRecord(record); }
    virtual HRESULT copyRecord(YQRENDERTEMPLATE* destination, const YQRENDERTEMPLATE* source)
    {
        return copyTemplateRecord(destination, source);
    }
    virtual HRESULT readRecord(IStream* stream, YQRENDERTEMPLATE* record) { return readTemplateStream(stream, record); }
    virtual HRESULT writeRecord(IStream* stream, const YQRENDERTEMPLATE* record)
    {
        return writeTemplateStream(stream, record);
    }
    // "Project Default" from the project's format, and its description
    // (2048 bytes).
    virtual HRESULT buildProjectDefault(YQRENDERTEMPLATE* record);
    virtual void describeProjectDefault(LPSTR text);
    // Frees the current, pending and built-in records (once).
    void releaseRecords();
    // The built-in record at a list position (1 ... count), or null.
    const YQRENDERTEMPLATE* builtIn(LONG listPosition) const
    {
        return listPosition >= 1 && listPosition <= kind_.builtInCount ? builtIns_[listPosition - 1] : nullptr;
    }
    // The number of files a render of the current template makes.
    virtual LONG renderFileCount(const YQTEMPLATEAUDIO* audio);

    const AudioTemplateKind& kind_;
    YQRENDERTEMPLATE* current_ = nullptr;
    WAVEFORMATEX projectFormat_ = {};     // the project's header, extra size 0
    DWORD projectOutputs_ = 0;
    YQAUDIOEXTENSION projectParams_ = {};
    bool singleFile_ = false;

private:
    // The list: 0 "Project Default", the built-ins, the stored templates,
    // the pending template.
    LONG recount();
    bool hidesEntries() const { return !kind_.neverHides && (projectOutputs_ == 1 || singleFile_); }
    bool isHidden(LONG listPosition);
    LONG visibleToList(LONG visible);
    LONG listToVisible(LONG listPosition);
    // A new record holding the entry at a list position.
    HRESULT buildEntry(LONG listPosition, YQRENDERTEMPLATE** out);
    void freeBuiltIns();

    TemplateStore store_;
    IUnknown* site_ = nullptr;            // not counted
    IPersistStream* persist_ = nullptr;   // the site's persistence, not counted
    LONG currentPosition_ = 0;            // list position
    YQRENDERTEMPLATE* pending_ = nullptr;
    YQRENDERTEMPLATE* builtIns_[9] = {};
    LONG listLength_ = 0;
    LONG visibleCount_ = 0;
    YQTEMPLATEFORMATENTRY pcmEntry_ = {};
};

// The templates of the audio-only filters.
class CYqAudioTemplateFilter : public TemplateFilter<CYqAudioFileFilter> {
protected:
    CYqAudioTemplateFilter(bool mapDiskFull, const AudioTemplateKind& kind)
        : TemplateFilter<CYqAudioFileFilter>(kind, mapDiskFull)
    {
    }
};

// The one-page sheet of the audio-only filters (templatepage.cpp): runs the
// audio page modally on the position; 0 and the page's position when a new
// selection was made, else 1 and the position as given.
HRESULT runAudioTemplateSheet(IYqTemplateFilter* filter, HWND parent, LONG* position, UINT caption, UINT title,
                              const WAVEFORMATEX* projectFormat, bool singleFile, DWORD projectOutputs,
                              DWORD highestRate, DWORD highestBits);

}  // namespace yqfileio
