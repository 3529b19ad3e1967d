#!/usr/bin/python3
"""Makes resources/fonts/QuarnelBrackets-Bold.otf: the square brackets of TeX
Gyre Adventor Bold, with the line metrics of URW Gothic Demi.

URW Gothic (Debian's fonts-urw-base35) stands in for the game list's face, and
its '[' and ']' are drawn round, like '(' and ')': "Breakout [TTL]" reads
"Breakout (TTL)". TeX Gyre Adventor is the same design with square brackets,
but its tighter line metrics would shrink the list's rows and clip accents.
The list asks for this font first and URW Gothic next, so the brackets come
from here and every other character, and the row height, stay as they were.

Needs the Debian packages fonts-texgyre, fonts-urw-base35 and python3-fonttools;
run it again only to remake the font."""
import os
from fontTools import subset
from fontTools.ttLib import TTFont

ADVENTOR = "/usr/share/texmf/fonts/opentype/public/tex-gyre/texgyreadventor-bold.otf"
GOTHIC = "/usr/share/fonts/opentype/urw-base35/URWGothic-Demi.otf"
FAMILY = "Quarnel Brackets"
OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "resources", "fonts",
                   "QuarnelBrackets-Bold.otf")

font = TTFont(ADVENTOR)
options = subset.Options()
options.name_IDs = ["*"]
options.notdef_outline = True
options.layout_features = []
subsetter = subset.Subsetter(options)
subsetter.populate(unicodes=[ord("["), ord("]")])
subsetter.subset(font)

# The line metrics of the face it is drawn beside; Qt takes the win metrics
# unless the typographic ones are flagged for use.
gothic = TTFont(GOTHIC)
for attr in ("ascent", "descent", "lineGap"):
    setattr(font["hhea"], attr, getattr(gothic["hhea"], attr))
for attr in ("sTypoAscender", "sTypoDescender", "sTypoLineGap", "usWinAscent", "usWinDescent"):
    setattr(font["OS/2"], attr, getattr(gothic["OS/2"], attr))
font["OS/2"].fsSelection &= ~(1 << 7)

# A changed font gets a name of its own, as its licence asks.
names = font["name"]
postscript = FAMILY.replace(" ", "") + "-Bold"
for record in list(names.names):
    if record.nameID in (1, 16):
        record.string = FAMILY
    elif record.nameID in (2, 17):
        record.string = "Bold"
    elif record.nameID == 3:
        record.string = postscript + ";derived from TeX Gyre Adventor Bold"
    elif record.nameID == 4:
        record.string = FAMILY + " Bold"
    elif record.nameID == 6:
        record.string = postscript
font["CFF "].cff.fontNames = [postscript]
font["CFF "].cff[0].FamilyName = FAMILY
font["CFF "].cff[0].FullName = FAMILY + " Bold"
font.save(OUT)
print(OUT, os.path.getsize(OUT), "bytes")
