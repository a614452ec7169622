#!/usr/bin/env python3
"""An SVG picture as a person sees it: rendered by headless Chromium to a PNG
screenshot at the picture's own size (the width and height of its root
<svg>), which must then show a drawing. Standard library only.

Usage:
  render_svg.py [--chromium PATH] [--timeout SECONDS] SVG PNG
  render_svg.py [--chromium PATH] [--timeout SECONDS] SVG PNG --run PROGRAM [ARG...]

Removes PNG first. With --run, removes SVG too, then runs PROGRAM ARG...,
which must end with status 0 and write SVG, then renders SVG. Prints what it
found; a failure ends with status 1 and one line beginning "render_svg: FAIL".

Before rendering, the SVG must be well-formed XML whose root is an <svg> in
the SVG namespace, with a width and height in pixels: Chromium would show
anything else as an error page or as XML text, whose pixels could pass for a
drawing. The screenshot must be a PNG of exactly that size and:
  - not of one colour (a blank page, or a page painted over);
  - of at least MIN_COLOURS distinct colours;
  - with at least MIN_INK of its pixels other than the background (its
    commonest colour);
  - with its ink spanning at least MIN_SPAN of the width and of the height.
Measured on 900 x 720 pixels: a chart of three panels of bars, a step line
and labels has 270 colours and 20 % ink (f06modes's own charts, of thin bars
and lines, 5 to 7 %); labels and frames alone 2.9 %; a one-pixel frame 2 colours
and 0.5 % ink; a 2.5-pixel frame with rounded corners 70 colours (anti-
aliasing) but 1.5 % ink; the chart drawn at half its size in a corner 5 % ink
spanning 44 % x 46 %. Each of those but the first three fails.
"""
import collections
import os
import pathlib
import re
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import time
import xml.etree.ElementTree as ElementTree
import zlib

# The thresholds, and what passes and fails them, are described above.
MIN_COLOURS = 8
MIN_INK = 0.02
MIN_SPAN = 0.5
MIN_SIDE, MAX_SIDE = 16, 8192  # pixels; a window outside these is no chart
SVG_NAMESPACE = "{http://www.w3.org/2000/svg}"
PIXELS = re.compile(r"\s*([0-9]*\.?[0-9]+)\s*(px)?\s*")
# Without the background services Chromium tries the network at start, which
# a closed network refuses; as root it needs --no-sandbox.
CHROMIUM_FLAGS = [
    "--headless", "--no-sandbox", "--disable-gpu", "--disable-quic", "--no-first-run",
    "--disable-background-networking", "--disable-component-update", "--disable-sync",
    "--hide-scrollbars", "--force-device-scale-factor=1",
]


class Failure(Exception):
    """The one-line reason the check fails."""


def svg_size(svg):
    """The width and height in pixels of the root <svg> of the file svg."""
    try:
        root = ElementTree.parse(svg).getroot()
    except ElementTree.ParseError as error:
        raise Failure(f"{svg} is not well-formed XML ({error})") from None
    except OSError as error:
        raise Failure(f"{svg} cannot be read ({error.strerror})") from None
    if root.tag != SVG_NAMESPACE + "svg":
        raise Failure(f"the root of {svg} is <{root.tag}>, not <svg> in the namespace "
                      "http://www.w3.org/2000/svg: a browser shows it as XML text")
    size = []
    for name in ("width", "height"):
        value = root.get(name)
        match = PIXELS.fullmatch(value or "")
        if not match:
            raise Failure(f"the root <svg> of {svg} has {name}={value!r}, not a size in pixels")
        pixels = round(float(match.group(1)))
        if not MIN_SIDE <= pixels <= MAX_SIDE:
            raise Failure(f"the root <svg> of {svg} has {name}={value!r}, "
                          f"outside {MIN_SIDE}..{MAX_SIDE} pixels")
        size.append(pixels)
    return tuple(size)


