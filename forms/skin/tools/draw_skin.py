#!/usr/bin/env python3
"""Writes the SVG sources of the recorder's skin into forms/skin/svg/.

The pictures share one palette and one light (from the top left), so they are written from
this one script rather than by hand: edit the drawing here, run the script, and commit the SVGs.
The build renders the committed SVGs; it does not run this script.

    python3 forms/skin/tools/draw_skin.py
"""

import math
import os

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(os.path.dirname(HERE), "svg")

# --- palette -------------------------------------------------------------------------------
WINDOW = "#D0DFEF"  # the window colour, RGB(208, 223, 239)
INK = "#2F405A"  # glyphs on the buttons
INK_HOVER = "#1E3252"
EDGE = "#7890AE"  # outlines of raised parts
EDGE_HOVER = "#3F7FCF"
GROOVE_DARK = "#7A8FAB"
GROOVE_FILL = "#AFC0D6"
HIGHLIGHT = "#FFFFFF"
RED = ("#FF8F85", "#E0332B", "#9C1612")  # light, body, dark
RED_HOVER = ("#FFB3AB", "#FF3F33", "#B51A14")
GREEN = ("#8EDB9F", "#2E9A4E", "#1C6A34")
GREEN_HOVER = ("#B5F0C2", "#33B85A", "#1F7A3B")
WAV_BLUE = ("#8DBBF0", "#2F6DB5", "#1D4B85")
MP3_ORANGE = ("#FFC98A", "#E27A1C", "#A4520C")
WMA_PURPLE = ("#C9A5EC", "#7A45B8", "#52297F")


def svg(width, height, title, body, defs=""):
    defs_block = f"  <defs>\n{defs}  </defs>\n" if defs else ""
    return (
        f'<?xml version="1.0" encoding="UTF-8"?>\n'
        f'<svg xmlns="http://www.w3.org/2000/svg" width="{width}" height="{height}" '
        f'viewBox="0 0 {width} {height}">\n'
        f"  <title>{title}</title>\n"
        f"{defs_block}{body}</svg>\n"
    )


def vgrad(gid, stops, x1=0, y1=0, x2=0, y2=1, units=None):
    u = f' gradientUnits="{units}"' if units else ""
    s = "".join(
        f'      <stop offset="{o}" stop-color="{c}"'
        + (f' stop-opacity="{a}"' if a is not None else "")
        + "/>\n"
        for o, c, a in [(st + (None,))[:3] for st in stops]
    )
    return (
        f'    <linearGradient id="{gid}" x1="{x1}" y1="{y1}" x2="{x2}" y2="{y2}"{u}>\n'
        f"{s}    </linearGradient>\n"
    )


def rgrad(gid, stops, cx, cy, r, fx=None, fy=None):
    fx = cx if fx is None else fx
    fy = cy if fy is None else fy
    s = "".join(f'      <stop offset="{o}" stop-color="{c}"/>\n' for o, c in stops)
    return (
        f'    <radialGradient id="{gid}" cx="{cx}" cy="{cy}" r="{r}" fx="{fx}" fy="{fy}" '
        f'gradientUnits="userSpaceOnUse">\n{s}    </radialGradient>\n'
    )


def write(name, text):
    with open(os.path.join(OUT, name + ".svg"), "w", encoding="utf-8") as f:
        f.write(text)


# --- buttons (33 x 28) -----------------------------------------------------------------------
BW, BH = 33, 28
CX, CY = 16.5, 14.0  # centre of the glyph area


def button_face(hover):
    """The raised face of a button: outline, gradient, top highlight."""
    if hover:
        face = [(0, "#FFFFFF"), (0.45, "#EDF5FE"), (0.55, "#DDEBFB"), (1, "#C3DAF5")]
        edge = EDGE_HOVER
    else:
        face = [(0, "#FAFCFE"), (0.45, "#E8EFF7"), (0.55, "#DDE6F1"), (1, "#C6D4E5")]
        edge = EDGE
    defs = vgrad("face", face) + vgrad(
        "shine", [(0, HIGHLIGHT, 0.95), (0.5, HIGHLIGHT, 0.35), (1, HIGHLIGHT, 0.0)]
    )
    body = (
        f'  <rect x="0.5" y="0.5" width="32" height="27" rx="3.5" fill="url(#face)" '
        f'stroke="{edge}"/>\n'
        f'  <rect x="1.5" y="1.5" width="30" height="25" rx="2.5" fill="none" '
        f'stroke="url(#shine)"/>\n'
    )
    return defs, body


