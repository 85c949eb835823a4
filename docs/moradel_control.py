#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Drives a running Moradel panel through its control socket, with the standard library only.

The panel (moradel, or moradel --headless) listens at $XDG_RUNTIME_DIR/moradel/control. Each
request is one JSON object on one line, with "command" and the command's members; each reply is
one JSON object on one line: {"ok": true, ...} or {"ok": false, "error": ..., "italiano": ...}.

Run it as a script to turn the motor 200 steps forward, then for half a second continuously:

    python3 moradel_control.py
"""

import json
import os
import socket
import time


class PanelError(Exception):
    """A request the panel refused, or whose handler failed: its message in both languages."""

    def __init__(self, reply):
        super().__init__(reply.get("error", ""))
        self.italiano = reply.get("italiano", "")
        self.timed_out = bool(reply.get("timeout"))


class Panel:
    """One connection to the panel. Requests are answered in order, one at a time."""

    def __init__(self, path=None):
        if path is None:
            path = os.path.join(os.environ["XDG_RUNTIME_DIR"], "moradel", "control")
        self._socket = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        self._socket.connect(path)
        self._lines = self._socket.makefile("rb")

    def close(self):
        self._lines.close()
        self._socket.close()

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()

    def request(self, command, **members):
        """Sends one request and gives back its reply; raises PanelError when it is not ok."""
        members["command"] = command
        self._socket.sendall(json.dumps(members).encode("utf-8") + b"\n")
        line = self._lines.readline()
        if not line:
            raise ConnectionError("the panel closed the connection")
        reply = json.loads(line)
        if not reply.get("ok"):
            raise PanelError(reply)
        return reply

    # The commands, as moradelctl has them.
    def status(self):
        return self.request("status")

    def set(self, control, text):
        return self.request("set", control=control, text=text)

    def tick(self, control):
        return self.request("tick", control=control)

    def untick(self, control):
        return self.request("untick", control=control)

    def press(self, control):
        return self.request("press", control=control)

    def slider(self, position):
        return self.request("slider", position=position)

    def memo(self, lines):
        return self.request("memo", text="".join(line + "\r\n" for line in lines))

    def load(self, path):
        return self.request("load", file=os.path.abspath(path))

    def save(self, path):
        return self.request("save", file=os.path.abspath(path))

    def dismiss(self):
        return self.request("dismiss")

    def wait(self, timeout=None, control=None, value=None):
        members = {}
        if timeout is not None:
            members["timeout"] = timeout
        if control is not None:
            members["control"] = control
            members["value"] = value
        return self.request("wait", **members)

    def move(self, steps):
        return self.request("move", steps=steps)

    def run(self, path, timeout=None):
        members = {"file": os.path.abspath(path)}
        if timeout is not None:
            members["timeout"] = timeout
        return self.request("run", **members)

    def stop(self):
        return self.request("stop")

    def quit(self, save=False):
        return self.request("quit", save=save)

    def events(self):
        """The panel's changes, one dictionary each, for as long as the connection lasts. The
        connection only listens from then on."""
        self.request("events")
        for line in self._lines:
            yield json.loads(line)


def main():
    with Panel() as panel:
        for field, phase in (("Edit1", "01"), ("Edit2", "02"), ("Edit3", "04"), ("Edit4", "08")):
            panel.set(field, phase)
        panel.set("Tempo ritardo", "2")
        panel.move(+200)
        print("current phase:", panel.status()["current_phase"])

        panel.set("Edit7", "5")
        panel.tick("ON")
        panel.press("&Avvia")  # answered as soon as the run is under way
        time.sleep(0.5)
        panel.stop()
        panel.wait(timeout=10)

        try:
            panel.set("ePort", "zz")
            panel.press("Azzera porta")
        except PanelError as error:
            print("the panel says:", error, "/", error.italiano)
            panel.dismiss()
        finally:
            panel.set("ePort", "378")


if __name__ == "__main__":
    main()
