// mediatype.h - helpers for AM_MEDIA_TYPE records: copying, freeing, and
// the media type and pin enumerators handed out by pins and filters.
//
// Threads: any.  An enumerator holds its own snapshot and no lock.
#pragma once
#include <windows.h>
#include <dshow.h>
#include <vector>

namespace dshow {

// Frees the format block and the unknown of a media type and clears them.
void freeMediaType(AM_MEDIA_TYPE& mt);
// Copies src into dst (which holds nothing); E_OUTOFMEMORY leaves dst empty.
HRESULT copyMediaType(AM_MEDIA_TYPE& dst, const AM_MEDIA_TYPE& src);
// A copy in task memory, or null when memory runs out.
AM_MEDIA_TYPE* createMediaType(const AM_MEDIA_TYPE& src);
// Frees a media type made by createMediaType (or handed out by a pin).
void deleteMediaType(AM_MEDIA_TYPE* mt);

// A media type owned for a scope: freed by the destructor.
class MediaType {
public:
    MediaType() { ZeroMemory(&mt_, sizeof mt_); }
    ~MediaType() { freeMediaType(mt_); }
    MediaType(const MediaType&) = delete;
    MediaType& operator=(const MediaType&) = delete;
    AM_MEDIA_TYPE& get() { return mt_; }
    const AM_MEDIA_TYPE& get() const { return mt_; }
    AM_MEDIA_TYPE* operator&() { return &mt_; }
    HRESULT set(const AM_MEDIA_TYPE& src)
    {
        freeMediaType(mt_);
        return copyMediaType(mt_, src);
    }
    void clear() { freeMediaType(mt_); }
    bool empty() const { return IsEqualGUID(mt_.majortype, GUID_NULL) && !mt_.pbFormat; }

private:
    AM_MEDIA_TYPE mt_;
};

// An enumerator over a snapshot of media types; E_OUTOFMEMORY when a copy fails.
HRESULT createMediaTypeEnum(const std::vector<const AM_MEDIA_TYPE*>& types, IEnumMediaTypes** out);
// An enumerator over a snapshot of pins (each held with a reference).
HRESULT createPinEnum(const std::vector<IPin*>& pins, IEnumPins** out);

}  // namespace dshow