def glyph_ink(hover):
    return INK_HOVER if hover else INK


def ink_defs(hover):
    top, bottom = ("#3A5378", "#14243D") if hover else ("#4A5D78", "#222F44")
    return vgrad("ink", [(0, top), (1, bottom)])


def etched(shape_xml):
    """A glyph printed on the face: a soft white line under it, as the light falls from above."""
    return (
        f'  <g transform="translate(0 1)" fill="#FFFFFF" fill-opacity="0.75" stroke="none">'
        f"{shape_xml}</g>\n"
        f'  <g fill="url(#ink)">{shape_xml}</g>\n'
    )


def glyph_record(hover):
    light, body, dark = RED_HOVER if hover else RED
    defs = rgrad("dot", [(0, light), (0.55, body), (1, dark)], 14.5, 11.5, 8.5, 14.5, 11.5)
    g = ""
    if hover:
        g += f'  <circle cx="{CX}" cy="{CY}" r="8.5" fill="{body}" fill-opacity="0.18"/>\n'
    g += (
        f'  <circle cx="{CX}" cy="{CY + 0.8}" r="6.6" fill="#000000" fill-opacity="0.14"/>\n'
        f'  <circle cx="{CX}" cy="{CY}" r="6.5" fill="url(#dot)" stroke="{dark}" '
        f'stroke-width="1"/>\n'
        f'  <ellipse cx="14.6" cy="10.9" rx="2.6" ry="1.7" fill="#FFFFFF" '
        f'fill-opacity="0.75"/>\n'
    )
    return defs, g


def glyph_stop(hover):
    shape = '<rect x="11" y="8" width="11" height="11" rx="1"/>'
    return ink_defs(hover), etched(shape)


def glyph_pause(hover):
    shape = (
        '<rect x="11" y="8" width="4" height="11" rx="0.8"/>'
        '<rect x="18" y="8" width="4" height="11" rx="0.8"/>'
    )
    return ink_defs(hover), etched(shape)


def glyph_play(hover):
    light, body, dark = GREEN_HOVER if hover else GREEN
    defs = vgrad("tri", [(0, light), (0.5, body), (1, dark)])
    pts = "12.5,7.5 23.5,14 12.5,20.5"
    g = (
        f'  <polygon points="{pts}" transform="translate(0 1)" fill="#FFFFFF" '
        f'fill-opacity="0.7"/>\n'
        f'  <polygon points="{pts}" fill="url(#tri)" stroke="{dark}" stroke-width="1" '
        f'stroke-linejoin="round"/>\n'
    )
    return defs, g


def arc_point(cx, cy, r, deg):
    a = math.radians(deg)
    return cx + r * math.cos(a), cy + r * math.sin(a)


def glyph_restart(hover):
    light, body, dark = RED_HOVER if hover else RED
    r = 5.5
    # Three quarters of a circle from the left round the bottom to the top, turning against
    # the clock, with its head at the top pointing left: back to the start.
    sx, sy = arc_point(CX, CY, r, 180)
    ex, ey = arc_point(CX, CY, r, -90)
    arc = f"M{sx:.2f},{sy:.2f} A{r},{r} 0 1,0 {ex + 0.5:.2f},{ey:.2f}"
    head = f"{ex - 3:.2f},{ey:.2f} {ex + 0.5:.2f},{ey - 3.5:.2f} {ex + 0.5:.2f},{ey + 3.5:.2f}"
    ink = glyph_ink(hover)
    defs = ink_defs(hover) + rgrad("dot", [(0, light), (0.6, body), (1, dark)], 15.8, 13.3, 3.4)

    def shapes(stroke, fill):
        return (
            f'<path d="{arc}" fill="none" stroke="{stroke}" stroke-width="2" '
            f'stroke-linecap="butt"/>'
            f'<polygon points="{head}" fill="{fill}"/>'
        )

    g = (
        f'  <g transform="translate(0 1)" opacity="0.75">{shapes("#FFFFFF", "#FFFFFF")}</g>\n'
        f"  <g>{shapes(ink, ink)}</g>\n"
        f'  <circle cx="{CX}" cy="{CY}" r="2.5" fill="url(#dot)" stroke="{dark}" '
        f'stroke-width="0.8"/>\n'
    )
    return defs, g


