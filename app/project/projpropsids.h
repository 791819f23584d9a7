// projpropsids.h - the text numbers of the project properties sheet and
// the cart information dialog (internal).
#pragma once

#define IDS_PP_PROJECT       28140
#define IDS_PP_NEWPROJECT    28141
#define IDS_PP_FOLDERTITLE   28142
#define IDS_PP_FOLDERFILTER  28143
#define IDS_PP_UNKNOWN       28144
#define IDS_PP_FRAMES        28145
#define IDS_PP_DATARATE      28146
#define IDS_PP_FORMATS       28147
#define IDS_PP_NOTES         28148
#define IDS_CART_HOURALL     28150
#define IDS_CART_ENDINGS     28151
