/* talunk/sampletypes.h - the kernel's audio sample types and private format tags. */
#ifndef TALUNK_SAMPLETYPES_H
#define TALUNK_SAMPLETYPES_H

typedef enum YQSAMPLETYPE {
    YQST_UNSUPPORTED = 0,
    YQST_PCM8        = 16, /* 8-bit unsigned */
    YQST_PCM16       = 17, /* 16-bit little-endian */
    YQST_PCM24       = 18, /* 24-bit packed little-endian */
    YQST_PCM32       = 19, /* 32-bit little-endian */
    YQST_FLOAT32     = 32, /* single float */
    YQST_FLOAT64     = 33, /* double float */
    YQST_PCM24IN32   = 48, /* 24-bit values in 32-bit words */
    YQST_PCM8S       = 49, /* 8-bit signed */
    YQST_PCM16BE     = 64, /* big-endian 16-bit */
    YQST_PCM24BE     = 65, /* big-endian 24-bit */
    YQST_PCM32BE     = 66  /* big-endian 32-bit */
} YQSAMPLETYPE;

#define YQ_WAVE_FORMAT_PCM        0x0001
#define YQ_WAVE_FORMAT_IEEE_FLOAT 0x0003
#define YQ_WAVE_FORMAT_PCM24IN32  0xFE00 /* 24-bit values in 32-bit words */
#define YQ_WAVE_FORMAT_SIGNEDPCM  0xFE01 /* signed PCM */
#define YQ_WAVE_FORMAT_BIGENDIAN  0xFE02 /* big-endian PCM */

#endif
