// trackheadertexts.cpp - the texts of the track headers, loaded by number
// from the program's language resources the first time each is needed and
// kept for the run.  A number the language does not have gives the text
// the headers were written with, so a header never goes blank.
#include <map>
#include <string>
#include "trackheaderinternal.h"

namespace talun::timeline::headers {

namespace {

struct Fallback {
    UINT id;
    const char* text;
};
const Fallback kFallbacks[] = {
    {kTxtPanLeft, "$d %% L"},           {kTxtCentre, "Center"},
    {kTxtPanRight, "$d %% R"},          {kTxtFront, "$d %% F"},
    {kTxtBack, "$d %% B"},              {kTxtAuxLabel, "Aux %c"},
    {kTxtVol, "Vol:"},                  {kTxtPan, "Pan:"},
    {kTxtFxLabel, "FX $d:"},            {kTxtRec, "Rec:"},
    {kTxtFrontBack, "F/B:"},            {kTxtLfe, "LFE:"},
    {kTxtCentreLabel, "Center:"},       {kTxtTipScribble, "Scribble Strip"},
    {kTxtTipUntitled, "Untitled Track"}, {kTxtTipMute, "Mute"},
    {kTxtTipSolo, "Solo"},              {kTxtTipArm, "Arm for Record"},
    {kTxtTipRestore, "Restore Track Height"}, {kTxtTipMinimise, "Minimize Track"},
    {kTxtTipMaximise, "Maximize Track"}, {kTxtTipCollapse, "Collapse Track"},
    {kTxtTipExpand, "Expand Track"},    {kTxtTipTrackFx, "Track FX"},
    {kTxtTipSurround, "Surround Pan"},  {kTxtTipNumber, "Track Number"},
    {kTxtTipComposite, "Composite"},    {kTxtTipEffects, "Effects"},
    {kTxtTipMotion, "Motion"},          {kTxtAuxItem, "Aux &%c"},
    {kTxtEnvelopeSuffix, " Envelope"},  {kTxtFxItem, "FX $d"},
    {kTxtInputItem, "Input %c&%c (%s)"}, {kTxtStereo, "&Stereo"},
    {kTxtLeft, "&Left"},                {kTxtRight, "&Right"},
    {kTxtUnnamedTrack, "(Track $d)"},   {kTxtFxSample, "FX 2: -00.0 dB"},
    {kTxtVolSample, "Vol: -00.00 dB"},  {kTxtRate, "Rate: $.2z"},
    {kTxtNormalRate, "Normal Rate: $.2z"}, {kTxtRateSample, "Rate:-2.00"},
    {kTxtTrackColor, "Track &Color"},   {kTxtFxMenuItem, "FX &$d"},
    {kTxtFxMenuTen, "FX 1&0"},          {kTxtFxMenuItemWide, "FX $d"},
    {kTxtBusItem, "Bus &%c  (%s)"},
};

}  // namespace

const char* headerText(UINT id)
{
    static std::map<UINT, std::string> loaded;
    auto at = loaded.find(id);
    if (at != loaded.end())
        return at->second.c_str();
    char text[256] = "";
    if (YqLoadString(App_GetLanguage(), id, text, sizeof text) <= 0) {
        text[0] = 0;
        for (const Fallback& f : kFallbacks)
            if (f.id == id)
                lstrcpynA(text, f.text, sizeof text);
    }
    return loaded.emplace(id, text).first->second.c_str();
}

}  // namespace talun::timeline::headers