def glyph_mixer(hover):
    # Three faders: slots with a knob each at a different height.
    slots = "".join(f'<rect x="{x}" y="7" width="1" height="13"/>' for x in (11, 16, 21))
    knobs = [(9, 14), (14, 8), (19, 11)]
    knob_xml = ""
    for x, y in knobs:
        knob_xml += (
            f'  <rect x="{x + 0.5}" y="{y + 0.5}" width="4" height="4" rx="1" '
            f'fill="url(#knob)" stroke="url(#ink)"/>\n'
        )
    defs = ink_defs(hover) + vgrad(
        "knob", [(0, "#FFFFFF"), (1, "#BFD2EA" if hover else "#C9D5E4")]
    )
    return defs, etched(slots) + knob_xml


def glyph_files(hover):
    rows = ""
    for y in (8, 12, 16):
        rows += f'<rect x="10" y="{y}" width="3" height="3" rx="0.5"/>'
        rows += f'<rect x="15" y="{y}" width="8" height="3" rx="0.5"/>'
    return ink_defs(hover), etched(rows)


BUTTONS = {
    "mixer": ("recording mixer", glyph_mixer),
    "record": ("record", glyph_record),
    "restart": ("restart the recording", glyph_restart),
    "pause": ("pause", glyph_pause),
    "stop": ("stop", glyph_stop),
    "play": ("play", glyph_play),
    "files": ("file list", glyph_files),
}


def buttons():
    for name, (label, glyph) in BUTTONS.items():
        for hover in (False, True):
            face_defs, face = button_face(hover)
            gdefs, g = glyph(hover)
            state = "hover" if hover else "normal"
            write(
                f"button_{name}_{state}",
                svg(BW, BH, f"Button: {label}, {state}", face + g, face_defs + gdefs),
            )


# --- slider thumbs (9 x 18) -----------------------------------------------------------------
def thumbs():
    kinds = {"playback": (GREEN, GREEN_HOVER), "recording": (RED, RED_HOVER)}
    for kind, (normal, hover) in kinds.items():
        for state, (light, body, dark) in (("normal", normal), ("hover", hover)):
            defs = vgrad("body", [(0, light), (0.5, body), (1, dark)], 0, 0, 1, 0) + vgrad(
                "shade", [(0, "#FFFFFF", 0.45), (0.5, "#FFFFFF", 0.0), (1, "#000000", 0.18)]
            )
            b = (
                f'  <rect x="0.5" y="0.5" width="8" height="17" rx="2" fill="url(#body)" '
                f'stroke="{dark}"/>\n'
                f'  <rect x="1" y="1" width="7" height="16" rx="1.5" fill="url(#shade)"/>\n'
                f'  <rect x="1.5" y="1.5" width="1" height="15" fill="#FFFFFF" '
                f'fill-opacity="0.45"/>\n'
                f'  <rect x="4" y="4" width="1" height="10" fill="{dark}" fill-opacity="0.85"/>\n'
                f'  <rect x="5" y="4" width="1" height="10" fill="#FFFFFF" fill-opacity="0.55"/>\n'
            )
            title = f"Slider thumb, {kind} kind, {state}"
            write(f"thumb_{kind}_{state}", svg(9, 18, title, b, defs))


# --- sort arrows (12 x 12) ------------------------------------------------------------------
def sort_arrows():
    for name, pts, label in (
        ("sort_up", "2,8 6,4 10,8", "ascending"),
        ("sort_down", "2,4 6,8 10,4", "descending"),
    ):
        defs = vgrad("ink", [(0, "#4A5F7C"), (1, "#22324A")])
        b = (
            f'  <polygon points="{pts}" transform="translate(0 1)" fill="#FFFFFF" '
            f'fill-opacity="0.55"/>\n'
            f'  <polygon points="{pts}" fill="url(#ink)"/>\n'
        )
        write(name, svg(12, 12, f"Sort arrow, {label}", b, defs))


