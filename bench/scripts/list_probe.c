/* list_probe: watches a rectangle of an X display's root window, sampled as
 * about every 1.5 ms (a sample, about half a millisecond for a list-sized
 * region, then a pause of a millisecond, so that the probe and the X server
 * serving it do not take two cores from the program measured), and prints the CLOCK_MONOTONIC times (seconds) of its first and its last
 * change from what it showed when the probe began, and the number of
 * samples taken. It prints "ready" once it holds that first picture, and
 * stops when STOPFILE exists.
 *
 *   list_probe X Y W H STOPFILE
 *
 * The display is $DISPLAY. Built by window_rows.sh: cc -O2 list_probe.c -lX11 */
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

static double Now(void)
{
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (double)t.tv_sec + (double)t.tv_nsec / 1e9;
}

int main(int argc, char** argv)
{
    if (argc != 6)
    {
        fprintf(stderr, "usage: list_probe X Y W H STOPFILE\n");
        return 2;
    }
    const int x = atoi(argv[1]), y = atoi(argv[2]), w = atoi(argv[3]), h = atoi(argv[4]);
    const char* stop = argv[5];
    Display* display = XOpenDisplay(NULL);
    if (!display || w <= 0 || h <= 0)
        return 1;
    const Window root = DefaultRootWindow(display);
    XImage* first = XGetImage(display, root, x, y, (unsigned)w, (unsigned)h, AllPlanes, ZPixmap);
    if (!first)
        return 1;
    const size_t bytes = (size_t)first->bytes_per_line * (size_t)h;
    unsigned char* previous = malloc(bytes);
    memcpy(previous, first->data, bytes);
    printf("ready\n");
    fflush(stdout);
    double firstChange = -1, lastChange = -1;
    long samples = 0;
    while (access(stop, F_OK) != 0)
    {
        XImage* now = XGetImage(display, root, x, y, (unsigned)w, (unsigned)h, AllPlanes, ZPixmap);
        const double at = Now();
        ++samples;
        if (!now)
            continue;
        if (memcmp(now->data, previous, bytes) != 0)
        {
            if (firstChange < 0 && memcmp(now->data, first->data, bytes) != 0)
                firstChange = at;
            lastChange = at;
            memcpy(previous, now->data, bytes);
        }
        XDestroyImage(now);
        const struct timespec pause = {0, 1000 * 1000};
        nanosleep(&pause, NULL);
    }
    printf("%.6f %.6f %ld\n", firstChange, lastChange, samples);
    XDestroyImage(first);
    free(previous);
    XCloseDisplay(display);
    return 0;
}
