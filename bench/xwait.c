/* xwait: waits, on X events rather than by polling, until a viewable window
 * whose title is exactly TITLE (and, if CLASS is given, whose WM_CLASS
 * instance name is CLASS: Wine puts the program's file name there) exists,
 * then prints the wall-clock time in
 * nanoseconds (CLOCK_REALTIME) and that window's id, and exits 0. Exits 1
 * after the time-out (default 60 s).
 *   xwait TITLE [TIMEOUT_MS [CLASS]]
 * Every structure or property change on the screen triggers a rescan of the
 * window tree; a window manager's frames are searched through. */
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <poll.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <strings.h>
#include <time.h>

static Atom netWmName, utf8;
static const char* wantClass;

static long long NowNs(void) {
  struct timespec ts;
  clock_gettime(CLOCK_REALTIME, &ts);
  return (long long)ts.tv_sec * 1000000000LL + ts.tv_nsec;
}

static int ClassIs(Display* d, Window w) {
  if (!wantClass) return 1;
  XClassHint hint = {NULL, NULL};
  int match = 0;
  if (XGetClassHint(d, w, &hint)) {
    match = hint.res_name && strcasecmp(hint.res_name, wantClass) == 0;
    if (hint.res_name) XFree(hint.res_name);
    if (hint.res_class) XFree(hint.res_class);
  }
  return match;
}

static int TitleIs(Display* d, Window w, const char* title) {
  Atom type;
  int format;
  unsigned long n, after;
  unsigned char* data = NULL;
  int match = 0;
  if (XGetWindowProperty(d, w, netWmName, 0, 1024, False, utf8, &type, &format, &n, &after,
                         &data) == Success && data) {
    match = strcmp((char*)data, title) == 0;
    XFree(data);
    if (match) return 1;
  }
  char* name = NULL;
  if (XFetchName(d, w, &name) && name) {
    match = strcmp(name, title) == 0;
    XFree(name);
  }
  return match;
}

/* Finds a viewable window with the title under `w`; selects structure and
 * property events on every window seen, so that later changes wake us. */
static Window Find(Display* d, Window w, const char* title) {
  XWindowAttributes a;
  if (!XGetWindowAttributes(d, w, &a)) return 0;
  XSelectInput(d, w, SubstructureNotifyMask | PropertyChangeMask | StructureNotifyMask);
  if (a.map_state == IsViewable && TitleIs(d, w, title) && ClassIs(d, w)) return w;
  Window root, parent, *kids = NULL;
  unsigned int n = 0;
  Window found = 0;
  if (XQueryTree(d, w, &root, &parent, &kids, &n)) {
    for (unsigned int i = 0; i < n && !found; ++i) found = Find(d, kids[i], title);
    if (kids) XFree(kids);
  }
  return found;
}

static int IgnoreErrors(Display* d, XErrorEvent* e) {
  (void)d;
  (void)e;
  return 0; /* windows vanish while we look at them */
}

int main(int argc, char** argv) {
  if (argc < 2) {
    fprintf(stderr, "usage: xwait TITLE [TIMEOUT_MS [CLASS]]\n");
    return 2;
  }
  if (argc > 3) wantClass = argv[3];
  long long timeoutNs = (argc > 2 ? atoll(argv[2]) : 60000) * 1000000LL;
  Display* d = XOpenDisplay(NULL);
  if (!d) {
    fprintf(stderr, "xwait: no display\n");
    return 2;
  }
  XSetErrorHandler(IgnoreErrors);
  netWmName = XInternAtom(d, "_NET_WM_NAME", False);
  utf8 = XInternAtom(d, "UTF8_STRING", False);
  long long start = NowNs();
  for (;;) {
    Window w = Find(d, DefaultRootWindow(d), argv[1]);
    if (w) {
      printf("%lld 0x%lx\n", NowNs(), (unsigned long)w);
      return 0;
    }
    XFlush(d);
    /* Sleep until the server says something changed. */
    while (!XPending(d)) {
      long long left = start + timeoutNs - NowNs();
      if (left <= 0) return 1;
      struct pollfd p = {ConnectionNumber(d), POLLIN, 0};
      poll(&p, 1, (int)(left / 1000000 + 1));
    }
    while (XPending(d)) {
      XEvent e;
      XNextEvent(d, &e);
    }
  }
}