# --- strips and frames ---------------------------------------------------------------------
def bevel_well(x, y, w, h, rx):
    """A recess cut into a surface: dark upper edge, light lower edge."""
    return (
        f'  <rect x="{x}" y="{y}" width="{w}" height="{h}" rx="{rx}" fill="url(#well)"/>\n'
    )


WELL_DEFS = vgrad("well", [(0, "#8499B5"), (0.5, "#B9C9DC"), (1, "#F4F8FC")])

# Places of the seven buttons on the control panel, relative to the panel's top-left corner.
PANEL_TOP = 195
BUTTON_PLACES = [(8, 203), (44, 203), (80, 203), (116, 203), (153, 203), (190, 204), (505, 203)]
VOL_LEFT, VOL_RIGHT = 228, 318  # travel of the volume thumb's left edge
POS_LEFT, POS_RIGHT = 338, 488  # travel of the position thumb's left edge
THUMB_TOP = 208


def control_panel():
    w, h = 546, 42
    defs = (
        vgrad("panel", [(0, "#E8EFF8"), (0.5, "#D3E0EE"), (1, "#BDCEE2")])
        + WELL_DEFS
        + vgrad("wedge", [(0, "#C9D6E6"), (1, "#8EA4C0")], 0, 0, 1, 0)
        + vgrad("groove", [(0, "#93A7C1"), (1, "#B9C8DB")])
    )
    b = f'  <rect x="0" y="0" width="{w}" height="{h}" fill="url(#panel)"/>\n'
    b += f'  <rect x="0" y="0" width="{w}" height="1" fill="#FFFFFF" fill-opacity="0.85"/>\n'
    b += f'  <rect x="0" y="{h - 1}" width="{w}" height="1" fill="#8FA3BD"/>\n'
    for bx, by in BUTTON_PLACES:
        b += bevel_well(bx - 1, by - PANEL_TOP - 1, BW + 2, BH + 2, 4.5)
    mid = THUMB_TOP - PANEL_TOP + 9  # vertical centre of the thumbs
    # Volume: a wedge that grows to the right, under the whole travel of the thumb.
    x0, x1 = VOL_LEFT + 1, VOL_RIGHT + 9 - 1
    bottom = mid + 4
    pts = f"{x0},{bottom} {x0},{bottom - 1.5} {x1},{mid - 5} {x1},{bottom}"
    b += (
        f'  <polygon points="{pts}" transform="translate(0 1)" fill="#FFFFFF" '
        f'fill-opacity="0.8"/>\n'
        f'  <polygon points="{pts}" fill="url(#wedge)" stroke="#7A8FAB" stroke-width="1" '
        f'stroke-linejoin="round"/>\n'
    )
    # Position: a groove under the whole travel of the thumb.
    gx0, gx1 = POS_LEFT, POS_RIGHT + 9
    b += (
        f'  <rect x="{gx0 + 0.5}" y="{mid - 2 + 0.5}" width="{gx1 - gx0 - 1}" height="4" rx="2" '
        f'fill="#FFFFFF" fill-opacity="0.85" transform="translate(0 1)"/>\n'
        f'  <rect x="{gx0 + 0.5}" y="{mid - 2 + 0.5}" width="{gx1 - gx0 - 1}" height="4" rx="2" '
        f'fill="url(#groove)" stroke="#72869F"/>\n'
    )
    # Scale ticks under both tracks, at the thumb's centre for every tenth of the travel.
    ticks_top = THUMB_TOP - PANEL_TOP + 18 + 2
    for left, right in ((VOL_LEFT, VOL_RIGHT), (POS_LEFT, POS_RIGHT)):
        for k in range(11):
            x = left + 4 + round((right - left) * k / 10)
            tall = 3 if k in (0, 5, 10) else 2
            b += (
                f'  <rect x="{x}" y="{ticks_top}" width="1" height="{tall}" fill="#6F84A1"/>\n'
                f'  <rect x="{x + 1}" y="{ticks_top}" width="1" height="{tall}" fill="#FFFFFF" '
                f'fill-opacity="0.6"/>\n'
            )
    write("strip_control_panel", svg(w, h, "Control-panel strip", b, defs))


