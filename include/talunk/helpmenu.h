/* talunk/helpmenu.h - tip of the day, About box, mail and web links. */
#ifndef TALUNK_HELPMENU_H
#define TALUNK_HELPMENU_H

#include "base.h"
#include "language.h"

/* Tip record, kept by the program between calls. */
typedef struct tYQTIPINFO {
    HYQLANG lang;          /* the string table holding the tips */
    UINT first;            /* string number of the first tip */
    UINT last;             /* string number of the last tip */
    UINT current;          /* string number of the tip to show */
    BOOL showAtStartup;    /* the dialog's check box */
    WNDPROC panelProc;     /* while open: the tip panel's replaced procedure */
    HBITMAP picture;       /* while open: the tip picture */
} tYQTIPINFO;

/* About pages (startPage and the bits of pages). */
#define YQABOUT_GENERAL     1
#define YQABOUT_COMPUTER    2
#define YQABOUT_PERFORMANCE 3

typedef struct tYQABOUTINFO {
    int startPage;          /* 1-3, anything else: the page active when the box last closed */
    DWORD reserved0;
    LPCSTR appName;         /* also fills the caption */
    LPCSTR version;
    LPCSTR copyright;
    LPCSTR reserved[3];
    LPCSTR comments;
    LPCSTR linkText;        /* the link line; a click opens web page linkPage */
    int linkPage;
    DWORD pages;            /* bit 0 General, 1 Computer, 2 Performance; 0: all */
    const BITMAPINFOHEADER* picture;  /* packed bitmap painted instead of the page's picture */
    int pictureWidth;
    int pictureHeight;
} tYQABOUTINFO;

/* Control ids of the dialogs. */
#define YQTIP_ID_CLOSE   1222
#define YQTIP_ID_NEXT    1223
#define YQTIP_ID_STARTUP 1224
#define YQTIP_ID_PANEL   1225
#define YQABOUT_ID_PICTURE   1000
#define YQABOUT_ID_APPNAME   1001
#define YQABOUT_ID_VERSION   1002
#define YQABOUT_ID_COPYRIGHT 1003
#define YQABOUT_ID_LEGAL     1007
#define YQABOUT_ID_COMMENTS  1008
#define YQABOUT_ID_LINK      1226
#define YQABOUT_ID_SYSINFO   1184

/* The program's icon among the kernel's resources (32 x 32 and 16 x 16),
   shown by the About box when the caller gives no picture. */
#define YQICON_PROGRAM 155

/* Web pages of Internet_BrowseWebPage. */
#define YQWEB_NEWS    101
#define YQWEB_FAQ     102
#define YQWEB_SUPPORT 103
#define YQWEB_HOME    104
#define YQWEB_PRODUCT 105

/* Kernel settings (strings): the maker's feedback address and web address
 * (only http and https addresses are opened). */
#define YQSETTING_FEEDBACKADDRESS 170
#define YQSETTING_WEBADDRESS      171

/* Shows the tip dialog (unless force is 0 and showAtStartup is 0: 0); the number after the last tip shown. */
YQEXPORT UINT YQAPI YqTipOfDay(HWND owner, tYQTIPINFO* tip, BOOL force);
/* Shows the About box; 0. */
YQEXPORT int YQAPI YqAboutBox(HWND owner, const tYQABOUTINFO* info, UINT infoSize);
/* Opens a mail with the file attached in the mail program; 0 or E_FAIL. */
YQEXPORT HRESULT YQAPI Internet_MailFile(HWND owner, LPCSTR filePath, LPCSTR attachmentName, LPCSTR subject);
/* Opens a mail to the recipient; 0, E_FAIL, or 0x0004E005 without a mail system. */
YQEXPORT HRESULT YQAPI Internet_SendMail(HWND owner, LPCSTR subject, LPCSTR recipientName,
                                         LPCSTR recipientAddress);
/* Opens a mail to the maker's feedback address; as Internet_SendMail. */
YQEXPORT HRESULT YQAPI Internet_SendFeedback(HWND owner, LPCSTR subject);
/* Opens the web page in the browser: the shell's result (greater than 32 on success). */
YQEXPORT INT_PTR YQAPI Internet_BrowseWebPage(HWND reserved, int page);

#endif
