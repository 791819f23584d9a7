// trackheadertexts.cpp - the texts of the track headers, loaded by number
// from the program's language resources when a header pane is created and
// kept for the run.  A language that lacks one of them makes no pane.
#include <map>
#include <string>
#include "trackheaderinternal.h"

namespace timeline {

namespace {

const UINT kTextIds[] = {
    kTxtPanLeft,      kTxtCentre,       kTxtPanRight,       kTxtFront,          kTxtBack,
    kTxtAuxLabel,     kTxtVol,          kTxtPan,            kTxtFxLabel,        kTxtRec,
    kTxtFrontBack,    kTxtLfe,          kTxtCentreLabel,    kTxtTipScribble,    kTxtTipUntitled,
    kTxtTipMute,      kTxtTipSolo,      kTxtTipArm,         kTxtTipRestore,     kTxtTipMinimise,
    kTxtTipMaximise,  kTxtTipCollapse,  kTxtTipExpand,      kTxtTipTrackFx,     kTxtTipSurround,
    kTxtTipNumber,    kTxtTipComposite, kTxtTipEffects,     kTxtTipMotion,      kTxtAuxItem,
    kTxtEnvelopeSuffix, kTxtFxItem,     kTxtInputItem,      kTxtStereo,         kTxtLeft,
    kTxtRight,        kTxtUnnamedTrack, kTxtFxSample,       kTxtVolSample,      kTxtRate,
    kTxtNormalRate,   kTxtRateSample,   kTxtTrackColor,     kTxtFxMenuItem,     kTxtFxMenuTen,
    kTxtFxMenuItemWide, kTxtBusItem,    kTxtInputLeft,      kTxtInputRight,
};

// The texts of the run, filled by the first pane made; their pointers stay
// valid to the end of the run.
std::map<UINT, std::string>& loaded()
{
    static std::map<UINT, std::string> texts;
    return texts;
}

}  // namespace

bool loadHeaderTexts()
{
    std::map<UINT, std::string> texts;
    for (UINT id : kTextIds) {
        char text[256] = "";
        if (YqLoadString(App_GetLanguage(), id, text, sizeof text) <= 0)
            return false;
        texts.emplace(id, text);
    }
    if (loaded().empty())
        loaded() = std::move(texts);
    return true;
}

const char* headerText(UINT id)
{
    auto at = loaded().find(id);
    return at != loaded().end() ? at->second.c_str() : "";
}

}  // namespace timeline
