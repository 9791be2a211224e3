/* Watches one pixel of the X screen for the benchmarks beside this file: it waits until the pixel
 * shows one of the given colours and prints the milliseconds since a start time. With -k it first
 * types a key combination through XTest, with the pointer at the pixel, and counts from there; with
 * -c it first clicks the primary button at the point CX,CY and counts from there.
 *
 * Usage: xprobe [-s START_US] [-t TIMEOUT_MS] [-k ctrl+KEY | -c CX,CY] X Y RRGGBB[,RRGGBB...]
 *   START_US  the start in microseconds since the epoch (bash: ${EPOCHREALTIME/./}); default now
 * Exit status 0 when a colour showed, 1 on time-out (the last colour seen goes to stderr), 2 on
 * bad arguments or no display. */

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/time.h>
#include <unistd.h>

enum { kMaxColours = 8 };

static long long now_us(void) {
  struct timeval tv;
  gettimeofday(&tv, NULL);
  return (long long)tv.tv_sec * 1000000 + tv.tv_usec;
}

static unsigned long pixel_at(Display* display, Window root, int x, int y) {
  XImage* image = XGetImage(display, root, x, y, 1, 1, AllPlanes, ZPixmap);
  if (image == NULL) return ~0UL;
  unsigned long pixel = XGetPixel(image, 0, 0) & 0xffffff;
  XDestroyImage(image);
  return pixel;
}

/* Presses and releases "ctrl+KEY" (or a plain KEY), KEY being a keysym name such as "2". */
static int type_keys(Display* display, const char* combination) {
  int ctrl = strncmp(combination, "ctrl+", 5) == 0;
  KeySym keysym = XStringToKeysym(ctrl ? combination + 5 : combination);
  KeyCode key = keysym == NoSymbol ? 0 : XKeysymToKeycode(display, keysym);
  KeyCode control = XKeysymToKeycode(display, XK_Control_L);
  if (key == 0) return 0;
  if (ctrl) XTestFakeKeyEvent(display, control, True, CurrentTime);
  XTestFakeKeyEvent(display, key, True, CurrentTime);
  XTestFakeKeyEvent(display, key, False, CurrentTime);
  if (ctrl) XTestFakeKeyEvent(display, control, False, CurrentTime);
  XFlush(display);
  return 1;
}

/* Moves the pointer to CX,CY and presses and releases the primary button there. */
static int click_at(Display* display, const char* point) {
  int x = 0;
  int y = 0;
  if (sscanf(point, "%d,%d", &x, &y) != 2) return 0;
  XTestFakeMotionEvent(display, -1, x, y, CurrentTime);
  XTestFakeButtonEvent(display, 1, True, CurrentTime);
  XTestFakeButtonEvent(display, 1, False, CurrentTime);
  XFlush(display);
  return 1;
}

int main(int argc, char** argv) {
  long long start = 0;
  long timeout_ms = 30000;
  const char* keys = NULL;
  const char* click = NULL;
  int option;
  while ((option = getopt(argc, argv, "s:t:k:c:")) != -1) {
    switch (option) {
      case 's':
        start = atoll(optarg);
        break;
      case 't':
        timeout_ms = atol(optarg);
        break;
      case 'k':
        keys = optarg;
        break;
      case 'c':
        click = optarg;
        break;
      default:
        return 2;
    }
  }
  if (argc - optind != 3) {
    fprintf(stderr,
            "usage: xprobe [-s START_US] [-t TIMEOUT_MS] [-k ctrl+KEY | -c CX,CY] X Y RRGGBB[,...]\n");
    return 2;
  }
  int x = atoi(argv[optind]);
  int y = atoi(argv[optind + 1]);
  unsigned long colours[kMaxColours];
  int count = 0;
  for (char* part = strtok(argv[optind + 2], ","); part && count < kMaxColours;
       part = strtok(NULL, ","))
    colours[count++] = strtoul(part, NULL, 16);

  Display* display = XOpenDisplay(NULL);
  if (display == NULL) return 2;
  Window root = DefaultRootWindow(display);
  if (keys) {
    /* No window manager gives focus here: keys go to the window under the pointer. */
    XTestFakeMotionEvent(display, -1, x, y, CurrentTime);
    XSync(display, False);
    if (start == 0) start = now_us();
    if (!type_keys(display, keys)) return 2;
  } else if (click) {
    if (start == 0) start = now_us();
    if (!click_at(display, click)) return 2;
  }
  if (start == 0) start = now_us();

  unsigned long seen = 0;
  while (now_us() - start < timeout_ms * 1000) {
    seen = pixel_at(display, root, x, y);
    for (int i = 0; i < count; ++i) {
      if (seen == colours[i]) {
        printf("%.1f\n", (double)(now_us() - start) / 1000.0);
        return 0;
      }
    }
    usleep(1000);
  }
  fprintf(stderr, "xprobe: time-out at (%d,%d), last colour %06lx\n", x, y, seen);
  return 1;
}
