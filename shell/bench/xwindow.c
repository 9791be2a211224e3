/* The contender's main window as the X server sees it, for the benchmarks beside this file.
 *
 * Usage: xwindow map [TIMEOUT_MS]
 *          Prints "ready" once it watches the screen, then, at the first map of a top-level window
 *          of at least 200 x 200 pixels (a program's main window, not a menu or a hidden helper
 *          window), the CLOCK_MONOTONIC microseconds of that map, and exits 0; 1 on time-out.
 *        xwindow resize WIDTH HEIGHT
 *          Resizes the largest mapped top-level window. Without a window manager the server
 *          applies it at once, and the program lays itself out for the new size.
 * Exit status 2 on bad arguments, no display or no window. */

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/select.h>
#include <time.h>

static long long monotonic_us(void) {
  struct timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return (long long)now.tv_sec * 1000000 + now.tv_nsec / 1000;
}

/* A window that goes away between the event and the question is no error here. */
static int ignore_errors(Display* display, XErrorEvent* error) {
  (void)display, (void)error;
  return 0;
}

static int watch_map(Display* display, long timeout_ms) {
  Window root = DefaultRootWindow(display);
  XSelectInput(display, root, SubstructureNotifyMask);
  XSync(display, False);
  printf("ready\n");
  fflush(stdout);
  long long end = monotonic_us() + (long long)timeout_ms * 1000;
  int fd = ConnectionNumber(display);
  for (;;) {
    while (XPending(display)) {
      XEvent event;
      XNextEvent(display, &event);
      if (event.type != MapNotify || event.xmap.event != root || event.xmap.override_redirect) {
        continue;
      }
      long long stamp = monotonic_us();
      XWindowAttributes attributes;
      if (XGetWindowAttributes(display, event.xmap.window, &attributes) &&
          attributes.width >= 200 && attributes.height >= 200) {
        printf("%lld\n", stamp);
        return 0;
      }
    }
    long long left = end - monotonic_us();
    if (left <= 0) return 1;
    fd_set readable;
    FD_ZERO(&readable);
    FD_SET(fd, &readable);
    struct timeval wait = {left / 1000000, left % 1000000};
    select(fd + 1, &readable, NULL, NULL, &wait);
  }
}

static int resize_largest(Display* display, unsigned width, unsigned height) {
  Window root = DefaultRootWindow(display);
  Window parent;
  Window* children = NULL;
  unsigned count = 0;
  if (!XQueryTree(display, root, &root, &parent, &children, &count)) return 2;
  Window largest = None;
  long largest_area = 0;
  for (unsigned i = 0; i < count; ++i) {
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(display, children[i], &attributes)) continue;
    long area = (long)attributes.width * attributes.height;
    if (attributes.map_state == IsViewable && !attributes.override_redirect && area > largest_area) {
      largest = children[i];
      largest_area = area;
    }
  }
  if (children != NULL) XFree(children);
  if (largest == None) return 2;
  XResizeWindow(display, largest, width, height);
  XSync(display, False);
  return 0;
}

int main(int argc, char** argv) {
  if (argc < 2 || (strcmp(argv[1], "map") != 0 && strcmp(argv[1], "resize") != 0) ||
      (strcmp(argv[1], "resize") == 0 && argc != 4)) {
    fprintf(stderr, "usage: xwindow map [TIMEOUT_MS] | xwindow resize WIDTH HEIGHT\n");
    return 2;
  }
  Display* display = XOpenDisplay(NULL);
  if (display == NULL) return 2;
  XSetErrorHandler(ignore_errors);
  if (strcmp(argv[1], "map") == 0) return watch_map(display, argc > 2 ? atol(argv[2]) : 60000);
  return resize_largest(display, (unsigned)atoi(argv[2]), (unsigned)atoi(argv[3]));
}