def render(chromium, svg, png, size, timeout):
    """Screenshots svg into png in a window of size, with a fresh profile."""
    if not (os.path.isfile(chromium) and os.access(chromium, os.X_OK)):
        raise Failure(f"{chromium} is missing: install Debian's chromium "
                      "(scripts/install-deps chromium)")
    scratch = tempfile.mkdtemp(prefix="render_svg.")
    try:
        # Everything Chromium writes goes into the scratch folder, removed after.
        environment = dict(os.environ, HOME=scratch, XDG_CONFIG_HOME=f"{scratch}/config",
                           XDG_CACHE_HOME=f"{scratch}/cache")
        command = [chromium, *CHROMIUM_FLAGS, f"--user-data-dir={scratch}/profile",
                   f"--window-size={size[0]},{size[1]}", f"--screenshot={png}",
                   pathlib.Path(svg).resolve().as_uri()]
        with open(f"{scratch}/log", "w+b") as log:
            browser = subprocess.Popen(command, stdin=subprocess.DEVNULL, stdout=log, stderr=log,
                                       env=environment, start_new_session=True)
            try:
                status = browser.wait(timeout=timeout)
            except subprocess.TimeoutExpired:
                status = None
            finally:
                # Its helper processes too: they are in its process group.
                try:
                    os.killpg(browser.pid, signal.SIGKILL)
                except ProcessLookupError:
                    pass
                browser.wait()
            log.seek(0)
            tail = log.read().decode(errors="replace").splitlines()[-5:]
    finally:
        end_strays(scratch)
        shutil.rmtree(scratch, ignore_errors=True)
    if status is None:
        raise Failure(f"chromium did not end within {timeout} s")
    if status != 0:
        raise Failure(f"chromium ended with status {status}: " + " | ".join(tail))


def end_strays(scratch):
    """Ends the processes Chromium started outside its process group, which
    name the scratch folder on their command line (its crash handler, in a
    session of its own, writing there), and waits until they have."""
    mark = scratch.encode()
    deadline = time.monotonic() + 5
    while time.monotonic() < deadline:
        strays = []
        for entry in os.listdir("/proc"):
            try:
                with open(f"/proc/{entry}/cmdline", "rb") as cmdline:
                    if entry.isdigit() and mark in cmdline.read():
                        strays.append(int(entry))
            except OSError:
                pass
        if not strays:
            return
        for pid in strays:
            try:
                os.kill(pid, signal.SIGKILL)
            except ProcessLookupError:
                pass
        time.sleep(0.05)


def read_png(png):
    """Width, height, channels and rows of pixel bytes of an 8-bit,
    non-interlaced grey, RGB or RGBA PNG file (what Chromium writes)."""
    data = pathlib.Path(png).read_bytes()
    if not data.startswith(b"\x89PNG\r\n\x1a\n"):
        raise Failure(f"{png} is not a PNG file")
    header, compressed, position = None, [], 8
    while position + 12 <= len(data):
        length, kind = struct.unpack(">I4s", data[position:position + 8])
        body = data[position + 8:position + 8 + length]
        checksum = data[position + 8 + length:position + 12 + length]
        if len(checksum) < 4 or zlib.crc32(kind + body) != struct.unpack(">I", checksum)[0]:
            raise Failure(f"{png} is cut short or damaged (chunk {kind!r})")
        position += 12 + length
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            compressed.append(body)
        elif kind == b"IEND":
            break
    else:
        raise Failure(f"{png} is cut short: no IEND chunk")
    if header is None:
        raise Failure(f"{png} has no IHDR chunk")
    width, height, depth, colour_type, _, _, interlace = header
    channels = {0: 1, 2: 3, 4: 2, 6: 4}.get(colour_type)
    if depth != 8 or channels is None or interlace:
        raise Failure(f"{png} is not an 8-bit non-interlaced grey, RGB or RGBA PNG "
                      f"(depth {depth}, colour type {colour_type}, interlace {interlace})")
    try:
        raw = zlib.decompress(b"".join(compressed))
    except zlib.error as error:
        raise Failure(f"{png}: its image data does not inflate ({error})") from None
    stride = width * channels
    if len(raw) != (stride + 1) * height:
        raise Failure(f"{png}: {len(raw)} bytes of image data, not {(stride + 1) * height}")
    rows, previous = [], bytearray(stride)
    for start in range(0, len(raw), stride + 1):
        row = bytearray(raw[start + 1:start + 1 + stride])
        unfilter(raw[start], row, previous, channels)
        rows.append(row)
        previous = row
    return width, height, channels, rows


