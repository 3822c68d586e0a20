#!/usr/bin/env python3
"""Reads an HTML page in headless Chromium as a reader would and reports what is wrong with it.

    check_page.py PAGE OUTPUT-DIR [--expect FILE]

At each window width (1280 and 800 CSS pixels) the page is laid out and checked:
  picture WIDTH SRC      a picture that did not load (its naturalWidth is 0)
  anchor HREF            a link "#name" to no element with that id (or name)
  file HREF              a relative link to a file that does not exist (or, for "file.html#name",
                         a page without that anchor)
  overflow WIDTH WHERE   an element, or a line of text, that reaches past its column: the padding
                         box of the nearest enclosing block (a paragraph, a list item, a table
                         cell, a pre, the body); a scrolled pre counts, since its text is hidden
  page WIDTH             the page itself is wider than the window
WHERE is the element's tag with its id (or its first class), or that of the nearest ancestor with
an id, and a few words of the text. The full-page screenshots go to OUTPUT-DIR as
guide-1280.png and guide-800.png, the faults to OUTPUT-DIR/faults.txt.

Without --expect the run fails (exit 1) on any fault. With --expect, FILE lists the faults the
page must have ("kind subject", WHERE cut to its tag-and-id part): the run fails unless exactly
those are found, which shows the checks catch what they are meant to.

Chromium is driven over its DevTools protocol on a pipe (--remote-debugging-pipe), with the
standard library only: no network port, no packages. Set SECTORIX_CHROMIUM to use a browser
other than the chromium on PATH.
"""

import base64
import fcntl
import json
import os
import re
import select
import shutil
import signal
import sys
import tempfile
import time
import urllib.parse
from pathlib import Path

WIDTHS = (1280, 800)
TIMEOUT_S = 60

# Runs in the page once it has loaded; returns what the checks need.
PAGE_CHECK = r"""
(async () => {
  const images = Array.from(document.images);
  await Promise.all(images.map(img => img.complete ? null :
      new Promise(done => { img.addEventListener('load', done); img.addEventListener('error', done); })));
  await new Promise(done => requestAnimationFrame(() => requestAnimationFrame(done)));

  const describe = el => {
    let name = el.tagName.toLowerCase();
    if (el.id) return name + '#' + el.id;
    if (el.classList.length) name += '.' + el.classList[0];
    for (let up = el.parentElement; up && up !== document.body; up = up.parentElement)
      if (up.id) return name + ' in ' + up.tagName.toLowerCase() + '#' + up.id;
    return name;
  };
  const excerpt = text => text.replace(/\s+/g, ' ').trim().slice(0, 40);
  const isInline = el => getComputedStyle(el).display.startsWith('inline');
  // The block an element or a text lies in: the nearest enclosing element that is not inline.
  const columnOf = el => {
    let up = el;
    while (up && up !== document.body && isInline(up)) up = up.parentElement;
    return up || document.body;
  };
  // The padding box of a column, in viewport pixels (clientWidth leaves out a scroll bar).
  const innerBox = el => {
    const r = el.getBoundingClientRect();
    const left = r.left + el.clientLeft;
    return {left, right: left + el.clientWidth};
  };
  const slack = 1;  // sub-pixel rounding
  const overflows = [];
  const note = (node, column, rect, text) => {
    const box = innerBox(column);
    const past = Math.max(rect.right - box.right, box.left - rect.left);
    if (past > slack) overflows.push({where: describe(node), column: describe(column),
                                      past: Math.round(past), text: excerpt(text)});
  };
  for (const el of document.body.querySelectorAll('*')) {
    if (['SCRIPT', 'STYLE', 'BR'].includes(el.tagName)) continue;
    const rect = el.getBoundingClientRect();
    if (rect.width === 0 && rect.height === 0) continue;
    note(el, columnOf(el.parentElement), rect, el.textContent);
  }
  const walker = document.createTreeWalker(document.body, NodeFilter.SHOW_TEXT);
  for (let t = walker.nextNode(); t; t = walker.nextNode()) {
    if (!t.data.trim()) continue;
    const range = document.createRange();
    range.selectNodeContents(t);
    const column = columnOf(t.parentElement);
    // One entry for a text, at its line that reaches out furthest.
    let worst = null;
    for (const r of range.getClientRects()) {
      if (r.width === 0) continue;
      const box = innerBox(column);
      const past = Math.max(r.right - box.right, box.left - r.left);
      if (!worst || past > worst.past) worst = {rect: r, past};
    }
    if (worst) note(t.parentElement, column, worst.rect, t.data);
  }
  return {
    width: window.innerWidth,
    pageWidth: document.documentElement.scrollWidth,
    height: Math.ceil(document.documentElement.scrollHeight),
    pictures: images.map(img => ({src: img.getAttribute('src'), url: img.src,
                                  loaded: img.complete && img.naturalWidth > 0})),
    links: Array.from(document.querySelectorAll('a[href]')).map(a => {
      const href = a.getAttribute('href');
      const local = href.startsWith('#');
      const id = local ? decodeURIComponent(href.slice(1)) : '';
      return {href, url: a.href, local,
              found: local && id !== '' && (document.getElementById(id) !== null ||
                                            document.getElementsByName(id).length > 0)};
    }),
    overflows,
  };
})()
"""

