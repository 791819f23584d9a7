// projectfilter.cpp - the project file type: names the type, recognises
// project files by their RIFF form, and reads and writes nothing itself
// (the program's project code does).
#include "basefilter.h"

namespace yqfileio {
namespace {

// The position kept behind a stream handle of the placeholder.
struct PlaceholderStream {
    LONGLONG position;
    LONGLONG length;  // -1: unknown
    DWORD userValue;
};

class CProjectFileFilter : public CYqFileFilter {
public:
    BOOL STDMETHODCALLTYPE Sniff(HANDLE file, LPCSTR) override
    {
        if (file == INVALID_HANDLE_VALUE || !file)
            return FALSE;
        LARGE_INTEGER zero{};
        SetFilePointerEx(file, zero, nullptr, FILE_BEGIN);
        DWORD size = 0;
        FOURCC form = 0;
        return riff_ReadFileID(file, &size, &form) == S_OK && form == YQRIFF_FOURCC('Y', 'Q', 'X', 'X');
    }
    HRESULT STDMETHODCALLTYPE GetName(LPSTR text, int size) override { loadText(38, text, size); return S_OK; }
    HRESULT STDMETHODCALLTYPE GetDescription(LPSTR text, int size) override { loadText(39, text, size); return S_OK; }
    HRESULT STDMETHODCALLTYPE GetFilterString(LPSTR text, int size) override { loadText(37, text, size); return S_OK; }
    HRESULT STDMETHODCALLTYPE BuildFormatList(LONG* count) override
    {
        if (formatCount_ == 0)
            formatCount_ = 1;
        if (count)
            *count = formatCount_;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetFormatInfo(LONG index, YQFILEFORMATINFO* format) override
    {
        if (!format || index < 0 || index >= formatCount_)
            return E_INVALIDARG;
        format->name[0] = 0;
        format->streamKind = 0;
        if (index == 0) {
            loadText(4, format->name, sizeof(format->name));
            format->streamKind = YQSTREAM_AUDIO;
        } else if (index == 1) {
            loadText(8, format->name, sizeof(format->name));
            format->streamKind = YQSTREAM_VIDEO;
        }
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetCaps(DWORD* caps) override { *caps = YQFILECAPS_OPEN | YQFILECAPS_WRITE; return S_OK; }
    HRESULT STDMETHODCALLTYPE GetStreamKinds(DWORD* kinds) override { *kinds = YQSTREAM_PROJECT; return S_OK; }
    HRESULT STDMETHODCALLTYPE GetFileInfo(YQFILTERFILE file, YQFILEINFO* info, DWORD flags) override
    {
        return fillTypeOnlyFileInfo(file, info, flags);
    }
    HRESULT STDMETHODCALLTYPE FreeStreamInfo(YQSTREAMINFO* info) override
    {
        if (info && (info->kind == YQSTREAM_AUDIO || info->kind == YQSTREAM_VIDEO)) {
            freeBlock(info->format);
            info->format = nullptr;
        }
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Seek(YQFILTERSTREAM stream, LONGLONG position, DWORD origin, LONGLONG* out) override
    {
        PlaceholderStream* s = (PlaceholderStream*)stream;
        if (!s)
            return E_INVALIDARG;
        LONGLONG target;
        switch (origin) {
        case YQSEEK_SET: target = position; break;
        case YQSEEK_CUR: target = s->position + position; break;
        case YQSEEK_END:
            if (s->length < 0)
                return E_INVALIDARG;
            target = s->length - position;
            break;
        default: return E_INVALIDARG;
        }
        s->position = target;
        if (out)
            *out = target;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE SetUserValue(UINT_PTR handle, DWORD value) override
    {
        PlaceholderStream* s = (PlaceholderStream*)handle;
        if (!s)
            return E_INVALIDARG;
        s->userValue = value;
        return S_OK;
    }
};

}  // namespace

CYqFileFilter* createProjectFilter()
{
    return new CProjectFileFilter();
}

}  // namespace yqfileio
