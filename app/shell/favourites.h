// favourites.h - the Explorer window's favourites, kept in the settings.
//
// Threads: UI thread only; no locks.
#pragma once
#include "talunk.h"

/* Favourites of the Explorer window: binary setting 1103 of at most 2048
 * bytes, pairs of zero-terminated texts ended by an empty text.  In a list
 * (an owned pointer list) each pair is one YQFAVORITE item. */
#define YQFAVORITES_SETTING 1103
#define YQFAVORITES_MAXBYTES 2048
typedef struct YQFAVORITE {
    WORD cbFirst;   /* the first text's length with its terminator */
    WORD cbSecond;
    char texts[1];  /* the first text, then the second */
} YQFAVORITE;
HRESULT ExplorerWnd_LoadFavorites(HYQLIST list);
HRESULT ExplorerWnd_SaveFavorites(HYQLIST list);
/* The same for given bytes and a given store. */
HRESULT Favorites_Parse(HYQLIST list, const void* data, DWORD size);
DWORD   Favorites_Serialize(HYQLIST list, BYTE* out, DWORD capacity);