SCHEME = re.compile(r"^[A-Za-z][A-Za-z0-9+.-]*:")


class Browser:
    """One headless Chromium with the DevTools protocol on file descriptors 3 and 4."""

    def __init__(self, executable, profile, log):
        to_browser_r, self.to_browser = os.pipe()
        self.from_browser, from_browser_w = os.pipe()
        # The child's ends above 9 first, so the dup2 onto 3 and 4 never overwrites one of them.
        child_in = _dup_high(to_browser_r)
        child_out = _dup_high(from_browser_w)
        args = [executable, "--headless", "--disable-gpu", "--disable-quic", "--no-first-run",
                "--disable-background-networking", "--disable-component-update",
                "--disable-sync", "--hide-scrollbars", "--disable-dev-shm-usage",
                "--remote-debugging-pipe",
                "--user-data-dir=" + str(profile)]
        # Chromium's sandbox refuses to run as root; users are never root, so only then.
        if hasattr(os, "geteuid") and os.geteuid() == 0:
            args.append("--no-sandbox")
        args.append("about:blank")
        null = os.open(os.devnull, os.O_RDONLY)
        actions = [(os.POSIX_SPAWN_DUP2, null, 0), (os.POSIX_SPAWN_DUP2, log.fileno(), 1),
                   (os.POSIX_SPAWN_DUP2, log.fileno(), 2), (os.POSIX_SPAWN_DUP2, child_in, 3),
                   (os.POSIX_SPAWN_DUP2, child_out, 4)]
        self.pid = os.posix_spawn(executable, args, os.environ, file_actions=actions,
                                  setsid=True)
        for fd in (null, to_browser_r, from_browser_w, child_in, child_out):
            os.close(fd)
        self.buffer = b""
        self.next_id = 0
        self.events = []

    def send(self, method, params=None, session=None):
        self.next_id += 1
        message = {"id": self.next_id, "method": method, "params": params or {}}
        if session:
            message["sessionId"] = session
        data = json.dumps(message).encode() + b"\0"
        while data:
            data = data[os.write(self.to_browser, data):]
        return self.next_id

    def _read_message(self, deadline):
        while b"\0" not in self.buffer:
            left = deadline - time.monotonic()
            if left <= 0:
                raise TimeoutError("the browser did not answer in time")
            ready, _, _ = select.select([self.from_browser], [], [], left)
            if ready:
                chunk = os.read(self.from_browser, 1 << 20)
                if not chunk:
                    raise RuntimeError("the browser closed its DevTools pipe")
                self.buffer += chunk
        message, self.buffer = self.buffer.split(b"\0", 1)
        return json.loads(message)

    def call(self, method, params=None, session=None):
        wanted = self.send(method, params, session)
        deadline = time.monotonic() + TIMEOUT_S
        while True:
            message = self._read_message(deadline)
            if message.get("id") == wanted:
                if "error" in message:
                    raise RuntimeError(f"{method}: {message['error']}")
                return message.get("result", {})
            if "method" in message:
                self.events.append(message)

    def wait_event(self, method, session):
        deadline = time.monotonic() + TIMEOUT_S
        while True:
            for i, event in enumerate(self.events):
                if event["method"] == method and event.get("sessionId") == session:
                    del self.events[i]
                    return event
            message = self._read_message(deadline)
            if "method" in message:
                self.events.append(message)

    def close(self):
        try:
            self.send("Browser.close")
        except OSError:
            pass
        deadline = time.monotonic() + 10
        while time.monotonic() < deadline:
            pid, _ = os.waitpid(self.pid, os.WNOHANG)
            if pid:
                break
            time.sleep(0.05)
        else:
            # The browser's own process group (setsid above): it and its helpers.
            os.killpg(self.pid, signal.SIGKILL)
            os.waitpid(self.pid, 0)
        os.close(self.to_browser)
        os.close(self.from_browser)


def _dup_high(fd):
    return fcntl.fcntl(fd, fcntl.F_DUPFD_CLOEXEC, 10)


def find_chromium():
    named = os.environ.get("SECTORIX_CHROMIUM")
    if named:
        return named
    for name in ("chromium", "chromium-browser", "google-chrome"):
        found = shutil.which(name)
        if found:
            return found
    return None


def url_to_path(url):
    parsed = urllib.parse.urlsplit(url)
    return Path(urllib.parse.unquote(parsed.path)), urllib.parse.unquote(parsed.fragment)