def unfilter(kind, row, previous, step):
    """Undoes in place the PNG filter kind of row, given the row above."""
    if kind == 1:  # Sub
        for i in range(step, len(row)):
            row[i] = (row[i] + row[i - step]) & 0xFF
    elif kind == 2:  # Up
        row[:] = bytes((a + b) & 0xFF for a, b in zip(row, previous))
    elif kind == 3:  # Average
        for i in range(len(row)):
            left = row[i - step] if i >= step else 0
            row[i] = (row[i] + ((left + previous[i]) >> 1)) & 0xFF
    elif kind == 4:  # Paeth
        for i in range(len(row)):
            a = row[i - step] if i >= step else 0
            b = previous[i]
            c = previous[i - step] if i >= step else 0
            p = a + b - c
            pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
            row[i] = (row[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 0xFF
    elif kind != 0:
        raise Failure(f"unknown PNG filter {kind}")


def colour_name(pixel):
    return "#" + "".join(f"{channel:02x}" for channel in pixel)


def check(png, size):
    """Fails unless png is a screenshot of size showing a drawing; returns a
    line saying what it shows."""
    if not os.path.isfile(png) or os.path.getsize(png) == 0:
        raise Failure(f"chromium wrote no screenshot {png}")
    width, height, channels, rows = read_png(png)
    if (width, height) != size:
        raise Failure(f"the screenshot is {width}x{height} pixels, not the picture's {size[0]}x{size[1]}")
    # Each row as a list of pixels, each pixel a tuple of its channels.
    pixels = [list(zip(*(row[k::channels] for k in range(channels)))) for row in rows]
    counts = collections.Counter()
    for row in pixels:
        counts.update(row)
    background, background_count = counts.most_common(1)[0]
    ink = width * height - background_count
    left, right, top, bottom = width, -1, height, -1
    for y, row in enumerate(pixels):
        inked = [x for x, pixel in enumerate(row) if pixel != background]
        if inked:
            left, right = min(left, inked[0]), max(right, inked[-1])
            top, bottom = min(top, y), y
    share = ink / (width * height)
    span = ((right - left + 1) / width, (bottom - top + 1) / height) if ink else (0.0, 0.0)
    found = (f"{width}x{height} pixels, {len(counts)} colours, background {colour_name(background)}, "
             f"ink {100 * share:.2f}% of the pixels, spanning {100 * span[0]:.0f}% of the width "
             f"and {100 * span[1]:.0f}% of the height")
    print("render_svg: found " + found, flush=True)
    if len(counts) == 1:
        what = "blank" if background in ((255, 255, 255), (255, 255, 255, 255)) else "of one colour"
        raise Failure(f"the screenshot is {what}: every pixel is {colour_name(background)}")
    if len(counts) < MIN_COLOURS:
        raise Failure(f"the screenshot has {len(counts)} colours, fewer than {MIN_COLOURS}: no chart")
    if share < MIN_INK:
        raise Failure(f"ink on {100 * share:.2f}% of the pixels, under {100 * MIN_INK:g}%: no chart")
    if min(span) < MIN_SPAN:
        raise Failure(f"the ink spans {100 * span[0]:.0f}% of the width and {100 * span[1]:.0f}% "
                      f"of the height, under {100 * MIN_SPAN:g}%: the drawing does not fill the picture")
    return found


def run_program(command, svg, timeout):
    """Runs the command that should write svg; fails unless it does."""
    started = time.monotonic()
    try:
        run = subprocess.run(command, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                             stderr=subprocess.STDOUT, timeout=timeout, check=False)
    except FileNotFoundError:
        raise Failure(f"{command[0]} is missing") from None
    except subprocess.TimeoutExpired:
        raise Failure(f"{' '.join(command)} did not end within {timeout} s") from None
    print(f"render_svg: ran {' '.join(command)}: status {run.returncode} "
          f"in {time.monotonic() - started:.1f} s", flush=True)
    if run.returncode != 0:
        sys.stdout.write(run.stdout.decode(errors="replace"))
        raise Failure(f"{command[0]} ended with status {run.returncode}")
    if not os.path.isfile(svg):
        raise Failure(f"the run wrote no {svg}")


def main(arguments):
    chromium, timeout, command = "/usr/bin/chromium", 60.0, None
    if "--run" in arguments:
        at = arguments.index("--run")
        arguments, command = arguments[:at], arguments[at + 1:]
        if not command:
            return usage("--run needs a PROGRAM")
    while len(arguments) > 2:
        option, value, *arguments = arguments
        if option == "--chromium":
            chromium = value
        elif option == "--timeout" and re.fullmatch(r"[0-9]*\.?[0-9]+", value):
            timeout = float(value)
        else:
            return usage(f"unknown option or bad value: {option} {value}")
    if len(arguments) != 2:
        return usage("needs an SVG and a PNG")
    svg, png = (os.path.abspath(path) for path in arguments)
    try:
        # Nothing from an earlier run may pass for this one's.
        for path in (svg, png) if command else (png,):
            if os.path.lexists(path):
                os.remove(path)
        if command:
            run_program(command, svg, timeout)
        size = svg_size(svg)
        started = time.monotonic()
        render(chromium, svg, png, size, timeout)
        elapsed = time.monotonic() - started
        print(f"render_svg: {svg} rendered by chromium in {elapsed:.1f} s", flush=True)
        check(png, size)
    except Failure as failure:
        if os.path.isfile(png):
            print(f"render_svg: the screenshot: {png}")
        print(f"render_svg: FAIL: {failure}")
        return 1
    print(f"render_svg: PASS; the screenshot: {png}")
    return 0


def usage(problem):
    print(f"render_svg: {problem}\n" + __doc__.split("\n\n")[1], file=sys.stderr)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