def inset(x, y, w, h, fill_id):
    """A panel set into the strip: dark outline, white line under it, light inside."""
    return (
        f'  <rect x="{x + 0.5}" y="{y + 1.5}" width="{w - 1}" height="{h - 1}" rx="3" '
        f'fill="none" stroke="#FFFFFF" stroke-opacity="0.9"/>\n'
        f'  <rect x="{x + 0.5}" y="{y + 0.5}" width="{w - 1}" height="{h - 1}" rx="3" '
        f'fill="url(#{fill_id})" stroke="#8EA2BD"/>\n'
        f'  <rect x="{x + 2}" y="{y + 1}" width="{w - 4}" height="1" fill="#000000" '
        f'fill-opacity="0.06"/>\n'
    )


def status_strip():
    w, h, shown = 546, 36, 33
    defs = (
        vgrad("bar", [(0, "#EEF4FA"), (0.5, "#DAE5F1"), (1, "#C5D5E8")])
        + vgrad("format", [(0, "#F0F5FB"), (1, "#E4ECF6")])
        + vgrad("display", [(0, "#EDF4FC"), (1, "#F8FBFE")])
    )
    b = f'  <rect x="0" y="0" width="{w}" height="{h}" fill="{WINDOW}"/>\n'
    b += f'  <rect x="0" y="0" width="{w}" height="{shown}" fill="url(#bar)"/>\n'
    b += f'  <rect x="0" y="0" width="{w}" height="1" fill="#FFFFFF" fill-opacity="0.9"/>\n'
    b += f'  <rect x="0" y="{shown - 1}" width="{w}" height="1" fill="#8FA3BD"/>\n'
    b += inset(8, 4, 288, 25, "format")  # format icon and labels
    b += inset(304, 3, 235, 27, "display")  # status word and time
    write("strip_status", svg(w, h, "Status strip", b, defs))


def chart_frame(name, label, shown_w, chart):
    w, h, shown_h = 275, 162, 161
    cx, cy, cw, ch = chart
    defs = vgrad("bezel", [(0, "#EAF1F9"), (0.5, "#D6E2EF"), (1, "#C2D2E6")]) + vgrad(
        "shine", [(0, "#FFFFFF", 0.9), (0.3, "#FFFFFF", 0.3), (1, "#FFFFFF", 0.0)]
    )
    b = f'  <rect x="0" y="0" width="{w}" height="{h}" fill="{WINDOW}"/>\n'
    b += (
        f'  <rect x="0.5" y="0.5" width="{shown_w - 1}" height="{shown_h - 1}" rx="4" '
        f'fill="url(#bezel)" stroke="#8197B3"/>\n'
        f'  <rect x="1.5" y="1.5" width="{shown_w - 3}" height="{shown_h - 3}" rx="3" '
        f'fill="none" stroke="url(#shine)"/>\n'
    )
    # The screen is sunk into the bezel: a light lower-right edge, a dark upper-left edge and a
    # dark rim right round the chart, which covers the inside exactly.
    b += (
        f'  <rect x="{cx - 2}" y="{cy - 2}" width="{cw + 4}" height="{ch + 4}" fill="#F7FAFD"/>\n'
        f'  <rect x="{cx - 2}" y="{cy - 2}" width="{cw + 3}" height="{ch + 3}" fill="#8A9DB7"/>\n'
        f'  <rect x="{cx - 1}" y="{cy - 1}" width="{cw + 2}" height="{ch + 2}" fill="#4C5F7A"/>\n'
        f'  <rect x="{cx}" y="{cy}" width="{cw}" height="{ch}" fill="#C0D1FF"/>\n'
    )
    write(name, svg(w, h, label, b, defs))


def frames():
    # The charts' places inside their frames: ChartWave at (14, 44) in a frame at (2, 34),
    # ChartStream at (285, 44) in a frame at (276, 34). The stream frame ends at the window's
    # right edge (a client area 546 pixels wide), 270 pixels in.
    chart_frame("frame_wave_chart", "Frame of the waveform chart", 273, (12, 10, 251, 141))
    chart_frame("frame_stream_chart", "Frame of the stream chart", 270, (9, 10, 249, 140))


# --- icons (16 x 16) ------------------------------------------------------------------------
def badge(colours):
    light, body, dark = colours
    defs = vgrad("badge", [(0, light), (0.5, body), (1, dark)])
    b = (
        f'  <rect x="0.5" y="0.5" width="15" height="15" rx="3" fill="url(#badge)" '
        f'stroke="{dark}"/>\n'
        f'  <rect x="1.5" y="1.5" width="13" height="6" rx="2" fill="#FFFFFF" '
        f'fill-opacity="0.22"/>\n'
    )
    return defs, b