def html_has_anchor(path, name):
    text = path.read_text(encoding="utf-8", errors="replace")
    return re.search(r"""\b(?:id|name)\s*=\s*["']?%s["'\s>]""" % re.escape(name), text) is not None


def link_faults(links):
    faults = []
    for link in links:
        href = link["href"]
        if link["local"]:
            if not link["found"]:
                faults.append(("anchor", href, "no element has this id"))
            continue
        if SCHEME.match(href) or href.startswith("//"):
            continue  # another site: not checked here (no network)
        target, fragment = url_to_path(link["url"])
        if not target.exists():
            faults.append(("file", href, f"{target} does not exist"))
        elif fragment and target.suffix in (".html", ".htm") and not html_has_anchor(target,
                                                                                   fragment):
            faults.append(("file", href, f"{target} has no anchor {fragment}"))
    return faults


def check_at(browser, session, page_url, width, output):
    browser.call("Emulation.setDeviceMetricsOverride",
                 {"width": width, "height": 900, "deviceScaleFactor": 1, "mobile": False},
                 session)
    browser.call("Page.navigate", {"url": page_url}, session)
    browser.wait_event("Page.loadEventFired", session)
    result = browser.call("Runtime.evaluate", {"expression": PAGE_CHECK, "awaitPromise": True,
                                               "returnByValue": True}, session)
    if "exceptionDetails" in result:
        raise RuntimeError(f"the page check failed: {result['exceptionDetails']}")
    found = result["result"]["value"]
    shot = browser.call("Page.captureScreenshot", {
        "format": "png", "captureBeyondViewport": True,
        "clip": {"x": 0, "y": 0, "width": width, "height": found["height"], "scale": 1}},
        session)
    (output / f"guide-{width}.png").write_bytes(base64.b64decode(shot["data"]))
    faults = []
    for picture in found["pictures"]:
        if not picture["loaded"]:
            faults.append(("picture", f"{width} {picture['src']}", "did not load"))
    if found["pageWidth"] > found["width"]:
        faults.append(("page", str(width), f"{found['pageWidth']} px wide"))
    for o in found["overflows"]:
        faults.append(("overflow", f"{width} {o['where']}",
                       f"{o['past']} px past {o['column']}: \"{o['text']}\""))
    return faults, found["links"]


def read_page(page, output):
    executable = find_chromium()
    if not executable:
        sys.exit("check_page: no chromium on PATH (scripts/install-deps installs it)")
    output.mkdir(parents=True, exist_ok=True)
    page_url = page.resolve().as_uri()
    with tempfile.TemporaryDirectory(prefix="sectorix-browser.") as profile, \
            open(output / "chromium.log", "w") as log:
        browser = Browser(executable, profile, log)
        try:
            target = browser.call("Target.createTarget", {"url": "about:blank"})["targetId"]
            session = browser.call("Target.attachToTarget",
                                   {"targetId": target, "flatten": True})["sessionId"]
            browser.call("Page.enable", session=session)
            faults = []
            links = []
            for width in WIDTHS:
                at_width, links = check_at(browser, session, page_url, width, output)
                faults += at_width
            faults += link_faults(links)
        finally:
            browser.close()
    # Two links to one missing anchor are one fault.
    return list(dict.fromkeys(faults))


def subject_key(kind, subject):
    # "overflow 800 td#cell: text" and "overflow 800 td#cell" name the same fault.
    return f"{kind} {subject.split(' in ')[0] if kind == 'overflow' else subject}"


def main():
    args = sys.argv[1:]
    expect = None
    if "--expect" in args:
        i = args.index("--expect")
        expect = Path(args[i + 1])
        del args[i:i + 2]
    if len(args) != 2:
        sys.exit(__doc__)
    page, output = Path(args[0]), Path(args[1])
    faults = read_page(page, output)
    lines = [f"{kind} {subject}: {detail}" for kind, subject, detail in faults]
    (output / "faults.txt").write_text("".join(line + "\n" for line in lines))
    for line in lines:
        print(line)
    print(f"screenshots: {output / 'guide-1280.png'} {output / 'guide-800.png'}")
    if expect is None:
        if faults:
            print(f"FAIL: {len(faults)} faults in {page}")
            return 1
        print(f"PASS: {page} reads well at {', '.join(map(str, WIDTHS))} px")
        return 0
    wanted = {line.strip() for line in expect.read_text().splitlines()
              if line.strip() and not line.startswith("#")}
    got = {subject_key(kind, subject) for kind, subject, _ in faults}
    missed, extra = sorted(wanted - got), sorted(got - wanted)
    for line in missed:
        print(f"not found: {line}")
    for line in extra:
        print(f"not expected: {line}")
    if missed or extra:
        print("FAIL: the faults found are not the page's known faults")
        return 1
    print(f"PASS: every known fault of {page} found, and nothing else")
    return 0


if __name__ == "__main__":
    sys.exit(main())
