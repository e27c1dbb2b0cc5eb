#!/usr/bin/env python3
"""The table of sessions: reading a session, what the game must see of it, and the headless
runner's states after each of its steps, which every face's run must equal.

usage: sessions.py --kelmo-replay PATH [--json] [SESSION...]

Without --json it plays every session (or those named) headless and checks its `expect` lines,
naming the session and the step that differs. With --json it prints, for the page's driver,
each session's steps with the runner's state after each and its final state.
"""

import argparse
import json
import os
import pathlib
import subprocess
import sys

FOLDER = pathlib.Path(__file__).resolve().parent
KEYS = ("esc", "0", "w", "e", "a", "s", "up", "down", "left", "right")
# The pad's buttons by the standard layout's names, and the keys they hold (one mapping for
# every face, platform/software/gamepad.h).
PAD_KEYS = {"south": "a", "west": "s", "north": "w", "east": "e", "start": "esc"}
# Members left out of a comparison: frames counted at each face's own pace.
PACED = ("frame",)


class SessionError(Exception):
    pass


class Step:
    """One line of a session: what the player does, and the state expected after it."""

    def __init__(self, number, text, action, arguments):
        self.number = number
        self.text = text
        self.action = action
        self.arguments = arguments
        self.expect = {}

    def __str__(self):
        return f"step {self.number} ({self.text})"

    def as_json(self):
        return {"number": self.number, "text": self.text, "action": self.action,
                "arguments": self.arguments, "expect": self.expect}


def _check_key(where, key):
    if key not in KEYS:
        raise SessionError(f"{where}: unknown key {key!r}")


def _numbers(where, values, count):
    if len(values) != count or not all(v.isdigit() for v in values):
        raise SessionError(f"{where}: wants {count} numbers, not {' '.join(values)!r}")
    return [int(v) for v in values]


def read_session(path):
    """The steps of a session file: one a line, `#` comments, `expect NAME=VALUE...` under a
    step."""
    steps = []
    for number, line in enumerate(pathlib.Path(path).read_text().splitlines(), 1):
        words = line.split("#", 1)[0].split()
        where = f"{path}:{number}"
        if not words:
            continue
        action, rest = words[0], words[1:]
        if action == "expect":
            if not steps:
                raise SessionError(f"{where}: expect before any step")
            for pair in rest:
                name, _, value = pair.partition("=")
                if not value.lstrip("-").isdigit():
                    raise SessionError(f"{where}: expect wants NAME=NUMBER, not {pair!r}")
                steps[-1].expect[name] = int(value)
            continue
        if action == "click":
            arguments = _numbers(where, rest, 2)
        elif action == "tap":
            _check_key(where, rest[0] if rest else "")
            count = _numbers(where, rest[1:], 1)[0] if len(rest) > 1 else 1
            arguments = [rest[0], count]
        elif action in ("press", "release"):
            _check_key(where, rest[0] if len(rest) == 1 else "")
            arguments = rest
        elif action == "pad":
            # No tap: a pad is read once a frame, and a press let go before it is never seen.
            if len(rest) != 2 or rest[0] not in ("press", "release") or rest[1] not in PAD_KEYS:
                raise SessionError(f"{where}: pad wants press|release and one of "
                                   f"{' '.join(PAD_KEYS)}")
            arguments = rest
        elif action in ("away", "back", "switch-mode"):
            _numbers(where, rest, 0)
            arguments = []
        elif action == "resize":
            arguments = _numbers(where, rest, 2)
        else:
            raise SessionError(f"{where}: unknown step {action!r}")
        steps.append(Step(len(steps) + 1, " ".join(words), action, arguments))
    if not steps:
        raise SessionError(f"{path}: no steps")
    return steps


def sessions(names=None):
    """(name, steps) of the table's sessions, by file name, or those named."""
    found = sorted(FOLDER.glob("*.session"))
    if names:
        found = [FOLDER / (name + ".session") for name in names]
    return [(path.stem, read_session(path)) for path in found]


class Seen:
    """What the game must see of the player's hands: keys and pad buttons held, the pointer, the
    foreground. What is still held when the game comes back counts only once let go."""

    def __init__(self):
        self.held = set()  # keys held by the keyboard, and "pad:" + key for a pad's
        self.held_over = set()
        self.away = False

    def keys(self, extra=()):
        if self.away:
            return []
        seen = {control.removeprefix("pad:") for control in self.held - self.held_over}
        seen.update(extra)
        return sorted(seen)

    def frames(self, count=1, extra=()):
        return f"frames {count} {' '.join(self.keys(extra))}".rstrip()


