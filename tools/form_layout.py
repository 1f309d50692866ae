#!/usr/bin/env python3
"""What the forms mean to show, and checks of placed rectangles against it.

Form coordinates run down from the form's top; the rectangles the program traces (as
ui_screen.Screen.places gives them: x, y, width, height in UI units with y up) run up. ORDER names,
per form, controls from the top of the form down: each must lie wholly above the next.

  form_layout.py        checks tools/content/forms.py's forms: every control inside its form's
                        default size and the orders below, in the form's own coordinates
"""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "content"))
from check_util import check, summary  # noqa: E402

# Controls from the top down: the login control's account box above its password box, the login
# dialog's host of that control above its login button, the territory choice and the links; the
# selection's title above its info panel and cards above the buttons; the play-mode page's title
# above its buttons; the pre-game indicator at the bottom.
ORDER = {
    "ActCtlLogin": ["TxtAccount", "EditAccount", "BtnRemember", "TxtPassword", "EditPassword", "TxtSecurityTitle",
                    "TxtSecurityDesc", "EditSecurity"],
    "ActDlgLogin": ["Login", "BtnLogin", "DrpTerritory", "BtnCreate", "BtnForgot", "BtnNetDiag"],
    "UiCharSelect": ["Title", "Info", "Selector", "Play"],
    "CharCreate-PvpPvm": ["Title", "Next"],
    "ActDlgAuth": ["TxtTitle", "CtlLogin", "BtnLogin"],
    "ActCtlChangeEmail": ["TxtTitle", "EditEmail1", "EditEmail2", "EditPass", "BtnSubmit"],
    "ActDlgEula": ["TxtTitle", "TxtEula", "BtnAccept"],
    "DlgReconnect": ["TxtMessage", "TxtTimer", "BtnYes"],
}
# Forms whose controls lie outside on purpose: the form loader's edge cases.
EDGE_FORMS = ("Edge",)
SLACK = 0.5


def placed_above(upper, lower):
    """Whether traced rectangle `upper` lies wholly above `lower` (y up)."""
    return upper[1] + SLACK >= lower[1] + lower[3]


def placed_inside(inner, outer):
    return (inner[0] >= outer[0] - SLACK and inner[1] >= outer[1] - SLACK and
            inner[0] + inner[2] <= outer[0] + outer[2] + SLACK and inner[1] + inner[3] <= outer[1] + outer[3] + SLACK)


def check_placed(form, places, window, what):
    """Checks traced rectangles {name: place} of a form's controls against its order and its
    window's traced rectangle: each inside the window, each of the order above the next."""
    good = True
    for name, place in sorted(places.items()):
        if place[2] <= 0 or place[3] <= 0:
            continue  # not laid out (hidden controls keep an empty rectangle)
        good &= check(placed_inside(place, window), f"{what}: {form}'s {name} {place[:4]} leaves its window {window[:4]}")
    order = [n for n in ORDER.get(form, []) if n in places and places[n][3] > 0]
    for upper, lower in zip(order, order[1:]):
        good &= check(placed_above(places[upper], places[lower]),
                      f"{what}: {form}'s {upper} {places[upper][:4]} is not above {lower} {places[lower][:4]}")
    return good


def values(text):
    fields = text.split(",")
    numbers = [int(v) if v.strip().lstrip("-").isdigit() else 0 for v in fields[:4]]
    return numbers + [0] * (4 - len(numbers)), fields[4].upper() if len(fields) > 4 else ""


def check_forms(forms):
    """forms.py's FORMS in the form's coordinates (y down): inside the default size, in order."""
    for name, size, controls in forms:
        if name.startswith(EDGE_FORMS) or size is None:
            continue
        width, height = size
        rects = {}
        for control, text in controls:
            (x, y, w, h), letters = values(text)
            rects[control] = (x, y, w, h)
            if "S" in letters:
                continue
            check(0 <= x and 0 <= y and x + w <= width and y + h <= height,
                  f"{name}'s {control} {x},{y},{w},{h} leaves the form's {width} x {height}")
        order = [n for n in ORDER.get(name, []) if n in rects]
        check(len(order) == len(ORDER.get(name, [])), f"{name} lacks some of {ORDER.get(name)}")
        for upper, lower in zip(order, order[1:]):
            check(rects[upper][1] + rects[upper][3] <= rects[lower][1],
                  f"{name}'s {upper} {rects[upper]} is not above {lower} {rects[lower]}")


def main():
    import forms
    check_forms(forms.FORMS)
    return summary("the forms' controls inside their forms and in their order")


if __name__ == "__main__":
    sys.exit(main())
