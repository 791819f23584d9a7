// avitemplates.h - render templates of the Video for Windows AVI filter:
// the video part of their records and its stream form, "Project Default"
// with the project's frame, the render parameters and the files made from
// the current template (internal).
//
// Threads: as the other templates (audiotemplates.h): the calling dialog's
// thread, no lock.
#pragma once
#include "audiotemplates.h"
#include "talunk/pixeltypes.h"
#include <vfw.h>

namespace yqfileio {

// The compression options' size in the template stream (their 32-bit
// layout, pointers written as 0).
const DWORD kAviOptionsStreamBytes = 44;
// The project frame when the project gives none.
const int kAviDefaultPixelType = YQPIXEL_RGB24;
const LONG kAviDefaultWidth = 320, kAviDefaultHeight = 240;

// The video part's record helpers, shared with the video page.
// A new video part: options "vids" "DIB ", key frame every 1, flags 9,
// interleave every 1; no DIBs.  Null on failure.
YQTEMPLATEVIDEO* newTemplateVideo();
void freeTemplateVideo(YQTEMPLATEVIDEO* video);
// A new packed DIB of the pixel type of `like` (or the default type) and
// the size; null on failure.
BITMAPINFOHEADER* newFrameDib(const BITMAPINFOHEADER* like, LONG width, LONG height);
// The template's frame rate (0 when it has no video part).
double templateFrameRate(const YQTEMPLATEVIDEO* video);
// Sets the template's frame rate on both extension blocks.
void setTemplateFrameRate(YQTEMPLATEVIDEO* video, double fps);

// The AVI filter's template operations over the filter base; the filter's
// file operations are those of the class that derives from it.
class CAviTemplateFilter : public TemplateFilter<CYqFileFilter> {
public:
    HRESULT STDMETHODCALLTYPE SetProjectFormat(const WAVEFORMATEX* header, DWORD outputs,
                                               const YQAUDIOEXTENSION* params, const void* videoFormat,
                                               DWORD videoValue, const YQVIDEOEXTENSION* videoParams,
                                               BOOL singleFile) override;
    HRESULT STDMETHODCALLTYPE EditTemplates(HWND parent, LONG* position, DWORD, const DWORD* videoPageParams,
                                            DWORD highestRate, DWORD highestBits) override;
    HRESULT STDMETHODCALLTYPE GetRenderParams(LONG* fileCount, void** videoFormat, DWORD* videoValue,
                                              YQVIDEOEXTENSION* videoParams, WAVEFORMATEX* header,
                                              LONG* audioStreamsPerFile, YQAUDIOEXTENSION* params) override;
    HRESULT STDMETHODCALLTYPE CreateFromTemplate(HYQFILE* file, LPCSTR path, LONGLONG start, LONGLONG length,
                                                 IStream** videoSources, LPCSTR* videoNames, LONG videoCount,
                                                 IStream** audioSources, LPCSTR* audioNames,
                                                 LONG audioCount) override;

protected:
    CAviTemplateFilter() : TemplateFilter<CYqFileFilter>(kAviTemplateKind) {}
    ~CAviTemplateFilter() override;

    YQRENDERTEMPLATE* newRecord() override;
    void freeRecord(YQRENDERTEMPLATE* record) override;
    HRESULT copyRecord(YQRENDERTEMPLATE* destination, const YQRENDERTEMPLATE* source) override;
    HRESULT readRecord(IStream* stream, YQRENDERTEMPLATE* record) override;
    HRESULT writeRecord(IStream* stream, const YQRENDERTEMPLATE* record) override;
    HRESULT buildProjectDefault(YQRENDERTEMPLATE* record) override;
    void describeProjectDefault(LPSTR text) override;

private:
    // The project's frame, the default one when the project gave none.
    bool haveProjectFrame();

    BITMAPINFOHEADER* projectFrame_ = nullptr;  // header and colours of the project's frames
    DWORD projectVideoValue_ = 0;
    YQVIDEOEXTENSION projectVideo_ = {};
};

// The AVI sheet (templatepage.cpp): the audio page and the video page on
// the position; the result and position as EditTemplates gives them.
HRESULT runAviTemplateSheet(IYqTemplateFilter* filter, HWND parent, LONG* position, const WAVEFORMATEX* projectFormat,
                            bool singleFile, DWORD projectOutputs, DWORD highestRate, DWORD highestBits,
                            const DWORD* videoPageParams);

}  // namespace yqfileio
