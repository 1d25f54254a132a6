"""The texts the program shows, as the rig expects to read them back from a screen.

The dialogue's prompts come from tests/e2e/program_texts.h, which the end-to-end tests share;
the plates' lines are written out here, as a user reads them (blank lines left out)."""

import os
import re

HERE = os.path.dirname(os.path.abspath(__file__))


def _program_texts():
    path = os.path.join(HERE, "..", "e2e", "program_texts.h")
    with open(path) as f:
        source = f.read()
    return dict(re.findall(r'inline const std::string (k\w+) = "((?:[^"\\]|\\.)*)";', source))


_texts = _program_texts()
FIRST = _texts["kFirst"]
SECOND = _texts["kSecond"]
UPCARD = _texts["kUpcard"]
ACTION = _texts["kAction"]
WAIT = _texts["kWait"]
QUIT = _texts["kQuit"]
SUBTITLE = _texts["kChart"]

HIT_ANY_KEY = "Hit Any Key"

TITLE = [
    "Blackjack Strategy Using Expected Value",
    "Expected Value is Probability times Payout",
    "EV over 1 .................. Player Profit",
    "EV less than 1 .......... Casino Advantage",
    "Select .... Players Cards / Dealers Upcard",
    "Select ... Hit / Stand  /  Double  / Split",
    "Play 4000 Hands ............. Graph Result",
    "Learn Best Playing Strategy ... ie  MAX EV",
    HIT_ANY_KEY,
]

STRATEGY = [
    "A Simple Strategy Table with  .996 EV",
    "player     dealer     then     else",
    "4-7                   hit",
    "8-11       7-A        hit      double",
    "12-14      7-A        hit      stand",
    "15-16      A          hit      stand",
    "17-20                 stand",
    "A,2-6      7-A        hit      double",
    "A,7        7-A        stand    double",
    "A,8-10                stand",
    "A's,7's,8's           split",
    HIT_ANY_KEY,
]

ABOUT = [
    "Tallymoor: infinite deck, no peek,",
    "dealer stands on every 17, blackjack 3 to 2,",
    "double = one card, split = one hand per bet",
    "Every figure is an estimate from 4000 hands",
    HIT_ANY_KEY,
]

# The chart's titles, in the chart service's colours.
MAIN_TITLE = "Tallymoor"
