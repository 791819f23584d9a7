/* fftwpeer.c - the native peer of the real FFT benchmark: a 4096-point
 * real float transform through an estimate plan, with the same copy of the
 * input before each transform as the project's benchmark makes.  Prints
 * microseconds per transform as "@peer.fft4096 <us>". */
#include <fftw3.h>
#include <math.h>
#include <stdio.h>
#include <string.h>
#include <time.h>

static double now(void)
{
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec + t.tv_nsec * 1e-9;
}

int main(void)
{
    enum { N = 4096 };
    float* src = fftwf_alloc_real(N);
    float* in = fftwf_alloc_real(N);
    fftwf_complex* out = fftwf_alloc_complex(N / 2 + 1);
    for (int i = 0; i < N; ++i)
        src[i] = (float)(0.5 * sin(2 * 3.14159265358979 * 1000.0 * i / 44100));
    fftwf_plan p = fftwf_plan_dft_r2c_1d(N, in, out, FFTW_ESTIMATE);
    volatile float sink = 0;
    long reps = 1;
    double per = 0;
    for (;;) {
        const double t0 = now();
        for (long r = 0; r < reps; ++r) {
            memcpy(in, src, N * sizeof(float));
            fftwf_execute(p);
            sink = out[5][0];
        }
        const double dt = now() - t0;
        if (dt > 0.5) {
            per = dt / reps;
            break;
        }
        reps *= 2;
    }
    (void)sink;
    printf("@peer.fft4096 %.3f\n", per * 1e6);
    fftwf_destroy_plan(p);
    fftwf_free(src);
    fftwf_free(in);
    fftwf_free(out);
    return 0;
}
