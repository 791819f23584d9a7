"""The track headers of talun.exe read from a picture of its Tracks window:
the number boxes down the header column (each a run of its track's swatch
colour), the colour of the events beside each header, the fader thumb and
the buttons of a header's first line."""
import numpy as np

import talun_interop as t

SWATCHES = t.track_swatches()
# The thumb's grip: a grey line beside a white one (the skin's fader thumb).
GRIP, WHITE = 0xA6A6A6, 0xFFFFFF
# A header button's top edge: a run of its light grey closed by the dark one.
BUTTON_TOP, BUTTON_DARK = 0xE3E3E3, 0x6A6A6A


def number_boxes(pic):
    """(top, bottom, swatch index) of each run of swatch colour down
    column 6 of the header column, top to bottom."""
    column = pic[:, 6]
    found = []
    y = 0
    while y < len(column):
        c = int(column[y])
        if c in SWATCHES:
            top = y
            while y < len(column) and int(column[y]) == c:
                y += 1
            if y - top >= 6:
                found.append((top, y - 1, SWATCHES.index(c)))
        else:
            y += 1
    return found


def row_colours(pic, boxes, left):
    """For each header, the swatch index that colours most of the event
    area beside it (from the header's top to the next header's top), or
    None where no event colour shows there."""
    width = pic.shape[1]
    out = []
    for i, (top, _, _) in enumerate(boxes):
        bottom = boxes[i + 1][0] if i + 1 < len(boxes) else min(pic.shape[0], top + (top - boxes[i - 1][0] if i else 60))
        band = pic[top:bottom, left:width - 24]
        counts = [int(np.count_nonzero(band == c)) for c in SWATCHES]
        best = int(np.argmax(counts))
        out.append(best if counts[best] >= 20 else None)
    return out


def header_right(boxes, pic):
    """The first column right of the header column: where the first
    number box's swatch run along its top row ends, plus the rest of the
    column's width (the box is at most a third of it)."""
    top = boxes[0][0]
    x = 6
    while x < pic.shape[1] and int(pic[top, x]) in SWATCHES:
        x += 1
    return x


def judge_rows(name, pic, expect_first=None):
    boxes = number_boxes(pic)
    t.check(len(boxes) >= 3, "%s: the headers show (%d number boxes)" % (name, len(boxes)))
    if len(boxes) < 3:
        return boxes
    # The data area starts right of the pane: well past the number boxes.
    left = header_right(boxes, pic) + 180
    rows = row_colours(pic, boxes, left)
    headers = [k for _, _, k in boxes]
    print("%s: headers %s, rows beside them %s" % (name, headers, rows))
    pairs = [(h, r) for h, r in zip(headers, rows) if r is not None]
    t.check(len(pairs) >= 3, "%s: events show beside the headers" % name)
    t.check(all(h == r for h, r in pairs), "%s: each header names the row beside it" % name)
    t.check(headers == list(range(headers[0], headers[0] + len(headers))), "%s: the headers in track order" % name)
    if expect_first is not None:
        t.check(expect_first(headers[0]), "%s: the first header shown is track %d" % (name, headers[0]))
    return boxes


def fader_thumb(pic, box, next_top):
    """The middle of the fader thumb in a header (its grip's middle line),
    or None."""
    for y in range(box[1] + 8, next_top):
        row = pic[y, :200]
        grips = [x for x in range(len(row) - 1) if int(row[x]) == GRIP and int(row[x + 1]) == WHITE]
        for i in range(len(grips) - 2):
            if grips[i + 2] - grips[i] <= 8:
                return grips[i + 1], y
    return None


def header_buttons(pic, box, right):
    """The buttons on the first line of the header whose number box is box,
    left of column right, left to right: (left, top, right, bottom) from
    their top edges in the rows beside the box."""
    found = {}
    for y in range(box[0], box[1]):
        for b in buttons_along(pic, y, right):
            found.setdefault(b[0], b)
    return [found[x] for x in sorted(found)]


def buttons_along(pic, y, right):
    row = pic[y, :right]
    found = []
    x = 0
    while x < len(row):
        if int(row[x]) == BUTTON_TOP:
            start = x
            while x < len(row) and int(row[x]) == BUTTON_TOP:
                x += 1
            if x < len(row) and int(row[x]) == BUTTON_DARK and x - start >= 8:
                bottom = y
                while bottom + 1 < pic.shape[0] and int(pic[bottom + 1, start]) != BUTTON_DARK:
                    bottom += 1
                found.append((start, y, x + 1, bottom + 1))
        x += 1
    return found
