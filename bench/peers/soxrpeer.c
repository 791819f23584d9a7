/* soxrpeer.c - the native peer of the resampler benchmark: 2 s of a
 * 1 kHz stereo float sine at 44.1 kHz converted to 48 kHz in blocks of 480
 * output frames, at soxr's quality recipes.  Prints the multiple of real
 * time per recipe as "@peer.soxr.<name> <x>". */
#include <soxr.h>
#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>

static double now(void)
{
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec + t.tv_nsec * 1e-9;
}

int main(void)
{
    const int rate = 44100, ch = 2;
    const long frames = rate * 2;
    float* src = malloc(sizeof(float) * (frames + 64) * ch);
    float* dst = malloc(sizeof(float) * 48000 * 3 * ch);
    /* The second channel runs one radian ahead of the first, so the two carry different samples. */
    for (long i = 0; i < frames + 64; ++i)
        for (int c = 0; c < ch; ++c)
            src[i * ch + c] = (float)(0.5 * sin(2 * 3.14159265358979 * 1000.0 * i / rate + c));
    const struct { const char* name; unsigned long recipe; } q[] = {
        {"QQ", SOXR_QQ}, {"LQ", SOXR_LQ}, {"MQ", SOXR_MQ}, {"HQ", SOXR_HQ}, {"VHQ", SOXR_VHQ},
    };
    for (size_t k = 0; k < sizeof(q) / sizeof(q[0]); ++k) {
        soxr_io_spec_t io = soxr_io_spec(SOXR_FLOAT32_I, SOXR_FLOAT32_I);
        soxr_quality_spec_t qs = soxr_quality_spec(q[k].recipe, 0);
        long reps = 1;
        double per = 0;
        /* Doubles the number of conversions until a batch takes more than 0.5 s, so that the
           clock's own cost vanishes in the mean; only that last batch counts. At 0.1 s per
           conversion the batches are 1, 2, 4 and 8, and the last gives the figure. */
        for (;;) {
            const double t0 = now();
            for (long r = 0; r < reps; ++r) {
                soxr_error_t err = NULL;
                /* A fresh resampler per run carries no history over from the one before; its setup
                   and removal are part of the measured time. */
                soxr_t s = soxr_create(rate, 48000, ch, &err, &io, &qs, NULL);
                if (err)
                    return 1;
                size_t done = 0;
                long at = 0;
                while (at < frames) {
                    /* 441 frames at 44.1 kHz last as long as 480 at 48 kHz, 10 ms. */
                    const long chunk = frames - at < 441 ? frames - at : 441;
                    size_t used = 0;
                    soxr_process(s, src + at * ch, chunk, &used, dst + done * ch, 48000 * 3 - done, &done);
                    /* Advances by what was taken, which may be less than the chunk; the rest is
                       offered again. */
                    at += (long)used;
                    (void)done;
                    /* Back to zero, so each block's output overwrites the start of dst. */
                    done = 0;
                }
                soxr_delete(s);
            }
            const double dt = now() - t0;
            if (dt > 0.5) {
                per = dt / reps;
                break;
            }
            reps *= 2;
        }
        /* 2.0 is the seconds of audio per conversion: 0.01 s each gives 200. */
        printf("@peer.soxr.%s %.1f\n", q[k].name, 2.0 / per);
    }
    free(src);
    free(dst);
    return 0;
}