def script_lines(step, seen):
    """The replay script of one step: exactly what the game sees, a frame for each tap."""
    lines = []
    if step.action == "click":
        x, y = step.arguments
        lines += [f"pointer {x} {y}", seen.frames(1, ["lmb"])]
    elif step.action == "tap":
        key, count = step.arguments
        for _ in range(count):
            lines += [seen.frames(1, [key]), seen.frames(1)]
    elif step.action in ("press", "pad"):
        verb, key = ("press", step.arguments[0]) if step.action == "press" else step.arguments
        control = key if step.action == "press" else "pad:" + PAD_KEYS[key]
        if verb == "press":
            seen.held.add(control)
        else:
            seen.held.discard(control)
            seen.held_over.discard(control)
    elif step.action == "release":
        seen.held.discard(step.arguments[0])
        seen.held_over.discard(step.arguments[0])
    elif step.action == "away":
        seen.away = True
        lines.append("focus out")
    elif step.action == "back":
        seen.away = False
        seen.held_over = set(seen.held)
        lines.append("focus in")
    # Then the game runs on with the hands as they are now; two frames release what was let go.
    lines.append(seen.frames(2))
    return lines


def reference_script(steps, random_values=()):
    """The whole session as a script with a dump after each step; random_values are those a
    face drew, in order, so that its crops are drawn alike."""
    seen = Seen()
    lines = ["clock 12:00:00"]
    if random_values:
        lines.append("random " + " ".join(str(v) for v in random_values))
    for step in steps:
        lines += script_lines(step, seen)
        lines.append("dump")
    return "\n".join(lines) + "\n"


def parse_dumps(output):
    """Every dump in the runner's output as a dict, the final one last (with end and exit_code)."""
    dumps, current = [], None
    for line in output.splitlines():
        if line.startswith("frame="):
            current = {}
            dumps.append(current)
        if current is not None and "=" in line:
            name, value = line.split("=", 1)
            current[name] = int(value) if value.lstrip("-").isdigit() else value
        elif not line.strip():
            current = None
    return dumps


def run_replay(kelmo_replay, script, cwd=None):
    done = subprocess.run([kelmo_replay, "-"], input=script, capture_output=True, text=True,
                          timeout=60, cwd=cwd or FOLDER.parent.parent)
    if done.returncode != 0:
        raise SessionError(f"kelmo-replay exited {done.returncode}: {done.stderr.strip()}")
    return done.stdout


def reference_states(kelmo_replay, steps, random_values=()):
    """The runner's state after each step, and its final state (the game ended by its own test
    or when the script ran out)."""
    dumps = parse_dumps(run_replay(kelmo_replay, reference_script(steps, random_values)))
    final = dumps[-1]
    after_steps = dumps[:-1]
    # A step that ends the game leaves no dump of its own: the final state stands for it and
    # for every step after it.
    while len(after_steps) < len(steps):
        after_steps.append(final)
    return after_steps, final


def difference(face_state, reference, left_out=PACED):
    """The members in which two states differ, as text; empty when alike."""
    names = [name for name in reference if name not in left_out]
    names += [name for name in face_state if name not in reference and name not in left_out]
    return ", ".join(f"{name} is {face_state.get(name, 'missing')} where the headless runner "
                     f"has {reference.get(name, 'nothing')}"
                     for name in names if face_state.get(name) != reference.get(name))


def check_expectations(name, steps, after_steps):
    for step, state in zip(steps, after_steps):
        for member, value in step.expect.items():
            if state.get(member) != value:
                raise SessionError(f"session {name}, {step}: the headless runner has "
                                   f"{member}={state.get(member)}, the session expects {value}")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--kelmo-replay", required=True)
    parser.add_argument("--json", action="store_true")
    parser.add_argument("session", nargs="*")
    args = parser.parse_args()
    kelmo_replay = os.path.abspath(args.kelmo_replay)
    table = []
    try:
        for name, steps in sessions(args.session):
            after_steps, final = reference_states(kelmo_replay, steps)
            check_expectations(name, steps, after_steps)
            table.append({"name": name, "steps": [s.as_json() for s in steps],
                          "after_steps": after_steps, "final": final})
    except SessionError as error:
        print(f"FAIL {error}", file=sys.stderr)
        return 1
    if args.json:
        json.dump(table, sys.stdout)
    else:
        for entry in table:
            print(f"ok {entry['name']}: {len(entry['steps'])} steps")
    return 0


if __name__ == "__main__":
    sys.exit(main())
