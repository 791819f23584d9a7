// testsink.cpp - the test renderer and the hand-pushed test source.
#include "testsink.h"

namespace effects_test {

// Records what reaches the sink and offers a source whose single output pin proposes one fixed
// media type. Receive appends each accepted sample's bytes, address and length under dataLock_,
// and the accessors return copies under the same lock, so a test can read during streaming.
// EndOfStream sets ended_, which releases waitEnd.
class TestSink::InputPin : public dshow::BaseInputPin {
public:
    explicit InputPin(TestSink* f) : BaseInputPin(f, L"In"), owner_(f) {}
    HRESULT checkMediaType(const AM_MEDIA_TYPE& mt) override
    {
        return IsEqualGUID(mt.majortype, MEDIATYPE_Audio) ? S_OK : VFW_E_TYPE_NOT_ACCEPTED;
    }
    HRESULT STDMETHODCALLTYPE Receive(IMediaSample* sample) override
    {
        // The base class decides first: any result but S_OK, S_FALSE included, goes back to the
        // caller with nothing recorded.
        HRESULT hr = BaseInputPin::Receive(sample);
        if (hr != S_OK)
            return hr;
        BYTE* p = nullptr;
        sample->GetPointer(&p);
        long n = sample->GetActualDataLength();
        talun::Lock l(owner_->dataLock_);
        owner_->data_.insert(owner_->data_.end(), p, p + n);
        // Kept to compare buffer identity; the contents may change once Receive returns, so read
        // the bytes from data_.
        owner_->pointers_.push_back(p);
        owner_->lengths_.push_back(n);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE EndOfStream() override
    {
        SetEvent(owner_->ended_);
        owner_->notifyEvent(EC_COMPLETE, S_OK, reinterpret_cast<LONG_PTR>(static_cast<IBaseFilter*>(owner_)));
        return S_OK;
    }

private:
    TestSink* owner_;
};

TestSink::TestSink() : BaseFilter(L"Test Sink", nullptr, CLSID_EffectsTestSink)
{
    input_ = new InputPin(this);
    // Manual reset: once set it stays set, so repeated waitEnd calls succeed at once.
    ended_ = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    // This extra reference is never released here, so balanced AddRef and Release calls cannot
    // destroy the object.
    NonDelegatingAddRef();
}

TestSink::~TestSink()
{
    delete input_;
    CloseHandle(ended_);
}

HRESULT STDMETHODCALLTYPE TestSink::NonDelegatingQueryInterface(REFIID riid, void** out)
{
    // The filter graph uses this interface to recognise renderers, whose EC_COMPLETE it waits for.
    if (out && IsEqualIID(riid, IID_IAMFilterMiscFlags))
        return dshow::getInterface(static_cast<IAMFilterMiscFlags*>(this), out);
    return BaseFilter::NonDelegatingQueryInterface(riid, out);
}

dshow::BasePin* TestSink::pin(int index) { return index == 0 ? input_ : nullptr; }

std::vector<BYTE> TestSink::data()
{
    talun::Lock l(dataLock_);
    return data_;
}

std::vector<BYTE*> TestSink::pointers()
{
    talun::Lock l(dataLock_);
    return pointers_;
}

std::vector<long> TestSink::lengths()
{
    talun::Lock l(dataLock_);
    return lengths_;
}

bool TestSink::waitEnd(DWORD timeoutMs) { return WaitForSingleObject(ended_, timeoutMs) == WAIT_OBJECT_0; }

class TestSource::OutputPin : public dshow::BaseOutputPin {
public:
    OutputPin(TestSource* f, const AM_MEDIA_TYPE& mt) : BaseOutputPin(f, L"Out") { type_.set(mt); }
    HRESULT checkMediaType(const AM_MEDIA_TYPE& mt) override
    {
        // Subtype and format are not compared, so a connection may differ from the offered type in
        // both.
        return IsEqualGUID(mt.majortype, type_.get().majortype) ? S_OK : VFW_E_TYPE_NOT_ACCEPTED;
    }
    HRESULT getMediaType(int position, AM_MEDIA_TYPE& mt) override
    {
        // A success code, so callers must compare with S_OK rather than use SUCCEEDED.
        if (position != 0)
            return VFW_S_NO_MORE_ITEMS;
        return dshow::copyMediaType(mt, type_.get());
    }

private:
    dshow::MediaType type_;
};

TestSource::TestSource(const AM_MEDIA_TYPE& mt) : BaseFilter(L"Test Source", nullptr, CLSID_EffectsTestSource)
{
    output_ = new OutputPin(this, mt);
    NonDelegatingAddRef();
}

TestSource::~TestSource() { delete output_; }

dshow::BasePin* TestSource::pin(int index) { return index == 0 ? output_ : nullptr; }
dshow::BaseOutputPin& TestSource::output() { return *output_; }

}  // namespace effects_test
