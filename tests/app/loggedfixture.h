// loggedfixture.h - a document whose program talks to the logged transport
// and mixer (loggedengine.h): the transport is attached and opened, the
// mixer is the current one and the document the current project; the call
// log starts empty.
#pragma once
#include <gtest/gtest.h>
#include "appfixture.h"
#include "loggedengine.h"
#include "talun/engine.h"

class LoggedEngine : public AppDocument {
public:
    using Calls = std::vector<std::string>;

protected:
    void SetUp() override
    {
        AppDocument::SetUp();
        playdoubles::reset();
        appdoubles::shell() = appdoubles::Shell();
        appdoubles::setTracksView(&view);
        transport.mixer = &mixer;
        transport.manager = &manager;
        ASSERT_EQ(S_OK, TransportCtl_Attach(&transport));
        Engine_SetMixer(&mixer);
        TransportCtl_SetProject(doc);
        playdoubles::takeCalls();
    }
    void TearDown() override
    {
        TransportCtl_Destroy();
        Engine_SetMixer(nullptr);
        AppDocument::TearDown();
    }
    // The calls from the first of the given one on (the steps before it left out).
    static Calls from(const std::string& first, Calls calls)
    {
        for (size_t i = 0; i < calls.size(); ++i)
            if (calls[i] == first)
                return Calls(calls.begin() + (long)i, calls.end());
        return calls;
    }
    // The calls that are not property pushes.
    static Calls withoutProperties(Calls calls)
    {
        Calls kept;
        for (const std::string& c : calls)
            if (c.rfind("m.SetProperty", 0) != 0)
                kept.push_back(c);
        return kept;
    }

    int view = 0;  // the Tracks window's track view, as the wrapper sees it
    LoggedMixer mixer;
    LoggedManager manager;
    LoggedTransport transport;
};
