// server.cpp - the library's COM server: the class factory table of the
// four filters and their pages, the filters' setup data, the module entry
// and the server entry points.
#include <windows.h>
#include <olectl.h>
#include <uuids.h>

#include <classfactory.h>
#include <registration.h>
#include <yqcorv1.h>

#include "filters.h"

namespace corv {

namespace {

// In filter registration a null subtype stands for any subtype, so the pins are listed for all
// audio.
REGPINTYPES kAudioType = {&MEDIATYPE_Audio, &GUID_NULL};

// Both pins share one media type entry. The third field of the four flags' second place marks the
// output pin, and each pin names the other as its counterpart. The casts are there because the
// structure takes non-const strings.
REGFILTERPINS kPins[2] = {
    {const_cast<LPWSTR>(L"Input"), FALSE, FALSE, FALSE, FALSE, &CLSID_NULL, const_cast<LPWSTR>(L"Output"), 1,
     &kAudioType},
    {const_cast<LPWSTR>(L"Output"), FALSE, TRUE, FALSE, FALSE, &CLSID_NULL, const_cast<LPWSTR>(L"Input"), 1,
     &kAudioType},
};

constexpr DWORD kMerit = 0x200000;

// The setup names are separate from the class names in kTemplates: the EQ, for example, is "Track
// EQ" here and "Corvane EQ" there. All four setups point to the same pins and merit, so a change
// to either reaches every filter.
const dshow::FilterSetup kCompressorSetup = {&CLSID_CorvCompressor, L"Halvorn Ostrel Track Compressor", kMerit, 2, kPins};
const dshow::FilterSetup kEqSetup = {&CLSID_CorvEq, L"Halvorn Ostrel Track EQ", kMerit, 2, kPins};
const dshow::FilterSetup kDitherSetup = {&CLSID_CorvDither, L"Halvorn Ostrel Dither", kMerit, 2, kPins};
const dshow::FilterSetup kGateSetup = {&CLSID_CorvNoiseGate, L"Halvorn Ostrel Track Noise Gate", kMerit, 2, kPins};

// One row per creatable class, found by its CLSID. Property pages carry no setup data, which is
// how filterSetup tells them from filters. A new class needs just a row, since the count follows
// from the array's size.
const dshow::FactoryTemplate kTemplates[] = {
    {L"Halvorn Ostrel Corvane Compressor", &CLSID_CorvCompressor, createCompressor, nullptr, &kCompressorSetup},
    {L"YqTComp Property Page", &CLSID_CorvCompressorPage, createCompressorPage, nullptr, nullptr},
    {L"Halvorn Ostrel Corvane EQ", &CLSID_CorvEq, createEq, nullptr, &kEqSetup},
    {L"YqTEQ Property Page", &CLSID_CorvEqPage, createEqPage, nullptr, nullptr},
    {L"Halvorn Ostrel Dither", &CLSID_CorvDither, createDither, nullptr, &kDitherSetup},
    {L"YqDither Property Page", &CLSID_CorvDitherPage, createDitherPage, nullptr, nullptr},
    {L"Halvorn Ostrel Corvane Noise Gate", &CLSID_CorvNoiseGate, createNoiseGate, nullptr, &kGateSetup},
    {L"YqTNoisg Property Page", &CLSID_CorvNoiseGatePage, createNoiseGatePage, nullptr, nullptr},
};
constexpr int kTemplateCount = sizeof kTemplates / sizeof kTemplates[0];

}  // namespace

// Gives a pointer into static data, which the caller must not free; null for a property page's
// CLSID or an unknown one.
const dshow::FilterSetup* filterSetup(REFCLSID clsid)
{
    for (const auto& t : kTemplates)
        if (t.setup && IsEqualCLSID(*t.clsid, clsid))
            return t.setup;
    return nullptr;
}

}  // namespace corv

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved)
{
    dshow::moduleEntry(instance, reason, corv::kTemplates, corv::kTemplateCount);
    // Not at the process's end (reserved set), when another thread may have
    // been ended holding the window system's lock; the class goes with the
    // process then.
    if (reason == DLL_PROCESS_DETACH && !reserved)
        UnregisterClassA("YqEQ:Control", instance);
    return TRUE;
}

// Registration and unregistration walk the same table and differ in the last argument alone, so
// both cover the same classes.
STDAPI DllRegisterServer()
{
    return dshow::registerServers(dshow::moduleInstance(), corv::kTemplates, corv::kTemplateCount, true);
}

STDAPI DllUnregisterServer()
{
    return dshow::registerServers(dshow::moduleInstance(), corv::kTemplates, corv::kTemplateCount, false);
}

STDAPI DllGetClassObject(REFCLSID clsid, REFIID riid, void** out)
{
    return dshow::getClassObject(corv::kTemplates, corv::kTemplateCount, clsid, riid, out);
}

STDAPI DllCanUnloadNow() { return dshow::canUnloadNow(); }
