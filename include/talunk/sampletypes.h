/* talunk/sampletypes.h - the kernel's audio sample types and private format tags. */
#ifndef TALUNK_SAMPLETYPES_H
#define TALUNK_SAMPLETYPES_H

/* The sample type of a format.  The numbers are part of the interface;
 * selectors switch on the exact value, never on its bits. */
typedef enum YQSAMPLETYPE {
    YQST_NONE      = 0,  /* no kernel supports the format */
    YQST_U8        = 16, /* 8-bit unsigned, silence 0x80, full scale 128 */
    YQST_S16       = 17, /* 16-bit signed little-endian, full scale 32768 */
    YQST_S24       = 18, /* 24-bit signed little-endian, three bytes, full scale 2^23 */
    YQST_S32       = 19, /* 32-bit signed little-endian, full scale 2^31 */
    YQST_F32       = 32, /* IEEE single, full scale 1.0, not limited */
    YQST_F64       = 33, /* IEEE double, full scale 1.0, not limited */
    YQST_S24IN32   = 48, /* 24-bit value right-aligned in a 32-bit little-endian word, full scale 2^23 */
    YQST_S8        = 49, /* 8-bit signed, silence 0, full scale 128 */
    YQST_S16BE     = 64, /* 16-bit signed big-endian */
    YQST_S24BE     = 65, /* 24-bit signed big-endian, three bytes */
    YQST_S32BE     = 66, /* 32-bit signed big-endian */

    /* Older spellings of the same values. */
    YQST_UNSUPPORTED = YQST_NONE,
    YQST_PCM8        = YQST_U8,
    YQST_PCM16       = YQST_S16,
    YQST_PCM24       = YQST_S24,
    YQST_PCM32       = YQST_S32,
    YQST_FLOAT32     = YQST_F32,
    YQST_FLOAT64     = YQST_F64,
    YQST_PCM24IN32   = YQST_S24IN32,
    YQST_PCM8S       = YQST_S8,
    YQST_PCM16BE     = YQST_S16BE,
    YQST_PCM24BE     = YQST_S24BE,
    YQST_PCM32BE     = YQST_S32BE
} YQSAMPLETYPE;

/* Format tags beside WAVE_FORMAT_PCM (1) and WAVE_FORMAT_IEEE_FLOAT (3). */
#define WAVE_FORMAT_YQ_UNPACKED   0xFE00 /* 24-bit samples in 32-bit words; wBitsPerSample 24 or 32 */
#define WAVE_FORMAT_YQ_SIGNED     0xFE01 /* signed PCM; differs from tag 1 only at 8 bits */
#define WAVE_FORMAT_YQ_BIGENDIAN  0xFE02 /* PCM, most significant byte first at 16, 24, 32 bits */

/* Older spellings of the same tags. */
#define YQ_WAVE_FORMAT_PCM        0x0001
#define YQ_WAVE_FORMAT_IEEE_FLOAT 0x0003
#define YQ_WAVE_FORMAT_PCM24IN32  WAVE_FORMAT_YQ_UNPACKED
#define YQ_WAVE_FORMAT_SIGNEDPCM  WAVE_FORMAT_YQ_SIGNED
#define YQ_WAVE_FORMAT_BIGENDIAN  WAVE_FORMAT_YQ_BIGENDIAN

#endif
