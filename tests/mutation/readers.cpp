// readers.cpp - the campaign's table: every reader of outside bytes, the
// mutants it gets in CI, and its adapter.  The CTest test of a line is
// mutation.<name>; the build finds the names in the lines below.
#include "campaign.h"

namespace mutation {

// Each adapter is defined in the source file of its reader and joins the campaign here. A const
// object at namespace scope has internal linkage in C++, so both this declaration and the
// definition carry extern; without it on the definition, the table below would not link. A new
// reader needs a declaration here and a row in kReaders, since a declaration alone runs nothing.
extern const Adapter wavAdapter;
extern const Adapter aiffAdapter;
extern const Adapter mp3Adapter;
extern const Adapter mp3CodecAdapter;
extern const Adapter riffAdapter;
extern const Adapter riff64Adapter;
extern const Adapter audioFormatAdapter;
extern const Adapter peakFileAdapter;
extern const Adapter summaryAdapter;
extern const Adapter graphImageAdapter;
extern const Adapter effectsAdapter;
extern const Adapter templateAdapter;
extern const Adapter wavMetaAdapter;
extern const Adapter markerStreamAdapter;
extern const Adapter wavAcmAdapter;
extern const Adapter commandMarkerAdapter;
extern const Adapter chainBlobAdapter;
extern const Adapter midiBytesAdapter;
extern const Adapter projFileAdapter;
extern const Adapter timelineClipAdapter;
extern const Adapter projStreamAdapter;
extern const Adapter prefsStoreAdapter;
extern const Adapter keysStoreAdapter;
extern const Adapter recentStoreAdapter;
extern const Adapter paneSettingsAdapter;
extern const Adapter favouritesAdapter;
extern const Adapter explorerStateAdapter;
extern const Adapter pluginsStateAdapter;
extern const Adapter commandLineAdapter;
extern const Adapter responseFileAdapter;
extern const Adapter skinBmpAdapter;
extern const Adapter mixerStateAdapter;
extern const Adapter mixerNodeAdapter;
extern const Adapter undoHistAdapter;
extern const Adapter edlTextAdapter;
extern const Adapter spreadPasteAdapter;
extern const Adapter uninstCommandAdapter;
extern const Adapter renameListAdapter;
extern const Adapter bmpAdapter;
extern const Adapter vfxRecordAdapter;
extern const Adapter dsAviAdapter;
extern const Adapter dsCacheAdapter;
extern const Adapter dsAviFilterAdapter;
extern const Adapter aviAdapter;
extern const Adapter edViewsAdapter;
extern const Adapter fxPackageAdapter;
extern const Adapter edClipAdapter;
extern const Adapter edClipEventsAdapter;

// A row holds the test's name, its number of mutants and the address of its adapter: {"wav", 2000,
// &wavAdapter} becomes the test mutation.wav with 2000 mutants. The name has to be a plain literal
// on its row, as the build takes it from the text, and need not match the adapter: "panestore"
// runs paneSettingsAdapter and "pluginsview" runs pluginsStateAdapter. Renaming a row therefore
// renames its CTest test. Only addresses of the adapters are stored, so the table does not depend
// on the order in which the adapters' own files are initialised.
const Reader kReaders[] = {
    {"wav", 2000, &wavAdapter},
    {"aiff", 2000, &aiffAdapter},
    {"mp3", 600, &mp3Adapter},
    {"mp3codec", 400, &mp3CodecAdapter},
    {"riff", 1200, &riffAdapter},
    {"riff64", 1200, &riff64Adapter},
    {"audioformat", 1200, &audioFormatAdapter},
    {"peakfile", 1000, &peakFileAdapter},
    {"summary", 1000, &summaryAdapter},
    {"graphimage", 1000, &graphImageAdapter},
    {"effects", 2000, &effectsAdapter},
    {"template", 2000, &templateAdapter},
    {"wavmeta", 2000, &wavMetaAdapter},
    {"markerstream", 1500, &markerStreamAdapter},
    {"wavacm", 600, &wavAcmAdapter},
    {"chainblob", 1000, &chainBlobAdapter},
    {"midibytes", 3000, &midiBytesAdapter},
    {"prefsstore", 250, &prefsStoreAdapter},
    {"keysstore", 700, &keysStoreAdapter},
    {"recentstore", 500, &recentStoreAdapter},
    {"panestore", 1500, &paneSettingsAdapter},
    {"edviews", 1500, &edViewsAdapter},
    {"projfile", 2000, &projFileAdapter},
    {"timelineclip", 1500, &timelineClipAdapter},
    {"projstream", 2000, &projStreamAdapter},
    {"bmp", 2000, &bmpAdapter},
    {"vfxrecord", 1500, &vfxRecordAdapter},
    {"favourites", 2000, &favouritesAdapter},
    {"explorerstore", 1500, &explorerStateAdapter},
    {"pluginsview", 1500, &pluginsStateAdapter},
    {"commandline", 3000, &commandLineAdapter},
    {"responsefile", 2000, &responseFileAdapter},
    {"skinbmp", 1500, &skinBmpAdapter},
    {"mixerstate", 600, &mixerStateAdapter},
    {"mixernode", 1000, &mixerNodeAdapter},
    {"undohist", 600, &undoHistAdapter},
    {"edltext", 2000, &edlTextAdapter},
    {"spreadpaste", 400, &spreadPasteAdapter},
    {"uninstcommand", 3000, &uninstCommandAdapter},
    {"renamelist", 3000, &renameListAdapter},
    {"dsavi", 60, &dsAviAdapter},
    {"dscache", 150, &dsCacheAdapter},
    {"dsavifilter", 40, &dsAviFilterAdapter},
    {"avi", 600, &aviAdapter},
    {"commandmarker", 3000, &commandMarkerAdapter},
    {"fxpackage", 400, &fxPackageAdapter},
    {"edclip", 2000, &edClipAdapter},
    {"edclipevents", 600, &edClipEventsAdapter},
};

// The compiler counts the rows, so adding or removing one needs no other change. The division
// works only here, where the initialiser gives the array its length; code that sees kReaders
// declared without a bound cannot apply sizeof to it and has to use this constant.
const size_t kReaderCount = sizeof(kReaders) / sizeof(kReaders[0]);

}  // namespace mutation
