#!/usr/bin/python3
"""What a screen reader sees of the running pemika, read over the accessibility bus (AT-SPI).

usage: a11y_probe.py COMMAND ARGS...
  buttons NAME...          every NAME is a push button of pemika (waits up to 20 s for pemika)
  label TEXT               pemika has a label named TEXT
  table NAME               pemika has a table named NAME
  press NAME               runs the first action ("press") of the push button NAME
  focused                  prints "ROLE|NAME" of the object that has the keyboard focus
  wait-focused ROLE PREFIX waits up to 10 s for the focus on a ROLE whose name starts with PREFIX
  tab-to NAME [MAX]        presses Tab (xdotool) until NAME has the focus, at most MAX times (30);
                           a cell's name may go on after NAME and a space ("2026年12月14日 月曜日")

Each key press waits for the focus to move before the next, so a slow machine never makes it
overshoot. Exits with 1 and says why when a check fails.
"""
import subprocess
import sys
import time

import pyatspi


def fail(text):
    print("FAIL: " + text, file=sys.stderr)
    sys.exit(1)


def application(seconds=20):
    deadline = time.monotonic() + seconds
    while True:
        desktop = pyatspi.Registry.getDesktop(0)
        for app in desktop:
            if app is not None and (app.name or "").lower() == "pemika":
                return app
        if time.monotonic() > deadline:
            fail("no application \"pemika\" on the accessibility bus within %d s" % seconds)
        time.sleep(0.2)


def walk(node):
    yield node
    for i in range(node.childCount):
        child = node.getChildAtIndex(i)
        if child is not None:
            yield from walk(child)


def objects(role):
    return [o for o in walk(application()) if o.getRoleName() == role]


ITEM_ROLES = ("list item", "table cell", "tree item")


def focus_chain():
    """The objects with the focused state, outermost first, as (role, name) pairs.

    Qt marks the current item of every list as focused, focused list or not: an item counts only
    when its list has the focus too."""
    chain = []

    def visit(node, parent_focused):
        has = node.getState().contains(pyatspi.STATE_FOCUSED)
        if has and (node.getRoleName() not in ITEM_ROLES or parent_focused):
            chain.append((node.getRoleName(), node.name))
        for i in range(node.childCount):
            child = node.getChildAtIndex(i)
            if child is not None:
                visit(child, has)

    visit(application(), False)
    return chain


def focused():
    """The innermost focused object, as (role, name); None when nothing has the focus."""
    chain = focus_chain()
    return chain[-1] if chain else None


def wait_focus(test, what, seconds=10):
    deadline = time.monotonic() + seconds
    while True:
        chain = focus_chain()
        if chain and test(chain):
            return chain
        if time.monotonic() > deadline:
            fail("%s: the focus is on %s after %d s" % (what, chain, seconds))
        time.sleep(0.1)


def main(argv):
    if not argv:
        fail(__doc__)
    command, args = argv[0], argv[1:]
    if command == "buttons":
        application()
        found = {}
        for button in objects("push button"):
            found.setdefault(button.name, button)
        missing = [name for name in args if name not in found]
        if missing:
            fail("no push button named %s; the push buttons are %s" % (missing, sorted(found)))
        for name in args:
            print("push button %s: %s" % (name, found[name].description))
    elif command in ("label", "table"):
        role = "label" if command == "label" else "table"
        names = [o.name for o in objects(role)]
        if args[0] not in names:
            fail("no %s named %r; the %ss are %s" % (role, args[0], role, names))
        print("%s %s" % (role, args[0]))
    elif command == "press":
        buttons = [o for o in objects("push button") if o.name == args[0]]
        if not buttons:
            fail("no push button named %r to press" % args[0])
        action = buttons[0].queryAction()
        names = [action.getName(i) for i in range(action.nActions)]
        if not names or names[0].lower() != "press":
            fail("the push button %r offers %s, not press first" % (args[0], names))
        action.doAction(0)
        print("pressed %s" % args[0])
    elif command == "focused":
        now = focused()
        if now is None:
            fail("nothing has the focus")
        print("%s|%s" % now)
    elif command == "wait-focused":
        role, prefix = args
        chain = wait_focus(lambda c: c[-1][0] == role and c[-1][1].startswith(prefix),
                           "waiting for the %s %r" % (role, prefix))
        print("%s|%s" % chain[-1])
    elif command == "tab-to":
        # A list has the focus with its current item: either may carry the name.
        name = args[0]
        limit = int(args[1]) if len(args) > 1 else 30
        reached = lambda c: any(n == name or n.startswith(name + " ") for _, n in c)
        chain = wait_focus(lambda c: True, "waiting for any focus")
        for _ in range(limit):
            if reached(chain):
                print("%s|%s" % chain[-1])
                return
            before = chain
            subprocess.run(["xdotool", "key", "Tab"], check=True)
            chain = wait_focus(lambda c: c != before, "Tab from %s" % (before[-1],))
        fail("%d presses of Tab never reached %r (last %s)" % (limit, name, chain))
    else:
        fail("unknown command %r\n%s" % (command, __doc__))


if __name__ == "__main__":
    main(sys.argv[1:])
