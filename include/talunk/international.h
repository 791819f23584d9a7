/* talunk/international.h - the international settings record, single
 * settings by number, dialog localisation helpers and the kernel's beep.
 *
 * The record holds the user default locale's names and separators and the
 * separators of SMPTE time code and music time (kernel settings 150-156).
 * Building it also defines the printf tokens "SMPTE.Whole", "SMPTE.NonDrop",
 * "SMPTE.Drop", "SMPTE.Label.NonDrop", "SMPTE.Label.Drop",
 * "SMPTE.Label.NonDrop.Full", "SMPTE.Label.Drop.Full", "m.b", "b.t",
 * "MusicTime.Label" and "MusicTime.Label.Full". */
#ifndef TALUNK_INTERNATIONAL_H
#define TALUNK_INTERNATIONAL_H
#include "base.h"

/* Every text is followed by its length in characters; numbers are 32-bit.
 * The layout is the record's stored form: 444 bytes, no pointers. */
typedef struct tYQINTERNATIONALS {
    DWORD recordSize;            /* 444 */
    DWORD systemLocale;          /* GetSystemDefaultLCID */
    DWORD languageNumber;        /* LOCALE_ILANGUAGE read as decimal (0409 gives 409) */
    char  languageName[64];      /* LOCALE_SLANGUAGE */
    DWORD languageNameLength;
    char  englishLanguageName[64];  /* LOCALE_SENGLANGUAGE */
    DWORD englishLanguageNameLength;
    DWORD countryNumber;         /* LOCALE_ICOUNTRY */
    char  countryName[64];       /* LOCALE_SCOUNTRY */
    DWORD countryNameLength;
    char  englishCountryName[64];  /* LOCALE_SENGCOUNTRY */
    DWORD englishCountryNameLength;
    char  negativeSign[8];       /* LOCALE_SNEGATIVESIGN */
    DWORD negativeSignLength;
    char  minusText[8];          /* always "-" */
    DWORD minusTextLength;
    char  thousandSeparator[8];  /* LOCALE_STHOUSAND */
    DWORD thousandSeparatorLength;
    char  decimalSeparator[8];   /* LOCALE_SDECIMAL */
    DWORD decimalSeparatorLength;
    DWORD grouping;              /* LOCALE_SGROUPING read as decimal (3;0 gives 3) */
    DWORD digits;                /* LOCALE_IDIGITS */
    DWORD leadingZero;           /* LOCALE_ILZERO */
    char  timeSeparator[8];      /* LOCALE_STIME */
    DWORD timeSeparatorLength;
    char  listSeparator[8];      /* LOCALE_SLIST */
    DWORD listSeparatorLength;
    DWORD measurementSystem;     /* LOCALE_IMEASURE */
    char  smpteWholeSeparator[8];    /* kernel setting 150, default ":" */
    DWORD smpteWholeSeparatorLength;
    char  smpteNonDropSeparator[8];  /* kernel setting 151, default "." */
    DWORD smpteNonDropSeparatorLength;
    char  smpteDropSeparator[8];     /* kernel setting 152, default "," */
    DWORD smpteDropSeparatorLength;
    char  languageCode[4];       /* written by every YqLang_Open (kernel setting 157) */
    DWORD languageCodeLength;
    char  measuresBeatsSeparator[8];  /* kernel setting 155, default "." */
    DWORD measuresBeatsSeparatorLength;
    char  beatsTicksSeparator[8];     /* kernel setting 156, default "." */
    DWORD beatsTicksSeparatorLength;
} tYQINTERNATIONALS;
#ifdef __cplusplus
static_assert(sizeof(tYQINTERNATIONALS) == 444, "international settings record is 444 bytes");
#endif

/* YqGetInat ids. */
#define YQINAT_SYSTEMLOCALE     0   /* number */
#define YQINAT_LANGUAGENUMBER   1   /* number */
#define YQINAT_LANGUAGENAME     2
#define YQINAT_ENGLISHLANGUAGE  3
#define YQINAT_COUNTRYNUMBER    4   /* number */
#define YQINAT_DECIMAL          24
#define YQINAT_LIST             40
#define YQINAT_TIME             60
#define YQINAT_SMPTEWHOLE       100
#define YQINAT_SMPTENONDROP     101
#define YQINAT_SMPTEDROP        102
#define YQINAT_MEASURESBEATS    120
#define YQINAT_BEATSTICKS       121
/* Size of the out buffer of YqGetInat that holds every text. */
#define YQINAT_TEXTSIZE         64

/* YqLang_Presto flags. */
#define YQPRESTO_EXPAND         0x1 /* expand tokens in left-aligned static texts */
#define YQPRESTO_CENTER         0x4 /* centre the window (upper third of its parent) */
#define YQPRESTO_CENTERPARENT   0x8 /* centre the window's parent likewise */

/* YqBeep sound types. */
#define YQBEEP_DEFAULT          0
#define YQBEEP_EXCLAMATION      1
#define YQBEEP_ASTERISK         2
#define YQBEEP_QUESTION         3
#define YQBEEP_DONEPROCESSING   4

/* No destination: rebuilds the record and the locale tokens; else zeroes
 * the destination, copies as much of the record as fits and writes the
 * copied size into its first field.  0. */
YQEXPORT HRESULT YQAPI YqLang_GetInternationals(void* destination, DWORD destinationSize);
/* One setting: numbers are returned (text emptied); texts are copied to
 * text (YQINAT_TEXTSIZE bytes, or null) and their length returned; other ids 0. */
YQEXPORT int YQAPI YqGetInat(int id, LPSTR text);
/* Localises a dialog by the flags; 0. */
YQEXPORT HRESULT YQAPI YqLang_Presto(HWND wnd, DWORD flags);
/* On Japanese systems gives the edit and combo box children UI font 100 (TRUE); else FALSE. */
YQEXPORT BOOL YQAPI YqSetEditCtrlFont(HWND wnd, void* reserved);
/* Sends the font (null: the dialog font of the system) to every child window; TRUE. */
YQEXPORT BOOL YQAPI YqSetDlgFont(HWND wnd, HFONT font);
/* Plays the sound of the type as kernel setting 1100 chooses; the system call's result. */
YQEXPORT BOOL YQAPI YqBeep(int type);

#endif