def format_icons():
    defs, b = badge(WAV_BLUE)
    # Two periods of a sound wave, the second one fading.
    wave = "M2.5,8 C3.5,2.5 5.5,2.5 6.5,8 S9.5,13.5 10.5,8 S12.5,5.5 13.5,8"
    b += (
        f'  <path d="{wave}" fill="none" stroke="#0E2A52" stroke-opacity="0.35" '
        f'stroke-width="1.7" stroke-linecap="round" transform="translate(0 0.8)"/>\n'
        f'  <path d="{wave}" fill="none" stroke="#FFFFFF" stroke-width="1.7" '
        f'stroke-linecap="round"/>\n'
    )
    write("icon_format_wav", svg(16, 16, "Format icon: WAV recording", b, defs))

    defs, b = badge(MP3_ORANGE)
    b += beamed_note("#FFFFFF", "#5A2A00")
    write("icon_format_mp3", svg(16, 16, "Format icon: MP3 recording", b, defs))


def beamed_note(fill, shadow):
    heads = (
        '<ellipse cx="5" cy="11.6" rx="2.3" ry="1.7" transform="rotate(-20 5 11.6)"/>'
        '<ellipse cx="11" cy="10.6" rx="2.3" ry="1.7" transform="rotate(-20 11 10.6)"/>'
        '<rect x="6.3" y="4.6" width="1.2" height="7"/>'
        '<rect x="12.3" y="3.6" width="1.2" height="7"/>'
        '<polygon points="6.3,4.6 13.5,3 13.5,5.2 6.3,6.8"/>'
    )
    return (
        f'  <g fill="{shadow}" fill-opacity="0.35" transform="translate(0 0.8)">{heads}</g>\n'
        f'  <g fill="{fill}">{heads}</g>\n'
    )


# A 5-row pixel font for the labels of the file-type icons.
GLYPHS = {
    "W": ["X...X", "X...X", "X.X.X", "X.X.X", ".X.X."],
    "A": [".X.", "X.X", "XXX", "X.X", "X.X"],
    "V": ["X.X", "X.X", "X.X", "X.X", ".X."],
    "M": ["X...X", "XX.XX", "X.X.X", "X...X", "X...X"],
    "P": ["XX.", "X.X", "XX.", "X..", "X.."],
    "3": ["XX.", "..X", ".X.", "..X", "XX."],
}


def pixel_text(text, x, y, fill):
    rects = ""
    for ch in text:
        rows = GLYPHS[ch]
        for r, row in enumerate(rows):
            for c, cell in enumerate(row):
                if cell == "X":
                    rects += f'<rect x="{x + c}" y="{y + r}" width="1" height="1"/>'
        x += len(rows[0]) + 1
    return f'  <g fill="{fill}">{rects}</g>\n'


def text_width(text):
    return sum(len(GLYPHS[c][0]) for c in text) + len(text) - 1


