// server.cpp - the codec component's COM server: its one class, the module
// entry and the server entry points.
#include <windows.h>
#include <olectl.h>
#include <initguid.h>
#include <yqmp3codec.h>

#include <classfactory.h>
#include <registration.h>

#include "codec.h"

namespace mp3codec {

namespace {

// Exposes the codec to COM through one table that pairs its class id with createCodec.
// Registration, removal and class object requests all read this table, so a class added here
// reaches each of them. DllMain passes the same table to the dshow base along with the module
// instance.
const dshow::FactoryTemplate kTemplates[] = {
    {L"Talun MP3 Codec", &CLSID_YqMp3Codec, createCodec, nullptr, nullptr},
};
constexpr int kTemplateCount = sizeof kTemplates / sizeof kTemplates[0];

}  // namespace

HINSTANCE moduleInstance() { return dshow::moduleInstance(); }

}  // namespace mp3codec

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID)
{
    dshow::moduleEntry(instance, reason, mp3codec::kTemplates, mp3codec::kTemplateCount);
    return TRUE;
}

STDAPI DllRegisterServer()
{
    // Differs from DllUnregisterServer only in the last argument, true to register and false to
    // remove.
    return dshow::registerServers(dshow::moduleInstance(), mp3codec::kTemplates, mp3codec::kTemplateCount, true);
}

STDAPI DllUnregisterServer()
{
    return dshow::registerServers(dshow::moduleInstance(), mp3codec::kTemplates, mp3codec::kTemplateCount, false);
}

STDAPI DllGetClassObject(REFCLSID clsid, REFIID riid, void** out)
{
    return dshow::getClassObject(mp3codec::kTemplates, mp3codec::kTemplateCount, clsid, riid, out);
}

STDAPI DllCanUnloadNow() { return dshow::canUnloadNow(); }