def file_icons():
    for ext, colours in (("WAV", WAV_BLUE), ("MP3", MP3_ORANGE), ("WMA", WMA_PURPLE)):
        light, body, dark = colours
        defs = vgrad("page", [(0, "#FFFFFF"), (1, "#E3EAF3")]) + vgrad(
            "band", [(0, light), (0.45, body), (1, dark)]
        )
        b = (
            '  <path d="M2.5,0.5 H10 L13.5,4 V15.5 H2.5 Z" fill="url(#page)" stroke="#7D8FA7"/>\n'
            '  <path d="M9.5,0.5 V4.5 H13.5" fill="#D5DFEA" stroke="#7D8FA7" '
            'stroke-linejoin="round"/>\n'
            f'  <rect x="0" y="7" width="16" height="9" rx="1.5" fill="url(#band)"/>\n'
            f'  <rect x="0.5" y="7.5" width="15" height="8" rx="1" fill="none" stroke="{dark}"/>\n'
        )
        tw = text_width(ext)
        b += pixel_text(ext, (16 - tw) // 2 + (1 if tw < 15 else 0), 9, "#FFFFFF")
        write(f"icon_file_{ext.lower()}", svg(16, 16, f"File-type icon: {ext}", b, defs))


def folder_icon():
    defs = vgrad("back", [(0, "#F2C55C"), (1, "#D99A2B")]) + vgrad(
        "front", [(0, "#FFE7A3"), (0.5, "#F9D275"), (1, "#E7AE3E")]
    )
    b = (
        '  <path d="M1.5,2.5 H6 L7.5,4 H14.5 V13.5 H1.5 Z" fill="url(#back)" stroke="#A8741B" '
        'stroke-linejoin="round"/>\n'
        '  <path d="M1.5,13.5 L2.5,6.5 H15.5 L14.5,13.5 Z" fill="url(#front)" stroke="#A8741B" '
        'stroke-linejoin="round"/>\n'
        '  <rect x="3" y="7" width="12" height="1" fill="#FFFFFF" fill-opacity="0.7"/>\n'
    )
    write("icon_folder", svg(16, 16, "Folder icon: the recordings folder", b, defs))


def menu_icons():
    light, body, dark = GREEN
    defs = vgrad("g", [(0, light), (0.5, body), (1, dark)])
    b = (
        f'  <polygon points="4.5,2.5 13.5,8 4.5,13.5" fill="url(#g)" stroke="{dark}" '
        f'stroke-linejoin="round"/>\n'
    )
    write("menu_play", svg(16, 16, "Menu image: play", b, defs))

    defs = vgrad("ink", [(0, "#4F6383"), (1, "#1F2C42")])
    b = '  <rect x="3.5" y="3.5" width="9" height="9" rx="1" fill="url(#ink)" stroke="#1A2536"/>\n'
    write("menu_stop", svg(16, 16, "Menu image: stop", b, defs))

    defs = vgrad("wood", [(0, "#FFE08A"), (1, "#E9A928")], 0, 0, 1, 0)
    pencil = (
        '<g transform="rotate(45 8 8)">'
        '<rect x="6" y="-1.5" width="4" height="2.5" fill="#F3A3A8" stroke="#9B5A5F" '
        'stroke-width="0.8"/>'
        '<rect x="6" y="1" width="4" height="1.5" fill="#C7CED8" stroke="#6C7787" '
        'stroke-width="0.8"/>'
        '<rect x="6" y="2.5" width="4" height="9" fill="url(#wood)" stroke="#9A6B12" '
        'stroke-width="0.8"/>'
        '<polygon points="6,11.5 10,11.5 8,16" fill="#F6DDB8" stroke="#9A6B12" '
        'stroke-width="0.8" stroke-linejoin="round"/>'
        '<polygon points="7.3,14.4 8.7,14.4 8,16" fill="#333A45"/>'
        "</g>"
    )
    b = '  <rect x="1" y="14" width="7" height="1" fill="#3B4E6A"/>\n' + f"  {pencil}\n"
    write("menu_rename", svg(16, 16, "Menu image: rename", b, defs))

    light, body, dark = RED
    defs = vgrad("x", [(0, light), (0.5, body), (1, dark)])
    cross = "M4,4 L12,12 M12,4 L4,12"
    b = (
        f'  <path d="{cross}" stroke="{dark}" stroke-width="4" stroke-linecap="round"/>\n'
        f'  <path d="{cross}" stroke="url(#x)" stroke-width="2.4" stroke-linecap="round"/>\n'
    )
    write("menu_delete", svg(16, 16, "Menu image: delete", b, defs))

    # The MP3 badge with an arrow curving into it from the left, in the colour of WAV.
    ml, mb, md = MP3_ORANGE
    wl, wb, wd = WAV_BLUE
    defs = vgrad("mp3", [(0, ml), (0.5, mb), (1, md)])
    arrow = "M2,12 C2,6.5 4.5,3.5 9,3.5"
    b = (
        f'  <rect x="5.5" y="5.5" width="10" height="10" rx="2.5" fill="url(#mp3)" stroke="{md}"/>\n'
        '  <ellipse cx="9.4" cy="12.7" rx="1.7" ry="1.25" transform="rotate(-20 9.4 12.7)" '
        'fill="#FFFFFF"/>\n'
        '  <rect x="10.3" y="7.5" width="1.1" height="5.2" fill="#FFFFFF"/>\n'
        '  <path d="M11.4,7.5 C13,8 13.6,9 13.1,10.6" fill="none" stroke="#FFFFFF" '
        'stroke-width="1.1"/>\n'
        f'  <path d="{arrow}" fill="none" stroke="{wb}" stroke-width="2" stroke-linecap="round"/>\n'
        f'  <polygon points="8.5,0.5 12.5,3.5 8.5,6.5" fill="{wb}" stroke="{wb}" stroke-width="0.6" '
        'stroke-linejoin="round"/>\n'
    )
    write("menu_convert_mp3", svg(16, 16, "Menu image: convert to MP3", b, defs))


# --- larger symbols and the program's icon ---------------------------------------------------
def symbols():
    """The format symbols of the recording-format dialog's two pages, 24 x 24."""
    n = 24
    for name, colours, label in (("wav", WAV_BLUE, "WAV"), ("mp3", MP3_ORANGE, "MP3")):
        light, body, dark = colours
        defs = vgrad("badge", [(0, light), (0.5, body), (1, dark)])
        b = (
            f'  <rect x="0.5" y="0.5" width="{n - 1}" height="{n - 1}" rx="4.5" '
            f'fill="url(#badge)" stroke="{dark}"/>\n'
            f'  <rect x="2" y="1.5" width="{n - 4}" height="9" rx="3" fill="#FFFFFF" '
            f'fill-opacity="0.22"/>\n'
        )
        if name == "wav":
            wave = "M3.5,12 C5,4 8,4 9.5,12 S14,20 15.5,12 S19,7.5 20.5,12"
            b += (
                f'  <path d="{wave}" fill="none" stroke="#0E2A52" stroke-opacity="0.35" '
                f'stroke-width="2.4" stroke-linecap="round" transform="translate(0 1)"/>\n'
                f'  <path d="{wave}" fill="none" stroke="#FFFFFF" stroke-width="2.4" '
                f'stroke-linecap="round"/>\n'
            )
        else:
            b += f'  <g transform="translate(1.5 2) scale(1.35)">\n{beamed_note("#FFFFFF", "#5A2A00")}  </g>\n'
        write(f"symbol_{name}_24", svg(n, n, f"Format symbol: {label}", b, defs))


def program_icon():
    """The program's icon: a sound wave on a steel-blue tile with a red record dot."""
    defs = vgrad("tile", [(0, "#7FA8DA"), (0.5, "#3F6FAE"), (1, "#25487C")]) + rgrad(
        "dot", [(0, "#FFB3AB"), (0.55, "#E0332B"), (1, "#9C1612")], 42, 42, 13, 40, 39
    )
    wave = "M9,28 C12,12 16,12 19,28 S26,44 29,28 S34,20 37,28"
    b = (
        '  <rect x="2" y="2" width="60" height="60" rx="12" fill="url(#tile)" '
        'stroke="#1D3A66" stroke-width="2"/>\n'
        '  <rect x="6" y="4.5" width="52" height="26" rx="10" fill="#FFFFFF" fill-opacity="0.2"/>\n'
        f'  <path d="{wave}" fill="none" stroke="#0E2A52" stroke-opacity="0.4" stroke-width="5" '
        'stroke-linecap="round" transform="translate(0 2)"/>\n'
        f'  <path d="{wave}" fill="none" stroke="#FFFFFF" stroke-width="5" stroke-linecap="round"/>\n'
        '  <circle cx="44" cy="44" r="12" fill="#000000" fill-opacity="0.25"/>\n'
        '  <circle cx="44" cy="43" r="11" fill="url(#dot)" stroke="#7A0E0E" stroke-width="1.5"/>\n'
        '  <ellipse cx="40.5" cy="38.5" rx="4.5" ry="3" fill="#FFFFFF" fill-opacity="0.7"/>\n'
    )
    for n in (16, 32, 48, 128):
        body = f'  <g transform="scale({n / 64})">\n{b}  </g>\n'
        write(f"icon_program_{n}", svg(n, n, f"Program icon, {n} pixels", body, defs))


# --- main -----------------------------------------------------------------------------------
def main():
    os.makedirs(OUT, exist_ok=True)
    buttons()
    thumbs()
    sort_arrows()
    control_panel()
    status_strip()
    frames()
    format_icons()
    file_icons()
    folder_icon()
    menu_icons()
    symbols()
    program_icon()


if __name__ == "__main__":
    main()
